// The merge of the two note files, in memory: every case is bytes in and bytes out.

#include "notefiles/folderly_file.h"
#include "notefiles/merge.h"
#include "notefiles/merge_agreement.h"
#include "notefiles/note_file.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using std::nullopt;
using Bytes = std::optional<std::string>;

std::string blanks(size_t n) {
    return std::string(n, ' ');
}

// The NULs are added as characters: inside a string literal they would end the text. A record thus
// takes the length of the name plus that of the note plus 2 bytes.
std::string notePair(const std::string& name, const std::string& note) {
    return name + '\0' + note + '\0';
}

// A line as the FOLDERLY program writes it, with its CR LF.
std::string folderlyLine(const std::string& name, const std::string& extension,
                         const std::string& note, const std::string& field = "") {
    // The columns are 8 + 1 + 3 + 1 + 26 + 2 + 38 = 79 bytes, with CR LF 81, so the buffer has
    // room. Width pads and precision cuts each column, and the note starts at byte 41. As c_str()
    // is read up to a NUL, lines that are to hold one are put together by hand elsewhere.
    char line[128];
    std::snprintf(line, sizeof line, "%-8.8s %-3.3s %-26.26s  %-38.38s\r\n", name.c_str(),
                  extension.c_str(), field.c_str(), note.c_str());
    return line;
}

const std::string kFifty = "12345678901234567890123456789012345678901234567890";

// One row of the table. nullopt means that there is no file, which is not the same as an empty
// one: a missing FOLDERLY file is made from the note file, an empty one is merged with it.
struct MergeCase {
    const char* what;
    Bytes noteIn, folderlyIn;
    Bytes noteOut, folderlyOut; // what the two files hold afterwards
    std::size_t keptOut = 0;    // names kept in the note file only
    // False where a second merge still changes something, as after a first run that carried one
    // file over into the other form and kept its order. Such a row is not merged again.
    bool settled = true;        // merged again, the files stay as they are
};

