#!/usr/bin/env bash
# The bash completion of quillmar: one directory, or --help or --version. Run by ctest with
# the completion file's path.
set -u
source "$(dirname "$0")/../support/completion.sh"
source "$1"
PROGRAM=quillmar COMPLETE=_quillmar
work_in_directories letters/sub "old letters" mail

expect_only letters "old letters" mail -- ""
expect_only --help --version -- --
expect_only letters -- let
expect_only letters/sub -- letters/s
expect_only "old letters" -- old
expect_only -- letters ""
expect_only -- --help ""
exit $failed
