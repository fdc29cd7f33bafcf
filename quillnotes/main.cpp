// quillnotes: the notes of QUILLMAR.DAT from the command line, for scripts and for sharing
// them with other programs.

#include "commands.h"
#include "common/text.h"
#include "common/version.h"
#include "dosfs/drives.h"
#include "dosfs/host_io.h"
#include "messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

namespace {

constexpr const char* kUsageStart =
    "Usage: quillnotes COMMAND [OPTION]... [OPERAND]...\n"
    "The notes of QUILLMAR.DAT, the one-line note of every file and directory.\n"
    "Paths are DOS paths (C:\\WORK\\LETTERS) or host paths (beginning with /, ~ or .).\n"
    "\n";

constexpr const char* kUsageEnd =
    "\n"
    "DIR is the current directory unless given. Where both sides hold a note, the note\n"
    "file's wins; the syncs delete nothing. \"--\" ends the options.\n"
    "\n"
    "Exit status: 0 when everything was done, 1 when some entry or directory failed\n"
    "(each is named on standard error), 2 for a bad command line (a note that is not\n"
    "one line included) or a malformed import. find answers as grep does: 0 when\n"
    "something was found, 1 when nothing was, 2 on an error.\n"
    "\n"
    "  --help     shows this help (after a command: that command's)\n"
    "  --version  shows the version\n";

// Closes a command's own help unless its row in kCommands names another text. It repeats the
// paragraph in kUsageEnd without the sentence on find, so a change to the exit codes has to be
// made in both.
constexpr const char* kExitStatus =
    "Exit status: 0 when everything was done, 1 when some entry or directory failed\n"
    "(each is named on standard error), 2 for a bad command line (a note that is not\n"
    "one line included) or a malformed import.\n";

constexpr const char* kFindExitStatus =
    "Exit status: 0 when something was found, 1 when nothing was, 2 on an error (each\n"
    "is named on standard error) or a bad command line.\n";

// The long name comes first, then its letter, or 0 where it has none, then the number of values
// that follow it. The tables below all list --help too, because main asks for it after parsing,
// whichever command was named.
constexpr OptionSpec kHelpOnly[] = {{"--help", 0, 0}};
constexpr OptionSpec kFindOptions[] = {
    {"--null", '0', 0}, {"--paths", 'l', 0}, {"--dos", 0, 0}, {"--help", 0, 0}};
constexpr OptionSpec kExportOptions[] = {{"--json", 0, 0},
                                         {"--csv", 0, 0},
                                         {"--recursive", 'r', 0},
                                         {"--all", 'a', 0},
                                         {"--help", 0, 0}};
// --attach takes two values: in "orphans --attach OLD NEW" ListOrphans reads OLD as value 0 and
// NEW as value 1. Neither counts among the operands, of which it allows one.
constexpr OptionSpec kOrphanOptions[] = {{"--dos", 0, 0},
                                         {"--recursive", 'r', 0},
                                         {"--attach", 0, 2},
                                         {"--force", 0, 0},
                                         {"--help", 0, 0}};
constexpr OptionSpec kSyncOptions[] = {{"--recursive", 'r', 0}, {"--help", 0, 0}};
constexpr OptionSpec kImportOptions[] = {{"--anywhere", 0, 0}, {"--help", 0, 0}};
constexpr OptionSpec kMoveOptions[] = {
    {"--no-clobber", 'n', 0}, {"--force", 'f', 0}, {"--verbose", 'v', 0}, {"--help", 0, 0}};
constexpr OptionSpec kCopyOptions[] = {{"--recursive", 'r', 0},
                                       {"--no-clobber", 'n', 0},
                                       {"--force", 'f', 0},
                                       {"--verbose", 'v', 0},
                                       {"--help", 0, 0}};
constexpr OptionSpec kRemoveOptions[] = {
    {"--recursive", 'r', 0}, {"--force", 'f', 0}, {"--verbose", 'v', 0}, {"--help", 0, 0}};

struct Command {
    std::string_view name;
    int (*run)(const Arguments&);
    std::span<const OptionSpec> options;
    // get and set read a word that names no option as an operand: a note or a name may
    // begin with "-".
    bool dashWordsAreOperands;
    // Its lines of the usage, as they stand there: the synopses, each after two blanks, and
    // what it does, from the 24th column.
    const char* usage;
    // This field and the next have defaults, so a row may end after its usage. find gives both:
    // its 1 means that nothing was found, so drives that cannot be read have to answer 2 there.
    const char* exitStatus = kExitStatus;
    int failedExit = kExitFailed; // when the drives cannot be read
};

// The rows stand in the order the usage shows them. The names have to differ, as main compares
// them whole and keeps the last match.
constexpr Command kCommands[] = {
    {"find", FindNotes, kFindOptions, false,
     "  find [-0] [-l] [--dos] TEXT [DIR]\n"
     "                       entries below DIR whose note or name holds TEXT, in any case:\n"
     "                       the host path, a TAB and the note; -0 ends each with a NUL,\n"
     "                       -l prints the paths alone, --dos the DOS paths\n",
     kFindExitStatus, kExitFindError},
    {"get", GetNotes, kHelpOnly, true,
     "  get FILE...          the note of each file or directory\n"},
    {"set", SetNote, kHelpOnly, true,
     "  set FILE NOTE        gives a file or directory its note: one line, 80 characters\n"
     "                       at most, no TAB or other control character\n"},
    {"export", ExportNotes, kExportOptions, false,
     "  export [--json|--csv] [-r] [-a] [DIR]\n"
     "                       the notes of DIR (and with -r of the tree below it) as\n"
     "                       JSON Lines (the default) or CSV; -a (--all) lists every\n"
     "                       entry, an empty note where it has none, to fill in\n"},
    {"import", ImportNotes, kImportOptions, false,
     "  import [--anywhere] FILE [DIR]\n"
     "                       puts the notes of an exported file (- for standard input)\n"
     "                       back, on entries in DIR or below it (others are refused,\n"
     "                       unless --anywhere; relative paths start at DIR); nothing\n"
     "                       changes when the file is malformed; an empty note empties\n"
     "                       the entry's, and says so\n"},
    {"orphans", ListOrphans, kOrphanOptions, false,
     "  orphans [--dos] [-r] [DIR]\n"
     "                       notes whose entry is gone: directory, record name, note\n"
     "  orphans [DIR] --attach OLD NEW [--force]\n"
     "                       moves the note of the gone entry OLD to the entry NEW\n"},
    {"mv", MoveEntries, kMoveOptions, false,
     "  mv [-n] [-f] [-v] SRC... DEST\n"
     "                       moves files and directories with their notes: into DEST,\n"
     "                       a directory, or one SRC to the new name DEST; an existing\n"
     "                       DEST is replaced, note and all, as mv does; -n passes\n"
     "                       over it; -v names each entry moved\n"},
    {"cp", CopyEntries, kCopyOptions, false,
     "  cp [-r] [-n] [-f] [-v] SRC... DEST\n"
     "                       copies files (and with -r directories) with their notes,\n"
     "                       as mv places them\n"},
    {"rm", RemoveEntries, kRemoveOptions, false,
     "  rm [-r] [-f] [-v] FILE...\n"
     "                       removes files (and with -r directories) with their notes;\n"
     "                       -f passes over what is not there\n"},
    {"sync-descript", SyncDescriptIon, kSyncOptions, false,
     "  sync-descript [-r] [DIR]\n"
     "                       shares the notes with descript.ion, both ways\n"},
    {"sync-xattr", SyncXattr, kSyncOptions, false,
     "  sync-xattr [-r] [DIR]\n"
     "                       shares the notes with the attribute user.xdg.comment\n"},
};

void ShowUsage() {
    std::string usage = kUsageStart;
    for (const Command& command : kCommands)
        usage += command.usage;
    std::fputs((usage + kUsageEnd).c_str(), stdout);
}

// One command's help, from its lines of the usage: the synopses as usage lines, then what
// it does.
void ShowCommandHelp(const Command& command) {
    // The blanks that put the descriptions in place in kCommands have to agree with this number:
    // moving the column there means changing it here.
    constexpr std::size_t kColumn = 23; // where the usage's descriptions begin
    std::string synopses, description;
    std::string_view lines = command.usage;
    while (!lines.empty()) {
        std::string_view line = lines.substr(0, lines.find('\n'));
        // The line and its newline go. min keeps the count within what is left when the last line
        // has no newline, as remove_prefix may not take more than there is.
        lines.remove_prefix(std::min(line.size() + 1, lines.size()));
        // Two blanks right before the column mark a line with a description. "  get FILE..." is
        // padded from 13 characters to 23, so positions 21 and 22 are blank and the line splits
        // there. "  orphans [--dos] [-r] [DIR]" runs past the column with "]" at 21 and a blank at
        // 22, so it is a synopsis to its end; testing for one blank would cut it. The length is
        // checked first so that neither substr starts beyond the line.
        bool described = line.size() > kColumn && line.substr(kColumn - 2, 2) == "  ";
        // Each line has to begin with two blanks: they are dropped without a look, and substr
        // throws on a line shorter than that.
        std::string_view synopsis = line.substr(2, described ? kColumn - 2 : line.npos);
        // On a line that only continues a description, the 21 characters before the column are
        // blank: find_last_not_of gives npos, adding 1 wraps to 0, and the synopsis comes out
        // empty and is passed over. For get the same step cuts the padding after "FILE...".
        synopsis = synopsis.substr(0, synopsis.find_last_not_of(' ') + 1);
        // "Usage" and "   or" are both five wide, so the colons line up when a command has two
        // synopses, as orphans does with its --attach form.
        if (!synopsis.empty())
            synopses += std::string(synopses.empty() ? "Usage" : "   or") + ": quillnotes " +
                        std::string(synopsis) + "\n";
        if (described)
            description += "  " + std::string(line.substr(kColumn)) + "\n";
    }
    std::fputs((synopses + description + "\n" + command.exitStatus).c_str(), stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    // Comes before the command line is looked at: when this returns false the run ends with 2,
    // even for --help.
    if (!hostio::armFaultsFromEnvironment(&error)) {
        std::fprintf(stderr, "quillnotes: %s\n", error.c_str());
        return kExitUsage;
    }
    std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        ShowUsage();
        return kExitDone;
    }
    if (first == "--version") {
        std::printf("quillnotes %s\n", kProgramVersion);
        return kExitDone;
    }
    // first is empty both without arguments and when the first one is an empty string. Past this
    // check argc is at least 2, which the argc - 2 below relies on.
    if (first.empty())
        return UsageError("a command is needed");
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (c.name == first)
            command = &c;
    if (!command)
        return UsageError("no command " + std::string(first));
    Arguments args;
    if (!args.parse(std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)),
                    command->options, command->dashWordsAreOperands, error))
        return UsageError(error);
    // Asked after the parse, so a command line that does not parse is a usage error even with
    // --help in it, and before the drives are loaded, so the help can be had when they cannot be
    // read.
    if (args.has("--help")) {
        ShowCommandHelp(*command);
        return kExitDone;
    }
    // The drives are those the other programs see. A working directory on none of them is
    // refused only where a path starts there: an absolute one needs no current drive.
    if (!dos::loadDrives(error)) {
        std::fprintf(stderr, "quillnotes: %s\n", printableText(error).c_str());
        return command->failedExit;
    }
    return command->run(args);
}
