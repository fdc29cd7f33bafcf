#include "notefiles/note_edit.h"
#include "notefiles/note_lookup.h"
#include "notefiles/saved_file.h"

#include "dosfs/dos_text.h"
#include "notefiles/folderly_file.h"
#include "notefiles/note_file.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

std::string pair(const std::string& name, const std::string& note) {
    std::string bytes;
    notefiles::appendNoteRecord(bytes, name, note);
    return bytes;
}

std::string folderlyLine(const char* name, const char* extension, const char* note) {
    std::string text;
    notefiles::appendFolderlyLine(text, name, extension, "", note);
    return dos::toDosText(text);
}

struct Lookup {
    const char* entry;
    std::optional<std::string> note;
};

TEST(NoteFileLookup, FindsEveryRecordWhateverItsOrder) {
    // mergator orders name before extension, so NOTE.TXT comes before NOTE-A.TXT, which the
    // listing puts the other way round; directory records may come first; a name may repeat,
    // in another case too, and the record of exactly the entry's name is its own.
    std::string image = pair("[src]", "sources") + pair("note.txt", "plain") +
                        pair("NOTE-A.TXT", "dash") + pair("readme", "first") +
                        pair("README", "second") + pair("[..]", "") +
                        pair("gone.txt", "no such file");
    notefiles::NoteFileLookup lookup(image);
    Lookup cases[] = {
        {"NOTE.TXT", "plain"},     {"note-a.txt", "dash"}, {"[SRC]", "sources"},
        {"ReadMe", "first"},       {"README", "second"},   {"[..]", ""},
        {"new.txt", std::nullopt}, {"note", std::nullopt},
    };
    for (const Lookup& c : cases)
        EXPECT_EQ(lookup.find(c.entry), c.note) << c.entry;
}

TEST(NoteFileLookup, AFileInTheListingsOrderGivesTheSameNotesAskedInAnyOrder) {
    // A saved file is in the Listing's order, and is walked as it stands. In the second image
    // a few records come later out of that order: a repeat of a name kept before (the first
    // in the file is the entry's), the exact name of an entry whose case variant came in
    // order (the exact name wins), and a record of a name that comes first in the Listing.
    const std::string cut = "[zz]\0cut off"s;
    const std::string images[] = {
        pair("a.txt", "came late") + pair("B.TXT", "first b") + pair("B.TXT", "repeated") +
            pair("Readme", "variant") + pair("readme", "exact") + pair("z.txt", "zed") +
            pair("[sub]", "a directory") + cut,
        pair("B.TXT", "first b") + pair("Readme", "variant") + pair("z.txt", "zed") +
            pair("[sub]", "a directory") + pair("B.TXT", "repeated") + pair("readme", "exact") +
            pair("a.txt", "came late") + cut,
    };
    Lookup cases[] = {
        {"a.txt", "came late"}, {"B.TXT", "first b"},     {"c.txt", std::nullopt},
        {"README", "variant"},  {"readme", "exact"},      {"z.txt", "zed"},
        {"[..]", std::nullopt}, {"[SUB]", "a directory"}, {"[zz]", "cut off"},
    };
    for (const std::string& image : images) {
        notefiles::NoteFileLookup inOrder(image), reversed(image);
        for (const Lookup& c : cases)
            EXPECT_EQ(inOrder.find(c.entry), c.note) << c.entry << " in " << image;
        for (auto c = std::rbegin(cases); c != std::rend(cases); ++c)
            EXPECT_EQ(reversed.find(c->entry), c->note) << c->entry << ", asked backwards";
        // A note is given where it stands in the image, a NUL or the image's end behind it:
        // the NoteTable keeps it there.
        for (const Lookup& c : cases) {
            std::optional<std::string_view> note = inOrder.find(c.entry);
            if (!note)
                continue;
            std::size_t at = note->data() - image.data();
            EXPECT_LE(at + note->size(), image.size()) << c.entry;
            EXPECT_TRUE(at + note->size() == image.size() || image[at + note->size()] == '\0')
                << c.entry;
        }
    }
}

