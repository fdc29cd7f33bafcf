// File, Rename (F2) in the built program, in the scripted mode: the entry renamed on disk with
// its note, the Listing in order with the entry selected, and every name it must refuse.

#include "quillmar_fixture.h"

#include "dosfs/dos_text.h"
#include "dosfs/names.h"
#include "notefiles/folderly_file.h"
#include "notefiles/merge.h"
#include "notefiles/note_file.h"
#include "run_program.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// WORK: ALPHA.TXT with a note, beta.c, GAMMA, and the directory sub with notes of its own.
class Rename : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* file : {"ALPHA.TXT", "beta.c", "GAMMA"})
            drive.writeFile(std::string("WORK/") + file, "x");
        drive.makeDirectory("WORK/sub");
        drive.writeFile("WORK/sub/QUILLMAR.DAT", notePair("inner.txt", "inside"));
        drive.writeFile("WORK/QUILLMAR.DAT", kNotes);
    }

    struct Run {
        ProgramResult result;
        std::string screen; // the last snapshot
    };
    Run run(const std::string& script, const std::vector<std::string>& extraEnvironment = {}) {
        writeHostFile(drive.path("input"), script + "screen\n");
        fs::remove(drive.path("screen"));
        std::vector<std::string> environment = {"QUILLMAR_DRIVER=headless",
                                                "QUILLMAR_INPUT=" + drive.path("input"),
                                                "QUILLMAR_SCREEN=" + drive.path("screen")};
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        Run outcome;
        outcome.result = runProgram(QUILLMAR_PROGRAM, {"C:\\WORK"}, drive.root(), environment);
        std::string screens = drive.exists("screen") ? drive.readFile("screen") : "";
        outcome.screen = screens.substr(screens.rfind("--- screen"));
        return outcome;
    }

    // The notes QUILLMAR.DAT of WORK holds, by record name; empty notes left out, since a
    // save writes a record for every entry.
    std::map<std::string, std::string> notesOnDisk(const std::string& file = "WORK/QUILLMAR.DAT") {
        std::map<std::string, std::string> notes;
        std::string bytes = drive.readFile(file);
        for (const notefiles::NoteRecord& record : notefiles::parseNoteFile(bytes).records)
            if (!record.note.empty())
                notes[std::string(record.name)] = record.note;
        return notes;
    }
    bool anyRecordOf(const std::string& name) {
        std::string bytes = drive.readFile("WORK/QUILLMAR.DAT");
        for (const notefiles::NoteRecord& record : notefiles::parseNoteFile(bytes).records)
            if (record.name == name)
                return true;
        return false;
    }

    const std::string kNotes = notePair("ALPHA.TXT", "a note") + notePair("[sub]", "the sub");
    TempDrive drive;
};

// The rows of the listing in a snapshot, from the first entry's row down to the last.
std::vector<std::string> listedNames(const std::string& screen) {
    std::vector<std::string> names;
    std::size_t at = 0;
    for (int row = 0; (at = screen.find('\n', at)) != std::string::npos; ++row) {
        std::size_t end = screen.find('\n', ++at);
        std::string line = screen.substr(at, end - at);
        if (row >= 4 && !line.empty() && line[0] != ' ')
            names.push_back(line.substr(0, line.find(' ')));
    }
    return names;
}

