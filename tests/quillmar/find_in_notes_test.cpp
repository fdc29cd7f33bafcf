// Find in Notes (Ctrl+F), again (F3) and back (Shift+F3), in the built program in the
// scripted mode: each script ends by typing a mark at the end of the note of the entry
// the search left selected, so the saved file says which entry that was.

#include "quillmar_fixture.h"

#include "run_program.h"

#include <utility>

namespace {

using Notes = std::vector<std::pair<std::string, std::string>>;

// The listing of WORK, in its order, with the notes it starts with: "summer" in a, d and e.
const Notes kNotes = {{"a.txt", "Summer été"},
                      {"b.txt", ""},
                      {"c.txt", "σοφία, москва"},
                      {"d.txt", "Straße summer"},
                      {"e.txt", "summer again"},
                      {"QUILLMAR.DAT", ""},
                      {"[..]", ""}};

std::string noteFile(const Notes& notes) {
    std::string bytes;
    for (const auto& [name, note] : notes)
        bytes += notePair(name, note);
    return bytes;
}

TEST(FindInNotes, SelectsTheNextEntryWhoseNoteHoldsTheText) {
    struct Case {
        const char* what;
        const char* script; // from a.txt selected
        const char* selected;
        bool notFound = false; // "Text not found." told (the script's last Enter closes it)
        // a.txt's note as the script left it by typing, before the mark; none: as it was
        const char* typedNote = nullptr;
    } cases[] = {
        {"after the selection, not the selection itself", "key Ctrl+F\ntext summer\nkey Enter",
         "d.txt"},
        {"wrapping round past the end", "key Ctrl+End\nkey Ctrl+F\ntext summer\nkey Enter",
         "a.txt"},
        {"F3 the next one", "key Ctrl+F\ntext summer\nkey Enter\nkey F3", "e.txt"},
        {"F3 wrapping round", "key Ctrl+F\ntext summer\nkey Enter\nkey F3\nkey F3", "a.txt"},
        {"Shift+F3 the one before", "key Ctrl+F\ntext summer\nkey Enter\nkey Shift+F3", "a.txt"},
        {"Shift+F3 wrapping round backwards",
         "key Ctrl+F\ntext summer\nkey Enter\nkey Shift+F3\nkey Shift+F3", "e.txt"},
        {"the menu items", "key Alt+E\nkey N\ntext summer\nkey Enter\nkey Alt+E\nkey V", "a.txt"},
        {"Find Next from the menu", "key Alt+E\nkey N\ntext summer\nkey Enter\nkey Alt+E\nkey X",
         "e.txt"},
        // Case and script, as quillnotes find folds them.
        {"an accented capital", "key Ctrl+F\ntext ÉTÉ\nkey Enter", "a.txt"},
        {"Greek", "key Ctrl+F\ntext ΣΟΦΊΑ\nkey Enter", "c.txt"},
        {"Cyrillic", "key Ctrl+F\ntext МОСКВА\nkey Enter", "c.txt"},
        {"the capital sharp s", "key Ctrl+F\ntext STRAẞE\nkey Enter", "d.txt"},
        {"ß is not ss", "key Ctrl+F\ntext STRASSE\nkey Enter\nkey Enter", "a.txt", true},
        {"found nowhere", "key Ctrl+F\ntext winter\nkey Enter\nkey Enter", "a.txt", true},
        // The dialog.
        {"F3 before any search opens the dialog", "key F3\ntext again\nkey Enter", "e.txt"},
        {"Shift+F3 before any search opens the dialog", "key Shift+F3\ntext again\nkey Enter",
         "e.txt"},
        {"it offers the text looked for last",
         "key Ctrl+F\ntext summer\nkey Enter\n"
         "key Ctrl+F\nkey Enter",
         "e.txt"},
        {"what is typed replaces the text offered",
         "key Ctrl+F\ntext summer\nkey Enter\n"
         "key Ctrl+F\ntext again\nkey Enter",
         "e.txt"},
        {"Cancel changes nothing and remembers nothing",
         "key Ctrl+F\ntext again\nkey Esc\nkey F3\nkey Esc\nkey Shift+F3\nkey Esc", "a.txt"},
        {"an empty text looks for nothing", "key Ctrl+F\nkey Enter\nkey F3\nkey Esc", "a.txt"},
        // The note being typed is the entry's note, and it is kept.
        {"a typed note is searched", "key End\ntext  zebra\nkey Ctrl+F\ntext ZEBRA\nkey Enter",
         "a.txt", false, "Summer été zebra"},
        {"a typed note is kept when the selection moves",
         "key End\ntext  zebra\nkey Ctrl+F\ntext again\nkey Enter", "e.txt", false,
         "Summer été zebra"},
        {"a note no longer holding the text is not found",
         "key Home\nkey Shift+End\nkey Delete\nkey Ctrl+F\ntext été\nkey Enter\nkey Enter", "a.txt",
         true, ""},
    };
    for (const Case& c : cases) {
        TempDrive drive;
        Notes expected = kNotes;
        for (const auto& [name, note] : kNotes)
            if (name[0] != '[' && name != "QUILLMAR.DAT")
                drive.writeFile("WORK/" + name, "x");
        drive.writeFile("WORK/QUILLMAR.DAT", noteFile(kNotes));
        std::string script = std::string(c.script) + "\nkey End\ntext <\n";
        writeHostFile(drive.path("input"), script);
        ProgramResult result =
            runProgram(QUILLMAR_PROGRAM, {"C:\\WORK"}, drive.root(),
                       {"QUILLMAR_DRIVER=headless", "QUILLMAR_INPUT=" + drive.path("input")});
        if (c.typedNote)
            expected[0].second = c.typedNote;
        for (auto& [name, note] : expected)
            if (name == c.selected)
                note += "<";
        EXPECT_EQ(drive.readFile("WORK/QUILLMAR.DAT"), noteFile(expected)) << c.what;
        EXPECT_EQ(result.err, c.notFound ? "quillmar: Error: Text not found.\n" : "") << c.what;
        EXPECT_EQ(result.exitCode, c.notFound ? 1 : 0) << c.what;
    }
}

} // namespace