// A surplus worked through: the notes "", "second" and "third" meet the lines "" and "line". The
// first pair is empty on both sides and stays so, in the second each file keeps its own note, and
// the third record has no partner, so a line with "third" is added.
std::vector<MergeCase> mergeCases() {
    // Both lines are counted out to 79 columns with their NULs, the first as 13 + 26 + 3 + 1 + 1 +
    // 35. There the NUL lies in the note and becomes a blank in the note record; in the second
    // line it lies in the name, so no record is made and the line stays as it is.
    std::string nulLines = std::string("A        TXT ") + blanks(26) + "  x" + '\0' + "y" +
                           blanks(35) + "\r\n" + "B" + '\0' + "C      TXT " + blanks(26) + "  z" +
                           blanks(37) + "\r\n";
    std::string readmeNote =
        notePair("readme", "first note") + notePair("notes.txt", "second note");
    // Each row gives the two files as they come in and then as they must stand afterwards. The
    // bytes are the whole file, so order, capitals, padding and line ends are all checked. Where a
    // line of odd shape is wanted, substr(0, 79) takes the CR LF off a regular one first.
    return {
        // The copy keeps the FOLDERLY file's order; the next run's merge puts both files
        // into its own.
        {"only a FOLDERLY file: a note file is made from it, ending in [..]", nullopt,
         folderlyLine("README", "", "first note") + folderlyLine("NOTES", "TXT", "second note"),
         readmeNote + notePair("[..]", ""),
         folderlyLine("README", "", "first note") + folderlyLine("NOTES", "TXT", "second note"), 0,
         false},
        {"entries pair up whatever order each file holds them in",
         notePair("NOTE-A.TXT", "a") + notePair("NOTE.TXT", "n") + notePair("[..]", ""),
         folderlyLine("NOTE", "TXT", "") + folderlyLine("NOTE-A", "TXT", ""),
         notePair("note.txt", "n") + notePair("note-a.txt", "a") + notePair("[..]", ""),
         folderlyLine("NOTE", "TXT", "n") + folderlyLine("NOTE-A", "TXT", "a")},
        {"records of one entry pair in the order of their files, the k-th with the k-th",
         notePair("a.txt", "qa1") + notePair("A.TXT", "qa2"),
         folderlyLine("A", "TXT", "first", "F1") + folderlyLine("A", "TXT", "second", "F2"),
         notePair("a.txt", "qa1") + notePair("a.txt", "qa2"),
         folderlyLine("A", "TXT", "first", "F1") + folderlyLine("A", "TXT", "second", "F2")},
        {"a surplus record of an entry is carried over as an entry of its side only",
         notePair("a.txt", "") + notePair("A.TXT", "second") + notePair("a.txt", "third"),
         folderlyLine("A", "TXT", "") + folderlyLine("A", "TXT", "line"),
         notePair("a.txt", "") + notePair("a.txt", "second") + notePair("a.txt", "third"),
         folderlyLine("A", "TXT", "") + folderlyLine("A", "TXT", "line") +
             folderlyLine("A", "TXT", "third")},
        {"surplus records on the FOLDERLY side, out of order among others",
         notePair("b.txt", "b") + notePair("a.txt", "qa"),
         folderlyLine("A", "TXT", "1") + folderlyLine("B", "TXT", "") +
             folderlyLine("A", "TXT", "2"),
         notePair("a.txt", "qa") + notePair("a.txt", "2") + notePair("b.txt", "b"),
         folderlyLine("A", "TXT", "1") + folderlyLine("A", "TXT", "2") +
             folderlyLine("B", "TXT", "b")},
        {"directory records keep their order and every duplicate, behind the files",
         notePair("[sub]", "s2") + notePair("a.txt", "") + notePair("[..]", "") +
             notePair("[sub]", "s1"),
         folderlyLine("A", "TXT", "a"),
         notePair("a.txt", "a") + notePair("[..]", "") + notePair("[sub]", "s2") +
             notePair("[sub]", "s1"),
         folderlyLine("A", "TXT", "a")},
        {"a FOLDERLY name too long for its columns, with a dot, meets its own record again",
         notePair("a.txt", "q1"), "Anote.txt  \r\n",
         notePair("a.txt", "q1") + notePair("anote.tx", ""),
         folderlyLine("A", "TXT", "q1") + folderlyLine("ANOTE", "TX", "")},
        {"a FOLDERLY line whose name the note file cannot give back stays a line only",
         notePair("a.txt", "q1"), folderlyLine("A.B", "TXT", "x") + folderlyLine(".X", "", "y"),
         notePair("a.txt", "q1"),
         folderlyLine(".X", "", "y") + folderlyLine("A", "TXT", "q1") +
             folderlyLine("A.B", "TXT", "x")},
        {"a NUL of a FOLDERLY line never reaches a note record: in a note it is a blank, a "
         "name holding one stays a line only",
         nullopt, nulLines, notePair("a.txt", "x y") + notePair("[..]", ""), nulLines, 0, false},
        {"both notes empty stay empty", notePair("a.txt", ""), folderlyLine("A", "TXT", ""),
         notePair("a.txt", ""), folderlyLine("A", "TXT", "")},
        {"control bytes never reach the FOLDERLY file; the note file keeps every byte",
         notePair("a\x1a.txt", "z") + notePair("b.txt", "x\x7fy") + "\x1a",
         folderlyLine("C", "TXT", "c"),
         notePair("a\x1a.txt", "z") + notePair("b.txt", "x\x7fy") + notePair("c.txt", "c") + "\x1a",
         folderlyLine("B", "TXT", "x y") + folderlyLine("C", "TXT", "c"), 1},
        {"a record with an empty name is passed over and the reading goes on",
         notePair("a.txt", "1") + notePair("", "junk") + notePair("b.txt", "2"), nullopt,
         notePair("a.txt", "1") + notePair("", "junk") + notePair("b.txt", "2"),
         folderlyLine("A", "TXT", "1") + folderlyLine("B", "TXT", "2"), 0, false},
        {"the rest of an overlong FOLDERLY line is passed over, never read as an entry",
         notePair("a.txt", ""),
         folderlyLine("A", "TXT", "one").substr(0, 79) + "  JUNK JUNK\r\n" +
             folderlyLine("B", "TXT", "two"),
         notePair("a.txt", "one") + notePair("b.txt", "two"),
         folderlyLine("A", "TXT", "one") + folderlyLine("B", "TXT", "two")},
        {"only a note file: its files become FOLDERLY lines, directories do not",
         notePair("a.txt", "hello") + notePair("[..]", "") + notePair("[sub]", "sub note"), nullopt,
         notePair("a.txt", "hello") + notePair("[..]", "") + notePair("[sub]", "sub note"),
         "A        TXT " + blanks(26) + "  hello" + blanks(33) + "\r\n"},
        {"only a note file that starts with a directory: an empty FOLDERLY file",
         notePair("[..]", "") + notePair("a.txt", "x"), nullopt,
         notePair("[..]", "") + notePair("a.txt", "x"), "", 0, false},
        {"a long note is cut to 38 in the FOLDERLY line and kept whole in the note file",
         notePair("a.txt", kFifty), folderlyLine("A", "TXT", ""), notePair("a.txt", kFifty),
         folderlyLine("A", "TXT", kFifty.substr(0, 38))},
        {"two different notes: each file keeps its own", notePair("a.txt", "quill note"),
         folderlyLine("A", "TXT", "folderly note"), notePair("a.txt", "quill note"),
         folderlyLine("A", "TXT", "folderly note")},
        {"an empty note takes the other side's",
         notePair("a.txt", "") + notePair("b.txt", "from quill"),
         folderlyLine("A", "TXT", "from folderly") + folderlyLine("B", "TXT", ""),
         notePair("a.txt", "from folderly") + notePair("b.txt", "from quill"),
         folderlyLine("A", "TXT", "from folderly") + folderlyLine("B", "TXT", "from quill")},
        {"names match without case; FOLDERLY is written upper, the note file lower",
         notePair("README.TXT", "q"), folderlyLine("readme", "txt", "f"),
         notePair("readme.txt", "q"), folderlyLine("README", "TXT", "f")},
        {"entries of one side only are added at their place in merge order",
         notePair("a.txt", "A") + notePair("c.txt", "C") + notePair("[..]", "") +
             notePair("[src]", "s"),
         folderlyLine("B", "TXT", "B") + folderlyLine("D", "", "D"),
         notePair("a.txt", "A") + notePair("b.txt", "B") + notePair("c.txt", "C") +
             notePair("d", "D") + notePair("[..]", "") + notePair("[src]", "s"),
         folderlyLine("A", "TXT", "A") + folderlyLine("B", "TXT", "B") +
             folderlyLine("C", "TXT", "C") + folderlyLine("D", "", "D")},
        {"the FOLDERLY program's own field is carried through", notePair("a.txt", "x"),
         folderlyLine("A", "TXT", "", "12-03-91 10:00  4711 bytes"), notePair("a.txt", "x"),
         folderlyLine("A", "TXT", "x", "12-03-91 10:00  4711 bytes")},
        {"a last line without line end is merged like the others", notePair("a.txt", ""),
         folderlyLine("A", "TXT", "one") + "B        TXT " + blanks(26) + "  two",
         notePair("a.txt", "one") + notePair("b.txt", "two"),
         folderlyLine("A", "TXT", "one") + folderlyLine("B", "TXT", "two")},
        {"a Ctrl-Z ends the FOLDERLY data", notePair("a.txt", ""),
         folderlyLine("A", "TXT", "one") + "\x1a" + folderlyLine("B", "TXT", "lost"),
         notePair("a.txt", "one"), folderlyLine("A", "TXT", "one")},
        {"a line with a blank name field loses none of the lines after it", notePair("a.txt", ""),
         folderlyLine("A", "TXT", "one") + "\r\n" + folderlyLine("", "", "") +
             folderlyLine("B", "TXT", "two"),
         notePair("a.txt", "one") + notePair("b.txt", "two"),
         folderlyLine("A", "TXT", "one") + folderlyLine("B", "TXT", "two")},
        {"notes are bytes: CR and Ctrl-Z inside a note change nothing after it, and reach the "
         "FOLDERLY text as blanks",
         notePair("a.txt", "x\ry\x1az") + notePair("b.txt", "b"), nullopt,
         notePair("a.txt", "x\ry\x1az") + notePair("b.txt", "b"),
         folderlyLine("A", "TXT", "x y z") + folderlyLine("B", "TXT", "b")},
        {"a UTF-8 note is cut before a character, never inside it",
         notePair("a.txt", std::string(37, 'x') + "\xC3\xA9"), nullopt,
         notePair("a.txt", std::string(37, 'x') + "\xC3\xA9"),
         folderlyLine("A", "TXT", std::string(37, 'x'))},
        {"names too long for the FOLDERLY columns stay in the note file only",
         notePair("a-long-name.txt", "1") + notePair("b.html", "2") + notePair("c.tar.gz", "3") +
             notePair("d.txt", "4"),
         folderlyLine("E", "", "5"),
         notePair("a-long-name.txt", "1") + notePair("b.html", "2") + notePair("c.tar.gz", "3") +
             notePair("d.txt", "4") + notePair("e", "5"),
         folderlyLine("D", "TXT", "4") + folderlyLine("E", "", "5"), 3},
    };
}

