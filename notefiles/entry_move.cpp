#include "notefiles/entry_move.h"

#include "dosfs/commit.h"
#include "dosfs/entry_files.h"
#include "dosfs/host_io.h"
#include "dosfs/names.h"
#include "notefiles/folderly_file.h"
#include "notefiles/merge.h"
#include "notefiles/note_edit.h"
#include "notefiles/note_file.h"
#include "notefiles/note_lookup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <unistd.h>

namespace notefiles {
namespace {

using Outcome = EntryMoveResult::Outcome;

// An entry's name split at its first dot, as the FOLDERLY columns hold it.
std::pair<std::string_view, std::string_view> splitAtDot(std::string_view name) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// What goes with an entry: its record's note, and its FOLDERLY line's own field and note,
// which mergator keeps apart from the record's.
struct FolderlyLine {
    std::string field, note;
};
struct Carried {
    std::optional<std::string> note;
    std::optional<FolderlyLine> line;
};

// A directory's note files as its commits see them, QUILLMAR.DAT and the FOLDERLY file.
struct NoteFiles {
    NoteFiles(dos::Directory& directory, std::string_view shown)
        : directory(directory), shown(shown), files{{std::string(kNoteFileName), {}, {}},
                                                    {folderlyFileName(shown, false), {}, {}}} {
        for (const dos::ListedName& listed : directory.names())
            if (!listed.shownInView)
                caseVariants.push_back(listed.name);
    }
    OwnedElsewhere owned() const { return ownedByCaseVariants(caseVariants); }

