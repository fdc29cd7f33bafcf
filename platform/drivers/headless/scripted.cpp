/*
 * Reads a script of input lines into steps and runs a program on a driver that plays them.
 * runScripted loads the file, parseScript turns the whole of it into steps through readStep and
 * parseKey, and only a script read without error reaches ScriptedDriver. The driver queues steps
 * up to the next snapshot; when the queue is empty and the program asks for more, waitForInput
 * writes the snapshots due and queues the next stretch. One index, m_next, marks the place in the
 * steps for both, so a step is used once and in order.
 */
#include "drivers/headless/scripted.h"

#include "drivers/headless/memory_driver.h"
#include "win/virtual_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace drv {
namespace {

// Compares byte by byte, with no knowledge of UTF-8. The casts matter: tolower is undefined for a
// negative char.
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

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    for (;;) {
        size_t start = line.find_first_not_of(" \t");
        if (start == line.npos)
            return words;
        line.remove_prefix(start);
        // After the last word nothing is found and the result is npos, the largest size_t; min
        // turns that into the length of what is left.
        size_t end = std::min(line.find_first_of(" \t"), line.size());
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
}

enum class Number { Read, NotANumber, TooLarge };

// A count in decimal digits, with no sign: counts above `max` are not read, however long.
Number readNumber(std::string_view word, std::uint64_t max, std::uint64_t& value) {
    if (word.empty())
        return Number::NotANumber;
    value = 0;
    bool tooLarge = false;
    for (char c : word) {
        if (c < '0' || c > '9')
            return Number::NotANumber;
        // Adding stops at the first value above max, so a long run of digits cannot overflow, but
        // the scan goes on to catch a stray character. With max 999, "12345x" stops at 1234 and is
        // then NotANumber because of the x; "12345" is TooLarge and leaves 1234 in value.
        if (!tooLarge)
            value = value * 10 + std::uint64_t(c - '0');
        tooLarge = tooLarge || value > max;
    }
    return tooLarge ? Number::TooLarge : Number::Read;
}

// The two counts after the command, each from `least` to its maximum. False when they are
// not there; `beyond` is set as well when they are there but out of bounds.
bool readPair(const std::vector<std::string_view>& words, std::uint64_t least, std::uint64_t maxA,
              std::uint64_t maxB, int& a, int& b, bool& beyond) {
    std::uint64_t valueA = 0, valueB = 0;
    if (words.size() < 3)
        return false;
    Number readA = readNumber(words[1], maxA, valueA);
    Number readB = readNumber(words[2], maxB, valueB);
    if (readA == Number::NotANumber || readB == Number::NotANumber)
        return false;
    // A number below least is out of bounds too: "size 0 25" is beyond, while "size x 25" has
    // already been turned down as no number.
    beyond =
        readA == Number::TooLarge || readB == Number::TooLarge || valueA < least || valueB < least;
    if (beyond)
        return false;
    a = int(valueA);
    b = int(valueB);
    return true;
}

// One line that is neither blank nor a comment. False when it cannot be read; `bound` then
// says which bound it went beyond, if that is why.
bool readStep(std::string_view line, ScriptStep& step, std::string& bound) {
    using Kind = ScriptStep::Kind;
    std::vector<std::string_view> words = wordsOf(line);
    std::string_view command = words[0];
    // The rest of the line after the command and the one blank that ends it, as typed.
    std::string_view rest = line.substr(command.size());
    // Only one blank goes: "text" with two blanks before an "a" types a blank and then the a.
    if (!rest.empty())
        rest.remove_prefix(1);
    bool beyond = false;

    if (command == "key") {
        step.kind = Kind::Key;
        return words.size() >= 2 && parseKey(words[1], step.key, step.mods);
    }
    if (command == "text") {
        step.kind = Kind::Text;
        step.text = rest;
        return true;
    }
    if (command == "char") {
        if (rest.empty())
            return false;
        // The lead byte tells how long the character is: for é it is 0xC3, so two bytes are taken.
        // What follows is dropped, and substr stops at the end of the line if fewer bytes are
        // left.
        auto lead = static_cast<unsigned char>(rest[0]);
        step.kind = Kind::Text;
        step.text = rest.substr(0, lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
        return true;
    }
    struct MouseCommand {
        std::string_view name;
        Kind kind;
        InputEvent::Mouse mouse;
    };
    static constexpr MouseCommand kMouseCommands[] = {
        {"click", Kind::Click, InputEvent::Mouse::LeftDown},
        {"dblclick", Kind::DoubleClick, InputEvent::Mouse::LeftDown},
        {"rightclick", Kind::RightClick, InputEvent::Mouse::RightDown},
        {"press", Kind::Mouse, InputEvent::Mouse::LeftDown},
        {"release", Kind::Mouse, InputEvent::Mouse::LeftUp},
        {"move", Kind::Mouse, InputEvent::Mouse::Move},
    };
    for (const MouseCommand& mouse : kMouseCommands) {
        if (command != mouse.name)
            continue;
        step.kind = mouse.kind;
        step.mouse = mouse.mouse;
        // Cells count from 0, so the last one is one less than the largest screen size: 999 for
        // 1000 columns.
        bool read = readPair(words, 0, kScriptMaxColumns - 1, kScriptMaxRows - 1, step.column,
                             step.row, beyond);
        if (beyond)
            bound = "a cell is at most column " + std::to_string(kScriptMaxColumns - 1) + ", row " +
                    std::to_string(kScriptMaxRows - 1);
        return read;
    }
    if (command == "wait") {
        step.kind = Kind::Wait;
        Number read = words.size() >= 2 ? readNumber(words[1], kScriptMaxWaitMs, step.ms)
                                        : Number::NotANumber;
        if (read == Number::TooLarge)
            bound = "a wait is at most " + std::to_string(kScriptMaxWaitMs) + " ms";
        return read == Number::Read;
    }
    if (command == "size") {
        step.kind = Kind::Resize;
        bool read = readPair(words, 1, kScriptMaxColumns, kScriptMaxRows, step.size.columns,
                             step.size.rows, beyond);
        if (beyond)
            bound = "a screen is 1 to " + std::to_string(kScriptMaxColumns) + " columns by 1 to " +
                    std::to_string(kScriptMaxRows) + " rows";
        return read;
    }
    if (command == "screen" || command == "attributes") {
        step.kind = Kind::Snapshot;
        step.text = command;
        return true;
    }
    return false;
}

// The memory driver fed from a script, a stretch between two snapshots at a time.
class ScriptedDriver : public MemoryDriver {
  public:
    // In a name without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept; "bin/app" becomes "app".
    ScriptedDriver(std::string_view programName, std::vector<ScriptStep> steps,
                   std::string screenPath)
        : m_programName(programName.substr(programName.rfind('/') + 1)), m_steps(std::move(steps)),
          m_screenPath(std::move(screenPath)) {
        queueUntilSnapshot();
    }

    bool errorShown() const { return m_errorShown; }

  private:
    // A script reads no screen unless it asks for one, so every box goes to standard error
    // as well, one line each: the program's line breaks become blanks, and a reader can
    // take each line as one box.
    void messageBoxShown(std::string_view caption, std::string_view text, bool error) override {
        std::string line = m_programName + ": ";
        line.append(caption).append(": ").append(text);
        std::replace(line.begin(), line.end(), '\n', ' ');
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        m_errorShown = m_errorShown || error;
    }

    // Nothing is queued and the program waits for more: everything before the next
    // snapshot has been done.
    bool waitForInput() override {
        // Snapshots in a row show the same state, with no input between them. For the steps key,
        // screen, attributes, text, the constructor queues the key, the first call here writes
        // both snapshots and queues the text, and the next call gives false. A snapshot at the
        // very end is still written, since the end is tested after this loop.
        while (m_next < m_steps.size() && m_steps[m_next].kind == ScriptStep::Kind::Snapshot)
            writeScreen(m_steps[m_next++].text);
        if (m_next == m_steps.size())
            return false; // a script that has run out is input that has ended
        queueUntilSnapshot();
        return true;
    }

    void queueUntilSnapshot() {
        while (m_next < m_steps.size() && m_steps[m_next].kind != ScriptStep::Kind::Snapshot)
            queue(m_steps[m_next++]);
    }

    void queue(const ScriptStep& step) {
        using Kind = ScriptStep::Kind;
        switch (step.kind) {
        case Kind::Key:
            key(step.key, step.mods);
            break;
        case Kind::Text:
            text(step.text);
            break;
        case Kind::Click:
            click(step.column, step.row);
            break;
        case Kind::DoubleClick:
            doubleClick(step.column, step.row);
            break;
        case Kind::RightClick:
            rightClick(step.column, step.row);
            break;
        case Kind::Mouse:
            mouse(step.mouse, step.column, step.row);
            break;
        case Kind::Wait:
            passTime(step.ms);
            break;
        case Kind::Resize:
            setSize(step.size.columns, step.size.rows);
            break;
        case Kind::Snapshot:
            break;
        }
    }

    void writeScreen(const std::string& what) {
        // Opened for appending and closed again each time, so snapshots follow one another in the
        // file, after whatever it held before, and each is handed over before the program goes on.
        FILE* out = m_screenPath.empty() ? stdout : std::fopen(m_screenPath.c_str(), "a");
        if (!out)
            return;
        bool attributes = what == "attributes";
        // One count runs through both kinds: a screen and then the attributes at 80 by 25 give
        // "--- screen 1 (80x25) ---" and "--- attributes 2 (80x25) ---".
        std::fprintf(out, "--- %s %d (%dx%d) ---\n", attributes ? "attributes" : "screen",
                     ++m_snapshots, size().columns, size().rows);
        for (const std::string& row : attributes ? attributeText() : screenText())
            std::fprintf(out, "%s\n", row.c_str());
        if (out != stdout)
            std::fclose(out);
        else
            std::fflush(out);
    }

    std::string m_programName;
    std::vector<ScriptStep> m_steps;
    size_t m_next = 0;
    std::string m_screenPath;
    int m_snapshots = 0;
    bool m_errorShown = false;
};

} // namespace

// Takes off one modifier at a time from the front: "Ctrl+Shift+F5" gives ModCtrl, then ModShift,
// and leaves "F5" to look up. When the name is refused, mods may already hold modifiers read
// before.
bool parseKey(std::string_view name, unsigned& virtualKey, std::uint8_t& mods) {
    mods = 0;
    for (;;) {
        size_t plus = name.find('+');
        // A plus at the very end is no separator, so "Ctrl+" is looked up as a name and refused;
        // "Alt" without a plus is the key, not the modifier.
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
    // The virtual keys of letters and digits are their ASCII capitals and digits. A lone "f" is
    // the letter, since an F key needs a number after it.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        virtualKey = unsigned(std::toupper(static_cast<unsigned char>(name[0])));
        return true;
    }
    std::uint64_t n = 0;
    // "F10" gives n = 10 and so VK_F1 + 9. "F0" fails on n >= 1 and "F13" is TooLarge.
    if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') &&
        readNumber(name.substr(1), 12, n) == Number::Read && n >= 1) {
        virtualKey = VK_F1 + unsigned(n - 1);
        return true;
    }
    return false;
}