// What a directory holds after the merge: the new content where one is made, else the old.
Bytes after(const std::optional<std::string>& made, const Bytes& before) {
    // An empty string counts as made, since the optional holds a value: a file that the merge
    // empties is not taken for one left alone.
    return made ? made : before;
}

// The view points into the bytes passed, so these must live as long as the view and whatever
// refers to it, such as names that come back as views. A temporary would not do beyond one
// statement.
std::optional<std::string_view> view(const Bytes& bytes) {
    return bytes ? std::optional<std::string_view>(*bytes) : nullopt;
}

TEST(Merge, BringsBothFilesIntoAgreement) {
    for (const MergeCase& c : mergeCases()) {
        notefiles::MergedFiles merged =
            notefiles::mergeNoteFiles(view(c.noteIn), view(c.folderlyIn));
        Bytes note = after(merged.noteFile, c.noteIn);
        Bytes folderly = after(merged.folderlyFile, c.folderlyIn);
        EXPECT_EQ(note, c.noteOut) << c.what;
        EXPECT_EQ(folderly, c.folderlyOut) << c.what;
        EXPECT_EQ(merged.keptOutOfFolderly.size(), c.keptOut) << c.what;
        if (!c.settled)
            continue;
        // The second run starts from what the first left. In a settled row it must end with the
        // same two files, whether it makes them again with the same bytes or makes none.
        notefiles::MergedFiles again = notefiles::mergeNoteFiles(view(note), view(folderly));
        EXPECT_EQ(after(again.noteFile, note), c.noteOut) << "again: " << c.what;
        EXPECT_EQ(after(again.folderlyFile, folderly), c.folderlyOut) << "again: " << c.what;
    }
}

// The answer of building both files and comparing them with the old.
bool buildingChangesFiles(const Bytes& noteIn, const Bytes& folderlyIn) {
    // A file made with the bytes it had is no change. A file made where there was none is one,
    // even if it is empty, because an optional with a value differs from nullopt. This is the
    // plain answer that mergeChangesFiles is held against.
    notefiles::MergedFiles merged = notefiles::mergeNoteFiles(view(noteIn), view(folderlyIn));
    return (merged.noteFile && merged.noteFile != noteIn) ||
           (merged.folderlyFile && merged.folderlyFile != folderlyIn);
}

// Every case of the table as it comes in and as it comes out, and each of those with a
// file that ends early, goes on past its end, or holds one byte other.
std::vector<std::pair<Bytes, Bytes>> tableInputs() {
    // The pair without any file is put in by hand, as the table has no such row.
    std::vector<std::pair<Bytes, Bytes>> inputs = {{nullopt, nullopt}};
    for (const MergeCase& c : mergeCases())
        for (const auto& [note, folderly] :
             {std::pair(c.noteIn, c.folderlyIn), std::pair(c.noteOut, c.folderlyOut)}) {
            inputs.emplace_back(note, folderly);
            for (bool onNoteSide : {true, false}) {
                const Bytes& file = onNoteSide ? note : folderly;
                if (!file)
                    continue;
                // Up to six variants of a file: a stray letter, NUL or line end after it, its last
                // or first byte gone, and one byte altered. Two files that are not empty thus give
                // 1 + 12 inputs. An empty file takes the three additions alone.
                std::vector<std::string> variants = {*file + "x", *file + '\0', *file + "\r\n"};
                if (!file->empty()) {
                    variants.push_back(file->substr(0, file->size() - 1));
                    variants.push_back(file->substr(1));
                    std::string other = *file;
                    // Flipping this bit turns a letter into its other case and a blank into NUL,
                    // both of which matter to the merge.
                    other[other.size() / 2] ^= 0x20;
                    variants.push_back(other);
                }
                for (const std::string& variant : variants)
                    inputs.emplace_back(onNoteSide ? Bytes(variant) : note,
                                        onNoteSide ? folderly : Bytes(variant));
            }
        }
    return inputs;
}

