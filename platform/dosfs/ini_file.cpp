/*
 * Parses INI text into lines that each carry the name of their section, then answers lookups and
 * makes edits directly on that list. Reading splits the text and tags each line. Lookups,
 * replacements and removals go through one search, which gives a line index that holds only until
 * the list next changes. Writing back joins the lines, so an edit touches just the line concerned.
 * Keys are split out of the text again at each use, not stored.
 */
#include "dosfs/ini_file.h"

#include "dosfs/read_file.h"

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool iniNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool iniSectionHeader(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[')
        return false;
    // The first "]" ends the name and whatever follows it is ignored: "[Fonts] x" has close at 6
    // and gives the five characters "Fonts".
    auto close = line.find(']');
    if (close == line.npos)
        return false;
    name = trim(line.substr(1, close - 1));
    return true;
}

bool iniSplitKey(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' ||
        trimmed.front() == '[')
        return false;
    // Only the first "=" splits, so "a = b=c" gives key "a" and value "b=c".
    auto equals = trimmed.find('=');
    if (equals == trimmed.npos)
        return false;
    key = trim(trimmed.substr(0, equals));
    value = trim(trimmed.substr(equals + 1));
    return !key.empty();
}

bool IniFile::load(const std::string& hostPath) {
    // Emptied before the read, because a failed read returns without reaching parse.
    m_lines.clear();
    std::string text;
    if (!dos::readHostFile(hostPath, text).ok())
        return false;
    parse(text);
    return true;
}

void IniFile::parse(std::string_view text) {
    m_lines.clear();
    std::string current;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final newline leaves no extra empty line behind it, and a last line without one is
        // still taken.
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view name;
        // The section changes before the line is stored, so a header belongs to the section it
        // opens; lines ahead of the first header have an empty section name.
        if (iniSectionHeader(line, name))
            current = std::string(name);
        m_lines.push_back({std::string(line), current});
    }
}

long IniFile::findKey(std::string_view section, std::string_view key) const {
    for (size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view name, k, v;
        if (!iniNamesEqual(m_lines[i].section, section) || iniSectionHeader(m_lines[i].text, name))
            continue;
        if (iniSplitKey(m_lines[i].text, k, v) && iniNamesEqual(k, key))
            return static_cast<long>(i);
    }
    return -1;
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
    long i = findKey(section, key);
    if (i < 0)
        return std::nullopt;
    std::string_view k, v;
    iniSplitKey(m_lines[static_cast<size_t>(i)].text, k, v);
    return std::string(v);
}

// Unlike get, this returns repeated keys too, and joins sections of the same name that stand apart
// in the file.
std::vector<std::pair<std::string, std::string>> IniFile::section(std::string_view name) const {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto& line : m_lines) {
        std::string_view header, k, v;
        if (iniNamesEqual(line.section, name) && !iniSectionHeader(line.text, header) &&
            iniSplitKey(line.text, k, v))
            keys.emplace_back(std::string(k), std::string(v));
    }
    return keys;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + std::string(value);
    long i = findKey(section, key);
    if (i >= 0) {
        // The key keeps the spelling it has in the file.
        std::string& text = m_lines[static_cast<size_t>(i)].text;
        std::string_view existing, old;
        iniSplitKey(text, existing, old);
        // The existing key is a view into this text, so the new line is built whole before it is
        // assigned. Spacing goes: "  Width = 10" set to 20 becomes "Width=20".
        text = std::string(existing) + "=" + std::string(value);
        return;
    }
    // After the last non-blank line of the section, so a blank line before the next
    // section header stays where it is.
    long last = -1;
    for (size_t j = 0; j < m_lines.size(); ++j) {
        std::string_view t = trim(m_lines[j].text);
        // The header counts as well, so a section without keys is still found. With "[A]", "x=1",
        // "" and "[B]", last is 1 for A and the new key goes in at index 2.
        if (iniNamesEqual(m_lines[j].section, section) && !t.empty())
            last = static_cast<long>(j);
    }
    if (last < 0) {
        if (!m_lines.empty() && !trim(m_lines.back().text).empty())
            m_lines.push_back({"", m_lines.back().section});
        m_lines.push_back({"[" + std::string(section) + "]", std::string(section)});
        m_lines.push_back({line, std::string(section)});
        return;
    }
    m_lines.insert(m_lines.begin() + last + 1, {line, m_lines[static_cast<size_t>(last)].section});
}

void IniFile::remove(std::string_view section, std::string_view key) {
    long i = findKey(section, key);
    // Only the first match goes; a later duplicate of the key then becomes the one get finds.
    if (i >= 0)
        m_lines.erase(m_lines.begin() + i);
}

std::string IniFile::text() const {
    std::string out;
    for (const auto& line : m_lines) {
        out += line.text;
        // Each line ends in a bare newline, since parse dropped the carriage returns; a last line
        // that had no newline gains one.
        out += '\n';
    }
    return out;
}
