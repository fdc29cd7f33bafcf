#include "exchange_formats.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::array<std::string_view, 4> kColumns = {"host_path", "dos_path", "name", "note"};

// The field of an entry in the column of kColumns.
template <typename Entry> auto& fieldOf(Entry& entry, std::size_t column) {
    switch (column) {
    case 0:
        return entry.hostPath;
    case 1:
        return entry.dosPath;
    case 2:
        return entry.name;
    default:
        return entry.note;
    }
}

std::size_t columnOf(std::string_view name) {
    auto it = std::find(kColumns.begin(), kColumns.end(), name);
    return static_cast<std::size_t>(it - kColumns.begin());
}

// The characters JSON writes with a letter after a backslash, and those letters.
constexpr std::string_view kEscaped = "\"\\\b\f\n\r\t";
constexpr std::string_view kEscapeLetters = "\"\\bfnrt";

// Whether toUtf8 would leave the text as it is: true of every path on a UTF-8 system and of
// most notes, which then go out without being converted.
bool isUtf8Already(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // ASCII, eight bytes at a time.
        std::uint64_t word;
        if (at + 8 <= text.size() &&
            (std::memcpy(&word, text.data() + at, 8), (word & 0x8080808080808080u) == 0)) {
            at += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t length = utf8SequenceLength(text.substr(at));
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

bool needsJsonEscape(char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// Of eight bytes, the high bit of each that may needJsonEscape: never clear where one does.
// A borrow that sets the bit of a byte that does not comes only from a lower byte that does,
// so the lowest bit set is always a byte that does.
std::uint64_t jsonEscapeBits(std::uint64_t bytes) {
    constexpr std::uint64_t kEach = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto anyZero = [](std::uint64_t v) { return (v - kEach) & ~v & kHigh; };
    return anyZero(bytes ^ ('"' * kEach)) | anyZero(bytes ^ ('\\' * kEach)) |
           ((bytes - 0x20 * kEach) & ~bytes & kHigh);
}

bool mayNeedJsonEscape(std::uint64_t bytes) {
    return jsonEscapeBits(bytes) != 0;
}

#if defined(__SSE2__)
// Of sixteen bytes from `at`, a bit for each that JSON escapes (a quote, a backslash or a
// control character), the first byte's the lowest.
unsigned jsonStopsIn16(const char* at) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Unsigned, a byte is below a blank where it is its own minimum with 0x1F.
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}

// Whether sixteen bytes from `at` hold one that is no ASCII or that JSON escapes.
bool notPlainIn16(const char* at) {
    // The sign bits of the bytes are those of 0x80 and above.
    unsigned nonAscii = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
    return (jsonStopsIn16(at) | nonAscii) != 0;
}
#endif

// Whether a text is ASCII that JSON writes as it stands: mostly a name, and every path's
// directory but for the backslashes of a DOS path.
bool isPlainJsonAscii(std::string_view text) {
#if defined(__SSE2__)
    // Sixteen at a time where there are that many, the last sixteen overlapping the ones
    // before: a note is looked at in a few loads.
    if (text.size() >= 16) {
        for (std::size_t at = 0; at + 16 < text.size(); at += 16)
            if (notPlainIn16(text.data() + at))
                return false;
        return !notPlainIn16(text.data() + text.size() - 16);
    }
#endif
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    std::size_t at = 0;
    for (std::uint64_t bytes; at + 8 <= text.size(); at += 8) {
        std::memcpy(&bytes, text.data() + at, 8);
        if ((bytes & kHigh) != 0 || mayNeedJsonEscape(bytes))
            return false;
    }
    for (; at < text.size(); ++at)
        if (static_cast<unsigned char>(text[at]) >= 0x80 || needsJsonEscape(text[at]))
            return false;
    return true;
}

// The characters of UTF-8 text as a JSON string holds them, without its quotes.
void appendJsonEscaped(std::string& out, std::string_view text) {
    // Every DOS path holds backslashes: what lies between the characters to escape goes
    // out in one piece.
    std::size_t copied = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (std::uint64_t bytes;
             at + 8 <= text.size() &&
             (std::memcpy(&bytes, text.data() + at, 8), !mayNeedJsonEscape(bytes));)
            at += 8;
        if (at == text.size())
            break;
        char c = text[at];
        if (!needsJsonEscape(c))
            continue;
        out.append(text, copied, at - copied);
        copied = at + 1;
        if (std::size_t escape = kEscaped.find(c); escape != std::string_view::npos) {
            out += '\\';
            out += kEscapeLetters[escape];
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            out += code;
        }
    }
    out.append(text, copied);
}

// Of a text already UTF-8 (or pure ASCII), the JSON string's characters; false, with
// nothing appended, for one that toUtf8 would change.
bool appendJsonEscapedIfUtf8(std::string& out, std::string_view text) {
    if (isPlainJsonAscii(text)) {
        out += text;
        return true;
    }
    if (!isUtf8Already(text))
        return false;
    appendJsonEscaped(out, text);
    return true;
}

void appendJsonString(std::string& out, std::string_view text) {
    std::string converted;
    if (!isUtf8Already(text))
        text = converted = toUtf8(text);
    out += '"';
    appendJsonEscaped(out, text);
    out += '"';
}

void appendCsvField(std::string& out, std::string_view text) {
    std::string converted;
    std::string_view field = text;
    if (!isUtf8Already(text))
        field = converted = toUtf8(text);
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// Reads the input as a cursor that knows its line.
class Reader {
  public:
    Reader(std::string_view text, std::size_t firstLine) : m_text(text), m_line(firstLine) {}
    bool atEnd() const { return m_at >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_at]; }
    char take() {
        char c = m_text[m_at++];
        if (c == '\n')
            ++m_line;
        return c;
    }
    std::size_t line() const { return m_line; }
    std::size_t at() const { return m_at; }
    std::string_view rest() const { return m_text.substr(m_at); }
    // The bytes from here to the next quote, backslash or control character (a line end
    // among them), taken whole.
    std::string_view takePlain() {
        std::size_t from = m_at;
#if defined(__SSE2__)
        // Sixteen bytes at a time where there are that many: a note is mostly passed in a
        // few loads.
        for (; m_at + 16 <= m_text.size(); m_at += 16)
            if (unsigned stops = jsonStopsIn16(m_text.data() + m_at); stops != 0) {
                m_at += static_cast<std::size_t>(std::countr_zero(stops));
                return m_text.substr(from, m_at - from);
            }
#endif
        for (std::uint64_t bytes; m_at + 8 <= m_text.size();) {
            std::memcpy(&bytes, m_text.data() + m_at, 8);
            std::uint64_t bits = jsonEscapeBits(bytes);
            if (bits == 0) {
                m_at += 8;
                continue;
            }
            // In memory order the lowest bit is the first byte, where it stops.
            if constexpr (std::endian::native == std::endian::little)
                m_at += static_cast<std::size_t>(std::countr_zero(bits)) / 8;
            break;
        }
        while (m_at < m_text.size() && !needsJsonEscape(m_text[m_at]))
            ++m_at;
        return m_text.substr(from, m_at - from);
    }
    void skip(std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i)
            take();
    }
    // Blanks: spaces, TABs and the CR of a CR LF line end. Mostly there is none, and a byte
    // above the space is none of them.
    void skipBlanks() {
        while (m_at < m_text.size() && static_cast<unsigned char>(m_text[m_at]) <= ' ' &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r'))
            ++m_at;
    }
    // Bytes known to hold no line end.
    void skipWithinLine(std::size_t bytes) {
        m_at += bytes;
    }

  private:
    std::string_view m_text;
    std::size_t m_at = 0;
    std::size_t m_line;
};

// The line ends of a text, each found by a search (memchr): lines are long enough that it
// takes fewer steps than a look at every byte.
std::size_t lineEnds(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', at + 1))
        ++count;
    return count;
}

struct Fault {
    std::size_t line;
    std::string what;
};

// The whole input is UTF-8 without a NUL: found before any entry is read, with its line.
bool checkText(std::string_view text, std::size_t line, Fault& fault) {
    auto faultAt = [&](std::size_t at, const char* what) {
        fault = {line + static_cast<std::size_t>(std::count(
                            text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')),
                 what};
        return false;
    };
    for (std::size_t at = 0; at < text.size();) {
#if defined(__SSE2__)
        // ASCII without a NUL, sixteen bytes at a time where there are that many.
        if (at + 16 <= text.size()) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
            __m128i nul = _mm_cmpeq_epi8(bytes, _mm_setzero_si128());
            if (_mm_movemask_epi8(_mm_or_si128(bytes, nul)) == 0) {
                at += 16;
                continue;
            }
        }
#endif
        // ASCII without a NUL, eight bytes at a time.
        constexpr std::uint64_t kEach = 0x0101010101010101u, kHigh = 0x8080808080808080u;
        std::uint64_t bytes;
        if (at + 8 <= text.size() &&
            (std::memcpy(&bytes, text.data() + at, 8),
             ((bytes & kHigh) | ((bytes - kEach) & ~bytes & kHigh)) == 0)) {
            at += 8;
            continue;
        }
        if (text[at] == '\0')
            return faultAt(at, "a NUL byte");
        std::size_t length = utf8SequenceLength(text.substr(at));
        if (length == 0)
            return faultAt(at, "a byte that is no UTF-8");
        at += length;
    }
    return true;
}

// JSON Lines.

void skipBlanks(Reader& in) {
    in.skipBlanks();
}

bool readHex4(Reader& in, char32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        char c = in.peek();
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            return false;
        in.take();
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return true;
}

// A string, its opening quote next. Most strings hold no escape: `value` views those where
// they stand in the input, and the others in `unescaped`, which holds them as the escapes
// read. Without `keep`, a string with escapes is only checked: nothing is unescaped, and
// `value` is empty.
bool readJsonString(Reader& in, std::string& unescaped, std::string_view& value, std::string& fault,
                    bool keep = true) {
    in.skipWithinLine(1); // the opening quote
    unescaped.clear();
    for (bool first = true;; first = false) {
        std::string_view plain = in.takePlain();
        if (first && in.peek() == '"') {
            in.skipWithinLine(1);
            value = plain;
            return true;
        }
        if (keep)
            unescaped += plain;
        if (in.atEnd() || in.peek() == '\n') {
            fault = "a string without its closing quote";
            return false;
        }
        char c = in.take();
        if (c == '"') {
            value = unescaped;
            return true;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            fault = "a control character inside a string (write it as an escape)";
            return false;
        }
        if (c != '\\') {
            if (keep)
                unescaped += c;
            continue;
        }
        char escape = in.atEnd() ? '\0' : in.take();
        // Every DOS path holds escapes: the seven letters are looked at one by one, which
        // costs less than a search (memchr) for one of them.
        std::size_t at = 0;
        while (at < kEscapeLetters.size() && kEscapeLetters[at] != escape)
            ++at;
        if (escape != '\0' && at < kEscapeLetters.size()) {
            if (keep)
                unescaped += kEscaped[at];
            continue;
        }
        if (escape == '/') {
            if (keep)
                unescaped += '/';
            continue;
        }
        if (escape != 'u') {
            fault = "an unknown escape in a string";
            return false;
        }
        char32_t ch;
        if (!readHex4(in, ch)) {
            fault = "a \\u escape without four hex digits";
            return false;
        }
        if (ch >= 0xD800 && ch < 0xDC00) {
            char32_t low;
            if (in.rest().substr(0, 2) != "\\u" || (in.skip(2), !readHex4(in, low)) ||
                low < 0xDC00 || low >= 0xE000) {
                fault = "a \\u escape of half a surrogate pair";
                return false;
            }
            ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
        } else if (ch >= 0xDC00 && ch < 0xE000) {
            fault = "a \\u escape of half a surrogate pair";
            return false;
        }
        if (keep)
            appendUtf8(unescaped, ch);
    }
}

// A string of an input read before without a fault, its opening quote next, passed over
// without its escapes read: no escape holds a quote after its backslash. Where it is not
// well formed after all, it is read as readJsonString reads it, for the same fault.
bool skipCheckedJsonString(Reader& in, std::string& unescaped, std::string& fault) {
    const Reader before = in;
    in.skipWithinLine(1); // the opening quote
    for (;;) {
        in.takePlain();
        std::string_view rest = in.rest();
        if (!rest.empty() && rest[0] == '"') {
            in.skipWithinLine(1);
            return true;
        }
        if (rest.size() < 2 || rest[0] != '\\' || rest[1] == '\n')
            break;
        in.skipWithinLine(2);
    }
    in = before;
    std::string_view ignored;
    return readJsonString(in, unescaped, ignored, fault);
}

// Whether a reading gives the field of kColumns in `column`, of an entry whose fields read
// before it on its line are in `entry`.
bool givesField(const NoteLineReading& reading, std::size_t column, const NoteLineView& entry) {
    switch (column) {
    case 1:
        return reading.dosPathBesideHostPath || entry.hostPath.empty();
    case 2:
        return reading.name;
    default:
        return true;
    }
}

bool skipDigits(Reader& in) {
    bool any = false;
    while (in.peek() >= '0' && in.peek() <= '9') {
        in.take();
        any = true;
    }
    return any;
}

bool skipJsonNumber(Reader& in, std::string& fault) {
    if (in.peek() == '-')
        in.take();
    bool ok = skipDigits(in);
    if (ok && in.peek() == '.') {
        in.take();
        ok = skipDigits(in);
    }
    if (ok && (in.peek() == 'e' || in.peek() == 'E')) {
        in.take();
        if (in.peek() == '+' || in.peek() == '-')
            in.take();
        ok = skipDigits(in);
    }
    if (!ok)
        fault = "a value expected";
    return ok;
}

// A value of a member we do not use, passed over.
bool skipJsonValue(Reader& in, int depth, std::string& fault) {
    skipBlanks(in);
    char c = in.peek();
    if (depth > 64) {
        fault = "values nested too deep";
        return false;
    }
    std::string unescaped;
    std::string_view ignored;
    if (c == '"')
        return readJsonString(in, unescaped, ignored, fault);
    if (c == '{' || c == '[') {
        char close = c == '{' ? '}' : ']';
        in.take();
        skipBlanks(in);
        if (in.peek() == close) {
            in.take();
            return true;
        }
        for (;;) {
            if (c == '{') {
                skipBlanks(in);
                if (in.peek() != '"') {
                    fault = "a member without a quoted name";
                    return false;
                }
                if (!readJsonString(in, unescaped, ignored, fault))
                    return false;
                skipBlanks(in);
                if (in.peek() != ':') {
                    fault = "a member name without \":\"";
                    return false;
                }
                in.take();
            }
            if (!skipJsonValue(in, depth + 1, fault))
                return false;
            skipBlanks(in);
            char next = in.peek();
            if (next == close) {
                in.take();
                return true;
            }
            if (next != ',') {
                fault = std::string("\",\" or \"") + close + "\" expected";
                return false;
            }
            in.take();
        }
    }
    for (std::string_view literal : {"true", "false", "null"})
        if (in.rest().starts_with(literal)) {
            in.skip(literal.size());
            return true;
        }
    return skipJsonNumber(in, fault);
}

// A member's name as an export writes it, a name of kColumns in quotes, its opening quote
// next: taken where it stands, with no string read, and its column given. kColumns.size(),
// with nothing taken, for any other spelling, which readJsonString reads.
std::size_t takeColumnName(Reader& in, std::string_view& name) {
    std::string_view rest = in.rest().substr(1);
    // The first letter tells which name it can be, "name" and "note" the second: only that
    // one is compared whole.
    static_assert(kColumns[0][0] == 'h' && kColumns[1][0] == 'd' && kColumns[2].starts_with("na") &&
                  kColumns[3].starts_with("no"));
    if (rest.size() < 2)
        return kColumns.size();
    const std::size_t column = rest[0] == 'h'   ? 0
                               : rest[0] == 'd' ? 1
                               : rest[0] == 'n' ? (rest[1] == 'a' ? 2 : 3)
                                                : kColumns.size();
    if (column == kColumns.size())
        return column;
    std::string_view spelt = kColumns[column];
    if (rest.size() <= spelt.size() || !rest.starts_with(spelt) || rest[spelt.size()] != '"')
        return kColumns.size();
    name = rest.substr(0, spelt.size());
    in.skipWithinLine(spelt.size() + 2);
    return column;
}

// The memory of a line's fields that hold escapes, and of a member's name, made again for
// each line.
struct Unescaped {
    std::array<std::string, kColumns.size()> fields;
    std::string name;
};

bool parseJsonLine(Reader& in, NoteLineView& entry, Unescaped& unescaped,
                   const NoteLineReading& reading, Fault& fault) {
    std::array<bool, kColumns.size()> seen{};
    auto failAt = [&](std::string what) {
        fault = {in.line(), std::move(what)};
        return false;
    };
    in.skipWithinLine(1); // "{"
    skipBlanks(in);
    if (in.peek() == '}') {
        in.skipWithinLine(1);
    } else {
        for (;;) {
            skipBlanks(in);
            if (in.peek() != '"')
                return failAt("a member without a quoted name");
            std::string_view name;
            std::string error;
            std::size_t column = takeColumnName(in, name);
            if (column == kColumns.size()) {
                if (!readJsonString(in, unescaped.name, name, error))
                    return failAt(error);
                column = columnOf(name);
            }
            skipBlanks(in);
            if (in.peek() != ':')
                return failAt("a member name without \":\"");
            in.skipWithinLine(1);
            skipBlanks(in);
            if (column < kColumns.size()) {
                if (seen[column])
                    return failAt("\"" + std::string(name) + "\" given twice");
                seen[column] = true;
                if (in.peek() != '"')
                    return failAt("the value of \"" + std::string(name) + "\" is no string");
                // A field not given needs no escape read where it was looked at before.
                std::string& memory = unescaped.fields[column];
                if (reading.checkedBefore && !givesField(reading, column, entry)) {
                    if (!skipCheckedJsonString(in, memory, error))
                        return failAt(error);
                } else if (!readJsonString(in, memory, fieldOf(entry, column), error,
                                           givesField(reading, column, entry))) {
                    return failAt(error);
                }
            } else if (!skipJsonValue(in, 0, error)) {
                return failAt(error);
            }
            skipBlanks(in);
            if (in.peek() == '}') {
                in.skipWithinLine(1);
                break;
            }
            if (in.peek() != ',')
                return failAt("\",\" or \"}\" expected");
            in.skipWithinLine(1);
        }
    }
    skipBlanks(in);
    if (!in.atEnd() && in.peek() != '\n')
        return failAt("text after the object (one object a line)");
    if (!seen[3])
        return failAt("no \"note\"");
    if (!seen[0] && !seen[1])
        return failAt("no \"host_path\" or \"dos_path\"");
    return true;
}

bool parseJsonLines(Reader& in, const TakeNoteLine& take, const NoteLineReading& reading,
                    Fault& fault) {
    // One line's fields made again for each line in the same memory: a large input costs no
    // allocation a line.
    Unescaped unescaped;
    while (!in.atEnd()) {
        skipBlanks(in);
        if (in.peek() == '\n') {
            in.take();
            continue;
        }
        if (in.atEnd())
            break;
        if (in.peek() != '{') {
            fault = {in.line(), "a line that is no JSON object"};
            return false;
        }
        NoteLineView entry;
        entry.line = in.line();
        if (!parseJsonLine(in, entry, unescaped, reading, fault))
            return false;
        take(entry);
    }
    return true;
}

// CSV.

// One record: its fields, and false at a fault. A record may run over several lines
// inside quotes.
bool readCsvRecord(Reader& in, std::vector<std::string>& fields, Fault& fault) {
    fields.assign(1, {});
    for (;;) {
        std::string& field = fields.back();
        if (in.peek() == '"') {
            std::size_t opened = in.line();
            in.take();
            for (;;) {
                if (in.atEnd()) {
                    fault = {opened, "a quoted field without its closing quote"};
                    return false;
                }
                char c = in.take();
                if (c == '"') {
                    if (in.peek() != '"')
                        break;
                    in.take();
                }
                field += c;
            }
            char next = in.peek();
            if (!in.atEnd() && next != ',' && next != '\r' && next != '\n') {
                fault = {in.line(), "text after a closing quote"};
                return false;
            }
        } else {
            while (!in.atEnd() && in.peek() != ',' && in.peek() != '\r' && in.peek() != '\n') {
                if (in.peek() == '"') {
                    fault = {in.line(), "a quote inside a field that does not begin with one"};
                    return false;
                }
                field += in.take();
            }
        }
        if (in.atEnd())
            return true;
        char c = in.take();
        if (c == ',') {
            fields.emplace_back();
            continue;
        }
        if (c == '\r') {
            if (in.peek() != '\n') {
                fault = {in.line(), "a CR that ends no line"};
                return false;
            }
            in.take();
        }
        return true;
    }
}

// The columns of a CSV input, from its header line, for its records wherever they are read.
struct CsvColumns {
    bool read = false;
    std::vector<std::size_t> ofField; // of each field of a record, kColumns.size() for none
};

bool parseCsvHeader(Reader& in, CsvColumns& columns, Fault& fault) {
    std::vector<std::string> fields;
    std::size_t headerLine = in.line();
    if (!readCsvRecord(in, fields, fault))
        return false;
    std::array<bool, kColumns.size()> seen{};
    for (const std::string& name : fields) {
        std::size_t column = columnOf(name);
        if (column < kColumns.size() && seen[column]) {
            fault = {headerLine, "the column " + name + " given twice"};
            return false;
        }
        if (column < kColumns.size())
            seen[column] = true;
        columns.ofField.push_back(column);
    }
    if (!seen[3] || (!seen[0] && !seen[1])) {
        fault = {headerLine, "a header line with the columns note and host_path or dos_path "
                             "expected"};
        return false;
    }
    columns.read = true;
    return true;
}

bool parseCsv(Reader& in, CsvColumns& columns, const TakeNoteLine& take, Fault& fault) {
    if (!columns.read && !parseCsvHeader(in, columns, fault))
        return false;
    std::vector<std::string> fields;
    while (!in.atEnd()) {
        NoteLineView entry;
        entry.line = in.line();
        if (!readCsvRecord(in, fields, fault))
            return false;
        // An empty line is no record (a file often ends with one).
        if (fields.size() == 1 && fields[0].empty())
            continue;
        if (fields.size() != columns.ofField.size()) {
            fault = {entry.line,
                     std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                         " where the header has " + std::to_string(columns.ofField.size())};
            return false;
        }
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (columns.ofField[i] < kColumns.size())
                fieldOf(entry, columns.ofField[i]) = fields[i];
        take(entry);
    }
    return true;
}

// Where the input read so far can be cut so that each piece holds whole entries: after its
// last line end outside quotes. A JSON line never runs over a line end; a CSV record runs
// over one only inside a quoted field, and before any fault its quotes are paired but for
// the one of a field still open.
class EntryBoundary {
  public:
    explicit EntryBoundary(bool csv) : m_csv(csv) {}
    // The end of the whole entries in bytes, which grow at their end between calls and lose
    // their first `cut` bytes at each cut; 0 where no entry is whole yet.
    std::size_t find(std::string_view bytes) {
        if (!m_csv) {
            std::size_t last = bytes.rfind('\n');
            return last == std::string_view::npos ? 0 : last + 1;
        }
        for (; m_scanned < bytes.size(); ++m_scanned) {
            char c = bytes[m_scanned];
            if (c == '"')
                m_inQuotes = !m_inQuotes;
            else if (c == '\n' && !m_inQuotes)
                m_end = m_scanned + 1;
        }
        return m_end;
    }
    void cut(std::size_t bytes) {
        if (!m_csv)
            return;
        m_scanned -= bytes;
        m_end -= bytes;
    }

  private:
    bool m_csv;
    bool m_inQuotes = false;
    std::size_t m_scanned = 0, m_end = 0;
};

} // namespace

void appendJsonLine(std::string& out, const NoteLine& entry) {
    // The member names need no escapes.
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        out += column == 0 ? "{\"" : ",\"";
        out += kColumns[column];
        out += "\":";
        appendJsonString(out, fieldOf(entry, column));
    }
    out += "}\n";
}