TEST(Merge, CheckingForChangesAnswersAsBuildingBothFiles) {
    // Counts the inputs that need no change. Without the lower bound at the end the test could
    // pass on inputs that all call for changes, and the answer no would go untested, as would the
    // list of kept names.
    int unchanged = 0;
    for (const auto& [note, folderly] : tableInputs()) {
        std::vector<std::string_view> kept;
        bool changes = notefiles::mergeChangesFiles(view(note), view(folderly), kept);
        std::string what = "note " + testing::PrintToString(note) + ", FOLDERLY " +
                           testing::PrintToString(folderly);
        ASSERT_EQ(changes, buildingChangesFiles(note, folderly)) << what;
        // The names kept out are compared for files in agreement alone; where changes are found,
        // this test makes no claim about the list.
        if (changes)
            continue;
        ++unchanged;
        EXPECT_EQ(kept, notefiles::mergeNoteFiles(view(note), view(folderly)).keptOutOfFolderly)
            << what;
    }
    // The table's settled outputs at least are in agreement.
    EXPECT_GT(unchanged, 20);
}

// A line of the given columns, blank-padded or cut to 79, and CR LF.
std::string columns(std::string text) {
    // Takes the columns as given, where folderlyLine puts blanks between them and cuts each to its
    // width. This way text can stand in a column that a regular line leaves blank.
    text.resize(79, ' ');
    return text + "\r\n";
}

// Files read the way the merge takes them as they come, and the ways they can hold what
// that reading leaves to the merge of sorted entries: each must give the bytes of the
// merge of sorted entries.
std::vector<std::pair<Bytes, Bytes>> awkwardInputs() {
    std::string a = folderlyLine("A", "TXT", "a"), b = folderlyLine("B", "TXT", "b"),
                c = folderlyLine("C", "", "");
    // These records match the lines a, b and c in order. The notes cover three cases: a has a
    // different note on each side, b has none in the note file, and c has none in the FOLDERLY
    // line.
    std::string inOrder = notePair("a.txt", "qa") + notePair("b.txt", "") + notePair("c", "qc");
    // The same two lines with LF alone, so 80 bytes each in place of 81.
    std::string lf = a.substr(0, 79) + "\n" + b.substr(0, 79) + "\n";
    // No expected output stands here. The pairs are input to two merges that have to give the
    // same, so a new pair can be added without working out its result.
    return {
        {inOrder, a + b + c},
        {inOrder + notePair("[..]", "") + notePair("[sub]", "s"), a + b},
        // out of order at the start, in the middle, at the end of either side
        {notePair("b.txt", "") + notePair("a.txt", "qa"), a + b},
        {inOrder, b + a + c},
        {inOrder, a + c + b},
        {inOrder + notePair("a.txt", "late"), a + b},
        {notePair("[sub]", "s") + notePair("[..]", ""), a},
        {inOrder + notePair("[b]", "1") + notePair("[..]", "") + notePair("[a]", "") +
             notePair("[B]", "2") + "tail",
         a + folderlyLine("_X", "", "") + folderlyLine("~", "", "")},
        {notePair("[..]", "") + notePair("a.txt", "after a directory"), a},
        {inOrder + notePair("[..]", "") + notePair("b.txt", "x") + notePair("[sub]", ""), a + b},
        // equal entries on both sides, several of them, in file order
        {notePair("a.txt", "1") + notePair("A.TXT", "2") + notePair("a.txt", ""),
         a + folderlyLine("A", "TXT", "") + a + a},
        // lines as a DOS program reads them: LF alone, a CR before the LF only, a CR
        // elsewhere, a Ctrl-Z ending the data, a last line without a line end
        {inOrder, lf},
        {inOrder, a.substr(0, 40) + "\r" + a.substr(40) + b},
        {inOrder, a + "\r" + b},
        {inOrder, a + b + "\r"},
        {inOrder, a + "\r\r\n" + b},
        {inOrder, "\r" + a + b},
        {inOrder, a + "\x1a" + c + b},
        {inOrder, a + b.substr(0, 30)},
        {inOrder, a + b.substr(0, 79)},
        {inOrder, a + "\x1a"},
        {inOrder, "\x1a" + a},
        // lines with a blank name field, short, overlong, a blank line, with a CR
        {inOrder, blanks(79) + "\r\n" + a + "\r\n" + b + "\n\n"},
        {inOrder, blanks(20) + "\r" + blanks(9) + "\r\n" + a + b},
        {inOrder, a.substr(0, 79) + "JUNK JUNK JUNK\r\n" + c},
        // names the columns cannot give back, interleaved with the others
        {inOrder, folderlyLine(".X", "", "y") + a + folderlyLine("A.B", "TXT", "x") + b},
        {inOrder, a + folderlyLine("B.C", "", "x") + folderlyLine("[SUB]", "", "d") + b},
        {notePair("a", "") + notePair("a.", "") + notePair(".", "") + notePair(".x", ""),
         folderlyLine("A", "", "") + folderlyLine("A.", "", "")},
        // a record with an empty name, a tail, NULs and control bytes in notes
        {notePair("a.txt", "1") + notePair("", "junk") + notePair("b.txt", "2") + "rest", a + b},
        {inOrder + "c.txt",
         a + std::string("B        TXT ") + blanks(26) + "  x" + '\0' + "y" + blanks(35) + "\r\n"},
        {notePair("a.txt", "x\ry\x1az"), a},
        // lines whose columns read back as other bytes than they hold: never copied as read
        {inOrder, folderlyLine("a", "txt", "a") + folderlyLine("b", "TXT", "b")},
        {inOrder, columns("AB CD    TXT") + columns("B        TXTX")},
        {inOrder, columns("ABCDEFGHI TXT") + columns("B.T      X")},
        {inOrder, columns("A        TXT " + blanks(26) + "XYnote") +
                      columns("B        TXT " + blanks(26) + " Yb")},
        {inOrder, folderlyLine("A", "TXT", "x\x01y") + folderlyLine("B", "TXT", "", "f\x01\x7f")},
        {inOrder, columns("A        TXT " + blanks(28) + std::string(37, 'n') + "\xc3") +
                      columns("B        TXT " + blanks(28) + std::string(36, 'n') + "\xc3\xa9")},
        {notePair("a.txt", "") + notePair("b.txt", ""), folderlyLine("A", "TXT", "") + b},
        // the first eight bytes of names equal, the rest deciding the order
        {notePair("abcdefghij.txt", "") + notePair("abcdefghi.txt", ""), a},
        {notePair("a.abcdefghij", "") + notePair("a.abcdefghi", ""), a},
        {notePair("a.txt", ""), nullopt},
        {nullopt, a + b},
    };
}

