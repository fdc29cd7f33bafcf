// An entry moved, copied or removed takes its notes along: in QUILLMAR.DAT and in the
// FOLDERLY file, on both sides, and never parts from them on a failure.

#include "notefiles/entry_move.h"

#include "dosfs/host_io.h"
#include "notefiles/folderly_file.h"
#include "notefiles/merge.h"
#include "notefiles/note_file.h"
#include "temp_drive.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <tuple>

namespace {

using notefiles::EntryAction;
using Outcome = notefiles::EntryMoveResult::Outcome;
using Records = std::map<std::string, std::string>;

// ALPHA's FOLDERLY file is fold-ALP.dat, BETA's fold-BET.dat.
const std::string kAlpha = "C:\\ALPHA", kBeta = "C:\\BETA";

// The records follow the byte order of the map and not the order they are listed in: "Report.TXT"
// (0x52) comes before "[sub]" (0x5B), and that before "a.txt" (0x61). A map cannot hold one name
// twice, so note files built with this have no duplicate records.
std::string noteBytes(const Records& records) {
    std::string bytes;
    for (const auto& [name, note] : records)
        notefiles::appendNoteRecord(bytes, name, note);
    return bytes;
}

// FOLDERLY lines by their joined names ("A.TXT"), each with its note.
std::string folderlyBytes(const Records& lines) {
    std::string bytes;
    for (const auto& [name, note] : lines) {
        std::size_t dot = name.find('.');
        // The field column gets the fixed text "field". linesOf drops it, so a comparison through
        // Records does not tell whether a move carried the column along; the test of merge order
        // compares bytes for that.
        notefiles::appendFolderlyLine(bytes, name.substr(0, dot),
                                      dot == std::string::npos ? "" : name.substr(dot + 1), "field",
                                      note, "\r\n");
    }
    return bytes;
}

// The order of the records and any duplicate are lost here: emplace leaves the first record of a
// name in place and passes over a later one. Checks on order or doubling therefore go through
// inAgreement or the bytes of the file.
Records recordsOf(const std::string& bytes) {
    Records records;
    for (const notefiles::NoteRecord& record : notefiles::parseNoteFile(bytes).records)
        records.emplace(record.name, record.note);
    return records;
}

Records linesOf(const std::string& bytes) {
    Records lines;
    std::string text;
    for (char c : bytes)
        if (c != '\r')
            text += c;
    for (const notefiles::FolderlyRecord& record : notefiles::parseFolderlyText(text))
        lines.emplace(notefiles::joinedFolderlyName(record), record.note);
    return lines;
}

// What a directory holds, as the checks compare it.
struct Side {
    // The comparison heeds the order. The expected lists are in byte order, capitals before small
    // letters, as in "Report.TXT", "b.txt", and so rely on namesIn giving them that way.
    std::vector<std::string> names; // host names, hidden ones included
    // An empty map stands both for a file without entries and for no file at all; the comparison
    // does not tell the two apart.
    Records notes, folderly;
    bool operator==(const Side&) const = default;
};
// GoogleTest prints a Side through this operator when EXPECT_EQ fails, in place of its raw bytes.
// It is found because it stands in the namespace of Side.
std::ostream& operator<<(std::ostream& out, const Side& side) {
    for (const std::string& name : side.names)
        out << name << " ";
    out << "| notes:";
    for (const auto& [name, note] : side.notes)
        out << " " << name << "=" << note;
    out << " | folderly:";
    for (const auto& [name, note] : side.folderly)
        out << " " << name << "=" << note;
    return out;
}

// Each test gets a new fixture and so a new TempDrive. Two kinds of path run side by side: the
// drive's own, such as "ALPHA/a.txt", for setting up and looking, and DOS paths such as C:\ALPHA
// for the call under test.
class EntryMove : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QUILLMAR_LOCK_WAIT_MS", "0", 1);
        drive.makeDirectory("ALPHA");
        drive.makeDirectory("BETA");
    }
    // Armed faults are kept outside the fixture, so one left by a test that a failed ASSERT ended
    // early could strike in the next. TearDown runs after such a failure too.
    void TearDown() override { hostio::clearFaults(); }

    Side side(const std::string& dir) const {
        Side got;
        // The note files are left out of the names, since their contents are compared instead. The
        // match heeds capitals: a file called quillmar.dat would be listed, which is how the
        // refused move to that name would show if it took place.
        for (const std::string& name : namesIn(drive.path(dir)))
            if (name != "QUILLMAR.DAT" && !name.starts_with("fold-"))
                got.names.push_back(name);
        if (drive.exists(dir + "/QUILLMAR.DAT"))
            got.notes = recordsOf(drive.readFile(dir + "/QUILLMAR.DAT"));
        std::string folderly = dir + "/" + notefiles::folderlyFileName(dir, false);
        if (drive.exists(folderly))
            got.folderly = linesOf(drive.readFile(folderly));
        return got;
    }

    // The directory's note files as mergator leaves them, made from quillmar's QUILLMAR.DAT;
    // `name` is the directory's DOS name, which names its FOLDERLY file.
    void putInAgreement(const std::string& dir, const std::string& name,
                        const Records& notes) const {
        std::string noteFile = noteBytes(notes);
        // With no FOLDERLY file given, the merge makes one from the note file; value() throws if
        // it does not. A note file that starts with a directory record gives an empty one, and
        // noteBytes starts that way when "[..]" stands among names in small letters.
        std::string folderly =
            notefiles::mergeNoteFiles(noteFile, std::nullopt).folderlyFile.value();
        // The second merge is what brings the two into agreement: it adds lines that the first may
        // have left out and puts both files in merge order, with small letters in the note file. A
        // file it does not make again stays as it is, hence value_or.
        notefiles::MergedFiles merged = notefiles::mergeNoteFiles(noteFile, folderly);
        drive.writeFile(dir + "/QUILLMAR.DAT", merged.noteFile.value_or(noteFile));
        drive.writeFile(dir + "/" + notefiles::folderlyFileName(name, false),
                        merged.folderlyFile.value_or(folderly));
        // A failed ASSERT leaves this function but not the test that called it, so the test goes
        // on with files that do not agree.
        ASSERT_TRUE(inAgreement(dir, name)) << dir;
    }
    void putInAgreement(const std::string& dir, const Records& notes) const {
        putInAgreement(dir, dir, notes);
    }
    // Agreement means that a merge would change neither file. Names that the FOLDERLY columns
    // cannot hold do not count against it: they come back in keptOut, which is dropped unread.
    bool inAgreement(const std::string& dir, const std::string& name) const {
        std::vector<std::string_view> keptOut;
        return !notefiles::mergeChangesFiles(
            drive.readFile(dir + "/QUILLMAR.DAT"),
            drive.readFile(dir + "/" + notefiles::folderlyFileName(name, false)), keptOut);
    }
    bool inAgreement(const std::string& dir) const { return inAgreement(dir, dir); }
    std::vector<std::string> folderlyFilesIn(const std::string& dir) const {
        std::vector<std::string> found;
        for (const std::string& name : namesIn(drive.path(dir)))
            if (name.starts_with("fold-"))
                found.push_back(name);
        return found;
    }

    // `arm` arms the faults once both directories are open.
    notefiles::EntryMoveResult move(EntryAction action, std::string_view name,
                                    const std::string& toDir, std::string_view newName,
                                    notefiles::EntryMoveOptions options = {},
                                    const std::function<void()>& arm = {}) {
        dos::Directory from, to;
        EXPECT_TRUE(from.open(kAlpha));
        EXPECT_TRUE(to.open(toDir));
        // A fault armed before the two open calls could hit them instead of the move: the test of
        // failing steps makes the first Open fail, and that has to be one that moveEntry makes.
        if (arm)
            arm();
        return notefiles::moveEntry(action, from, kAlpha, name, &to, toDir, newName, options);
    }

    TempDrive drive;
};