DirectoryJsonLines::DirectoryJsonLines(std::string_view hostDir, std::string_view dosDir)
    : m_hostDir(hostDir), m_dosDir(dosDir) {
    m_toHostName = "{\"host_path\":\"";
    m_toDosName = "\",\"dos_path\":\"";
    m_utf8 = appendJsonEscapedIfUtf8(m_toHostName, hostDir) &&
             appendJsonEscapedIfUtf8(m_toDosName, dosDir);
}

void DirectoryJsonLines::append(std::string& out, std::string_view name, std::string_view shownName,
                                std::string_view note) {
    // Texts that are each UTF-8 are UTF-8 joined, and JSON escapes each byte of it on its
    // own: escaped in pieces, they give the bytes that the whole line would. Where a piece
    // is no UTF-8, toUtf8 takes the whole member, and the line is made whole.
    auto escaped = [](std::string& into, std::string_view text) {
        into.clear();
        return appendJsonEscapedIfUtf8(into, text);
    };
    if (m_utf8 && escaped(m_name, name) && (shownName == name || escaped(m_shownName, shownName))) {
        const std::size_t had = out.size();
        out += m_toHostName;
        out += m_name;
        out += m_toDosName;
        out += shownName == name ? m_name : m_shownName;
        out += "\",\"name\":\"";
        out += m_name;
        out += "\",\"note\":\"";
        if (appendJsonEscapedIfUtf8(out, note)) {
            out += "\"}\n";
            return;
        }
        out.resize(had);
    }
    m_line.hostPath.assign(m_hostDir).append(name);
    m_line.dosPath.assign(m_dosDir).append(shownName);
    m_line.name.assign(name);
    m_line.note.assign(note);
    appendJsonLine(out, m_line);
}

