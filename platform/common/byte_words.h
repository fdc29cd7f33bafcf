#pragma once

// Up to eight bytes of a text looked at together, as one 64-bit word: the names, extensions
// and short fields of the note files are a few bytes each, and a search or a branch for each
// byte of them costs more than the look at all of them at once.
//
// A word holds the bytes the first in its lowest eight bits, whatever the machine. The
// masks below mark a byte by its high bit (0x80) and nothing else, exactly: no carry or
// borrow runs from one byte into the next.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace bytewords {

inline constexpr std::uint64_t kEach = 0x0101010101010101u;
inline constexpr std::uint64_t kHigh = 0x8080808080808080u;

// The first eight bytes of a text, zeros past its end.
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

// Puts a word's eight bytes at `at`, the first byte first.
inline void storeBytes(char* at, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(at, &word, 8);
}

// The high bits of a word's first `bytes` bytes (of at most eight), to keep the marks of a
// text's own bytes and not of the zeros behind it.
inline std::uint64_t firstBytes(std::size_t bytes) {
    return bytes >= 8 ? kHigh : kHigh & ((std::uint64_t(1) << (8 * bytes)) - 1);
}

// The bytes equal to `c`.
inline std::uint64_t bytesEqualTo(std::uint64_t word, unsigned char c) {
    constexpr std::uint64_t kLow = ~kHigh;
    std::uint64_t other = word ^ (c * kEach);
    return ~(((other & kLow) + kLow) | other) & kHigh;
}

// The bytes from `low` to `high` (both below 0x80).
inline std::uint64_t bytesBetween(std::uint64_t word, unsigned char low, unsigned char high) {
    std::uint64_t seven = word & ~kHigh;
    std::uint64_t fromLow = seven + (0x80 - low) * kEach;       // high bit: `low` or above
    std::uint64_t pastHigh = seven + (0x80 - high - 1) * kEach; // high bit: above `high`
    return fromLow & ~pastHigh & ~word & kHigh;
}

// The control bytes (below a blank) and DELs.
inline std::uint64_t controlBytes(std::uint64_t word) {
    return bytesBetween(word, 0, 0x1F) | bytesEqualTo(word, 0x7F);
}

// Whether any byte of a text lies from `low` to `high` (both below 0x80): capitals, say.
inline bool holdsBytesBetween(std::string_view text, unsigned char low, unsigned char high) {
    std::uint64_t found = 0;
    for (; text.size() > 8; text.remove_prefix(8))
        found |= bytesBetween(leadingBytes(text.substr(0, 8)), low, high);
    return (found | bytesBetween(leadingBytes(text), low, high)) != 0;
}

// Where the first marked byte is, of a mask that marks one.
inline std::size_t firstMarked(std::uint64_t marks) {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

} // namespace bytewords