// One row of the table: the call in the first fields, then what it must return and how both
// directories must look afterwards. The rows give values by position, so a field added in the
// middle shifts them all; the last two have defaults and can be left out.
struct MoveCase {
    const char* what;
    EntryAction action;
    const char* name;
    std::string toDir;
    const char* newName;
    notefiles::EntryMoveOptions options;
    bool exdev; // the rename fails as it does across file systems
    Outcome outcome;
    Side alpha, beta;
    bool lineDropped = false;
    // Counted from 1; 0 arms no fault. The row that uses it has 2: the first rename goes through,
    // the one for the FOLDERLY file fails, and the directory is expected back under its old name
    // with its notes unchanged.
    int renameFails = 0; // this rename of the move fails
};

TEST_F(EntryMove, TheEntryAndItsNotesEndUpTogether) {
    // The notes in QUILLMAR.DAT differ from those in the FOLDERLY file, "alpha" against "fa", so a
    // row shows from which file a note came. A line that stays must keep its own note and not take
    // the record's.
    const Records kAlphaNotes = {{"a.txt", "alpha"}, {"[sub]", "the sub"}, {"keep.txt", "k"}};
    // Rows that end in Refused expect both directories as they were set up. BETA has no FOLDERLY
    // file, so a name moved there keeps its capitals, as Report.TXT does. ALPHA has one, and there
    // the record of "My Letters" is expected in small letters, with U+2423 in place of the blank,
    // while the directory on the host keeps the name as given.
    const MoveCase cases[] = {
        {"a rename in one directory",
         EntryAction::Move,
         "a.txt",
         kAlpha,
         "b.txt",
         {},
         false,
         Outcome::Done,
         {{"b.txt", "keep.txt", "sub"},
          {{"b.txt", "alpha"}, {"[sub]", "the sub"}, {"keep.txt", "k"}},
          {{"B.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"into another directory",
         EntryAction::Move,
         "a.txt",
         kBeta,
         "a.txt",
         {},
         false,
         Outcome::Done,
         {{"keep.txt", "sub"}, {{"[sub]", "the sub"}, {"keep.txt", "k"}}, {{"KEEP.TXT", "fk"}}},
         {{"a.txt", "b.txt"}, {{"a.txt", "alpha"}, {"b.txt", "beta's"}}, {}}},
        {"capitals kept where there is no FOLDERLY file",
         EntryAction::Move,
         "a.txt",
         kBeta,
         "Report.TXT",
         {},
         false,
         Outcome::Done,
         {{"keep.txt", "sub"}, {{"[sub]", "the sub"}, {"keep.txt", "k"}}, {{"KEEP.TXT", "fk"}}},
         {{"Report.TXT", "b.txt"}, {{"Report.TXT", "alpha"}, {"b.txt", "beta's"}}, {}}},
        {"across file systems",
         EntryAction::Move,
         "a.txt",
         kBeta,
         "c.txt",
         {},
         true,
         Outcome::Done,
         {{"keep.txt", "sub"}, {{"[sub]", "the sub"}, {"keep.txt", "k"}}, {{"KEEP.TXT", "fk"}}},
         {{"b.txt", "c.txt"}, {{"b.txt", "beta's"}, {"c.txt", "alpha"}}, {}}},
        {"a directory, across file systems",
         EntryAction::Move,
         "sub",
         kBeta,
         "sub2",
         {},
         true,
         Outcome::Done,
         {{"a.txt", "keep.txt"},
          {{"a.txt", "alpha"}, {"keep.txt", "k"}},
          {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt", "sub2"}, {{"[sub2]", "the sub"}, {"b.txt", "beta's"}}, {}}},
        {"onto an existing name",
         EntryAction::Move,
         "a.txt",
         kBeta,
         "b.txt",
         {},
         false,
         Outcome::Refused,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"replacing an existing name",
         EntryAction::Move,
         "a.txt",
         kBeta,
         "b.txt",
         {.replace = true},
         false,
         Outcome::Done,
         {{"keep.txt", "sub"}, {{"[sub]", "the sub"}, {"keep.txt", "k"}}, {{"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "alpha"}}, {}}},
        {"replacing a directory that is not empty",
         EntryAction::Move,
         "sub",
         kBeta,
         "full",
         {.replace = true},
         false,
         Outcome::Refused,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt", "full"}, {{"b.txt", "beta's"}}, {}}},
        {"a name the FOLDERLY columns cannot hold",
         EntryAction::Move,
         "a.txt",
         kAlpha,
         "longer-name.txt",
         {},
         false,
         Outcome::Done,
         {{"keep.txt", "longer-name.txt", "sub"},
          {{"longer-name.txt", "alpha"}, {"[sub]", "the sub"}, {"keep.txt", "k"}},
          {{"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}},
         true},
        {"a hidden name",
         EntryAction::Move,
         "a.txt",
         kBeta,
         ".a.txt",
         {},
         false,
         Outcome::Refused,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"the note file's name",
         EntryAction::Move,
         "a.txt",
         kBeta,
         "quillmar.dat",
         {.replace = true},
         false,
         Outcome::Refused,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"a name the note file cannot hold",
         EntryAction::Move,
         "a.txt",
         kBeta,
         "a*b",
         {},
         false,
         Outcome::Refused,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"a directory into itself",
         EntryAction::Move,
         "sub",
         kAlpha + "\\SUB",
         "sub",
         {},
         false,
         Outcome::Refused,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"a copy",
         EntryAction::Copy,
         "a.txt",
         kBeta,
         "a.txt",
         {},
         false,
         Outcome::Done,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"a.txt", "b.txt"}, {{"a.txt", "alpha"}, {"b.txt", "beta's"}}, {}}},
        {"a directory renamed, its FOLDERLY file after it",
         EntryAction::Move,
         "sub",
         kAlpha,
         "letters",
         {},
         false,
         Outcome::Done,
         {{"a.txt", "keep.txt", "letters"},
          {{"a.txt", "alpha"}, {"[letters]", "the sub"}, {"keep.txt", "k"}},
          {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"a directory renamed to a name with a blank, its FOLDERLY file after it",
         EntryAction::Move,
         "sub",
         kAlpha,
         "My Letters",
         {},
         false,
         Outcome::Done,
         {{"My Letters", "a.txt", "keep.txt"},
          {{"a.txt", "alpha"}, {"[my\u2423letters]", "the sub"}, {"keep.txt", "k"}},
          {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"a directory renamed, its FOLDERLY name the same",
         EntryAction::Move,
         "sub",
         kAlpha,
         "subway",
         {},
         false,
         Outcome::Done,
         {{"a.txt", "keep.txt", "subway"},
          {{"a.txt", "alpha"}, {"[subway]", "the sub"}, {"keep.txt", "k"}},
          {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"a directory renamed, its FOLDERLY file failing to follow",
         EntryAction::Move,
         "sub",
         kAlpha,
         "letters",
         {},
         false,
         Outcome::Failed,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}},
         false,
         2},
        {"a directory copied to a new name",
         EntryAction::Copy,
         "sub",
         kBeta,
         "letters",
         {.recursive = true},
         false,
         Outcome::Done,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt", "letters"}, {{"[letters]", "the sub"}, {"b.txt", "beta's"}}, {}}},
        {"a directory copied without recursion",
         EntryAction::Copy,
         "sub",
         kBeta,
         "sub",
         {},
         false,
         Outcome::Refused,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"a directory copied",
         EntryAction::Copy,
         "sub",
         kBeta,
         "sub",
         {.recursive = true},
         false,
         Outcome::Done,
         {{"a.txt", "keep.txt", "sub"}, kAlphaNotes, {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt", "sub"}, {{"[sub]", "the sub"}, {"b.txt", "beta's"}}, {}}},
        {"a removal",
         EntryAction::Remove,
         "a.txt",
         kAlpha,
         "",
         {},
         false,
         Outcome::Done,
         {{"keep.txt", "sub"}, {{"[sub]", "the sub"}, {"keep.txt", "k"}}, {{"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
        {"a directory removed",
         EntryAction::Remove,
         "sub",
         kAlpha,
         "",
         {.recursive = true},
         false,
         Outcome::Done,
         {{"a.txt", "keep.txt"},
          {{"a.txt", "alpha"}, {"keep.txt", "k"}},
          {{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}},
         {{"b.txt"}, {{"b.txt", "beta's"}}, {}}},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(drive.path("ALPHA"));
        std::filesystem::remove_all(drive.path("BETA"));
        drive.makeDirectory("ALPHA/sub");
        drive.makeDirectory("BETA");
        drive.writeFile("ALPHA/a.txt", "a's bytes");
        // Group and others may write, which the umask takes from a new file and a copy keeps.
        chmod(drive.path("ALPHA/a.txt").c_str(), 0666);
        // A time long past, for access and modification alike, set after the contents are written
        // since writing would renew it. A file made during the test does not get it by chance,
        // which tells a kept time from a new one.
        const struct timespec kThen[2] = {{1000000000, 0}, {1000000000, 0}};
        utimensat(AT_FDCWD, drive.path("ALPHA/a.txt").c_str(), kThen, 0);
        drive.writeFile("ALPHA/keep.txt", "");
        drive.writeFile("ALPHA/sub/inner.txt", "");
        // The directory brings its own note files, QUILLMAR.DAT and fold-sub.dat. The second is
        // named after the directory, so a rename of the directory may have to rename it too.
        putInAgreement("ALPHA/sub", "sub", {{"inner.txt", "inside"}});
        // The target is relative, so the link still leads to inner.txt wherever the directory
        // goes. A copy has to make a link again and not the file it leads to.
        std::filesystem::create_symlink("inner.txt", drive.path("ALPHA/sub/link"));
        drive.writeFile("ALPHA/QUILLMAR.DAT", noteBytes(kAlphaNotes));
        drive.writeFile("ALPHA/fold-ALP.dat", folderlyBytes({{"A.TXT", "fa"}, {"KEEP.TXT", "fk"}}));
        drive.writeFile("BETA/b.txt", "b's bytes");
        drive.writeFile("BETA/QUILLMAR.DAT", noteBytes({{"b.txt", "beta's"}}));
        if (std::string(c.newName) == "full")
            drive.writeFile("BETA/full/kept.txt", "");
        notefiles::EntryMoveResult result =
            move(c.action, c.name, c.toDir, c.newName, c.options, [&] {
                // EXDEV is what a rename across file systems answers. On the first rename it makes
                // the move go on by copying and then removing.
                if (c.exdev)
                    hostio::armFault({hostio::Op::Rename, 1, EXDEV, false});
                if (c.renameFails)
                    hostio::armFault({hostio::Op::Rename, c.renameFails, EIO, false});
            });
        // Cleared before looking at the drive, so that a fault the move did not reach cannot
        // strike later, in this row or the next.
        hostio::clearFaults();
        EXPECT_EQ(result.outcome, c.outcome) << result.error;
        EXPECT_EQ(result.outcome == Outcome::Done, result.error.empty()) << result.error;
        EXPECT_EQ(side("ALPHA"), c.alpha);
        EXPECT_EQ(side("BETA"), c.beta);
        EXPECT_EQ(!result.folderlyLineDropped.empty(), c.lineDropped);
        // Where sub is still in ALPHA, whether the call left it, copied it or put it back after a
        // failure, it must hold its FOLDERLY file under the old name and no other.
        if (drive.exists("ALPHA/sub")) {
            EXPECT_EQ(folderlyFilesIn("ALPHA/sub"), std::vector<std::string>{"fold-sub.dat"});
        }
        if (c.outcome == Outcome::Done && c.action != EntryAction::Remove) {
            std::string moved = c.toDir == kAlpha ? "ALPHA/" : "BETA/";
            if (std::string(c.name) == "sub") {
                EXPECT_EQ(drive.readFile(moved + c.newName + "/QUILLMAR.DAT"),
                          noteBytes({{"inner.txt", "inside"}}));
                EXPECT_TRUE(std::filesystem::is_symlink(drive.path(moved + c.newName + "/link")));
                // mergator inside finds its FOLDERLY file under the directory's new name.
                EXPECT_EQ(folderlyFilesIn(moved + c.newName),
                          std::vector{notefiles::folderlyFileName(c.newName, false)});
                // This reads the FOLDERLY file under the name made from newName, so it also shows
                // that the file there has the old lines and is not an empty one made anew.
                EXPECT_TRUE(inAgreement(moved + c.newName, c.newName));
            } else {
                EXPECT_EQ(drive.readFile(moved + c.newName), "a's bytes");
                struct stat status;
                ASSERT_EQ(stat(drive.path(moved + c.newName).c_str(), &status), 0);
                // The mask leaves out the file type. With a umask of 022 a file merely created
                // with 0666 would show 0644 here, so for a copy 0666 means that the mode was set
                // afterwards.
                EXPECT_EQ(status.st_mode & 07777, 0666u);
                // A move keeps the times, across file systems too; a copy is new.
                EXPECT_EQ(status.st_mtim.tv_sec == 1000000000, c.action == EntryAction::Move);
            }
        }
    }
}

TEST_F(EntryMove, AFolderlyLineMovesIntoTheDestinationsFileInMergeOrder) {
    drive.writeFile("ALPHA/a.txt", "");
    drive.writeFile("ALPHA/QUILLMAR.DAT", noteBytes({{"a.txt", "alpha"}}));
    drive.writeFile("ALPHA/fold-ALP.dat", folderlyBytes({{"A.TXT", "its own"}}));
    drive.writeFile("BETA/b.txt", "");
    drive.writeFile("BETA/d.txt", "");
    drive.writeFile("BETA/fold-BET.dat", folderlyBytes({{"B.TXT", "fb"}, {"D.TXT", "fd"}}));
    ASSERT_TRUE(move(EntryAction::Move, "a.txt", kBeta, "c.txt").ok());
    EXPECT_EQ(drive.readFile("ALPHA/fold-ALP.dat"), "");
    // Compared as bytes: the moved line must stand between B and D, in upper case, with its field
    // and CR LF, and with its own note "its own" and not the record's "alpha".
    std::string expected = folderlyBytes({{"B.TXT", "fb"}});
    notefiles::appendFolderlyLine(expected, "C", "TXT", "field", "its own", "\r\n");
    expected += folderlyBytes({{"D.TXT", "fd"}});
    EXPECT_EQ(drive.readFile("BETA/fold-BET.dat"), expected);
    // BETA had no note file, so the move has to make one. It holds the moved record alone: B.TXT
    // and D.TXT have lines only, and bringing those over is left to the merge.
    EXPECT_EQ(recordsOf(drive.readFile("BETA/QUILLMAR.DAT")), (Records{{"c.txt", "alpha"}}));
}

TEST_F(EntryMove, MergatorFindsBothDirectoriesInAgreementAfterAMove) {
    // Both directories as mergator leaves them; then a move, and its merge changes nothing:
    // the old name does not come back and the new one is not doubled.
    drive.writeFile("ALPHA/a.txt", "");
    drive.writeFile("ALPHA/z.txt", "");
    drive.writeFile("BETA/b.txt", "");
    putInAgreement("ALPHA", {{"a.txt", "alpha"}, {"z.txt", "zed"}});
    putInAgreement("BETA", {{"b.txt", "beta"}});
    ASSERT_TRUE(move(EntryAction::Move, "a.txt", kBeta, "c.txt").ok());
    EXPECT_TRUE(inAgreement("ALPHA"));
    EXPECT_TRUE(inAgreement("BETA"));
    // Two files that had both lost the moved entry would agree as well, so the lines are checked
    // too.
    EXPECT_EQ(linesOf(drive.readFile("BETA/fold-BET.dat")),
              (Records{{"B.TXT", "beta"}, {"C.TXT", "alpha"}}));
}

// mergator writes a record's name in lower case and in the order of its merge, name before
// extension, which is not quillmar's: a record put in quillmar's way would have the next
// run rewrite a directory the move found in agreement.
TEST_F(EntryMove, ADirectoryInAgreementStaysSoWhateverTheNameMoved) {
    struct NameCase {
        const char* what;
        const char* name; // on the host, in ALPHA
        const char* newName;
    };
    // The names !first.txt and ~Last.txt sort before a.txt and after zed, so the record goes in at
    // either end of the files' records. Longer-Name.Txt has eleven characters before the dot and
    // does not fit the eight columns of a FOLDERLY name.
    const NameCase cases[] = {
        {"capitals in name and extension", "old.txt", "Report.TXT"},
        {"no extension", "Old.Txt", "Readme"},
        {"a directory", "Sub", "Letters"},
        {"a name that sorts first", "old.txt", "!first.txt"},
        {"a name that sorts last", "old.txt", "~Last.txt"},
        {"a name quillmar sorts before note-a.txt and mergator after", "old.txt", "Note.txt"},
        {"a name whose FOLDERLY line is dropped", "Old.txt", "Longer-Name.Txt"},
        {"from a name that had no FOLDERLY line", "Longer-Name.Txt", "New.txt"},
    };
    const std::tuple<EntryAction, std::string> moves[] = {{EntryAction::Move, kAlpha},
                                                          {EntryAction::Move, kBeta},
                                                          {EntryAction::Copy, kBeta},
                                                          {EntryAction::Remove, kAlpha}};
    for (const NameCase& c : cases)
        for (const auto& [action, toDir] : moves) {
            SCOPED_TRACE(std::string(c.what) + " to " + toDir + ", action " +
                         std::to_string(static_cast<int>(action)));
            std::filesystem::remove_all(drive.path("ALPHA"));
            std::filesystem::remove_all(drive.path("BETA"));
            const bool isDirectory = std::string(c.name) == "Sub";
            for (const char* dir : {"ALPHA", "BETA"}) {
                drive.makeDirectory(std::string(dir) + "/inner");
                drive.writeFile(std::string(dir) + "/a.txt", "");
                drive.writeFile(std::string(dir) + "/note-a.txt", "");
                drive.writeFile(std::string(dir) + "/zed", "");
            }
            Records alpha = {{"a.txt", "first"},
                             {"note-a.txt", "beside"},
                             {"zed", "last"},
                             {"[..]", ""},
                             {"[inner]", "within"}};
            Records beta = alpha;
            if (isDirectory) {
                drive.makeDirectory("ALPHA/Sub");
                alpha["[Sub]"] = "moved";
            } else {
                drive.writeFile("ALPHA/" + std::string(c.name), "");
                alpha[c.name] = "moved";
            }
            // The merge lowers the record names, so "Old.Txt" on the host has the record
            // "old.txt". The move has to find the record although the capitals differ.
            putInAgreement("ALPHA", alpha);
            putInAgreement("BETA", beta);
            notefiles::EntryMoveResult result =
                move(action, c.name, toDir, c.newName, {.recursive = true});
            ASSERT_TRUE(result.ok()) << result.error;
            EXPECT_TRUE(inAgreement("ALPHA"));
            EXPECT_TRUE(inAgreement("BETA"));
            // The note went along and was not lost on the way.
            if (action != EntryAction::Remove) {
                std::string record = isDirectory ? std::string("[") + c.newName + "]" : c.newName;
                Records got = recordsOf(drive.readFile((toDir == kAlpha ? "ALPHA" : "BETA") +
                                                       std::string("/QUILLMAR.DAT")));
                // The lookup uses the name in the form the merge writes, report.txt for
                // Report.TXT. A missing record gives an empty string and fails the comparison.
                // QUILLMAR.DAT is the place to look because a name too long for the FOLDERLY
                // columns has its note nowhere else.
                EXPECT_EQ(got[notefiles::mergedRecordName(record)], "moved");
            }
        }
}

// Each step of a move failed in turn: afterwards the entry and its note are together, at
// the source or at the destination, or the result names where each of them is.
TEST_F(EntryMove, AStepThatFailsNeverPartsTheEntryFromItsNote) {
    struct Scenario {
        const char* what;
        EntryAction action;
        const char* name;
        const char* newName;
        bool exdev, replace;
    };
    const Scenario scenarios[] = {
        {"a move", EntryAction::Move, "a.txt", "a.txt", false, false},
        {"a move replacing", EntryAction::Move, "a.txt", "a.txt", false, true},
        {"a move by copying", EntryAction::Move, "sub", "sub", true, false},
        {"a directory moved, its FOLDERLY file renamed", EntryAction::Move, "sub", "letters", false,
         false},
        {"a directory moved by copying, its FOLDERLY file renamed", EntryAction::Move, "sub",
         "letters", true, false},
        {"a copy", EntryAction::Copy, "sub", "sub", false, false},
        {"a removal", EntryAction::Remove, "sub", "sub", false, false},
    };
    const hostio::Op ops[] = {hostio::Op::Open,   hostio::Op::Read,    hostio::Op::Write,
                              hostio::Op::Close,  hostio::Op::Fsync,   hostio::Op::Rename,
                              hostio::Op::Link,   hostio::Op::Unlink,  hostio::Op::Stat,
                              hostio::Op::Mkdir,  hostio::Op::ReadDir, hostio::Op::Fstat,
                              hostio::Op::Fchmod, hostio::Op::OpenDir, hostio::Op::Flock};
    // Seven scenarios, fifteen calls and twelve positions make 1260 moves. Where a move makes
    // fewer than nth calls of an op, no fault strikes, and the move is checked as one that is
    // done.
    for (const Scenario& s : scenarios)
        for (hostio::Op op : ops)
            for (int nth = 1; nth <= 12; ++nth) {
                std::filesystem::remove_all(drive.path("ALPHA"));
                std::filesystem::remove_all(drive.path("BETA"));
                drive.makeDirectory("ALPHA/sub");
                drive.makeDirectory("BETA");
                drive.writeFile("ALPHA/a.txt", "a");
                drive.writeFile("ALPHA/sub/inner.txt", "");
                drive.writeFile("ALPHA/sub/fold-sub.dat", "");
                std::filesystem::create_symlink("inner.txt", drive.path("ALPHA/sub/link"));
                // The notes that travel are all "n", while BETA's note for a.txt is "old". That
                // record is there even when BETA has no a.txt, so the name alone does not show
                // whether a note has arrived.
                drive.writeFile("ALPHA/QUILLMAR.DAT", noteBytes({{"a.txt", "n"}, {"[sub]", "n"}}));
                drive.writeFile("ALPHA/fold-ALP.dat", folderlyBytes({{"A.TXT", "n"}}));
                if (s.replace)
                    drive.writeFile("BETA/a.txt", "old");
                drive.writeFile("BETA/QUILLMAR.DAT", noteBytes({{"a.txt", "old"}}));
                const std::string target = s.action == EntryAction::Remove ? "ALPHA/" : "BETA/";
                const bool isDirectory = std::string(s.name) == "sub";
                const std::string record = isDirectory ? "[sub]" : s.name;
                const std::string targetRecord =
                    isDirectory ? "[" + std::string(s.newName) + "]" : s.newName;
                notefiles::EntryMoveResult result =
                    move(s.action, s.name, kBeta, s.newName, {s.replace, true}, [&] {
                        // With exdev the first rename is taken by EXDEV, so the count of the
                        // tested rename starts behind it: rename becomes 2, and nth 1 arms number
                        // 1 + 2 - 1 = 2. Without exdev the number is nth itself.
                        int rename = 1;
                        if (s.exdev)
                            hostio::armFault({hostio::Op::Rename, rename++, EXDEV, false});
                        hostio::armFault(
                            {op, op == hostio::Op::Rename ? nth + rename - 1 : nth, EIO, false});
                    });
                hostio::clearFaults();
                SCOPED_TRACE(std::string(s.what) + ", call " + std::to_string(nth) + " of op " +
                             std::to_string(static_cast<int>(op)) + ": " + result.error);
                bool atSource = drive.exists("ALPHA/" + std::string(s.name));
                bool noteAtSource =
                    recordsOf(drive.readFile("ALPHA/QUILLMAR.DAT")).contains(record);
                bool atTarget = s.action != EntryAction::Remove &&
                                drive.exists("BETA/" + std::string(s.newName));
                Records targetNotes = recordsOf(drive.readFile("BETA/QUILLMAR.DAT"));
                // Told by the value: a missing record gives "" and the old one "old", and both
                // count as not arrived. operator[] adds the missing name, which is why targetNotes
                // is not const.
                bool noteAtTarget = targetNotes[targetRecord] == "n";
                // A directory keeps the FOLDERLY file of the name it has.
                const std::string newFolderly = notefiles::folderlyFileName(s.newName, false);
                // When the new name calls for another FOLDERLY name, that one must not be found at
                // the source: a move that fails has to undo the renaming inside the directory. If
                // the directory has left ALPHA, this holds by itself.
                if (isDirectory && newFolderly != "fold-sub.dat" &&
                    result.outcome != Outcome::Parted) {
                    EXPECT_FALSE(drive.exists("ALPHA/sub/" + newFolderly));
                }
                // Renaming the FOLDERLY file inside is part of the move, so Done may not be
                // reported while the directory at its destination lacks the file under the new
                // name.
                if (isDirectory && result.outcome == Outcome::Done && atTarget) {
                    EXPECT_TRUE(drive.exists("BETA/" + std::string(s.newName) + "/" + newFolderly));
                }
                // Parted is let through if the message names ALPHA's path on the host and the note
                // file. Where entry and note lie is then not checked, since more than one place is
                // possible.
                if (result.outcome == Outcome::Parted) {
                    EXPECT_NE(result.error.find(drive.path("ALPHA")), std::string::npos);
                    EXPECT_NE(result.error.find("QUILLMAR.DAT"), std::string::npos);
                    continue;
                }
                if (result.outcome == Outcome::Done) {
                    EXPECT_EQ(atSource, s.action == EntryAction::Copy);
                    EXPECT_EQ(noteAtSource, s.action == EntryAction::Copy);
                    EXPECT_EQ(atTarget, s.action != EntryAction::Remove);
                    EXPECT_EQ(noteAtTarget, s.action != EntryAction::Remove);
                    continue;
                }
                // What is neither Parted nor Done was refused or failed: entry and note are both
                // at the source, and the note has not reached BETA.
                EXPECT_TRUE(atSource);
                EXPECT_TRUE(noteAtSource);
                EXPECT_FALSE(noteAtTarget);
                // What stood at the destination is there again, with its own note.
                if (s.replace) {
                    EXPECT_EQ(drive.readFile("BETA/a.txt"), "old");
                    EXPECT_EQ(targetNotes["a.txt"], "old");
                }
                // These make a copy in BETA first, so a failure must take the unfinished copy away
                // again; nothing stood under that name before.
                if (s.action == EntryAction::Copy || s.exdev) {
                    EXPECT_FALSE(atTarget);
                }
            }
}

} // namespace