class FindInNotesOnScreen : public QuillmarTest {};

// Where the Filename Search puts a found entry: at the top of the list, as far as the list
// scrolls, its note in the field with the caret.
TEST_F(FindInNotesOnScreen, AFoundEntryIsShownAsTheFilenameSearchShowsOne) {
    std::string notes;
    for (int i = 10; i < 70; ++i) {
        std::string name = "f" + std::to_string(i) + ".txt";
        drive.writeFile("WORK/" + name, "x");
        if (i == 30 || i == 65)
            notes += notePair(name, "the one " + std::to_string(i));
    }
    drive.writeFile("WORK/QUILLMAR.DAT", notes);
    start("C:\\WORK");
    screen->key('F', drv::ModCtrl);
    screen->text("ONE");
    screen->key(VK_RETURN);
    idle();
    EXPECT_EQ(state.currentIndex, 20);
    EXPECT_EQ(state.topIndex, 20);
    EXPECT_EQ(screen->caretRow(), 4);
    EXPECT_EQ(GetFocus(), state.noteEdit);
    EXPECT_NE(row(4).find("f30.txt         the one 30"), std::string::npos) << screenDump();
    // Near the end the list scrolls no further: the entry is in view below the top.
    screen->key(VK_F3);
    idle();
    EXPECT_EQ(state.currentIndex, 55);
    EXPECT_EQ(screen->caretRow(), 4 + state.currentIndex - state.topIndex);
    EXPECT_NE(row(screen->caretRow()).find("f65.txt         the one 65"), std::string::npos)
        << screenDump();
}

// The find commands come last in the Edit popup, with their keys; the Help box names them.
TEST_F(FindInNotesOnScreen, TheEditMenuAndTheHelpBoxNameTheKeys) {
    start();
    screen->key('E', drv::ModAlt);
    idle();
    const char* items[] = {"│ Copy ",
                           "│ Paste ",
                           "├────",
                           "│ To Clipboard ",
                           "├────",
                           "│ Find in Notes...  Ctrl+F   │",
                           "│ Find Next         F3       │",
                           "│ Find Previous     Shift+F3 │"};
    for (int r = 0; r < 8; ++r)
        EXPECT_NE(row(3 + r).find(items[r]), std::string::npos) << items[r] << "\n" << screenDump();
    screen->key(VK_ESCAPE);
    screen->key(VK_ESCAPE);
    screen->key(VK_F1);
    idle();
    EXPECT_NE(screenDump().find("Ctl_F, F3, Shift_F3: find text in notes."), std::string::npos)
        << screenDump();
}
