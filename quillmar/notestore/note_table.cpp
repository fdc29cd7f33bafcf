// The NoteTable: the notes of the Listing's entries in one movable block, each where its
// offset says, grown and compacted as notes change.

#include "quillmar.h"

#include "notefiles/note_lookup.h"

#include <cstring>
#include <string>

namespace {

struct NoteTableHeader {
    DWORD entries;
    DWORD end; // the first byte after the text in use
};
static_assert(sizeof(NoteTableHeader) == kNoteTableHeader);

NoteTableHeader& HeaderOf(void* table) {
    return *static_cast<NoteTableHeader*>(table);
}
DWORD* OffsetsOf(void* table) {
    return reinterpret_cast<DWORD*>(static_cast<char*>(table) + kNoteTableHeader);
}
DWORD TextStart(DWORD entries) {
    return static_cast<DWORD>(kNoteTableHeader + std::size_t(entries) * sizeof(DWORD));
}

// The bytes of the notes in use, each with its NUL.
DWORD LiveText(char* table) {
    const NoteTableHeader& header = HeaderOf(table);
    const DWORD* offsets = OffsetsOf(table);
    DWORD live = 0;
    for (DWORD i = 0; i < header.entries; ++i)
        if (offsets[i])
            live += static_cast<DWORD>(std::strlen(table + offsets[i]) + 1);
    return live;
}

// Whether every note stands after the note of the entry before, as a note file read in
// the Listing's order leaves them: each can then move down in place.
bool NotesInEntryOrder(char* table) {
    const NoteTableHeader& header = HeaderOf(table);
    const DWORD* offsets = OffsetsOf(table);
    DWORD last = 0;
    for (DWORD i = 0; i < header.entries; ++i) {
        if (!offsets[i])
            continue;
        if (offsets[i] <= last)
            return false;
        last = offsets[i];
    }
    return true;
}

// Moves the notes in use to the start of the text area, in entry order; in place where
// they stand in that order, so that a table as large as the memory left is not copied.
void CompactNoteText(char* table) {
    NoteTableHeader& header = HeaderOf(table);
    DWORD* offsets = OffsetsOf(table);
    if (NotesInEntryOrder(table)) {
        DWORD end = TextStart(header.entries);
        for (DWORD i = 0; i < header.entries; ++i) {
            if (!offsets[i])
                continue;
            auto bytes = static_cast<DWORD>(std::strlen(table + offsets[i]) + 1);
            std::memmove(table + end, table + offsets[i], bytes);
            offsets[i] = end;
            end += bytes;
        }
        header.end = end;
        return;
    }
    std::string text;
    text.reserve(LiveText(table));
    DWORD end = TextStart(header.entries);
    for (DWORD i = 0; i < header.entries; ++i) {
        if (!offsets[i])
            continue;
        std::string_view note = table + offsets[i];
        offsets[i] = end + static_cast<DWORD>(text.size());
        text.append(note);
        text.push_back('\0');
    }
    std::memcpy(table + end, text.data(), text.size());
    header.end = end + static_cast<DWORD>(text.size());
}

// Room for `bytes` more at the end of the text: compacted when the notes given up outweigh
// those in use, grown by half again when that is not enough.
BOOL MakeNoteRoom(DWORD bytes, bool exactly) {
    char* table = static_cast<char*>(GlobalLock(state.noteTable));
    NoteTableHeader& header = HeaderOf(table);
    DWORD capacity = GlobalSize(state.noteTable);
    if (header.end + bytes <= capacity) {
        GlobalUnlock(state.noteTable);
        return TRUE;
    }
    DWORD start = TextStart(header.entries);
    DWORD live = LiveText(table);
    if (header.end - start >= 2 * live)
        CompactNoteText(table);
    DWORD needed = header.end + bytes;
    GlobalUnlock(state.noteTable);
    if (needed <= capacity)
        return TRUE;
    // An eighth more keeps appending O(1) amortised; a half more would ask a directory of
    // a million notes for megabytes at its first longer note.
    DWORD size = exactly ? needed : needed + (needed - start) / 8 + 64;
    return GlobalReAlloc(state.noteTable, size, GMEM_MOVEABLE) != nullptr;
}

} // namespace

HGLOBAL AllocNoteTable(DWORD entries) {
    DWORD start = TextStart(entries);
    HGLOBAL table = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, start);
    if (!table)
        return nullptr;
    void* bytes = GlobalLock(table);
    HeaderOf(bytes) = {entries, start};
    GlobalUnlock(table);
    return table;
}

const char* NoteOfEntry(const void* table, DWORD index) {
    const auto& header = *static_cast<const NoteTableHeader*>(table);
    if (index >= header.entries)
        return "";
    DWORD offset = OffsetsOf(const_cast<void*>(table))[index];
    return offset ? static_cast<const char*>(table) + offset : "";
}

BOOL SetNoteOfEntry(DWORD index, std::string_view note) {
    if (!state.noteTable)
        return FALSE;
    note = notefiles::noteForSlot(note);
    char* table = static_cast<char*>(GlobalLock(state.noteTable));
    if (index >= HeaderOf(table).entries || NoteOfEntry(table, index) == note) {
        GlobalUnlock(state.noteTable);
        return TRUE;
    }
    DWORD& offset = OffsetsOf(table)[index];
    // A note that fits where the old one stands takes its place.
    if (note.empty() || (offset && note.size() <= std::strlen(table + offset))) {
        if (note.empty()) {
            offset = 0;
        } else {
            std::memmove(table + offset, note.data(), note.size());
            table[offset + note.size()] = '\0';
        }
        GlobalUnlock(state.noteTable);
        return TRUE;
    }
    GlobalUnlock(state.noteTable);
    // The note's own bytes may lie in the block, which may move: it is copied first.
    FixedText<kSlotBytes> copy = note;
    if (!MakeNoteRoom(static_cast<DWORD>(copy.size() + 1), false))
        return FALSE;
    table = static_cast<char*>(GlobalLock(state.noteTable));
    NoteTableHeader& header = HeaderOf(table);
    std::memcpy(table + header.end, copy.c_str(), copy.size() + 1);
    OffsetsOf(table)[index] = header.end;
    header.end += static_cast<DWORD>(copy.size() + 1);
    GlobalUnlock(state.noteTable);
    return TRUE;
}

void CompactNoteTable() {
    if (!state.noteTable)
        return;
    char* table = static_cast<char*>(GlobalLock(state.noteTable));
    CompactNoteText(table);
    DWORD end = HeaderOf(table).end;
    GlobalUnlock(state.noteTable);
    // A block that cannot shrink stays as it is, its notes compacted.
    static_cast<void>(GlobalReAlloc(state.noteTable, end, GMEM_MOVEABLE));
}

void ReserveNoteText(DWORD bytes) {
    if (state.noteTable)
        (void)MakeNoteRoom(bytes, true);
}

DWORD NoteTextStart(DWORD entries) {
    return TextStart(entries);
}

void AdoptNoteTable(HGLOBAL block, DWORD textBytes) {
    if (state.noteTable)
        GlobalFree(state.noteTable);
    state.noteTable = block;
    HeaderOf(GlobalLock(block)) = {state.entryCount, TextStart(state.entryCount) + textBytes};
    GlobalUnlock(block);
}

void SetNoteInText(void* table, DWORD index, DWORD offset) {
    const NoteTableHeader& header = HeaderOf(table);
    if (index < header.entries && offset >= TextStart(header.entries) && offset < header.end)
        OffsetsOf(table)[index] = offset;
}
