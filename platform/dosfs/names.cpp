#include "dosfs/names.h"

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dos {

int compareFolded(std::string_view a, std::string_view b) {
    // Folded without a branch: the merge compares every name of a directory several times.
    auto fold = [](unsigned char c) {
        return static_cast<unsigned>(c) - (static_cast<unsigned>(c - 'a') < 26u ? 32u : 0u);
    };
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Names of a directory share long beginnings, mostly in one case: what is equal as
        // it stands is passed over eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t x, y;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y)
                break;
            i += 8;
        }
        while (i < n && a[i] == b[i])
            ++i;
        if (i == n)
            break;
        unsigned x = fold(static_cast<unsigned char>(a[i]));
        unsigned y = fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::uint32_t foldedHash(std::string_view name) {
    // The folded spelling eight bytes at a time, each word mixed in by a multiply: an index
    // of a large directory hashes every name, and a byte at a time cost more than the rest.
    // The last word is the name's last eight bytes, overlapping the word before; a name
    // shorter than eight is read in two loads of four that overlap, or byte by byte.
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = name.size() * kMix;
    auto mixIn = [&](std::uint64_t word) {
        hash = (hash ^ foldedWord(word)) * kMix;
        hash ^= hash >> 29;
    };
    const std::size_t size = name.size();
    std::uint64_t word = 0;
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            std::memcpy(&word, name.data() + at, 8);
            mixIn(word);
        }
        std::memcpy(&word, name.data() + size - 8, 8);
    } else if (size >= 4) {
        std::uint32_t front, back;
        std::memcpy(&front, name.data(), 4);
        std::memcpy(&back, name.data() + size - 4, 4);
        word = front | static_cast<std::uint64_t>(back) << 32;
    } else {
        for (std::size_t i = 0; i < size; ++i)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    mixIn(word);
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool equalFolded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareFolded(a, b) == 0;
}

namespace {

// What a byte tells of a name that holds it: nothing, that the view cannot show the name
// (a control byte or one DOS reserves), or that the blank's stand-in may begin there.
enum NameByte : unsigned char { kShowable, kHidden, kStandInStart };
// The bytes DOS reserves, which no name it shows holds.
constexpr std::string_view kReservedBytes = "\"*/:<>?\\|";
constexpr std::array<NameByte, 256> kNameBytes = [] {
    std::array<NameByte, 256> bytes{};
    for (unsigned c = 0; c < 256; ++c)
        if (c < ' ' || c == 0x7F)
            bytes[c] = kHidden;
    for (unsigned char c : kReservedBytes)
        bytes[c] = kHidden;
    bytes[static_cast<unsigned char>(kBlankShown[0])] = kStandInStart;
    return bytes;
}();

#if defined(__SSE2__)
// Whether sixteen bytes hold one that is not kShowable: each of its bytes is looked for at
// once. Most names hold none, and are then settled without a look at each byte.
bool mayHoldUnshownIn16(__m128i bytes) {
    // Unsigned, a byte is a control byte where it is its own minimum with 0x1F. The others
    // are kReservedBytes, DEL and the stand-in's first byte, written out so that each
    // comparison is with a constant.
    static_assert(kReservedBytes == "\"*/:<>?\\|" && kBlankShown[0] == '\xE2');
    auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    __m128i unshown = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    unshown = _mm_or_si128(unshown, _mm_or_si128(is('"'), is('*')));
    unshown = _mm_or_si128(unshown, _mm_or_si128(is('/'), is(':')));
    unshown = _mm_or_si128(unshown, _mm_or_si128(is('<'), is('>')));
    unshown = _mm_or_si128(unshown, _mm_or_si128(is('?'), is('\\')));
    unshown = _mm_or_si128(unshown, _mm_or_si128(is('|'), is('\x7F')));
    unshown = _mm_or_si128(unshown, is('\xE2'));
    return _mm_movemask_epi8(unshown) != 0;
}

// The same of a name of eight bytes or more, looked at in loads of sixteen, or of eight
// put side by side, that may overlap: no byte beyond the name is read.
bool mayHoldUnshown(std::string_view name) {
    const char* at = name.data();
    if (name.size() < 16) {
        __m128i front = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        __m128i back = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + name.size() - 8));
        return mayHoldUnshownIn16(_mm_unpacklo_epi64(front, back));
    }
    for (std::size_t i = 0; i + 16 < name.size(); i += 16)
        if (mayHoldUnshownIn16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i))))
            return true;
    return mayHoldUnshownIn16(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + name.size() - 16)));
}
#endif

} // namespace

bool isVisibleName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.front() == '[')
        return false;
#if defined(__SSE2__)
    if (name.size() >= 8 && !mayHoldUnshown(name))
        return true;
#endif
    for (std::size_t i = 0; i < name.size(); ++i) {
        switch (kNameBytes[static_cast<unsigned char>(name[i])]) {
        case kShowable:
            break;
        case kHidden:
            return false;
        case kStandInStart:
            // A host name that holds the blank's stand-in already would be taken, mapped
            // back, for one with blanks: it is left out, so the mapping goes both ways.
            if (name.substr(i, kBlankShown.size()) == kBlankShown)
                return false;
            break;
        }
    }
    return true;
}

std::string hiddenNameReason(std::string_view hostName) {
    if (dos::isVisibleName(hostName))
        return {};
    if (hostName.starts_with('.'))
        return "its name begins with \".\" (a hidden name)";
    if (hostName.starts_with('['))
        return "its name begins with \"[\", which the note file keeps for directories";
    if (hostName.find(dos::kBlankShown) != std::string_view::npos)
        return "its name holds \xE2\x90\xA3, which stands for a blank in the note file";
    for (char c : hostName) {
        auto u = static_cast<unsigned char>(c);
        if (u < ' ' || u == 0x7F)
            return "its name holds a control character";
        if (std::strchr("\"*/:<>?\\|", c))
            return std::string("its name holds ") + c + ", which DOS names cannot hold";
    }
    return "the DOS view does not show it";
}

namespace {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, from.size()) == from) {
            out.append(to);
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string viewName(std::string_view hostName) {
    if (hostName.find(' ') == std::string_view::npos)
        return std::string(hostName);
    return replaceAll(hostName, " ", kBlankShown);
}

std::string hostName(std::string_view viewName) {
    if (viewName.find(kBlankShown) == std::string_view::npos)
        return std::string(viewName);
    return replaceAll(viewName, kBlankShown, " ");
}

namespace {

bool globMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesPattern(std::string_view pattern, std::string_view name) {
    if (globMatch(pattern, name))
        return true;
    // "NAME.*" and "*.*" reach names that have no dot at all, as on DOS.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return globMatch(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

std::string_view temporaryBase(std::string_view hiddenName) {
    constexpr std::size_t kSuffix = 8; // hexadecimal digits
    if (hiddenName.size() < 1 + 1 + 1 + kSuffix || hiddenName.front() != '.')
        return {};
    std::string_view suffix = hiddenName.substr(hiddenName.size() - kSuffix);
    if (suffix.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return {};
    std::string_view rest = hiddenName.substr(1, hiddenName.size() - 1 - kSuffix);
    if (rest.ends_with(".old"))
        rest.remove_suffix(4);
    else if (rest.ends_with("."))
        rest.remove_suffix(1);
    else
        return {};
    return rest;
}

} // namespace dos