    dos::Directory& directory;
    std::string shown;
    std::vector<dos::CommitFile> files;
    std::vector<std::string> caseVariants;
};

// Each line of a FOLDERLY file's DOS text before its Ctrl-Z, with where it begins and where
// the next begins, and its record (null for a line that holds none); `visit` gives false
// to stop.
template <typename Visit> void eachFolderlyLine(std::string_view text, Visit&& visit) {
    std::size_t end = std::min(text.find('\x1A'), text.size());
    for (std::size_t at = 0; at < end;) {
        std::size_t next = text.find('\n', at);
        next = next == std::string_view::npos || next >= end ? end : next + 1;
        std::string_view line = text.substr(at, next - at);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        FolderlyRecord record = parseFolderlyLine(line);
        if (!visit(at, next, record.name.empty() ? nullptr : &record))
            return;
        at = next;
    }
}

// Takes the first line standing for an entry out of the text; every other byte stays.
std::optional<FolderlyLine> takeFolderlyLine(std::string& text, std::string_view name) {
    std::optional<FolderlyLine> taken;
    std::size_t from = 0, to = 0;
    eachFolderlyLine(text, [&](std::size_t at, std::size_t next, const FolderlyRecord* record) {
        if (!record || !dos::equalFolded(joinedFolderlyName(*record), name))
            return true;
        taken = FolderlyLine{std::string(record->field), std::string(record->note)};
        from = at;
        to = next;
        return false;
    });
    if (taken)
        text.erase(from, to - from);
    return taken;
}

// Puts a line in at its place in merge order, where mergator would have put it, so that
// the next run finds the file as it would write it.
void putFolderlyLine(std::string& text, std::string_view name, const FolderlyLine& line) {
    // Plain names, not structured bindings: the lambda below captures them.
    const auto split = splitAtDot(name);
    std::string_view base = split.first;
    std::string_view extension = split.second;
    std::size_t place = std::min(text.find('\x1A'), text.size());
    eachFolderlyLine(text, [&](std::size_t at, std::size_t, const FolderlyRecord* record) {
        if (!record || compareEntries(base, extension, record->name.substr(0, kFolderlyNameWidth),
                                      record->extension.substr(0, kFolderlyExtensionWidth)) >= 0)
            return true;
        place = at;
        return false;
    });
    std::string put = place > 0 && text[place - 1] != '\n' ? "\r\n" : "";
    appendFolderlyLine(put, base, extension, line.field, line.note, "\r\n");
    text.insert(place, put);
}

// An entry as its directory's note files know it.
struct EntryNames {
    std::string view;   // as the DOS view shows it
    std::string record; // its record's name: a directory's in brackets
    bool isFile = true;
};
EntryNames entryNames(std::string_view hostName, bool isDirectory) {
    std::string view = dos::viewName(hostName);
    return {view, isDirectory ? "[" + view + "]" : view, !isDirectory};
}

// Takes an entry's record and FOLDERLY line out of a directory's files as they stand.
Carried takeOut(dos::FileContents& files, const NoteFiles& side, const EntryNames& entry) {
    Carried carried;
    if (files[0]) {
        NoteFileEdit notes(*files[0]);
        std::size_t record = notes.find(entry.record, side.owned());
        if (record != NoteFileEdit::npos) {
            carried.note = notes.note(record);
            notes.remove(record);
            files[0] = notes.bytes();
        }
    }
    if (entry.isFile && files[1])
        carried.line = takeFolderlyLine(*files[1], entry.view);
    return carried;
}

// Gives an entry what it carries. A note that only the FOLDERLY line held becomes its
// record, as mergator would have made it. Where the destination has no FOLDERLY file none
// is made, and where the name does not fit its columns the line is dropped. Where it has
// one, the record is spelled and placed as mergator writes it, so that a directory in
// agreement stays so.
void putIn(dos::FileContents& files, const EntryNames& entry, const Carried& carried,
           bool& lineDropped) {
    std::optional<std::string> note = carried.note;
    if (!note && carried.line && !carried.line->note.empty())
        note = carried.line->note;
    if (note) {
        NoteFileEdit notes(files[0].value_or(""));
        notes.add(entry.record, *note,
                  files[1] ? NoteFileEdit::Placing::Mergator : NoteFileEdit::Placing::Quillmar);
        files[0] = notes.bytes();
    }
    if (!entry.isFile || !files[1] || (!carried.line && !carried.note))
        return;
    auto [base, extension] = splitAtDot(entry.view);
    if (fitsFolderlyColumns(base, extension))
        putFolderlyLine(*files[1], entry.view,
                        carried.line.value_or(FolderlyLine{"", carried.note.value_or("")}));
    else if (carried.line)
        lineDropped = true;
}

// Commits an edit of a directory's note files; `before` gets what they held under the lock.
bool commitSide(NoteFiles& side, const std::function<void(dos::FileContents&)>& edit,
                dos::FileContents& before, EntryMoveResult& result) {
    dos::CommitResult committed =
        dos::commit(side.directory, side.shown, side.files, [&](const dos::FileContents& now) {
            before = now;
            dos::FileContents wanted = now;
            edit(wanted);
            return wanted;
        });
    result.leftovers.insert(result.leftovers.end(), committed.leftovers.begin(),
                            committed.leftovers.end());
    if (!committed.ok)
        result.error = committed.error;
    return committed.ok;
}

// Puts back what a commit of commitSide replaced; a note file it made is removed again.
bool restoreSide(NoteFiles& side, const dos::FileContents& before, std::string& error) {
    dos::CommitResult restored = dos::commit(side.directory, side.shown, side.files,
                                             [&](const dos::FileContents&) { return before; });
    if (!restored.ok) {
        error = restored.error;
        return false;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        dos::Directory::Found made = side.directory.findShown(side.files[i].name);
        if (before[i] || !made.exists)
            continue;
        if (hostio::unlinkAt(side.directory.fd(), made.name) != 0) {
            error = side.directory.pathOf(made.name) + ": " + std::strerror(errno);
            return false;
        }
        side.directory.removed(made.name);
    }
    return true;
}

// Whether a directory is `entry` or lies below it, asked of the host, which follows each
// directory's ".." up to the root; nullopt where it cannot tell.
std::optional<bool> liesWithin(const std::string& directory, const struct stat& entry) {
    int fd = hostio::openDirectory(directory);
    std::optional<bool> within;
    for (int depth = 0; fd >= 0 && depth < 4096 && !within; ++depth) {
        struct stat here, above;
        int up = -1;
        if (hostio::fstat(fd, &here) != 0)
            break;
        if (here.st_dev == entry.st_dev && here.st_ino == entry.st_ino)
            within = true;
        else if ((up = hostio::openDirectoryAt(fd, "..")) < 0 || hostio::fstat(up, &above) != 0)
            break;
        else if (above.st_dev == here.st_dev && above.st_ino == here.st_ino)
            within = false;
        hostio::closeDirectory(fd);
        fd = up;
    }
    if (fd >= 0)
        hostio::closeDirectory(fd);
    return within;
}

std::string hostFailure(std::string_view what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// A hidden name beside an entry for the steps of one move, which no listing shows and no
// other writer's clearing of temporaries takes for its own; the entry's name is cut so that
// the whole stays within a name's 255 bytes.
std::string besideName(std::string_view hostName, std::string_view step) {
    return "." + std::string(hostName.substr(0, 200)) + "." + std::to_string(::getpid()) + "." +
           std::string(step);
}

// The move itself, once the request has been checked and the locks are held.
class EntryMove {
  public:
    EntryMove(EntryAction action, NoteFiles& from, NoteFiles& to, bool sameDirectory)
        : m_action(action), m_from(from), m_to(to), m_same(sameDirectory) {}

    EntryMoveResult run(const dos::Directory::Found& source, const dos::Directory::Found& target,
                        const std::string& targetHost);

  private:
    bool placeFile(const dos::Directory::Found& source);
    bool renameInnerFolderly();
    bool setSourceAside(const std::string& hostName, std::string_view step);
    bool readCarried();
    bool commitNotes();
    // Undoes what was done, in the reverse order; gives the outcome.
    Outcome undo();
    void finish();

    EntryAction m_action;
    NoteFiles &m_from, &m_to;
    bool m_same;
    EntryMoveResult m_result;
    EntryNames m_source, m_target;
    std::string m_sourcePath, m_targetPath;
    std::string m_replacedAside; // the entry replaced, until the notes are in
    std::string m_sourceAside;   // what a Remove, or a move by copying, takes away at the end
    bool m_renamed = false, m_copied = false;
    // A moved directory's own FOLDERLY file, renamed inside it after the directory's new name.
    std::string m_innerOld, m_innerNew;
    Carried m_carried; // from the source, for a destination of its own
    // What the note files held when a commit changed them; empty before it got so far.
    dos::FileContents m_targetBefore, m_sourceBefore;
};

// The source goes under a hidden name, from where it comes back if a later step fails.
bool EntryMove::setSourceAside(const std::string& hostName, std::string_view step) {
    std::string aside = m_from.directory.pathOf(besideName(hostName, step));
    if (hostio::rename(m_sourcePath, aside) != 0) {
        m_result.error = hostFailure("cannot remove " + m_sourcePath, errno);
        return false;
    }
    m_sourceAside = aside;
    return true;
}

bool EntryMove::placeFile(const dos::Directory::Found& source) {
    dos::Directory::changedByPath();
    if (m_action == EntryAction::Remove)
        return setSourceAside(source.name, "removing");
    if (m_action == EntryAction::Move) {
        if (hostio::rename(m_sourcePath, m_targetPath) == 0) {
            m_renamed = true;
            return true;
        }
        if (errno != EXDEV) {
            m_result.error = hostFailure("cannot move to " + m_targetPath, errno);
            return false;
        }
    }
    // A copy is made under a hidden name and put in place whole, as mv does across file
    // systems; the original of such a move goes only once the notes have followed.
    std::string copying =
        m_to.directory.pathOf(besideName(dos::hostName(m_target.view), "copying"));
    std::string error;
    if (!dos::copyEntry(m_sourcePath, copying, error, m_action == EntryAction::Move)) {
        m_result.error = "cannot copy to " + m_targetPath + ": " + error;
        return false;
    }
    if (hostio::rename(copying, m_targetPath) != 0) {
        m_result.error = hostFailure("cannot copy to " + m_targetPath, errno);
        static_cast<void>(dos::removeEntry(copying, error));
        return false;
    }
    m_copied = true;
    return m_action != EntryAction::Move || setSourceAside(source.name, "moving");
}

// A directory's FOLDERLY file is named after the directory: under the old name mergator,
// run inside it, would look for another file, make that one from QUILLMAR.DAT and leave
// this one's lines unread. So the file takes the name of the new place, where no file of
// that name is there already; a copy's original keeps its own.
bool EntryMove::renameInnerFolderly() {
    std::string oldName = folderlyFileName(m_source.view, false);
    std::string newName = folderlyFileName(m_target.view, false);
    if (m_action == EntryAction::Remove || m_source.isFile || dos::equalFolded(oldName, newName))
        return true;
    std::string shown = m_to.shown;
    if (!shown.ends_with('\\'))
        shown += '\\';
    shown += m_target.view;
    dos::Directory moved;
    dos::DirectoryLock lock;
    if (!moved.openHost(m_targetPath)) {
        m_result.error = hostFailure("cannot open " + m_targetPath, moved.error());
        return false;
    }
    if (!lock.take(moved.fd(), shown, m_result.error))
        return false;
    dos::Directory::Found old = moved.findShown(oldName), now = moved.findShown(newName);
    if (old.error || now.error) {
        m_result.error =
            hostFailure("cannot list " + m_targetPath, old.error ? old.error : now.error);
        return false;
    }
    if (!old.exists || old.isDirectory || now.exists)
        return true;
    std::string from = moved.pathOf(old.name), to = moved.pathOf(now.name);
    if (hostio::rename(from, to) != 0) {
        m_result.error = hostFailure("cannot rename " + from + " to " + newName, errno);
        return false;
    }
    m_innerOld = from;
    m_innerNew = to;
    return true;
}

bool EntryMove::commitNotes() {
    bool dropped = false;
    auto putCarried = [&](dos::FileContents& files, const Carried& carried) {
        dropped = false;
        takeOut(files, m_to, m_target);
        putIn(files, m_target, carried, dropped);
    };
    bool ok;
    if (m_same) {
        ok = commitSide(
            m_from,
            [&](dos::FileContents& files) {
                dos::FileContents source = files;
                Carried carried = takeOut(source, m_from, m_source);
                if (m_action != EntryAction::Copy)
                    files = std::move(source);
                if (m_action != EntryAction::Remove)
                    putCarried(files, carried);
            },
            m_targetBefore, m_result);
    } else {
        ok = commitSide(
            m_to, [&](dos::FileContents& files) { putCarried(files, m_carried); }, m_targetBefore,
            m_result);
        if (ok && m_action == EntryAction::Move)
            ok = commitSide(
                m_from, [&](dos::FileContents& files) { takeOut(files, m_from, m_source); },
                m_sourceBefore, m_result);
    }
    if (dropped)
        m_result.folderlyLineDropped = m_to.directory.pathOf(m_to.files[1].name);
    return ok;
}

// What a directory's note files carry of the entry, read under its lock before anything
// changes; false, with the reason, where one cannot be read.
bool EntryMove::readCarried() {
    dos::FileContents files(m_from.files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string bytes;
        dos::ReadResult read = dos::readFile(m_from.directory, m_from.files[i].name, bytes);
        if (read.unreadable()) {
            m_result.error = "cannot read " + read.host + ": " + read.reason;
            return false;
        }
        if (read.ok())
            files[i] = std::move(bytes);
    }
    m_carried = takeOut(files, m_from, m_source);
    return true;
}

Outcome EntryMove::undo() {
    std::string error;
    dos::Directory::changedByPath();
    const std::string sourceNotes = m_from.directory.pathOf(m_from.files[0].name);
    const std::string targetNotes = m_to.directory.pathOf(m_to.files[0].name);
    auto parted = [&](const std::string& entryAt, const std::string& noteIn) {
        if (error.empty())
            error = std::strerror(errno);
        m_result.error += "; undoing it failed (" + error + "): the entry is " + entryAt +
                          ", its note in " + noteIn;
        return Outcome::Parted;
    };
    // A commit that failed may have put its files in place before a later step of it (the
    // directory's sync) failed: whatever a commit got as far as changing is put back.
    if (!m_sourceBefore.empty() && !restoreSide(m_from, m_sourceBefore, error))
        return parted(m_renamed || m_copied ? m_targetPath : m_sourcePath, targetNotes);
    if (!m_targetBefore.empty() && !restoreSide(m_to, m_targetBefore, error))
        return parted(m_renamed || m_copied ? m_targetPath : m_sourcePath, targetNotes);
    if (!m_sourceAside.empty() && hostio::rename(m_sourceAside, m_sourcePath) != 0)
        return parted(m_copied ? m_targetPath : m_sourceAside, sourceNotes);
    // A copy goes whole, its FOLDERLY file with it; a directory renamed takes its own back.
    if (m_renamed && !m_innerNew.empty() && hostio::rename(m_innerNew, m_innerOld) != 0) {
        error = hostFailure("cannot rename " + m_innerNew + " back", errno);
        return parted(m_targetPath, sourceNotes);
    }
    if (m_renamed && hostio::rename(m_targetPath, m_sourcePath) != 0)
        return parted(m_targetPath, sourceNotes);
    if (m_copied && !dos::removeEntry(m_targetPath, error))
        m_result.leftovers.push_back("what was copied stays at " + m_targetPath +
                                     ", without a note: " + error);
    if (!m_replacedAside.empty() && hostio::rename(m_replacedAside, m_targetPath) != 0)
        return parted(m_replacedAside + " (the entry it replaced)", targetNotes);
    return Outcome::Failed;
}

// What the move took away goes once the notes are in. Where it cannot all go, what is left
// is put back in sight: a removed entry with its note again, or, for a move by copying, the
// rest of the original without one, its note being with the copy.
void EntryMove::finish() {
    std::string error;
    if (!m_replacedAside.empty() && !dos::removeEntry(m_replacedAside, error))
        m_result.leftovers.push_back("the entry replaced stays hidden: " + error);
    if (m_sourceAside.empty() || dos::removeEntry(m_sourceAside, error))
        return;
    m_result.outcome = Outcome::Parted;
    bool back = hostio::rename(m_sourceAside, m_sourcePath) == 0;
    // What is left is told by the name it has again.
    for (std::size_t at; back && (at = error.find(m_sourceAside)) != std::string::npos;)
        error.replace(at, m_sourceAside.size(), m_sourcePath);
    m_result.error = "cannot remove " + m_sourcePath + ": " + error;
    std::string leftAt = back ? m_sourcePath : m_sourceAside;
    if (m_action == EntryAction::Remove && back && restoreSide(m_from, m_targetBefore, error)) {
        m_result.outcome = Outcome::Failed;
        m_result.error += "; what is left of it keeps its note";
    } else if (m_action == EntryAction::Remove) {
        m_result.error += "; what is left of it is " + leftAt + ", without its note";
    } else {
        m_result.error += "; what is left of it is " + leftAt + ", without its note, which is in " +
                          m_to.directory.pathOf(m_to.files[0].name) + " with " + m_targetPath;
    }
}

EntryMoveResult EntryMove::run(const dos::Directory::Found& source,
                               const dos::Directory::Found& target, const std::string& targetHost) {
    m_source = entryNames(source.name, source.isDirectory);
    m_target = entryNames(targetHost, source.isDirectory);
    m_sourcePath = m_from.directory.pathOf(source.name);
    m_targetPath = m_to.directory.pathOf(targetHost);
    m_result.outcome = Outcome::Failed;
    if (!readCarried())
        return m_result;
    // An entry replaced is kept aside until the notes are in, so that a failure gives it
    // back with the record that is still its own.
    if (target.exists && m_action != EntryAction::Remove) {
        std::string aside = m_to.directory.pathOf(besideName(target.name, "replaced"));
        dos::Directory::changedByPath();
        if (hostio::rename(m_targetPath, aside) != 0) {
            m_result.error = hostFailure("cannot replace " + m_targetPath, errno);
            return m_result;
        }
        m_replacedAside = aside;
    }
    if (!placeFile(source) || !renameInnerFolderly() || !commitNotes()) {
        m_result.outcome = undo();
        return m_result;
    }
    m_result.outcome = Outcome::Done;
    finish();
    dos::Directory::changedByPath();
    return m_result;
}

bool sameDirectory(dos::Directory& a, dos::Directory& b) {
    struct stat first, second;
    return &a == &b || (a.status(first) && b.status(second) && first.st_dev == second.st_dev &&
                        first.st_ino == second.st_ino);
}

// Whether the directory of `a` comes before that of `b` in the order locks are taken in.
bool locksFirst(dos::Directory& a, dos::Directory& b) {
    struct stat first, second;
    if (!a.status(first) || !b.status(second))
        return true;
    return std::pair(first.st_dev, first.st_ino) < std::pair(second.st_dev, second.st_ino);
}

// Why a name cannot be an entry's in a directory whose FOLDERLY file is `folderly`; empty
// when it can.
std::string nameProblem(std::string_view hostName, std::string_view folderly) {
    if (!dos::isVisibleName(hostName))
        return "the DOS view does not show such a name, and the note file cannot hold it";
    if (dos::equalFolded(hostName, kNoteFileName) || dos::equalFolded(hostName, folderly))
        return "the name of the directory's note file";
    return {};
}

} // namespace

EntryMoveResult moveEntry(EntryAction action, dos::Directory& from, std::string_view shownFrom,
                          std::string_view name, dos::Directory* to, std::string_view shownTo,
                          std::string_view newName, const EntryMoveOptions& options) {
    EntryMoveResult result;
    auto refused = [&](std::string why) {
        result.error = std::move(why);
        return result;
    };
    if (action == EntryAction::Remove || !to)
        to = &from;
    if (to == &from)
        shownTo = shownFrom;
    if (!from.list())
        return refused(hostFailure("cannot list " + from.host(), from.error()));
    dos::Directory::Found source = from.findShown(name);
    if (source.error)
        return refused(hostFailure("cannot look at " + from.pathOf(source.name), source.error));
    if (!source.exists || !dos::isVisibleName(source.name))
        return refused("no such file or directory");
    std::string folderlyFrom = folderlyFileName(shownFrom, false);
    if (std::string problem = nameProblem(source.name, folderlyFrom); !problem.empty())
        return refused(problem);
    if (source.isDirectory && action != EntryAction::Move && !options.recursive)
        return refused("a directory");

    bool same = sameDirectory(from, *to);
    std::string targetHost = dos::hostName(newName);
    dos::Directory::Found target;
    if (action != EntryAction::Remove) {
        if (!to->list())
            return refused(hostFailure("cannot list " + to->host(), to->error()));
        if (std::string problem = nameProblem(targetHost, folderlyFileName(shownTo, false));
            !problem.empty())
            return refused(problem);
        target = to->find(newName);
        if (target.error)
            return refused(hostFailure("cannot look at " + to->pathOf(target.name), target.error));
        // Another spelling of the same entry is a new spelling for it, not another entry.
        if (same && target.exists && dos::equalFolded(target.name, source.name)) {
            if (target.name == targetHost || action == EntryAction::Copy)
                return refused("the same file");
            target.exists = false;
        }
        if (target.exists && !options.replace) {
            result.exists = true;
            return refused("the destination exists");
        }
        if (target.exists && target.isDirectory != source.isDirectory)
            return refused(target.isDirectory
                               ? "cannot overwrite a directory with a non-directory"
                               : "cannot overwrite a non-directory with a directory");
        // A directory replaced goes with everything in it: only an empty one, as rename(2)
        // and mv replace none other.
        std::vector<hostio::DirectoryEntry> inside;
        if (target.exists && target.isDirectory &&
            (!hostio::readDirectory(to->pathOf(target.name), inside) || !inside.empty()))
            return refused("cannot replace the directory there: " +
                           std::string(std::strerror(inside.empty() ? errno : ENOTEMPTY)));
        if (target.exists)
            targetHost = target.name;
        if (source.isDirectory) {
            struct stat entry;
            if (hostio::statAt(from.fd(), source.name, &entry, action == EntryAction::Copy) != 0)
                return refused(hostFailure("cannot look at " + from.pathOf(source.name), errno));
            std::optional<bool> within = liesWithin(to->host(), entry);
            if (!within)
                return refused("cannot tell whether " + to->host() + " lies within " +
                               from.pathOf(source.name));
            if (*within)
                return refused("a directory cannot go into itself");
        }
    }

    // Both directories' locks, in the one order every mover takes them in; each commit below
    // takes its directory's again, which the process holds already.
    dos::DirectoryLock first, second;
    dos::Directory* firstDir = &from;
    std::string_view firstShown = shownFrom, secondShown = shownTo;
    if (!same && !locksFirst(from, *to)) {
        firstDir = to;
        std::swap(firstShown, secondShown);
    }
    result.outcome = EntryMoveResult::Outcome::Failed;
    if (!first.take(firstDir->fd(), firstShown, result.error) ||
        (!same && !second.take((firstDir == &from ? to : &from)->fd(), secondShown, result.error)))
        return result;

    NoteFiles fromFiles(from, shownFrom);
    NoteFiles toFiles(*to, shownTo);
    return EntryMove(action, fromFiles, same ? fromFiles : toFiles, same)
        .run(source, target, targetHost);
}

} // namespace notefiles
