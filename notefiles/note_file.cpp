#include "notefiles/note_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/text.h"
#include "dosfs/names.h"

namespace notefiles {

namespace {

// Where the first NUL at or after `from` is; npos where there is none. A name or a note is a
// few dozen bytes: sixteen are looked at together where there are that many, since a search
// call costs more than the look itself.
std::size_t nulFrom(std::string_view bytes, std::size_t from) {
#if defined(__SSE2__)
    for (; from + 16 <= bytes.size(); from += 16) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from));
        if (int nuls = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())))
            return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(nuls)));
    }
#endif
    return bytes.find('\0', from);
}

// The NULs among the first 64 bytes, one bit each, the first byte's lowest; 0 where there are
// fewer bytes. Most records are shorter: their two NULs are found in these bits with no
// branch on the bytes, where a loop that ends at each record's own length is mispredicted
// at every record.
std::uint64_t nulsOfFirst64(std::string_view bytes) {
#if defined(__SSE2__)
    if (bytes.size() < 64)
        return 0;
    auto nulsOf16 = [&bytes](int at) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128()))));
    };
    return nulsOf16(0) | nulsOf16(16) << 16 | nulsOf16(32) << 32 | nulsOf16(48) << 48;
#else
    static_cast<void>(bytes);
    return 0;
#endif
}

} // namespace

bool NoteRecordReader::next(NoteRecord& record) {
    for (;;) {
        std::size_t nameEnd, noteEnd;
        if (std::uint64_t nuls = nulsOfFirst64(m_rest); (nuls & (nuls - 1)) != 0) {
            // Two NULs among them: the first two of all.
            nameEnd = static_cast<std::size_t>(std::countr_zero(nuls));
            noteEnd = static_cast<std::size_t>(std::countr_zero(nuls & (nuls - 1)));
        } else {
            nameEnd = nulFrom(m_rest, 0);
            noteEnd = nameEnd == std::string_view::npos ? nameEnd : nulFrom(m_rest, nameEnd + 1);
        }
        if (noteEnd == std::string_view::npos)
            return false;
        record = {m_rest.substr(0, nameEnd), m_rest.substr(nameEnd + 1, noteEnd - nameEnd - 1)};
        m_rest.remove_prefix(noteEnd + 1);
        if (!record.name.empty())
            return true;
    }
}

NoteFileImage parseNoteFile(std::string_view bytes) {
    NoteFileImage image;
    NoteRecordReader reader(bytes);
    NoteRecord record;
    while (reader.next(record))
        image.records.push_back(record);
    image.tail = reader.tail();
    return image;
}

NoteRecord partialRecord(std::string_view tail) {
    std::size_t nameEnd = tail.find('\0');
    if (nameEnd == std::string_view::npos || nameEnd == 0)
        return {};
    return {tail.substr(0, nameEnd), tail.substr(nameEnd + 1)};
}

std::string diskName(std::string_view recordName) {
    std::string_view name = recordName;
    if (!name.empty() && name.front() == '[') {
        if (name.size() < 3 || name.back() != ']')
            return {};
        name = name.substr(1, name.size() - 2);
    }
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
        return {};
    return dos::hostName(name);
}

namespace {

// The characters that end a line for some reader: LF and CR, NEL (C1), and Unicode's line
// and paragraph separators, which are no controls but break lines as well.
bool isLineBreak(char32_t ch) {
    return ch == '\n' || ch == '\r' || ch == 0x85 || ch == 0x2028 || ch == 0x2029;
}

// What a character that no note can hold is, for the user.
std::string unheldChar(char32_t ch) {
    if (isLineBreak(ch))
        return "a note is one line: it cannot hold a line break";
    if (ch == '\t')
        return "a note cannot hold a TAB";
    if (ch == 0)
        return "a note cannot hold a NUL byte";
    return "a note cannot hold the control character " + codePointName(ch);
}

} // namespace

std::string noteLineProblem(std::string_view note) {
    std::size_t position = 1;
    for (std::size_t at = 0; at < note.size(); ++position) {
        TextChar c = readChar(note, at);
        if (isControlChar(c.ch) || isLineBreak(c.ch))
            return unheldChar(c.ch) + " (character " + std::to_string(position) + ")";
        at += c.length;
    }
    return {};
}

std::string noteProblem(std::string_view note) {
    // Most notes are a few words of printable ASCII, which holds no problem: told without
    // reading each character.
    if (note.size() <= kNoteLimit &&
        std::all_of(note.begin(), note.end(), [](char c) { return c >= ' ' && c < 0x7F; }))
        return {};
    if (std::string problem = noteLineProblem(note); !problem.empty())
        return problem;
    std::size_t chars = countChars(note);
    if (chars > kNoteLimit)
        return "the note is " + std::to_string(chars) + " characters long; a note holds at most " +
               std::to_string(kNoteLimit);
    return {};
}

void appendNoteRecord(std::string& out, std::string_view name, std::string_view note) {
    std::size_t at = out.size();
    out.resize(at + noteRecordSize(name, note));
    putNoteRecord(out.data() + at, name, note);
}

std::size_t noteRecordSize(std::string_view name, std::string_view note) {
    return name.size() + 1 + note.size() + 1;
}

std::size_t putNoteRecord(char* at, std::string_view name, std::string_view note) {
    // copy, not memcpy: an empty note may have no bytes behind it at all (a null pointer).
    name.copy(at, name.size());
    at[name.size()] = '\0';
    note.copy(at + name.size() + 1, note.size());
    at[name.size() + 1 + note.size()] = '\0';
    return noteRecordSize(name, note);
}

} // namespace notefiles
