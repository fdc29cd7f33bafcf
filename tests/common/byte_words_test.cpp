// Bytes looked at eight at a time, held to the byte-by-byte rule they stand for: every byte
// value in every place of a word, and texts of every length.

#include "common/byte_words.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace bytewords;

TEST(ByteWords, EachMarkIsTheRuleForItsOwnByte) {
    // Every byte value in every place, the other places held at bytes that are marked by
    // each rule and by none, so that no mark runs into the next byte.
    for (unsigned char around : {'\0', 'A', ' ', '\x7f', '\xff'})
        for (unsigned byte = 0; byte < 256; ++byte)
            for (std::size_t at = 0; at < 8; ++at) {
                std::string text(8, static_cast<char>(around));
                text[at] = static_cast<char>(byte);
                std::uint64_t word = leadingBytes(text);
                for (std::size_t i = 0; i < 8; ++i) {
                    auto c = static_cast<unsigned char>(text[i]);
                    std::uint64_t mark = std::uint64_t(0x80) << (8 * i);
                    std::string what = std::to_string(c) + " at " + std::to_string(i);
                    ASSERT_EQ((word >> (8 * i)) & 0xFF, c) << what;
                    ASSERT_EQ((bytesEqualTo(word, '.') & mark) != 0, c == '.') << what;
                    ASSERT_EQ((bytesEqualTo(word, 0) & mark) != 0, c == 0) << what;
                    ASSERT_EQ((bytesBetween(word, 'A', 'Z') & mark) != 0, c >= 'A' && c <= 'Z')
                        << what;
                    ASSERT_EQ((controlBytes(word) & mark) != 0, c < 0x20 || c == 0x7F) << what;
                }
            }
}

TEST(ByteWords, TextsOfEveryLength) {
    // The bytes of a short text in their places and zeros behind them; a capital found in
    // every place of texts longer than a word.
    for (std::size_t length = 0; length <= 20; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text += static_cast<char>('a' + i);
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < length && i < 8; ++i)
            expected |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
        ASSERT_EQ(leadingBytes(text), expected) << length;
        for (std::size_t i = 0; i < 8; ++i)
            ASSERT_EQ((firstBytes(length) >> (8 * i)) & 0xFF, i < length ? 0x80u : 0u)
                << length << ", byte " << i;
        ASSERT_FALSE(holdsBytesBetween(text, 'A', 'Z')) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string capital = text;
            capital[at] = 'Q';
            ASSERT_TRUE(holdsBytesBetween(capital, 'A', 'Z')) << length << " at " << at;
        }
    }
}

} // namespace