TEST(NoteFileLookup, TakesWhatStandsOfACutFile) {
    struct Case {
        std::string image;
        Lookup lookup;
    } cases[] = {
        {pair("a.txt", "whole") + "b.txt\0par"s, {"b.txt", "par"}},
        {pair("a.txt", "whole") + "b.txt\0par"s, {"a.txt", "whole"}},
        {pair("a.txt", "whole") + "b.t"s, {"b.t", std::nullopt}}, // cut inside the name
        {"", {"a.txt", std::nullopt}},
        {pair("", "orphan") + pair("a", "x"), {"a", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notefiles::NoteFileLookup(c.image).find(c.lookup.entry), c.lookup.note)
            << c.lookup.entry;
}

TEST(FolderlyLookup, JoinsNameAndExtensionAndTrimsTheNote) {
    std::string image =
        folderlyLine("README", "", "a readme") + folderlyLine("FOO", "TXT", "  leading kept  ") +
        folderlyLine("FULL", "", "12345678901234567890123456789012345678") +
        folderlyLine("BLANK", "DOC", "") + folderlyLine("GONE", "TXT", "no such file") +
        folderlyLine("A-", "X", "dash") + folderlyLine("A", "Y", "plain");
    notefiles::FolderlyLookup lookup(image);
    Lookup cases[] = {
        {"readme", "a readme"},
        {"foo.txt", "  leading kept"},
        {"FULL", "12345678901234567890123456789012345678"},
        {"blank.doc", ""},
        {"A.Y", "plain"}, // found although out of the listing's order
        {"a-.x", "dash"},
        {"FOO", std::nullopt},
        {"readme.txt", std::nullopt},
    };
    for (const Lookup& c : cases)
        EXPECT_EQ(lookup.find(c.entry), c.note) << c.entry;
}

TEST(FolderlyLookup, ReadsMalformedAndCutRecordsSafely) {
    struct Case {
        std::string image;
        Lookup lookup;
    } cases[] = {
        // An incomplete last line: its note is what stands from column 41 on.
        {folderlyLine("A", "TXT", "x") + folderlyLine("B", "TXT", "cut here").substr(0, 44),
         {"b.txt", "cut"}},
        // A name filling all 8 columns with no blank after it.
        {"LONGNAMEXTXT" + folderlyLine("", "", "").substr(12), {"LONGNAME.TXT", ""}},
        // A line starting with a blank has no name: it is no record.
        {folderlyLine(" ", "TXT", "x"), {".TXT", std::nullopt}},
        // Read as DOS text: the data ends at a Ctrl-Z, and a line may end in LF alone.
        {folderlyLine("A", "TXT", "x") + "\x1a" + folderlyLine("B", "TXT", "y"),
         {"b.txt", std::nullopt}},
        {folderlyLine("C", "TXT", "unix line").substr(0, 79) + "\n", {"c.txt", "unix line"}},
        {"", {"a", std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notefiles::FolderlyLookup(c.image).find(c.lookup.entry), c.lookup.note)
            << c.lookup.entry;
}

TEST(NoteForSlot, CutsToEightyCharactersWithoutSplittingOne) {
    std::string cyrillic80;
    for (int i = 0; i < 80; ++i)
        cyrillic80 += "\xD0\x96"; // Ж
    struct Case {
        std::string note, slot;
    } cases[] = {
        {std::string(80, 'x'), std::string(80, 'x')},
        {std::string(81, 'x'), std::string(80, 'x')},
        {std::string(79, 'x') + "\xC3\xA9" + "tail", std::string(79, 'x') + "\xC3\xA9"},
        {cyrillic80 + "\xD0\x96", cyrillic80},                              // 160 bytes, 80 letters
        {std::string(79, 'x') + "\xE9\xE9", std::string(79, 'x') + "\xE9"}, // Windows-1252 bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(notefiles::noteForSlot(c.note), c.slot) << c.note.size();
}

} // namespace

namespace {

TEST(NoteFileRules, ARecordNamesTheEntryOnDiskOrNone) {
    struct Case {
        const char *record, *disk;
    } cases[] = {
        {"readme.txt", "readme.txt"},
        {"[letters]", "letters"},
        {"My\xE2\x90\xA3"
         "Documents",
         "My Documents"}, // the view's stand-in for a blank is a blank on disk
        {"[x", ""},       // a bracket left open is no directory's name
        {"[]", ""},
        {".", ""},
        {"..", ""},
        {"[..]", ""}, // the parent is no entry of the directory itself
        {"a/b", ""},
        {"[a/b]", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notefiles::diskName(c.record), c.disk) << c.record;
}

TEST(NoteFileRules, TheEditAndTheLookupFindTheSameRecord) {
    // One rule for every program: exactly the name first, else a case variant that no other
    // entry owns.
    std::string image = pair("Readme", "variant") + pair("README", "upper") +
                        pair("notes.TXT", "left-out variant's") + pair("Notes.txt", "shown");
    std::vector<std::string> leftOut = {"notes.TXT"};
    notefiles::OwnedElsewhere owned = notefiles::ownedByCaseVariants(leftOut);
    notefiles::NoteFileLookup lookup(image);
    notefiles::NoteFileEdit edit(image);
    struct Case {
        const char* entry;
        std::optional<std::string> note;
    } cases[] = {
        {"README", "upper"},    {"readme", "variant"},   {"NOTES.TXT", "shown"},
        {"Notes.txt", "shown"}, {"other", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookup.find(c.entry, owned), c.note) << c.entry;
        std::size_t record = edit.find(c.entry, owned);
        std::optional<std::string> edited;
        if (record != notefiles::NoteFileEdit::npos)
            edited = std::string(edit.note(record));
        EXPECT_EQ(edited, c.note) << c.entry;
    }
}

TEST(NoteFileRules, TheEditFindsEachRecordAskedForInAnyOrder) {
    // The index of a file in quillmar's order is its files and its directories merged: "[A]"
    // falls between "zz" and "_x" without regard to case. Look-ups in the order of the file,
    // backwards and of names the file lacks must all find what a halving search finds.
    struct Case {
        std::vector<std::string> file;
    } cases[] = {
        {{"Z.txt", "zz", "_x", "[A]", "[b]"}},       // quillmar's order
        {{"_x", "[b]", "zz", "Z.txt", "[A]", "zz"}}, // another, with a name twice
    };
    for (const Case& c : cases) {
        std::string image;
        for (std::size_t i = 0; i < c.file.size(); ++i)
            image += pair(c.file[i], "note " + std::to_string(i));
        // The first record of each name in the file, or none.
        auto expected = [&](const std::string& name) -> std::optional<std::string> {
            for (std::size_t i = 0; i < c.file.size(); ++i)
                if (c.file[i] == name)
                    return "note " + std::to_string(i);
            return std::nullopt;
        };
        std::vector<std::string> asked = c.file;
        asked.insert(asked.end(), {"Y", "[a0]", "~", ""});
        std::vector<std::string> backwards(asked.rbegin(), asked.rend());
        notefiles::NoteFileEdit edit(image);
        const notefiles::OwnedElsewhere nobody = [](std::string_view, std::string_view) {
            return false;
        };
        for (const std::vector<std::string>* order : {&asked, &backwards, &asked})
            for (const std::string& name : *order) {
                std::size_t record = edit.find(name, nobody);
                std::optional<std::string> found;
                if (record != notefiles::NoteFileEdit::npos)
                    found = std::string(edit.note(record));
                EXPECT_EQ(found, expected(name)) << name << " in " << c.file[0];
            }
    }
}

TEST(NoteFileRules, TheIndexFindsWhatTheEditFinds) {
    // quillnotes export looks notes up in a NoteFileIndex, asked in the listing's byte order;
    // it must choose the record the edit would, whatever order the file and the asking take.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> records;
        std::string tail; // after the last whole record
        std::vector<std::string> leftOut;
    } cases[] = {
        {"quillmar's order", {{"a.txt", "a"}, {"B.txt", "b"}, {"c", "c"}, {"[Dir]", "d"}}, "", {}},
        {"case variants, the exact name first",
         {{"Readme", "variant"}, {"README", "upper"}, {"readme", "lower"}, {"zz", "z"}},
         "",
         {"readme"}},
        {"a left-out variant's record",
         {{"notes.TXT", "left-out variant's"}, {"Notes.txt", "shown"}, {"x", "x"}},
         "",
         {"notes.TXT"}},
        {"a name twice, and out of order",
         {{"zz", "first zz"}, {"B.TXT", "b"}, {"zz", "second zz"}, {"[A]", "dir"}, {"a", "a"}},
         "",
         {}},
        {"mergator's order", {{"NOTE.TXT", "plain"}, {"NOTE-A.TXT", "dash"}, {"[..]", ""}}, "", {}},
        {"a cut record and an empty name",
         {{"", "no name"}, {"kept", "kept"}},
         "cut\0half a no"s,
         {}},
        {"files and directories of one name", {{"src", "file"}, {"[src]", "directory"}}, "", {}},
    };
    for (const Case& c : cases) {
        std::string image;
        for (const auto& [name, note] : c.records)
            image += pair(name, note);
        image += c.tail;
        std::vector<std::string> asked = {"README",   "readme", "Readme", "NOTES.TXT", "Notes.txt",
                                          "zz",       "ZZ",     "b.txt",  "[a]",       "A",
                                          "cut",      "kept",   "",       "[src]",     "SRC",
                                          "note.txt", "[..]",   "new"};
        for (const auto& record : c.records)
            asked.push_back(record.first);
        std::sort(asked.begin(), asked.end());
        std::vector<std::string> backwards(asked.rbegin(), asked.rend());
        notefiles::OwnedElsewhere owned = notefiles::ownedByCaseVariants(c.leftOut);
        notefiles::NoteFileEdit edit(image);
        notefiles::NoteFileIndex index(image);
        for (const std::vector<std::string>* order : {&asked, &backwards, &asked})
            for (const std::string& name : *order) {
                std::size_t record = edit.find(name, owned);
                std::optional<std::string_view> expected;
                if (record != notefiles::NoteFileEdit::npos)
                    expected = edit.note(record);
                EXPECT_EQ(index.find(name, owned), expected) << name << " in " << c.what;
            }
    }
}

TEST(NoteFileRules, TheEditPutsNewRecordsInQuillmarsPlace) {
    // A file in quillmar's order takes each new record in order; one out of it, before the
    // first record it sorts before. A record added is found after those of its name.
    struct Case {
        std::vector<std::string> file, added, expected;
    };
    std::vector<Case> cases = {
        {{"a", "c", "e", "[d]"},
         {"f", "b", "[a]", "D"},
         {"a", "b", "c", "D", "e", "f", "[a]", "[d]"}},
        {{"e", "c", "a"}, {"d", "b", "f"}, {"b", "d", "e", "c", "a", "f"}},
        {{}, {"z", "y", "[x]", "Y"}, {"Y", "y", "z", "[x]"}},
        {{"b", "B"}, {"b", "a"}, {"a", "b", "B", "b"}},
        // In byte order, as an export gives them: capitals first.
        {{"c"},
         {"B1", "C1", "[D]", "a1", "b1", "[c]"},
         {"a1", "B1", "b1", "c", "C1", "[c]", "[D]"}},
    };
    // Backwards: as many runs in order as records, more than are merged one by one.
    Case& backwards = cases.emplace_back();
    for (char c = 'z'; c >= 'a'; --c) {
        backwards.added.push_back(std::string(1, c));
        backwards.expected.insert(backwards.expected.begin(), std::string(1, c));
    }
    // Room made first for no records added, for fewer than come and for more changes nothing.
    for (std::size_t room : {0, 2, 100})
        for (const Case& c : cases) {
            std::string image, expected;
            for (const std::string& name : c.file)
                image += pair(name, "old");
            notefiles::NoteFileEdit edit(image);
            if (room > 0)
                edit.reserveAdded(room);
            for (const std::string& name : c.added) {
                edit.add(name, "new " + name);
                std::size_t found = edit.find(name, notefiles::OwnedElsewhere{});
                ASSERT_NE(found, notefiles::NoteFileEdit::npos) << name;
                bool inFile = std::count(c.file.begin(), c.file.end(), name) > 0;
                EXPECT_EQ(edit.note(found), inFile ? "old" : "new " + name) << name;
            }
            std::string names, bytes = edit.bytes();
            for (const notefiles::NoteRecord& record : notefiles::parseNoteFile(bytes).records)
                names += std::string(record.name) + " ";
            std::string wanted;
            for (const std::string& name : c.expected)
                wanted += name + " ";
            EXPECT_EQ(names, wanted) << c.expected.size() << " names, room for " << room;
        }
}

TEST(NoteFileRules, TheEditsChangesAreMadeAgainOnTheFileAnotherWriterLeft) {
    // Each change in the order it was made, each record looked up again by its name: a note
    // set, records added in quillmar's and mergator's place (the latter in its lower case), a
    // record removed, a note set on a record added; what the other writer added stays.
    const notefiles::OwnedElsewhere nobody = [](std::string_view, std::string_view) {
        return false;
    };
    notefiles::NoteFileEdit edit(pair("a", "1") + pair("c", "3"));
    edit.setNote(edit.find("a", nobody), "A");
    edit.add("b", "2");
    edit.remove(edit.find("c", nobody));
    edit.add("D", "4", notefiles::NoteFileEdit::Placing::Mergator);
    edit.setNote(edit.find("b", nobody), "B");
    EXPECT_EQ(edit.bytes(), pair("a", "A") + pair("b", "B") + pair("d", "4"));
    EXPECT_EQ(edit.bytesOn(pair("a", "1") + pair("c", "3") + pair("e", "5"), nobody),
              pair("a", "A") + pair("b", "B") + pair("d", "4") + pair("e", "5"));
    EXPECT_EQ(edit.bytesOn(pair("c", "other") + pair("a", "other"), nobody),
              pair("b", "B") + pair("a", "A") + pair("d", "4"));
}

} // namespace

namespace {

TEST(SavedFile, KeepsTheRecordsOfEntriesTheListingDoesNotShow) {
    notefiles::EntryNames names;
    for (const char* name : {"a.txt", "Readme", "[sub]"})
        names.add(name);
    // On disk beside the listed entries: README (a case variant of Readme) and .hidden.
    notefiles::OwnedElsewhere onDisk = [](std::string_view record, std::string_view) {
        return record == "README" || record == ".hidden";
    };
    std::string old = pair("[sub]", "s") + pair("README", "variant") + pair("a.txt", "listed") +
                      pair("gone.txt", "no such file") + pair(".hidden", "h") +
                      pair("README", "repeated") + pair("[x", "no entry's name");
    std::vector<notefiles::NoteRecord> kept = notefiles::unlistedRecords(old, names, onDisk);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, ".hidden");
    EXPECT_EQ(kept[1].name, "README");
    EXPECT_EQ(kept[1].note, "variant"); // of one name the first record in the file

    auto noteOf = [](std::size_t i) { return std::string_view(i == 0 ? "new a" : ""); };
    std::string saved(notefiles::savedFileSize(names, noteOf, kept), '\0');
    saved.resize(notefiles::putSavedFile(saved.data(), names, noteOf, kept));
    EXPECT_EQ(saved, pair(".hidden", "h") + pair("a.txt", "new a") + pair("README", "variant") +
                         pair("Readme", "") + pair("[sub]", ""));
}

} // namespace
