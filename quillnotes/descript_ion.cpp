/*
 * Takes a file of one-line descriptions apart into lines and puts it together again, leaving lines
 * that no edit touches byte for byte as they were. The constructor settles the encoding and the
 * line end before it splits the bytes, because parsing a line decodes its name. A map from folded
 * name to line indexes then serves both reading and writing. Line text stays in the file's own
 * encoding, and a description is decoded when asked for. An edit is built aside, stored once it is
 * complete and parsed again, so that the stored offsets fit the new text.
 */
#include "descript_ion.h"

#include "common/text.h"
#include "dosfs/names.h"
#include "places.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr char kCtrlD = '\x04';
constexpr std::string_view kMultiLineMark = "\x04\xC2";

bool isUtf8Text(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = utf8SequenceLength(bytes.substr(at));
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// The parts behind the description, each from its Ctrl-D: whether one is the mark of a
// description over several lines, and the others as they were.
bool hasMultiLineMark(std::string_view tail) {
    // The search starts one past `at` to step over the part's own Ctrl-D; otherwise each part
    // would be empty and the loop would not advance.
    for (std::size_t at = 0; at < tail.size();) {
        std::size_t next = tail.find(kCtrlD, at + 1);
        if (tail.substr(at, next == std::string_view::npos ? tail.size() - at : next - at) ==
            kMultiLineMark)
            return true;
        at = next == std::string_view::npos ? tail.size() : next;
    }
    return false;
}

// With a tail of 04 C2 04 5A 31 the first part, 04 C2, is dropped and 04 5A 31 is kept unchanged.
std::string withoutMultiLineMark(std::string_view tail) {
    std::string kept;
    for (std::size_t at = 0; at < tail.size();) {
        std::size_t next = tail.find(kCtrlD, at + 1);
        std::string_view part =
            tail.substr(at, next == std::string_view::npos ? tail.size() - at : next - at);
        if (part != kMultiLineMark)
            kept += part;
        at += part.size();
    }
    return kept;
}

// "\n" a line break, given as a blank, and "\\" a backslash; any other backslash stays.
std::string joinLines(std::string_view text) {
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Pairs are consumed from the left, so two backslashes and an "n" give one backslash and
        // an "n", not a blank. A backslash at the very end has no partner and stays.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            joined += text[i + 1] == 'n' ? ' ' : '\\';
            ++i;
        } else {
            joined += text[i];
        }
    }
    return joined;
}

// Zero means that there is no byte for the character, so U+0000 itself counts as one that cannot
// be written. Outside 0x80 to 0x9F the code page agrees with Unicode: U+00E9 is byte E9, while
// U+20AC has to be searched for.
char windows1252Byte(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<char>(ch);
    for (int byte = 0x80; byte < 0xA0; ++byte)
        if (windows1252Char(static_cast<unsigned char>(byte)) == ch && ch != 0xFFFD)
            return static_cast<char>(byte);
    return '\0';
}

} // namespace

DescriptIon::DescriptIon(std::string bytes) {
    // An empty file keeps the defaults of the members: UTF-8 with the mark, and CR LF.
    if (bytes.empty())
        return;
    std::string_view body = bytes;
    if (body.starts_with(kBom)) {
        body.remove_prefix(kBom.size());
        m_encoding = DescriptEncoding::Utf8WithBom;
    } else {
        m_encoding = isUtf8Text(body) ? DescriptEncoding::Utf8 : DescriptEncoding::Windows1252;
    }
    std::size_t firstEnd = body.find('\n');
    // Only the first line break decides, and a file without one gets CR LF. This is the end for
    // added lines; the lines read keep their own.
    m_lineEnd = firstEnd != std::string_view::npos && firstEnd > 0 && body[firstEnd - 1] == '\r'
                    ? "\r\n"
                : firstEnd != std::string_view::npos ? "\n"
                                                     : "\r\n";
    // Taken off before the split, so that it does not become part of the last line and a line
    // added later goes in front of it.
    if (body.ends_with('\x1A')) {
        m_endMark = true;
        body.remove_suffix(1);
    }
    while (!body.empty()) {
        std::size_t end = body.find('\n');
        Line line;
        std::string_view text = body.substr(0, end);
        if (end == std::string_view::npos) {
            body = {};
        } else {
            body.remove_prefix(end + 1);
            line.end = "\n";
            if (text.ends_with('\r')) {
                text.remove_suffix(1);
                line.end = "\r\n";
            }
        }
        line.text = text;
        parseLine(line);
        // A line without a name, such as an empty one, stays in the list to be written back but
        // cannot be found by name.
        if (!line.name.empty())
            m_byFoldedName[foldedName(line.name)].push_back(m_lines.size());
        m_lines.push_back(std::move(line));
    }
}

// Sets the name and the offsets from the text alone. For `"My File.txt" note` the closing quote is
// at 12, so the description runs from 14 to 18. With no description both offsets are the text's
// size, or the place of a Ctrl-D that comes right after the blanks.
void DescriptIon::parseLine(Line& line) const {
    std::string_view text = line.text;
    std::size_t nameEnd, rest;
    if (text.starts_with('"')) {
        nameEnd = text.find('"', 1);
        if (nameEnd == std::string_view::npos)
            return; // no file's line: kept as it is
        line.name = decode(text.substr(1, nameEnd - 1));
        rest = nameEnd + 1;
    } else {
        nameEnd = text.find_first_of(" \t");
        if (nameEnd == std::string_view::npos)
            nameEnd = text.size();
        line.name = decode(text.substr(0, nameEnd));
        rest = nameEnd;
    }
    // One blank as a rule, but more are allowed.
    line.descriptionStart = text.find_first_not_of(" \t", rest);
    if (line.descriptionStart == std::string_view::npos)
        line.descriptionStart = text.size();
    line.descriptionEnd = text.find(kCtrlD, line.descriptionStart);
    if (line.descriptionEnd == std::string_view::npos)
        line.descriptionEnd = text.size();
}