bool parseScript(std::string_view script, std::vector<ScriptStep>& steps, std::string& error) {
    steps.clear();
    int number = 0;
    while (!script.empty()) {
        // Blank lines and comments count too, so the number in a message is the one an editor
        // shows.
        ++number;
        size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        script.remove_prefix(end == script.npos ? script.size() : end + 1);
        // Otherwise a file with CRLF line ends would have the carriage return typed at the end of
        // a text step.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kScriptMaxLineBytes) {
            // Not quoted: the message would be as long as the line.
            error = "line " + std::to_string(number) + ": longer than " +
                    std::to_string(kScriptMaxLineBytes) + " bytes";
            return false;
        }
        size_t start = line.find_first_not_of(" \t");
        if (start == line.npos || line[start] == '#')
            continue;
        ScriptStep step;
        std::string bound;
        // Blanks before the command are cut off, because readStep takes the line to start with a
        // word; those at the end stay, as a text step types them. On failure steps keeps what was
        // read before this line.
        if (!readStep(line.substr(start), step, bound)) {
            error =
                "line " + std::to_string(number) + ": cannot read \"" + std::string(line) + "\"";
            if (!bound.empty())
                error += ": " + bound;
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

int runScripted(const char* programName, const std::function<int(Driver&)>& program) {
    const char* inputPath = std::getenv("QUILLMAR_INPUT");
    if (!inputPath || !*inputPath) {
        std::fprintf(stderr,
                     "%s: QUILLMAR_DRIVER=headless needs QUILLMAR_INPUT, the file of "
                     "input events\n",
                     programName);
        return 2;
    }
    std::ifstream file(inputPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot read QUILLMAR_INPUT %s\n", programName, inputPath);
        return 2;
    }
    std::stringstream script;
    // An empty file gives no steps, which parseScript accepts: the input then ends the first time
    // the program waits.
    script << file.rdbuf();
    std::vector<ScriptStep> steps;
    std::string error;
    if (!parseScript(script.str(), steps, error)) {
        std::fprintf(stderr, "%s: QUILLMAR_INPUT %s: %s\n", programName, inputPath, error.c_str());
        return 2;
    }
    const char* screen = std::getenv("QUILLMAR_SCREEN");
    ScriptedDriver driver(programName, std::move(steps), screen ? screen : "");
    // The driver is asked about errors after the program has returned, when its boxes have been
    // shown. An exit code other than 0 is passed on unchanged.
    int exitCode = program(driver);
    // A failure the program told only in a box is a failed run all the same.
    return exitCode == 0 && driver.errorShown() ? 1 : exitCode;
}

} // namespace drv
