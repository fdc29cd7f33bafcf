#pragma once

// Rules for names in the DOS view: which host names it shows, how names compare,
// and how DOS wildcards match.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dos {

// ASCII a to z folded to A to Z; every other byte stays.
inline char foldCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
inline char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// The one collation of the system: bytes as unsigned values after folding a to z.
// Negative, zero or positive, and a prefix sorts first.
int compareFolded(std::string_view a, std::string_view b);
bool equalFolded(std::string_view a, std::string_view b);
// A hash of a name that names equal without regard to case share, for an index of names.
std::uint32_t foldedHash(std::string_view name);

// The first eight bytes of a text as a number, the first byte in the lowest eight bits and
// zeros past the text's end: for a look at all of them at once. Here, to be inlined: the
// merge takes it of every name and extension of both files.
inline std::uint64_t leadingBytes(std::string_view text) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (text.size() >= 8) {
            std::memcpy(&word, text.data(), 8);
        } else if (text.size() >= 4) {
            // Two loads of four that overlap where the text is shorter than eight: a byte at
            // a time costs more than the rest of what a caller does with the word.
            std::uint32_t front, back;
            std::memcpy(&front, text.data(), 4);
            std::memcpy(&back, text.data() + text.size() - 4, 4);
            word = front | static_cast<std::uint64_t>(back) << (8 * (text.size() - 4));
        } else if (!text.empty()) {
            // One to three bytes (an extension, mostly): the first, the middle and the last
            // byte, which are all of them, put in place without a loop.
            std::size_t middle = text.size() / 2, last = text.size() - 1;
            word = static_cast<std::uint64_t>(static_cast<unsigned char>(text[0])) |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(text[middle]))
                       << (8 * middle) |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(text[last])) << (8 * last);
        }
        return word;
    }
    for (std::size_t i = 0; i < text.size() && i < 8; ++i)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return word;
}

// Eight bytes with each of a to z among them folded to A to Z, all at once; bytes of 0x80
// and above are left alone.
inline std::uint64_t foldedWord(std::uint64_t word) {
    constexpr std::uint64_t kEach = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    std::uint64_t low = word & ~kHigh;
    std::uint64_t fromA = low + (0x80 - 'a') * kEach;     // high bit: 'a' or above
    std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kEach; // high bit: above 'z'
    std::uint64_t lower = fromA & ~pastZ & ~word & kHigh;
    return word - (lower >> 2); // 0x20 from each of a to z
}

// The first eight bytes of a name folded, as a number: of names without NULs that differ
// there it orders as compareFolded does, so that a sort of many names compares whole
// names only where their beginnings are equal. The first byte the highest.
inline std::uint64_t foldedPrefix(std::string_view name) {
    return __builtin_bswap64(foldedWord(leadingBytes(name)));
}

// A host name the view shows: not hidden (leading "."), not beginning with "[", and free
// of TABs, control bytes and " * / : < > ? \ |, which the note formats cannot hold, and of
// the blank's stand-in below.
bool isVisibleName(std::string_view name);
// Why the view does not show a host name, and so why the note files cannot hold a note for
// an entry of that name, for the user ("its name begins with ..."); empty for a name it shows.
std::string hiddenNameReason(std::string_view hostName);

// Names with blanks ("My Documents") are shown with each blank as U+2423 OPEN BOX, which
// DOS allowed in names (any byte above 0x7F was) and which reads as a blank: the programs
// cut an entry's name at its first blank, so they see "My␣Documents", and every host call
// maps it back. A host name that holds U+2423 itself is not shown (isVisibleName), so the
// two spellings never meet. Such names never go into the FOLDERLY file.
inline constexpr std::string_view kBlankShown = "\xE2\x90\xA3";
std::string viewName(std::string_view hostName);
std::string hostName(std::string_view viewName);

// The hidden names a replace writes beside a file of the directory (".NAME.1a2b3c4d" for the
// new content, ".NAME.old1a2b3c4d" for the old one kept while a set is put in place), so
// that a writer can clear what a killed one left: the file's name, or empty for any other.
std::string_view temporaryBase(std::string_view hiddenName);

// DOS wildcard match without regard to case: "*" and "?" as usual, and "X.*" also
// matches a name without an extension, so "*.*" matches every name.
bool matchesPattern(std::string_view pattern, std::string_view name);

} // namespace dos