std::string DescriptIon::decode(std::string_view bytes) const {
    if (m_encoding != DescriptEncoding::Windows1252)
        return std::string(bytes);
    std::string text;
    for (char c : bytes)
        appendUtf8(text, windows1252Char(static_cast<unsigned char>(c)));
    return text;
}

// On failure `out` may already hold the characters before the one that did not fit, so callers
// pass a scratch string and drop it.
bool DescriptIon::encode(std::string_view text, std::string_view what, std::string& out,
                         std::string& error) const {
    if (m_encoding != DescriptEncoding::Windows1252) {
        out += text;
        return true;
    }
    for (std::size_t at = 0; at < text.size();) {
        TextChar c = readChar(text, at);
        char byte = windows1252Byte(c.ch);
        if (byte == '\0') {
            error = "its code page, Windows-1252, has no " + encodeUtf8(c.ch) + " (" +
                    codePointName(c.ch) + ") for the " + std::string(what);
            return false;
        }
        out += byte;
        at += c.length;
    }
    return true;
}

// The exact spelling is preferred among names that differ only in case; failing that, the earliest
// such line in the file is taken.
std::optional<std::size_t> DescriptIon::lineOf(std::string_view hostName) const {
    auto candidates = m_byFoldedName.find(foldedName(hostName));
    if (candidates == m_byFoldedName.end())
        return std::nullopt;
    for (std::size_t i : candidates->second)
        if (m_lines[i].name == hostName)
            return i;
    return candidates->second.front();
}

// A line with a name but no description gives an empty string, not nullopt.
std::optional<std::string> DescriptIon::description(std::string_view hostName) const {
    std::optional<std::size_t> index = lineOf(hostName);
    if (!index)
        return std::nullopt;
    const Line& line = m_lines[*index];
    std::string_view text = line.text;
    std::string_view raw =
        text.substr(line.descriptionStart, line.descriptionEnd - line.descriptionStart);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t'))
        raw.remove_suffix(1);
    std::string decoded = decode(raw);
    // The mark is looked for in the raw bytes behind the description, since that tail is never
    // decoded.
    if (hasMultiLineMark(text.substr(line.descriptionEnd)))
        return joinLines(decoded);
    return decoded;
}

bool DescriptIon::setDescription(std::string_view hostName, std::string_view text,
                                 std::string& error) {
    // A line break or a Ctrl-D would end the line or the description for every reader.
    std::string oneLine(text);
    for (char& c : oneLine)
        if (c == '\n' || c == '\r' || c == kCtrlD)
            c = ' ';
    std::optional<std::size_t> index = lineOf(hostName);
    std::string newText;
    if (index) {
        const Line& line = m_lines[*index];
        // Everything before the description is copied as it stands, so the line keeps its spelling
        // of the name and its place in the map stays right.
        newText = line.text.substr(0, line.descriptionStart);
        // Written plain, so a mark of several lines would misread its backslashes.
        std::string tail =
            withoutMultiLineMark(std::string_view(line.text).substr(line.descriptionEnd));
        if (newText.empty() || (newText.back() != ' ' && newText.back() != '\t'))
            newText += ' '; // a name that stood alone
        if (!encode(oneLine, "note", newText, error))
            return false;
        newText += tail;
        // Writing the same description again does not count as a change.
        if (newText == line.text)
            return true;
        m_lines[*index].text = std::move(newText);
        parseLine(m_lines[*index]);
        m_changed = true;
        return true;
    }
    Line line;
    bool quoted = hostName.find(' ') != std::string_view::npos;
    if (quoted)
        newText += '"';
    // All encoding goes into the local string, so a name or note that fails leaves the lines, the
    // map and the changed flag alone.
    if (!encode(hostName, "name", newText, error))
        return false;
    if (quoted)
        newText += '"';
    newText += ' ';
    if (!encode(oneLine, "note", newText, error))
        return false;
    line.text = std::move(newText);
    line.end = m_lineEnd;
    parseLine(line);
    // The last line of the file may have no end of its own.
    if (!m_lines.empty() && m_lines.back().end.empty())
        m_lines.back().end = m_lineEnd;
    // The size before the line is added is the index it is about to get, so this has to come
    // before the push_back.
    m_byFoldedName[foldedName(line.name)].push_back(m_lines.size());
    m_lines.push_back(std::move(line));
    m_changed = true;
    return true;
}

// Joins each line with its own end, so a file with mixed line ends keeps them. The end mark goes
// last, behind any added lines.
std::string DescriptIon::bytes() const {
    std::string out;
    if (m_encoding == DescriptEncoding::Utf8WithBom)
        out += kBom;
    for (const Line& line : m_lines) {
        out += line.text;
        out += line.end;
    }
    if (m_endMark)
        out += '\x1A';
    return out;
}
