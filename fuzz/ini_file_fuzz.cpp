// The profile reader: any bytes as a WIN.INI, then the reads and writes the profile
// functions make of it. The input is the file's text up to the first NUL; after it, a
// section, a key and a value separated by NULs, for one write.

#include "dosfs/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds)
        std::abort();
}

// The next NUL-separated field of the input; empty once it runs out.
std::string_view nextField(std::string_view& rest) {
    size_t end = rest.find('\0');
    std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
    return field;
}

// Whether a section, key and value are what a profile function can write and read back:
// each on one line, and each the same once the file trims and splits it.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
    for (std::string_view field : {section, key, value})
        if (field.find_first_of("\r\n") != field.npos)
            return false;
    std::string_view readSection, readKey, readValue;
    std::string header = "[" + std::string(section) + "]";
    std::string line = std::string(key) + "=" + std::string(value);
    return iniSectionHeader(header, readSection) && readSection == section &&
           iniSplitKey(line, readKey, readValue) && readKey == key && readValue == value;
}

// The names of the first few sections of a text: those that a profile function reads
// from, and the lines before the first header.
std::vector<std::string_view> sectionNames(std::string_view text) {
    std::vector<std::string_view> names = {""};
    for (size_t start = 0; start < text.size() && names.size() < 8;) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string_view name;
        if (iniSectionHeader(text.substr(start, end - start), name))
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

// Every key a section lists is found by get, with the value of its first occurrence.
void checkSectionAgrees(const IniFile& ini, std::string_view name) {
    auto keys = ini.section(name);
    for (size_t i = 0; i < keys.size() && i < 16; ++i) {
        auto value = ini.get(name, keys[i].first);
        check(value.has_value());
        size_t first = 0;
        while (!iniNamesEqual(keys[first].first, keys[i].first))
            ++first;
        check(*value == keys[first].second);
    }
}

// A profile written and read back has the keys and values it had.
void checkReadsBack(const IniFile& ini, const std::vector<std::string_view>& sections) {
    IniFile again;
    again.parse(ini.text());
    for (std::string_view name : sections)
        check(again.section(name) == ini.section(name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view text = nextField(rest);
    std::string_view section = nextField(rest);
    std::string_view key = nextField(rest);
    std::string_view value = nextField(rest);

    IniFile ini;
    ini.parse(text);
    std::vector<std::string_view> sections = sectionNames(text);
    for (std::string_view name : sections)
        checkSectionAgrees(ini, name);
    checkReadsBack(ini, sections);

    if (!writable(section, key, value))
        return 0;
    sections.push_back(section);
    size_t keysBefore = ini.section(section).size();
    ini.set(section, key, value);
    check(ini.get(section, key) == std::string(value));
    checkReadsBack(ini, sections);
    size_t keysAfter = ini.section(section).size();
    check(keysAfter == keysBefore || keysAfter == keysBefore + 1);
    ini.remove(section, key);
    check(ini.section(section).size() == keysAfter - 1);
    checkReadsBack(ini, sections);
    return 0;
}
