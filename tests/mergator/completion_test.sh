#!/usr/bin/env bash
# The bash completion of mergator: its options, directories, and a relative directory below
# another offered as a host path. Run by ctest with the completion file's path.
set -u
source "$(dirname "$0")/../support/completion.sh"
source "$1"
PROGRAM=mergator COMPLETE=_mergator
work_in_directories letters/sub letters/2024 "old letters" mail

expect "/S /? --help --version letters mail" ""
expect_only --help --version -- --
expect "/S /?" /
expect_only letters -- let
# letters/sub as it stands would be the DOS path letters with the option /sub, a walk of
# the whole drive.
expect_only ./letters/sub ./letters/2024 -- letters/
expect_only ./letters/sub -- letters/s
expect_only ./letters/sub -- ./letters/s
expect_only "old letters" -- old
# After a directory only /S; after an option, nothing.
expect_only /S -- letters ""
expect_only -- letters /S ""
expect_only -- /S ""
expect_only -- --help ""
expect_only -- /? ""
exit $failed
