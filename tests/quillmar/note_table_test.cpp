// The NoteTable's block: notes set and read back through its accessors, however often they
// change, while the block grows and is compacted under them.

#include "quillmar.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The table lives in the program's global state, so every test begins and ends with that state
// reset. The tests reach the block by its handle in state.noteTable, whether AllocNoteTable or
// AdoptNoteTable put it there.
class NoteTableTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetProgramState(); }
    void TearDown() override {
        // The block goes before the reset, while the state still names it. The check covers a test
        // that makes no table.
        if (state.noteTable)
            GlobalFree(state.noteTable);
        ResetProgramState();
    }
    // Copies each note into a string of its own before the unlock, because NoteOfEntry points into
    // the block. The count comes from state.entryCount, which must be set first.
    std::vector<std::string> read() const {
        std::vector<std::string> notes;
        const void* table = GlobalLock(state.noteTable);
        for (DWORD i = 0; i < state.entryCount; ++i)
            notes.emplace_back(NoteOfEntry(table, i));
        GlobalUnlock(state.noteTable);
        return notes;
    }
    // Returns void because the ASSERT macros can only leave a function that returns nothing.
    void make(DWORD entries) {
        state.entryCount = entries;
        state.noteTable = AllocNoteTable(entries);
        ASSERT_NE(state.noteTable, nullptr);
    }
};

TEST_F(NoteTableTest, AFreshTableHoldsOnlyEmptyNotesAndOneOffsetAnEntry) {
    make(1000);
    EXPECT_EQ(read(), std::vector<std::string>(1000));
    // 1000 entries take 4000 bytes of offsets after the header. Empty notes take no text at all,
    // not even a terminating zero.
    EXPECT_EQ(GlobalSize(state.noteTable), kNoteTableHeader + 1000 * sizeof(DWORD));
    const void* table = GlobalLock(state.noteTable);
    // Entries run from 0 to 999, so 1000 is the first index past the table and must read as empty.
    EXPECT_STREQ(NoteOfEntry(table, 1000), "");
    GlobalUnlock(state.noteTable);
}

TEST_F(NoteTableTest, AZeroFilledBufferReadsAsATableWithoutNotes) {
    static const char kNoNotes[kSlotBytes] = "";
    EXPECT_STREQ(NoteOfEntry(kNoNotes, 0), "");
    EXPECT_STREQ(NoteOfEntry(kNoNotes, 5), "");
}

struct Edit {
    const char* what;
    DWORD index;
    std::string note;
    std::string reads; // as read back
};

// Tells a limit in characters from one in bytes: 80 of these are 320 bytes and must still be kept
// whole.
std::string smileys(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xF0\x9F\x98\x80"; // U+1F600, four bytes
    return text;
}

TEST_F(NoteTableTest, EachEditReadsBackAndTheOthersStay) {
    make(4);
    // The order matters, since all edits go to one block: "short" fits in place only because the
    // 24 bytes of the longer note stand there before it.
    const Edit edits[] = {
        {"a first note", 1, "first", "first"},
        {"a longer one appended", 1, "first and then some more", "first and then some more"},
        {"a shorter one in place", 1, "short", "short"},
        {"emptied", 1, "", ""},
        {"another entry", 3, "three", "three"},
        {"the same note again", 3, "three", "three"},
        {"80 characters of four bytes each", 0, smileys(80), smileys(80)},
        {"past 80 characters: cut at 80", 2, smileys(81), smileys(80)},
    };
    std::vector<std::string> expected(4);
    for (const Edit& edit : edits) {
        ASSERT_TRUE(SetNoteOfEntry(edit.index, edit.note)) << edit.what;
        expected[edit.index] = edit.reads;
        // Compares all four notes, so an edit that damages a neighbour's text or offset fails at
        // that edit.
        EXPECT_EQ(read(), expected) << edit.what;
    }
}