void appendCsvHeader(std::string& out) {
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        if (column > 0)
            out += ',';
        out += kColumns[column];
    }
    out += "\r\n";
}

void appendCsvRow(std::string& out, const NoteLine& entry) {
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        if (column > 0)
            out += ',';
        appendCsvField(out, fieldOf(entry, column));
    }
    out += "\r\n";
}

bool parseNoteLines(const ReadPiece& read, const TakeNoteLine& take, std::size_t& faultLine,
                    std::string& faultText, const NoteLineReading& reading) {
    faultLine = 0;
    faultText.clear();
    std::string bytes;
    bool atEnd = false;
    auto readMore = [&] {
        std::size_t had = bytes.size();
        if (!read(bytes))
            return false;
        atEnd = bytes.size() == had;
        return true;
    };
    // The form is told by the first character that is no blank.
    bool bomPassed = false;
    std::size_t first = std::string::npos;
    while (first == std::string::npos && !atEnd) {
        if (!readMore())
            return false;
        if (!bomPassed && (bytes.size() >= kBom.size() || atEnd)) {
            if (std::string_view(bytes).starts_with(kBom))
                bytes.erase(0, kBom.size());
            bomPassed = true;
        }
        if (bomPassed)
            first = bytes.find_first_not_of(" \t\r\n");
    }
    const bool json = first != std::string::npos && bytes[first] == '{';
    const bool entries = first != std::string::npos;
    EntryBoundary boundary(!json);
    CsvColumns columns;
    std::size_t line = 1;
    // Of the faults the first that is no UTF-8 wins, found anywhere in the input: the text is
    // checked to its end after a fault of the form.
    std::optional<Fault> formFault;
    for (;;) {
        std::size_t end = atEnd ? bytes.size() : boundary.find(bytes);
        if (end == 0 && !atEnd) {
            if (!readMore())
                return false;
            continue;
        }
        std::string_view piece = std::string_view(bytes).substr(0, end);
        Fault fault{0, {}};
        if (!reading.checkedBefore && !checkText(piece, line, fault)) {
            faultLine = fault.line;
            faultText = fault.what;
            return false;
        }
        // A piece read to its end has had its line ends counted on the way.
        std::optional<std::size_t> nextLine;
        if (entries && !formFault) {
            Reader in(piece, line);
            if (!(json ? parseJsonLines(in, take, reading, fault)
                       : parseCsv(in, columns, take, fault)))
                formFault = fault;
            else
                nextLine = in.line();
        }
        if (atEnd)
            break;
        line = nextLine ? *nextLine : line + lineEnds(piece);
        bytes.erase(0, end);
        boundary.cut(end);
        if (!readMore())
            return false;
    }
    if (formFault) {
        faultLine = formFault->line;
        faultText = formFault->what;
        return false;
    }
    return true;
}
