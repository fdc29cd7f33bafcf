#pragma once

// Rules for names in the DOS view: which host names it shows, how names compare,
// and how DOS wildcards match.

#include "common/byte_words.h"

#include <cstdint>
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

// Eight bytes with each of a to z among them folded to A to Z, all at once; bytes of 0x80
// and above are left alone.
inline std::uint64_t foldedWord(std::uint64_t word) {
    return word - (bytewords::bytesBetween(word, 'a', 'z') >> 2); // 0x20 from each of a to z
}

// The first eight bytes of a name folded, as a number: of names without NULs that differ
// there it orders as compareFolded does, so that a sort of many names compares whole
// names only where their beginnings are equal. The first byte the highest. Of a name whose
// leading bytes a caller has at hand (bytewords::leadingBytes), foldedPrefixOf them. Here,
// to be inlined: the merge takes it of every name and extension of both files.
inline std::uint64_t foldedPrefixOf(std::uint64_t leadingBytesOfName) {
    return __builtin_bswap64(foldedWord(leadingBytesOfName));
}
inline std::uint64_t foldedPrefix(std::string_view name) {
    return foldedPrefixOf(bytewords::leadingBytes(name));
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
