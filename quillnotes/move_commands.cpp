// quillnotes mv, cp and rm: the file operations of the shell, with the notes following the
// files (notefiles::moveEntry), so that no note stays behind as an orphan.

#include "commands.h"
#include "messages.h"
#include "notefiles/entry_move.h"
#include "output.h"

#include "dosfs/directory.h"
#include "dosfs/drives.h"
#include "dosfs/names.h"

namespace {

using notefiles::EntryAction;

std::string quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Whether a typed path ends in "." or "..", or is a drive alone ("C:", its current
// directory): the directory the command runs in or one of its parents, never an entry to
// take away, as rm refuses it.
bool EndsInDots(std::string_view typed) {
    while (typed.size() > 1 && (typed.back() == '/' || typed.back() == '\\'))
        typed.remove_suffix(1);
    std::size_t slash = typed.find_last_of("/\\");
    std::string_view last = slash == std::string_view::npos ? typed : typed.substr(slash + 1);
    if (slash == std::string_view::npos && last.size() >= 2 && last[1] == ':')
        last.remove_prefix(2);
    return last.empty() || last == "." || last == "..";
}

// Where the entries go: into a directory under their own names, or, for one entry, a new
// name in a directory.
struct Destination {
    Place directory;
    std::string name;     // the new name as the view spells it; empty: each entry's own
    std::string typed;    // as the user typed it
    bool intoDir = false; // typed names a directory, which the entries go into
};

// The destination path as typed. False after telling why none can be had: it lies on no
// drive (there the notes could not follow, so nothing is done), its directory is missing,
// or several sources go to what is no directory.
bool FindDestination(const std::string& typed, std::size_t sources, Destination& destination) {
    destination.typed = typed;
    std::string dosPath, error;
    if (!toDosPath(typed, dosPath, error)) {
        ReportFailure(typed, error + "; the notes could not follow there, so nothing was done");
        return false;
    }
    if (findDirectory(typed, destination.directory, error)) {
        destination.intoDir = true;
        return true;
    }
    std::size_t slash = typed.find_last_of(dos::isHostPathSyntax(typed) ? "/" : "\\/");
    std::string parent = slash == std::string::npos ? "." : typed.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? typed : typed.substr(slash + 1);
    if (slash == std::string::npos && typed.size() >= 2 && typed[1] == ':') {
        parent = typed.substr(0, 2);
        name = typed.substr(2);
    }
    if (sources > 1 || name.empty() || name == "." || name == "..") {
        ReportFailure("target " + quoted(typed), "not a directory");
        return false;
    }
    if (!findDirectory(parent, destination.directory, error)) {
        ReportFailure(typed, error);
        return false;
    }
    destination.name = dos::viewName(name);
    return true;
}

// How the destination of an entry reads in -v's lines: the typed path, and inside a
// directory the entry's name behind it.
std::string ShownTarget(const Destination& destination, std::string_view name) {
    if (!destination.intoDir)
        return destination.typed;
    std::string shown = destination.typed;
    // A DOS path goes on with a backslash; a plain name or a host path with a slash.
    bool dosPath = shown.find('\\') != std::string::npos || (shown.size() >= 2 && shown[1] == ':');
    char separator = dosPath && !dos::isHostPathSyntax(shown) ? '\\' : '/';
    if (!shown.empty() && shown.back() != '/' && shown.back() != '\\')
        shown += separator;
    return shown + dos::hostName(name);
}

// What a move left to say beside its outcome.
void TellAside(const notefiles::EntryMoveResult& result, std::string_view newName) {
    if (!result.folderlyLineDropped.empty())
        Warn(result.folderlyLineDropped,
             "its columns cannot hold " + std::string(newName) + "; the entry has no line there");
    for (const std::string& leftover : result.leftovers)
        ReportFailure(leftover, "it stays beside the notes");
}

// One entry of mv or cp; with -n, one whose destination exists is passed over.
void MoveOne(EntryAction action, EntryFinder& finder, const std::string& typed,
             const Destination& destination, const Arguments& args) {
    const bool copy = action == EntryAction::Copy;
    if (EndsInDots(typed)) {
        ReportFailure(std::string("refusing to ") + (copy ? "copy" : "move") +
                          " '.' or '..': skipping " + quoted(typed),
                      "");
        return;
    }
    EntryRef source;
    std::string error;
    if (!finder.find(typed, source, error)) {
        ReportFailure(typed, error);
        return;
    }
    if (copy && source.entry.isDirectory && !args.has("--recursive")) {
        ReportFailure("-r not specified; omitting directory " + quoted(typed), "");
        return;
    }
    std::string newName = destination.intoDir ? source.entry.name : destination.name;
    std::string shownTarget = ShownTarget(destination, newName);
    dos::Directory from, to;
    if (!from.openHost(source.parent.host) || !to.openHost(destination.directory.host)) {
        ReportFailure(quoted(typed), "cannot open its directory or the destination");
        return;
    }
    // As mv and cp do, an existing destination is replaced unless -n says otherwise; -f
    // is taken for the habit, since nothing here ever asks.
    const bool replace = !args.has("--no-clobber");
    notefiles::EntryMoveResult result =
        notefiles::moveEntry(action, from, source.parent.dos, source.entry.name, &to,
                             destination.directory.dos, newName, {replace, true});
    std::string what = std::string(copy ? "cannot copy " : "cannot move ") + quoted(typed) +
                       " to " + quoted(shownTarget);
    if (result.exists && args.has("--no-clobber"))
        return;
    if (!result.ok()) {
        ReportFailure(what, result.exists ? quoted(shownTarget) + " exists" : result.error);
    } else if (args.has("--verbose")) {
        ResultOutput out;
        out.path(quoted(typed) + " -> " + quoted(shownTarget) + "\n");
        out.finish();
    }
    TellAside(result, newName);
}

int MoveOrCopy(EntryAction action, const Arguments& args) {
    const std::vector<std::string>& operands = args.operands();
    const char* command = action == EntryAction::Copy ? "cp" : "mv";
    if (operands.size() < 2)
        return UsageError(std::string(command) + " needs a source and a destination");
    Destination destination;
    if (!FindDestination(operands.back(), operands.size() - 1, destination))
        return ExitCode();
    EntryFinder finder;
    for (std::size_t i = 0; i + 1 < operands.size(); ++i)
        MoveOne(action, finder, operands[i], destination, args);
    return ExitCode();
}

} // namespace

int MoveEntries(const Arguments& args) {
    return MoveOrCopy(EntryAction::Move, args);
}

int CopyEntries(const Arguments& args) {
    return MoveOrCopy(EntryAction::Copy, args);
}

int RemoveEntries(const Arguments& args) {
    const std::vector<std::string>& operands = args.operands();
    const bool force = args.has("--force");
    if (operands.empty() && !force)
        return UsageError("rm needs a file or directory");
    EntryFinder finder;
    for (const std::string& typed : operands) {
        if (EndsInDots(typed)) {
            ReportFailure("refusing to remove '.' or '..' directory: skipping " + quoted(typed),
                          "");
            continue;
        }
        EntryRef found;
        std::string error;
        if (!finder.find(typed, found, error)) {
            // -f passes over what is not there, as rm -f does, and nothing else.
            dos::ResolvedPath resolved;
            std::string dosPath;
            std::string ignored;
            bool missing =
                toDosPath(typed, dosPath, ignored) &&
                (dos::resolve(dosPath, resolved) ? !resolved.exists : resolved.drive >= 0) &&
                resolved.error == 0;
            if (!(force && missing))
                ReportFailure("cannot remove " + quoted(typed), error);
            continue;
        }
        if (found.entry.isDirectory && !args.has("--recursive")) {
            ReportFailure("cannot remove " + quoted(typed), "a directory (-r removes it)");
            continue;
        }
        dos::Directory directory;
        if (!directory.openHost(found.parent.host)) {
            ReportFailure("cannot remove " + quoted(typed), "cannot open its directory");
            continue;
        }
        notefiles::EntryMoveResult result =
            notefiles::moveEntry(EntryAction::Remove, directory, found.parent.dos, found.entry.name,
                                 nullptr, {}, {}, {false, true});
        if (!result.ok()) {
            ReportFailure("cannot remove " + quoted(typed), result.error);
        } else if (args.has("--verbose")) {
            ResultOutput out;
            out.path("removed " + quoted(typed) + "\n");
            out.finish();
        }
        TellAside(result, {});
    }
    return ExitCode();
}