TEST(Merge, MergingFilesAsTheyAreReadGivesTheBytesOfTheMergeOfSortedEntries) {
    // The awkward pairs come on top of the table and its variants, so plain files and files with
    // one byte wrong are covered as well.
    std::vector<std::pair<Bytes, Bytes>> inputs = tableInputs(), awkward = awkwardInputs();
    inputs.insert(inputs.end(), awkward.begin(), awkward.end());
    for (const auto& [note, folderly] : inputs) {
        notefiles::MergedFiles asRead = notefiles::mergeNoteFiles(view(note), view(folderly));
        // The merge by sorting is the yardstick. It takes the same views, and the optionals
        // themselves are compared, so both must also agree on whether a file is made at all.
        notefiles::MergedFiles sorted =
            notefiles::mergeNoteFilesBySorting(view(note), view(folderly));
        std::string what = "note " + testing::PrintToString(note) + ", FOLDERLY " +
                           testing::PrintToString(folderly);
        EXPECT_EQ(asRead.noteFile, sorted.noteFile) << what;
        EXPECT_EQ(asRead.folderlyFile, sorted.folderlyFile) << what;
        EXPECT_EQ(asRead.keptOutOfFolderly, sorted.keptOutOfFolderly) << what;
    }
}

// The merge of files as they are read looks at a line of 79 columns and CR LF, and at the
// first 64 bytes of a note file's record, all at once, and at names and extensions eight
// bytes at a time. Each awkward byte in every column of a line, and records of every length
// on both sides of those 64 bytes, must merge as the sorted entries do, which the files'
// own readers give.
TEST(Merge, AnAwkwardByteInAnyColumnAndRecordsOfAnyLengthMergeAsSortedEntriesDo) {
    // A failed ASSERT in this lambda returns from the lambda alone, and the loops around it go on
    // to the next input. The arguments live through the whole call, so views into them hold until
    // the comparison is done.
    auto expectSameMerge = [](const std::string& note, const std::string& folderly,
                              const std::string& what) {
        notefiles::MergedFiles asRead = notefiles::mergeNoteFiles(note, folderly);
        notefiles::MergedFiles sorted = notefiles::mergeNoteFilesBySorting(note, folderly);
        ASSERT_EQ(asRead.noteFile, sorted.noteFile) << what;
        ASSERT_EQ(asRead.folderlyFile, sorted.folderlyFile) << what;
        ASSERT_EQ(asRead.keptOutOfFolderly, sorted.keptOutOfFolderly) << what;
    };
    // The first and last record meet the lines before and after the altered one; of the two
    // between, one meets the altered line while it is intact and the other has no line. If an
    // altered line were read too far or not far enough, ZZ after it would be upset. The names
    // data0001, data0002 and longname fill the eight name columns.
    std::string notes = notePair("data0001.txt", "a") + notePair("data0002.c", "") +
                        notePair("longname.bat", "n") + notePair("zz", "last");
    const std::string before = folderlyLine("DATA0001", "TXT", "line note");
    const std::string after = folderlyLine("ZZ", "", "");
    const char awkward[] = {'\0', '\r', '\n', '\x1a', '\t', '\x7f',
                            '.',  'a',  'Z',  ' ',    '[',  '\xe2'};
    // Two lines of 81 bytes with twelve bytes tried in each place make 1944 merges. The CR and the
    // LF are places too, so lines with a broken end are among them. The second line fills its name
    // and extension columns, while the first leaves blanks in the extension.
    for (std::string middle : {folderlyLine("DATA0002", "C", "x"),
                               folderlyLine("LONGNAME", "BAT", "a note of all its columns ok")})
        for (std::size_t column = 0; column < middle.size(); ++column)
            for (char byte : awkward) {
                std::string line = middle;
                line[column] = byte;
                expectSameMerge(notes, before + line + after,
                                "byte " + std::to_string(static_cast<unsigned char>(byte)) +
                                    " in column " + std::to_string(column));
            }
    // A record's NULs on each side of the 64 bytes looked at together, names cut at eight
    // and sixteen bytes, a dot in every place of them.
    for (std::size_t nameLength = 1; nameLength <= 20; ++nameLength)
        for (std::size_t noteLength = 0; noteLength <= 70; noteLength += nameLength < 16 ? 7 : 1)
            for (std::size_t dot = 0; dot <= nameLength; dot += nameLength < 16 ? nameLength : 1) {
                // Names below 16 bytes are tried with a dot in front or none, and with notes in
                // steps of 7; from 16 on each dot position and each note length is run. The record
                // is name + 1 + note + 1 bytes: a name of 16 with notes of 45, 46 and 47 gives 63,
                // 64 and 65.
                std::string name(nameLength, 'b');
                if (dot < nameLength)
                    name[dot] = '.';
                // The first record has the same note length and so shifts where the tried record
                // starts. The two records after it would be lost or misread if its end were found
                // wrongly.
                std::string note = notePair("a.txt", std::string(noteLength, 'x')) +
                                   notePair(name, std::string(noteLength, 'y')) +
                                   notePair("c.txt", "") + notePair("[..]", "");
                expectSameMerge(note, folderlyLine("B", "", "b") + folderlyLine("C", "TXT", "c"),
                                "a name of " + std::to_string(nameLength) + " dot at " +
                                    std::to_string(dot) + ", notes of " +
                                    std::to_string(noteLength));
            }
}