TEST_F(Rename, TheEntryTakesTheNewNameWithItsNote) {
    struct Case {
        const char* what;
        const char* script; // ends in the rename; then "!" is typed into the selected note
        const char* oldName;
        const char* newName; // as a record names it
        std::map<std::string, std::string> notes;
        std::vector<std::string> listed;
    } cases[] = {
        {"a file with a note, to the end of the files",
         "key F2\ntext zeta.txt\nkey Enter\n",
         "ALPHA.TXT",
         "zeta.txt",
         {{"zeta.txt", "!a note"}, {"[sub]", "the sub"}},
         {"beta.c", "GAMMA", "QUILLMAR.DAT", "zeta.txt", "[..]", "[sub]"}},
        {"a directory, its own notes inside",
         "key Ctrl+End\nkey F2\ntext a-dir\nkey Enter\n",
         "[sub]",
         "[a-dir]",
         {{"ALPHA.TXT", "a note"}, {"[a-dir]", "!the sub"}},
         {"ALPHA.TXT", "beta.c", "GAMMA", "QUILLMAR.DAT", "[..]", "[a-dir]"}},
        {"a note typed and not saved yet, the name edited at its end",
         "key Down\nkey Down\ntext typed\nkey F2\nkey End\ntext 2\nkey Enter\n",
         "GAMMA",
         "GAMMA2",
         {{"ALPHA.TXT", "a note"}, {"GAMMA2", "!typed"}, {"[sub]", "the sub"}},
         {"ALPHA.TXT", "beta.c", "GAMMA2", "QUILLMAR.DAT", "[..]", "[sub]"}},
        {"only the case of the name",
         "key F2\ntext alpha.txt\nkey Enter\n",
         "ALPHA.TXT",
         "alpha.txt",
         {{"alpha.txt", "!a note"}, {"[sub]", "the sub"}},
         {"alpha.txt", "beta.c", "GAMMA", "QUILLMAR.DAT", "[..]", "[sub]"}},
        {"blanks typed as blanks",
         "key F2\ntext my notes.txt\nkey Enter\n",
         "ALPHA.TXT",
         "my\xE2\x90\xA3notes.txt",
         {{"my\xE2\x90\xA3notes.txt", "!a note"}, {"[sub]", "the sub"}},
         {"beta.c", "GAMMA", "my\xE2\x90\xA3notes.txt", "QUILLMAR.DAT", "[..]", "[sub]"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Run outcome = run(std::string(c.script) + "text !\n");
        EXPECT_EQ(outcome.result.exitCode, 0) << c.what << "\n" << outcome.result.err;
        std::string oldDisk = notefiles::diskName(c.oldName);
        std::string newDisk = notefiles::diskName(c.newName);
        EXPECT_TRUE(drive.exists("WORK/" + newDisk)) << c.what;
        if (!dos::equalFolded(oldDisk, newDisk)) {
            EXPECT_FALSE(drive.exists("WORK/" + oldDisk)) << c.what;
        }
        EXPECT_EQ(notesOnDisk(), c.notes) << c.what;
        EXPECT_FALSE(anyRecordOf(c.oldName)) << c.what;
        EXPECT_EQ(listedNames(outcome.screen), c.listed) << c.what << "\n" << outcome.screen;
        fs::remove_all(drive.path("WORK"));
    }
    // The directory's own note file went with it.
    SetUp();
    run("key Ctrl+End\nkey F2\ntext a-dir\nkey Enter\n");
    EXPECT_EQ(drive.readFile("WORK/a-dir/QUILLMAR.DAT"), notePair("inner.txt", "inside"));
}

// A name that is there, hidden or cannot be held is refused with the reason, and so is
// "[..]"; an unchanged name and Cancel do nothing at all.
TEST_F(Rename, RefusedNamesAndCancelChangeNothing) {
    struct Case {
        const char* what;
        std::string script;
        const char* told; // on standard error; "" for no box at all
    } cases[] = {
        {"a name that is there, in another case", "key F2\ntext BETA.C\nkey Enter\n",
         "quillmar: Error: BETA.C exists already."},
        {"a file of a directory's name", "key F2\ntext SUB\nkey Enter\n",
         "quillmar: Error: SUB exists already."},
        {"a hidden name", "key F2\ntext .alpha\nkey Enter\n",
         "quillmar: Error: .alpha cannot be a name here: its name begins with \".\" (a hidden "
         "name)."},
        {"the note file's name", "key F2\ntext quillmar.dat\nkey Enter\n",
         "quillmar: Error: QUILLMAR.DAT is the name of the note file"},
        {"the FOLDERLY file's name", "key F2\ntext FOLD-WOR.DAT\nkey Enter\n",
         "quillmar: Error: Cannot rename ALPHA.TXT: the name of the directory's note file"},
        {"a name no record can hold", "key F2\ntext a*b\nkey Enter\n",
         "quillmar: Error: a*b cannot be a name here: its name holds *"},
        {"a name the view does not show", "key F2\ntext [x\nkey Enter\n",
         "quillmar: Error: [x cannot be a name here: its name begins with \"[\""},
        {"a name longer than the host allows",
         "key F2\ntext " + std::string(256, 'n') + "\nkey Enter\n",
         "quillmar: Error: The new name is too long."},
        {"no name", "key F2\nkey Delete\nkey Enter\n", "quillmar: Error: A new name is needed."},
        {"the name unchanged", "key F2\nkey Enter\n", ""},
        {"Cancel", "key F2\ntext other\nkey Tab\nkey Tab\nkey Enter\n", ""},
        {"Escape", "key F2\ntext other\nkey Esc\n", ""},
        {"the parent", "key Ctrl+End\nkey Up\nkey F2\n",
         "quillmar: Error: [..] is the parent directory"},
        {"the note file itself", "key Down\nkey Down\nkey Down\nkey F2\n",
         "quillmar: Error: QUILLMAR.DAT holds the notes of this directory"},
    };
    std::vector<std::string> before = namesIn(drive.path("WORK"));
    for (const Case& c : cases) {
        Run outcome = run(c.script + "key Enter\n");
        if (*c.told) {
            EXPECT_NE(outcome.result.err.find(c.told), std::string::npos) << c.what << "\n"
                                                                          << outcome.result.err;
            EXPECT_EQ(outcome.result.exitCode, 1) << c.what;
        } else {
            EXPECT_EQ(outcome.result.err, "") << c.what;
            EXPECT_EQ(outcome.result.exitCode, 0) << c.what;
        }
        EXPECT_EQ(namesIn(drive.path("WORK")), before) << c.what;
        EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"), kNotes) << c.what;
    }
}

// mergator afterwards finds the two files in agreement: the FOLDERLY line went with the note,
// and the old name never comes back.
TEST_F(Rename, TheFolderlyLineFollows) {
    std::string folderly;
    notefiles::appendFolderlyLine(folderly, "ALPHA", "TXT", "", "a note", "\r\n");
    notefiles::appendFolderlyLine(folderly, "BETA", "C", "", "b from folderly", "\r\n");
    // The two files in agreement to begin with, as mergator leaves them.
    notefiles::MergedFiles agreed = notefiles::mergeNoteFiles(kNotes, folderly);
    drive.writeFile("WORK/QUILLMAR.DAT", agreed.noteFile.value_or(kNotes));
    drive.writeFile("WORK/fold-WOR.dat", agreed.folderlyFile.value_or(folderly));
    Run outcome = run("key F2\ntext zeta.txt\nkey Enter\n");
    EXPECT_EQ(outcome.result.exitCode, 0) << outcome.result.err;
    std::string noteFile = drive.readFile("WORK/QUILLMAR.DAT");
    std::string folderlyNow = drive.readFile("WORK/fold-WOR.dat");
    std::map<std::string, std::string> lines;
    std::string text = dos::fromDosText(folderlyNow);
    for (const notefiles::FolderlyRecord& record : notefiles::parseFolderlyText(text))
        lines[notefiles::joinedFolderlyName(record)] = record.note;
    EXPECT_EQ(lines.count("ALPHA.TXT"), 0u) << folderlyNow;
    EXPECT_EQ(lines["ZETA.TXT"], "a note") << folderlyNow;
    EXPECT_EQ(lines["BETA.C"], "b from folderly") << folderlyNow;
    std::vector<std::string_view> keptOut;
    EXPECT_FALSE(notefiles::mergeChangesFiles(noteFile, folderlyNow, keptOut))
        << "mergator would change the files";
    EXPECT_EQ(notesOnDisk()["zeta.txt"], "a note");
}

// A new name beyond the FOLDERLY columns takes the line out of that file, and the user is told;
// the note itself went with the entry.
TEST_F(Rename, ANameTheFolderlyColumnsCannotHoldIsTold) {
    std::string folderly;
    notefiles::appendFolderlyLine(folderly, "ALPHA", "TXT", "", "a note", "\r\n");
    drive.writeFile("WORK/fold-WOR.dat", folderly);
    Run outcome = run("key F2\ntext a-long-name.text\nkey Enter\nkey Enter\n");
    EXPECT_EQ(outcome.result.exitCode, 0) << outcome.result.err;
    EXPECT_NE(outcome.result.err.find(
                  "quillmar: Rename: The FOLDERLY file keeps no line for a-long-name.text"),
              std::string::npos)
        << outcome.result.err;
    EXPECT_EQ(notesOnDisk()["a-long-name.text"], "a note");
    EXPECT_EQ(drive.readFile("WORK/fold-WOR.dat").find("ALPHA"), std::string::npos);
}

// The host's refusal is told with its reason, and nothing changes.
TEST_F(Rename, ARenameTheHostRefusesIsTold) {
    Run outcome =
        run("key F2\ntext zeta.txt\nkey Enter\nkey Enter\n", {"QUILLMAR_FAULTS=rename:1:EACCES"});
    EXPECT_EQ(outcome.result.exitCode, 1);
    EXPECT_NE(outcome.result.err.find("quillmar: Error: Cannot rename ALPHA.TXT: "),
              std::string::npos)
        << outcome.result.err;
    EXPECT_NE(outcome.result.err.find("Permission denied"), std::string::npos)
        << outcome.result.err;
    EXPECT_TRUE(drive.exists("WORK/ALPHA.TXT"));
    EXPECT_FALSE(drive.exists("WORK/zeta.txt"));
    EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"), kNotes);
}

// Renamed to the far end of a long listing, the entry is scrolled into view, selected.
TEST_F(Rename, TheRenamedEntryIsScrolledIntoView) {
    for (int i = 0; i < 40; ++i)
        drive.writeFile("WORK/file" + std::to_string(100 + i), "x");
    Run outcome = run("key F2\ntext zz.txt\nkey Enter\ntext !\n");
    EXPECT_EQ(outcome.result.exitCode, 0) << outcome.result.err;
    EXPECT_NE(outcome.screen.find("zz.txt          !a note"), std::string::npos) << outcome.screen;
    EXPECT_EQ(notesOnDisk()["zz.txt"], "!a note");
}

// An entry that went from the disk since it was listed is told, and the listing stays.
class RenameInProcess : public QuillmarTest {};

TEST_F(RenameInProcess, AVanishedEntryIsTold) {
    drive.writeFile("WORK/ALPHA.TXT", "x");
    drive.writeFile("WORK/beta.c", "x");
    start("C:\\WORK");
    fs::remove(drive.path("WORK/ALPHA.TXT"));
    screen->key(VK_F2);
    screen->text("zeta.txt");
    screen->key(VK_RETURN);
    idle();
    std::string shown = screenDump();
    EXPECT_NE(shown.find("Cannot rename ALPHA.TXT:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("no such file or directory"), std::string::npos) << shown;
    EXPECT_FALSE(drive.exists("WORK/zeta.txt"));
}

} // namespace