TEST_F(NoteTableTest, ManyEditsKeepEveryNoteWhileTheBlockGrowsAndIsCompacted) {
    constexpr DWORD kEntries = 200;
    make(kEntries);
    std::vector<std::string> expected(kEntries);
    DWORD largest = 0;
    for (int round = 0; round < 40; ++round) {
        // An entry is edited in every third round. Entry 0 gets 3 bytes in round 0, 6 in round 3
        // and 22 in round 18, then 5 in round 21, where the letters start short again.
        for (DWORD i = round % 3; i < kEntries; i += 3) {
            // Each edit outgrows the note before it, so it is appended, until a round
            // starts short again.
            std::string note =
                std::to_string(round) + ":" + std::string(round % 20 + 1, 'a' + i % 26);
            ASSERT_TRUE(SetNoteOfEntry(i, note));
            expected[i] = note;
        }
        ASSERT_EQ(read(), expected) << "after round " << round;
        largest = std::max(largest, GlobalSize(state.noteTable));
    }
    // The last three rounds write 21, 22 and 23 bytes a note, the longest of the run, so the final
    // notes are a fair measure for the largest block. With their zeros they come to 4600 bytes.
    std::size_t live = 0;
    for (const std::string& note : expected)
        live += note.empty() ? 0 : note.size() + 1;
    // Compacted: the block never held much more than twice the notes in use, and the
    // offsets.
    EXPECT_LE(largest, kNoteTableHeader + kEntries * sizeof(DWORD) + 3 * live + 200) << live;
}

TEST_F(NoteTableTest, ATableAdoptedFromAFileImageKeepsItsNotesWhereTheyStandThroughEdits) {
    using namespace std::string_literals;
    state.entryCount = 3;
    // The s suffix keeps the embedded zeros; a plain literal would end after "a". The names and
    // notes alternate, 23 bytes in all: alpha begins at 2, beta at 10 and gamma at 17.
    const std::string text = "a\0alpha\0b\0beta\0c\0gamma\0"s;
    DWORD start = NoteTextStart(state.entryCount);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, start + DWORD(text.size()));
    ASSERT_NE(block, nullptr);
    // copy adds no terminator, and none is needed: the text ends with its own zero.
    text.copy(static_cast<char*>(GlobalLock(block)) + start, text.size());
    GlobalUnlock(block);
    AdoptNoteTable(block, DWORD(text.size()));
    void* table = GlobalLock(state.noteTable);
    SetNoteInText(table, 0, start + 2);                  // alpha
    SetNoteInText(table, 2, start + 17);                 // gamma
    SetNoteInText(table, 1, start + DWORD(text.size())); // past the text: not taken
    // The offset lies inside the text, so only the index, one past the last entry, can be what
    // refuses it.
    SetNoteInText(table, 3, start + 11);                 // no such entry
    GlobalUnlock(state.noteTable);
    EXPECT_EQ(read(), (std::vector<std::string>{"alpha", "", "gamma"}));
    const Edit edits[] = {
        {"a shorter one in place", 0, "alp", "alp"},
        {"a longer one appended", 2, "gamma and more", "gamma and more"},
        {"a new one", 1, "beta", "beta"},
        {"emptied", 0, "", ""},
    };
    std::vector<std::string> expected{"alpha", "", "gamma"};
    for (const Edit& edit : edits) {
        ASSERT_TRUE(SetNoteOfEntry(edit.index, edit.note)) << edit.what;
        expected[edit.index] = edit.reads;
        EXPECT_EQ(read(), expected) << edit.what;
    }
}

TEST_F(NoteTableTest, ANoteTheBlockCannotGrowForLeavesTheNotesAsTheyWere) {
    make(2);
    ASSERT_TRUE(SetNoteOfEntry(0, "old"));
    SetAllocationFailure(1);
    // Expected, not asserted, so that the failure is switched off again below even if the edit
    // goes through.
    EXPECT_FALSE(SetNoteOfEntry(1, std::string(80, 'n')));
    SetAllocationFailure(0);
    EXPECT_EQ(read(), (std::vector<std::string>{"old", ""}));
}

} // namespace