TEST(Merge, ARecordIsWrittenLowerCasedByteForByte) {
    // Every byte in every place of names and extensions of every length up to past a word,
    // with notes so short that the record's room ends within a word of the name, and longer.
    auto lowered = [](std::string text) {
        // Lowered by hand for A to Z and nothing else. tolower depends on the locale and could
        // alter bytes above 0x7F, which the merge must leave as they are.
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    // Names of 1 to 10 bytes and extensions of 0, 3, 6 and 9 lie on both sides of eight. NUL is
    // left out of the bytes tried, since it would end the name.
    for (std::size_t nameLength = 1; nameLength <= 10; ++nameLength)
        for (std::size_t extensionLength = 0; extensionLength <= 9; extensionLength += 3)
            for (std::size_t noteLength : {0, 1, 9})
                for (std::size_t at = 0; at < nameLength + extensionLength; ++at)
                    for (unsigned byte = 1; byte < 256; ++byte) {
                        // A dot would move the split between name and extension, and a bracket in
                        // front would make the record look like a directory's. Neither is what
                        // this test is about.
                        if (byte == '.' || (at == 0 && byte == '['))
                            continue;
                        // The filler is in capitals so that the bytes around the tried one have to
                        // change too. The place counts through the name and on into the extension:
                        // with a name of 3 bytes, place 4 is the second byte of the extension.
                        std::string name(nameLength, 'Q'), extension(extensionLength, 'X');
                        (at < nameLength ? name[at] : extension[at - nameLength]) =
                            static_cast<char>(byte);
                        std::string record = extension.empty() ? name : name + "." + extension;
                        std::string note(noteLength, 'n');
                        // An empty FOLDERLY file and not nullopt: with no such file the note file
                        // stays as it is read, and nothing would be lowered.
                        notefiles::MergedFiles merged =
                            notefiles::mergeNoteFiles(notePair(record, note), "");
                        ASSERT_EQ(merged.noteFile, notePair(lowered(record), note))
                            << byte << " at " << at << " of " << testing::PrintToString(record);
                    }
}

TEST(Merge, AgreementIsToldAsTheWholeMergeTellsIt) {
    // Files in agreement as a merge writes them, and each way that files which read the same
    // to the merge can still differ from what it writes: the quick check follows both files
    // once, in their own order, and must answer as building them does.
    std::string a = notePair("a.txt", "one") + notePair("b.txt", "two");
    std::string aLines = folderlyLine("A", "TXT", "one") + folderlyLine("B", "TXT", "two");
    // Names that a note record could not give back: two have a dot inside the name columns, and
    // the third starts like a directory. They stand in merge order, by bytes '.' (0x2E), 'A'
    // (0x41), '[' (0x5B), so a merge has no cause to move them.
    std::string lineOnly =
        folderlyLine(".X", "", "y") + folderlyLine("A.B", "TXT", "x") + folderlyLine("[X", "", "z");
    std::string nulNote = folderlyLine("A", "TXT", "x y");
    // The note starts at byte 41, so this is the blank between x and y.
    nulNote[42] = '\0';
    std::string nulName =
        std::string("B") + '\0' + "C      TXT " + blanks(26) + "  z" + blanks(37) + "\r\n";
    // Files that read alike but differ in bytes are the core here. LF in place of CR LF, small
    // letters in the columns or a Ctrl-Z after the last line give the merge the same entries, yet
    // it would write other bytes, so the answer is that it changes them.
    struct Case {
        const char* what;
        Bytes note, folderly;
        // Written out for each case and not taken from either way of asking, so a mistake that
        // both ways share is found too.
        bool changes;
    } cases[] = {
        {"in agreement", a + notePair("[..]", ""), aLines, false},
        {"duplicates paired k-th with k-th, in agreement",
         notePair("a.txt", "1") + notePair("a.txt", "2"),
         folderlyLine("A", "TXT", "1", "F1") + folderlyLine("A", "TXT", "2", "F2"), false},
        {"a surplus duplicate on one side", notePair("a.txt", "1") + notePair("a.txt", "2"),
         folderlyLine("A", "TXT", "1"), true},
        {"note records out of order", notePair("b.txt", "two") + notePair("a.txt", "one"), aLines,
         true},
        {"FOLDERLY lines out of order", a,
         folderlyLine("B", "TXT", "two") + folderlyLine("A", "TXT", "one"), true},
        {"a directory record before a file record", notePair("[..]", "") + notePair("a.txt", "one"),
         folderlyLine("A", "TXT", "one"), true},
        {"directory records in their order behind the files",
         notePair("a.txt", "one") + notePair("[..]", "") + notePair("[sub]", "s"),
         folderlyLine("A", "TXT", "one"), false},
        {"directory records out of order", notePair("[sub]", "s") + notePair("[..]", ""), "", true},
        {"a name in capitals in the note file", notePair("A.TXT", "one"),
         folderlyLine("A", "TXT", "one"), true},
        {"a name in small letters in the FOLDERLY file", notePair("a.txt", "one"),
         folderlyLine("a", "txt", "one"), true},
        {"a record with an empty name between", notePair("a.txt", "one") + notePair("", "x"),
         folderlyLine("A", "TXT", "one"), true},
        {"a record with an empty name at the end of the records",
         notePair("a.txt", "one") + notePair("", "x") + "tail", folderlyLine("A", "TXT", "one"),
         true},
        {"a tail after the last record stays", a + "cut\0off", aLines, false},
        {"lines only, in merge order, stay as they are", "", lineOnly, false},
        {"a FOLDERLY name with a NUL stays a line only", "", nulName, false},
        {"a name split at its dot: written back split", notePair("anote.tx", ""),
         folderlyLine("ANOTE.TX", "", ""), true},
        {"a long extension after a dot stays a line only", "", folderlyLine("A.TXTX", "", "x"),
         false},
        {"a note of the note file with control bytes, blanks in the FOLDERLY file",
         notePair("a.txt", "x\ty"), folderlyLine("A", "TXT", "x y"), false},
        {"a control byte in a FOLDERLY note", notePair("a.txt", "x\ty"),
         folderlyLine("A", "TXT", "x\ty"), true},
        {"a NUL in a FOLDERLY note, a blank in the note file", notePair("a.txt", "x y"), nulNote,
         true},
        {"a CR inside a line", notePair("a.txt", "one"),
         folderlyLine("A", "TXT", "one\rx").substr(0, 79) + "\r\n", true},
        {"a line without its CR", notePair("a.txt", "one"),
         folderlyLine("A", "TXT", "one").substr(0, 79) + "\n", true},
        {"a Ctrl-Z after the lines", a, aLines + "\x1a", true},
        {"a blank line between", a,
         folderlyLine("A", "TXT", "one") + "\r\n" + folderlyLine("B", "TXT", "two"), true},
        {"an overlong line", notePair("a.txt", "one"),
         folderlyLine("A", "TXT", "one").substr(0, 79) + "  \r\n", true},
        {"a line cut short", notePair("a.txt", "one"),
         folderlyLine("A", "TXT", "one").substr(0, 50) + "\r\n", true},
        {"a note file entry that the FOLDERLY columns cannot hold, in agreement",
         notePair("a-long-name.txt", "1") + notePair("b.txt", "2"), folderlyLine("B", "TXT", "2"),
         false},
        {"a note cut to 38 columns in the FOLDERLY line", notePair("a.txt", kFifty),
         folderlyLine("A", "TXT", kFifty.substr(0, 38)), false},
        {"a FOLDERLY name beginning with [ beside a directory's record of it, an entry after",
         notePair("[x", "") + notePair("_a", ""),
         folderlyLine("[X", "", "") + folderlyLine("_A", "", ""), true},
        {"a blank name field beside a record of its extension", notePair(".txt", "x"),
         folderlyLine("", "TXT", "x"), true},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> kept;
        EXPECT_EQ(notefiles::mergeChangesFiles(view(c.note), view(c.folderly), kept), c.changes)
            << c.what;
        EXPECT_EQ(buildingChangesFiles(c.note, c.folderly), c.changes) << "building: " << c.what;
    }
}

// Files as a merge leaves them that the check tells record by record (writtenAsMerged):
// every kind of plain entry, note and field it takes.
std::vector<std::pair<std::string, std::string>> filesWrittenAsMerged() {
    // Longer than the note column: folderlyLine cuts it to 38, which the check must accept as the
    // same note.
    std::string longNote(80, 'n');
    // Notes that differ need no change as long as neither is empty: 12345679 has another note on
    // each side, and the two records a.txt have "1" and "2" against "2" and "1". The last two
    // pairs have no lines at all, one with directory records and one with nothing.
    return {
        {notePair("a.txt", "one") + notePair("b", "two") + notePair("c~_$!.x-", "three"),
         folderlyLine("A", "TXT", "one") + folderlyLine("B", "", "two") +
             folderlyLine("C~_$!", "X-", "three")},
        {notePair("12345678.abc", "") + notePair("12345678.abd", longNote) +
             notePair("12345679", "folderly keeps its own"),
         folderlyLine("12345678", "ABC", "") + folderlyLine("12345678", "ABD", longNote) +
             folderlyLine("12345679", "", "another note", "12-03-91 10:00  4711 bytes")},
        {notePair("a.txt", "1") + notePair("a.txt", "2") + notePair("a-b.txt", "3") +
             notePair("[..]", "") + notePair("[sub]", "s") + "cut\0off",
         folderlyLine("A", "TXT", "2") + folderlyLine("A", "TXT", "1") +
             folderlyLine("A-B", "TXT", " 3")},
        {notePair("[..]", "") + notePair("[..]", "again"), ""},
        {"", ""},
    };
}

TEST(Merge, FilesTakenRecordByRecordAreToldAsTheWholeMergeTellsThem) {
    // Each byte of files that the check takes, made each byte that a rule of the merge
    // looks at, and each two entries next to each other swapped in both files: wherever the
    // check still takes them, the merge changes nothing, and the answer with it is the
    // merge's.
    const std::string kBytes = std::string(" .[]aAzZ0~\x7f\x80\xe2\t\r\n\x1a") + '\0';
    for (const auto& [note, folderly] : filesWrittenAsMerged()) {
        // The files have to be taken by the check as they are first; if they were not, the altered
        // ones below would show nothing about it.
        ASSERT_TRUE(notefiles::writtenAsMerged(note, folderly)) << testing::PrintToString(note);
        ASSERT_FALSE(buildingChangesFiles(note, folderly)) << testing::PrintToString(note);
        std::vector<std::pair<std::string, std::string>> inputs;
        for (bool onNoteSide : {true, false}) {
            const std::string& file = onNoteSide ? note : folderly;
            for (std::size_t at = 0; at < file.size(); ++at)
                for (char byte : kBytes) {
                    std::string other = file;
                    other[at] = byte;
                    inputs.emplace_back(onNoteSide ? other : note, onNoteSide ? folderly : other);
                }
        }
        notefiles::NoteFileImage image = notefiles::parseNoteFile(note);
        std::size_t lines = folderly.size() / 81;
        // Written as i + 1 < lines because lines is unsigned: with no lines, lines - 1 would be a
        // huge number and the loop would run on past the file.
        for (std::size_t i = 0; i + 1 < lines; ++i) {
            std::string swappedNote, swappedLines = folderly;
            for (std::size_t k = 0; k < image.records.size(); ++k) {
                // Exchanges i and i + 1 and leaves the rest: for i = 0 and three records the order
                // is 1, 0, 2. Record i belongs to line i because files stand before directories on
                // the note side, so both sides are swapped alike and still pair up.
                std::size_t from = k == i ? i + 1 : k == i + 1 ? i : k;
                swappedNote += notePair(std::string(image.records[from].name),
                                        std::string(image.records[from].note));
            }
            // Puts two lines back in reverse order over the same 162 bytes; for i = 1 these are
            // bytes 81 to 242.
            swappedLines.replace(i * 81, 162,
                                 folderly.substr((i + 1) * 81, 81) + folderly.substr(i * 81, 81));
            // The tail is not among the records and has to be put back, or the input would differ
            // in more than the swap.
            inputs.emplace_back(swappedNote + std::string(image.tail), swappedLines);
        }
        for (const auto& [noteIn, folderlyIn] : inputs) {
            std::string what = "note " + testing::PrintToString(noteIn) + ", FOLDERLY " +
                               testing::PrintToString(folderlyIn);
            bool changes = buildingChangesFiles(noteIn, folderlyIn);
            std::vector<std::string_view> kept;
            ASSERT_EQ(notefiles::mergeChangesFiles(noteIn, folderlyIn, kept), changes) << what;
            // This test binds writtenAsMerged one way only: where it says yes, the merge must
            // change nothing and keep no name out. It may say no to files in agreement, and then
            // nothing is asked of it here.
            if (notefiles::writtenAsMerged(noteIn, folderlyIn)) {
                ASSERT_FALSE(changes) << what;
                ASSERT_TRUE(notefiles::mergeNoteFiles(noteIn, folderlyIn).keptOutOfFolderly.empty())
                    << what;
            }
        }
    }
}

TEST(Merge, EveryRecordReadIsWritten) {
    // However many records of one entry each side holds, none is lost.
    for (int notes = 0; notes <= 3; ++notes)
        for (int lines = 0; lines <= 3; ++lines) {
            // Both files exist in all sixteen runs, though either may be empty.
            std::string noteIn, folderlyIn;
            for (int i = 0; i < notes; ++i)
                noteIn += notePair("a.txt", "q" + std::to_string(i));
            for (int i = 0; i < lines; ++i)
                folderlyIn +=
                    folderlyLine("A", "TXT", "f" + std::to_string(i), "F" + std::to_string(i));
            notefiles::MergedFiles merged = notefiles::mergeNoteFiles(noteIn, folderlyIn);
            // Records of one entry pair off and the surplus is added on the other side, so both
            // files end with the larger number: 2 records and 3 lines give 3 of each, which is 6
            // NULs and 3 LFs.
            int records = std::max(notes, lines);
            std::string note = *merged.noteFile, folderly = *merged.folderlyFile;
            EXPECT_EQ(std::count(note.begin(), note.end(), '\0'), 2 * records) << notes << lines;
            EXPECT_EQ(std::count(folderly.begin(), folderly.end(), '\n'), records)
                << notes << lines;
            // The notes are not empty, so each stays in its own file whatever it is paired with.
            for (int i = 0; i < notes; ++i)
                EXPECT_NE(note.find("q" + std::to_string(i)), std::string::npos) << notes << lines;
            // Looked up by the field, which comes from the FOLDERLY side alone and so marks a line
            // as one that was read.
            for (int i = 0; i < lines; ++i)
                EXPECT_NE(folderly.find("F" + std::to_string(i)), std::string::npos)
                    << notes << lines;
        }
}

TEST(Merge, NeitherFileGivesNothingToWrite) {
    // Both results must be without a value. An empty string would stand for an empty file to be
    // written into a directory that has no note files.
    notefiles::MergedFiles merged = notefiles::mergeNoteFiles(nullopt, nullopt);
    EXPECT_FALSE(merged.noteFile);
    EXPECT_FALSE(merged.folderlyFile);
}

TEST(Merge, CompareEntriesOrdersNamesBeforeExtensions) {
    // Directory records land between the letters and the underscore because names are compared in
    // capitals: '[' is 0x5B, after 'Z' (0x5A) and before '_' (0x5F). Compared in small letters, it
    // would come before all letters. The longer rows have names or extensions alike in their first
    // eight bytes, so what follows decides.
    struct Case {
        const char *noteName, *noteExt, *folderlyName, *folderlyExt;
        int sign;
    } cases[] = {
        {"readme", "txt", "README", "TXT", 0},
        {"NOTE", "TXT", "NOTE-A", "TXT", -1}, // NOTE is shorter than NOTE-A, whatever the dot
        {"A", "Y", "A-", "X", -1},
        {"A", "B", "A", "A", 1},
        {"readme", "", "README", "", 0},
        {"[..]", "", "ZZZ", "", 1}, // directory records come after letters and digits
        {"[..]", "", "_A", "", -1},
        // Past eight bytes the names still decide, before the extensions.
        {"longname-b", "a", "LONGNAME-A", "z", 1},
        {"longname", "a", "LONGNAME-A", "a", -1},
        {"longname-a", "txt", "LONGNAME-A", "TXT", 0},
        {"x", "extension-b", "X", "EXTENSION-A", 1},
        {"x", "extensio", "X", "EXTENSION", -1},
    };
    for (const Case& c : cases) {
        int result =
            notefiles::compareEntries(c.noteName, c.noteExt, c.folderlyName, c.folderlyExt);
        // Reduces the result to -1, 0 or 1, so the sign alone is checked and not the size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign)
            << c.noteName << "." << c.noteExt << " vs " << c.folderlyName << "." << c.folderlyExt;
    }
}

} // namespace
