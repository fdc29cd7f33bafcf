#include "drivers/headless/scripted.h"

#include "drivers/headless/headless.h"
#include "win/platform.h"
#include "win/window.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace drv {
namespace {

bool equalsFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct NamedKey {
    const char* name;
    unsigned key;
};
constexpr NamedKey kKeys[] = {
    {"Enter", VK_RETURN},  {"Return", VK_RETURN},  {"Tab", VK_TAB},       {"Esc", VK_ESCAPE},
    {"Escape", VK_ESCAPE}, {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Del", VK_DELETE},
    {"Insert", VK_INSERT}, {"Ins", VK_INSERT},     {"Home", VK_HOME},     {"End", VK_END},
    {"PgUp", VK_PRIOR},    {"PageUp", VK_PRIOR},   {"PgDn", VK_NEXT},     {"PageDown", VK_NEXT},
    {"Up", VK_UP},         {"Down", VK_DOWN},      {"Left", VK_LEFT},     {"Right", VK_RIGHT},
    {"Space", VK_SPACE},   {"Alt", VK_MENU},
};

bool parseInts(std::istringstream& in, int& a, int& b) {
    return static_cast<bool>(in >> a >> b);
}

void writeScreen(const std::string& path, const HeadlessDriver& driver, const std::string& what,
                 int number) {
    FILE* out = path.empty() ? stdout : std::fopen(path.c_str(), "a");
    if (!out)
        return;
    bool attributes = what == "attributes";
    std::fprintf(out, "--- %s %d (%dx%d) ---\n", attributes ? "attributes" : "screen", number,
                 driver.size().columns, driver.size().rows);
    for (const std::string& row : attributes ? driver.attributeText() : driver.screenText())
        std::fprintf(out, "%s\n", row.c_str());
    if (out != stdout)
        std::fclose(out);
    else
        std::fflush(out);
}

} // namespace

bool parseKey(std::string_view name, unsigned& virtualKey, std::uint8_t& mods) {
    mods = 0;
    for (;;) {
        size_t plus = name.find('+');
        if (plus == name.npos || plus + 1 == name.size())
            break;
        std::string_view modifier = name.substr(0, plus);
        if (equalsFolded(modifier, "Ctrl") || equalsFolded(modifier, "Control"))
            mods |= ModCtrl;
        else if (equalsFolded(modifier, "Shift"))
            mods |= ModShift;
        else if (equalsFolded(modifier, "Alt"))
            mods |= ModAlt;
        else
            return false;
        name.remove_prefix(plus + 1);
    }
    for (const NamedKey& k : kKeys)
        if (equalsFolded(name, k.name)) {
            virtualKey = k.key;
            return true;
        }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        virtualKey = unsigned(std::toupper(static_cast<unsigned char>(name[0])));
        return true;
    }
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
        int n = std::atoi(std::string(name.substr(1)).c_str());
        if (n >= 1 && n <= 12) {
            virtualKey = VK_F1 + unsigned(n - 1);
            return true;
        }
    }
    return false;
}

bool loadScript(std::string_view script, HeadlessDriver& driver, std::string& error) {
    std::istringstream lines{std::string(script)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == line.npos || line[start] == '#')
            continue;
        std::istringstream in(line.substr(start));
        std::string command;
        in >> command;
        std::string rest;
        size_t gap = line.find_first_of(" \t", start);
        if (gap != line.npos)
            rest = line.substr(gap + 1);
        int a = 0, b = 0;
        bool ok = true;
        if (command == "key") {
            std::string name;
            unsigned vk;
            std::uint8_t mods;
            ok = static_cast<bool>(in >> name) && parseKey(name, vk, mods);
            if (ok)
                driver.key(vk, mods);
        } else if (command == "text") {
            driver.text(rest);
        } else if (command == "char") {
            ok = !rest.empty();
            if (ok) {
                auto lead = static_cast<unsigned char>(rest[0]);
                driver.text(rest.substr(0, lead < 0x80   ? 1
                                           : lead < 0xE0 ? 2
                                           : lead < 0xF0 ? 3
                                                         : 4));
            }
        } else if (command == "click" || command == "dblclick" || command == "rightclick" ||
                   command == "press" || command == "release" || command == "move") {
            ok = parseInts(in, a, b);
            if (ok && command == "click")
                driver.click(a, b);
            else if (ok && command == "dblclick")
                driver.doubleClick(a, b);
            else if (ok && command == "rightclick")
                driver.rightClick(a, b);
            else if (ok)
                driver.mouse(command == "press"     ? InputEvent::Mouse::LeftDown
                             : command == "release" ? InputEvent::Mouse::LeftUp
                                                    : InputEvent::Mouse::Move,
                             a, b);
        } else if (command == "wait") {
            ok = static_cast<bool>(in >> a) && a >= 0;
            if (ok)
                driver.advanceTime(std::uint64_t(a));
        } else if (command == "size") {
            ok = parseInts(in, a, b) && a > 0 && b > 0;
            if (ok)
                driver.setSize(a, b);
        } else if (command == "screen" || command == "attributes") {
            driver.snapshot(command);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

int runScripted(int argc, char** argv, int (*program)(int argc, char** argv)) {
    const char* inputPath = std::getenv("QUILLMAR_INPUT");
    if (!inputPath || !*inputPath) {
        std::fprintf(stderr,
                     "%s: QUILLMAR_DRIVER=headless needs QUILLMAR_INPUT, the file of "
                     "input events\n",
                     argv[0]);
        return 2;
    }
    std::ifstream file(inputPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot read QUILLMAR_INPUT %s\n", argv[0], inputPath);
        return 2;
    }
    std::stringstream script;
    script << file.rdbuf();
    const char* screen = std::getenv("QUILLMAR_SCREEN");
    std::string screenPath = screen ? screen : "";

    HeadlessDriver driver;
    std::string error;
    if (!loadScript(script.str(), driver, error)) {
        std::fprintf(stderr, "%s: QUILLMAR_INPUT %s: %s\n", argv[0], inputPath, error.c_str());
        return 2;
    }
    int snapshots = 0;
    driver.setScripted(
        [&](const std::string& what) { writeScreen(screenPath, driver, what, ++snapshots); });
    return program(argc, argv);
}

} // namespace drv
