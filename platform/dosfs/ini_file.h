#pragma once

// A Windows INI file held as its lines, so that a key can be changed while every other
// line (comments, blank lines, other sections, odd spacing) stays exactly as it was.
// Sections and keys match without regard to ASCII case; the first match wins.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class IniFile {
  public:
    // Reads a host file; a missing or unreadable file gives an empty profile and false.
    bool load(const std::string& hostPath);
    void parse(std::string_view text);

    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    // All keys of a section in file order, with their values.
    std::vector<std::pair<std::string, std::string>> section(std::string_view name) const;

    // Sets a key, adding the section at the end and the key at the end of its section
    // when they are missing.
    void set(std::string_view section, std::string_view key, std::string_view value);
    void remove(std::string_view section, std::string_view key);

    std::string text() const;

  private:
    struct Line {
        std::string text;
        std::string section; // the section this line belongs to, as written in its header
    };
    // The index of the line holding key in section, or -1.
    long findKey(std::string_view section, std::string_view key) const;

    std::vector<Line> m_lines;
};

// Parsing helpers shared with the profile functions.
bool iniNamesEqual(std::string_view a, std::string_view b);
// Splits "key = value" into trimmed key and value; false for lines that are no key.
bool iniSplitKey(std::string_view line, std::string_view& key, std::string_view& value);
// "[name]" gives name; false for lines that are no section header.
bool iniSectionHeader(std::string_view line, std::string_view& name);
