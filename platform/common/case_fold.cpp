/*
 * Folds a search text to small letters once, then looks for it in each text folded the same way,
 * by bytes when both are ASCII and by code points otherwise.
 */
#include "common/case_fold.h"

#include "common/letter_case.h"
#include "common/text.h"

#include <algorithm>

namespace {

bool isAsciiText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

void foldInto(std::string_view text, std::u32string& out) {
    out.clear();
    for (std::size_t at = 0; at < text.size();) {
        TextChar c = readChar(text, at);
        out += lowerLetter(c.ch);
        at += c.length;
    }
}

} // namespace

FoldedSearch::FoldedSearch(std::string_view text) {
    foldInto(text, m_folded);
    m_isAscii = isAsciiText(text);
    if (m_isAscii)
        for (char c : text)
            m_ascii += asciiLower(c);
}

bool FoldedSearch::foundIn(std::string_view text) const {
    // Without this an empty search would miss an empty text: std::search then returns begin, which
    // equals end.
    if (m_folded.empty())
        return true;
    // A non-ASCII character may still fold to an ASCII one (İ, ſ): only a text that is all
    // ASCII is searched by bytes.
    if (m_isAscii && isAsciiText(text)) {
        // Only `a` needs folding, since m_ascii already holds small letters.
        auto same = [](char a, char b) { return asciiLower(a) == b; };
        return std::search(text.begin(), text.end(), m_ascii.begin(), m_ascii.end(), same) !=
               text.end();
    }
    // Keeps its storage between calls on a thread; foldInto clears the previous text first.
    thread_local std::u32string folded;
    foldInto(text, folded);
    return std::u32string_view(folded).find(m_folded) != std::u32string_view::npos;
}
