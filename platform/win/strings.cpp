// The string functions of the ANSI character set, which is UTF-8 on this platform: the
// system's collation, wsprintf with the formats of Win16, stepping over whole characters,
// and texts copied into the buffers of programs.

#include "win/detail/strings.h"
#include "win/kernel.h"

#include "common/text.h"
#include "dosfs/names.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace win::detail {

// Returns the bytes copied, without the NUL. With no buffer or no room even for the NUL, nothing
// is written and the result is 0.
int copyText(std::string_view text, char* buffer, size_t size) {
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the NUL, so a size of 5 leaves 4 for text. Only the length of the cut
    // is used, and the copy starts at the text's first byte.
    size_t length = cutText(text, size - 1).size();
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return int(length);
}

} // namespace win::detail

// A null text compares as an empty one, here and in lstrcmp, and the result is brought down to -1,
// 0 or 1.
int lstrcmpi(LPCSTR a, LPCSTR b) {
    int c = dos::compareFolded(a ? a : "", b ? b : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Compares byte values, so case counts and "B" comes before "a".
int lstrcmp(LPCSTR a, LPCSTR b) {
    int c = std::strcmp(a ? a : "", b ? b : "");
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// With either pointer null nothing is copied. No size is passed, so the caller must have room for
// the text and its NUL.
LPSTR lstrcpy(LPSTR to, LPCSTR from) {
    return to && from ? std::strcpy(to, from) : to;
}

LPSTR lstrcat(LPSTR to, LPCSTR from) {
    return to && from ? std::strcat(to, from) : to;
}

// Counts bytes, not characters: a two-byte UTF-8 letter adds 2.
int lstrlen(LPCSTR text) {
    return text ? int(std::strlen(text)) : 0;
}

namespace {

// Counts the closing NUL, so at most 1023 bytes of text are returned.
constexpr size_t kWsprintfLimit = 1024;

void pad(std::string& out, std::string_view field, int width, bool left, char fill) {
    int chars = int(field.size());
    // The sign has to come before the zeros: -42 in "%05d" puts out the minus, then fills "42" to
    // the remaining width of 4, which gives "-0042".
    if (!left && fill == '0' && !field.empty() && field[0] == '-') {
        out += '-';
        field.remove_prefix(1);
        --width;
        chars = int(field.size());
    }
    if (!left)
        out.append(size_t(std::max(0, width - chars)), fill);
    out += field;
    if (left)
        out.append(size_t(std::max(0, width - chars)), ' ');
}

} // namespace

int wvsprintf(LPSTR buffer, LPCSTR format, va_list args) {
    std::string out;
    for (const char* p = format; p && *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        bool left = false;
        char fill = ' ';
        // The flags may come in either order; when both are given, the left alignment wins and the
        // fill is blanks.
        for (; *p == '-' || *p == '0'; ++p)
            *p == '-' ? left = true : fill = '0';
        // A precision of -1 means none was given, unlike 0, which makes %s print nothing. The
        // numeric formats read past it without using it.
        int width = 0, precision = -1;
        for (; *p >= '0' && *p <= '9'; ++p)
            width = width * 10 + (*p - '0');
        if (*p == '.')
            for (precision = 0, ++p; *p >= '0' && *p <= '9'; ++p)
                precision = precision * 10 + (*p - '0');
        // Win16's "l" is a 32-bit LONG or DWORD; without it, an int.
        if (*p == 'l')
            ++p;
        char field[32];
        switch (*p) {
        case 'd':
        case 'i':
            std::snprintf(field, sizeof field, "%d", va_arg(args, int));
            break;
        case 'u':
            std::snprintf(field, sizeof field, "%u", va_arg(args, unsigned));
            break;
        case 'x':
            std::snprintf(field, sizeof field, "%x", va_arg(args, unsigned));
            break;
        case 'X':
            std::snprintf(field, sizeof field, "%X", va_arg(args, unsigned));
            break;
        case 'c':
            // A char passed through "..." arrives as an int. A zero character makes the field
            // empty, leaving only its padding.
            field[0] = char(va_arg(args, int)), field[1] = '\0';
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            std::string_view text = s ? s : "(null)";
            if (precision >= 0 && size_t(precision) < text.size())
                text = text.substr(0, size_t(precision));
            pad(out, text, width, left, ' ');
            continue;
        }
        case '\0':
            // The format ended after a '%'. Stepping back lets the loop's own increment land on
            // the NUL and stop there, not beyond it.
            --p;
            continue;
        default:
            // An unknown letter is put out as it is and takes no argument; this is also how "%%"
            // gives one '%'.
            out += *p;
            continue;
        }
        pad(out, field, width, left, left ? ' ' : fill);
    }
    if (out.size() > kWsprintfLimit - 1)
        out.resize(kWsprintfLimit - 1);
    // Without a buffer only the length is worked out.
    if (buffer)
        std::memcpy(buffer, out.c_str(), out.size() + 1);
    return int(out.size());
}

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintf(buffer, format, args);
    va_end(args);
    return n;
}

LPSTR AnsiNext(LPCSTR current) {
    // At the end of the text the pointer stays put, so a loop over characters cannot step past the
    // NUL.
    if (!current || !*current)
        return const_cast<LPSTR>(current);
    // A UTF-8 character has at most 4 bytes, so no more are looked at, and none after the NUL.
    std::string_view rest(current, strnlen(current, 4));
    return const_cast<LPSTR>(current + nextCharStart(rest, 0));
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR current) {
    if (!start || !current || current <= start)
        return const_cast<LPSTR>(start);
    size_t offset = size_t(current - start);
    // The window is the last 4 bytes before the current one, or fewer near the start: offset 10
    // looks at bytes 6 to 9, offset 2 at 0 and 1.
    size_t from = offset > 4 ? offset - 4 : 0;
    std::string_view window(start + from, offset - from);
    // Only a whole sequence ending at `current` is stepped over at once.
    return const_cast<LPSTR>(start + from + previousCharStart(window, window.size()));
}

// Changes the text in place, byte for byte, so its length stays the same and it must be writable;
// null is returned as it came. AnsiLower works the same way.
LPSTR AnsiUpper(LPSTR text) {
    for (char* p = text; p && *p; ++p)
        *p = dos::foldCase(*p);
    return text;
}

LPSTR AnsiLower(LPSTR text) {
    for (char* p = text; p && *p; ++p)
        *p = dos::lowerCase(*p);
    return text;
}
