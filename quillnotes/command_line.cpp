/*
 * Sorts the words of a command line into options with their values and plain operands, in one pass
 * from left to right. A dash word is first looked up whole in the caller's table; only then are
 * its options recorded and their values drawn from the words that follow. The queries search what
 * that pass stored.
 */
#include "command_line.h"

#include <algorithm>

namespace {

const OptionSpec* findOption(std::span<const OptionSpec> options, std::string_view longName,
                             char shortName) {
    for (const OptionSpec& option : options)
        if ((!longName.empty() && option.longName == longName) ||
            (shortName != 0 && option.shortName == shortName))
            return &option;
    return nullptr;
}

} // namespace

// Adds to what is already held, and on false leaves the words before the failing one recorded, so
// the result counts only after true.
bool Arguments::parse(std::span<char* const> words, std::span<const OptionSpec> options,
                      bool dashWordsAreOperands, std::string& error) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            m_operands.emplace_back(word);
            continue;
        }
        // "--name", or one or more letters after a single "-".
        std::vector<const OptionSpec*> named;
        if (word.starts_with("--")) {
            named.push_back(findOption(options, word, 0));
        } else {
            for (char letter : word.substr(1))
                named.push_back(findOption(options, {}, letter));
        }
        // One unknown letter makes the whole word an operand, which is why the lookup is finished
        // before anything is recorded.
        if (dashWordsAreOperands && std::find(named.begin(), named.end(), nullptr) != named.end()) {
            m_operands.emplace_back(word);
            continue;
        }
        for (const OptionSpec* option : named) {
            if (!option) {
                error = "unknown option " + std::string(word);
                return false;
            }
            Given given{option->longName, {}};
            // Values are taken as they come, even "--" or a dash word. Joined letters draw in
            // turn: if a and b each take one, "-ab X Y" gives X to a and Y to b.
            for (int v = 0; v < option->values; ++v) {
                if (++i >= words.size()) {
                    error = std::string(option->longName) + " needs " +
                            std::to_string(option->values) + " operand" +
                            (option->values == 1 ? "" : "s");
                    return false;
                }
                given.values.emplace_back(words[i]);
            }
            m_given.push_back(std::move(given));
        }
    }
    return true;
}

bool Arguments::has(std::string_view longName) const {
    for (const Given& given : m_given)
        if (given.longName == longName)
            return true;
    return false;
}

// For an option given twice the first one's values count.
const std::vector<std::string>& Arguments::optionValues(std::string_view longName) const {
    static const std::vector<std::string> none;
    for (const Given& given : m_given)
        if (given.longName == longName)
            return given.values;
    return none;
}
