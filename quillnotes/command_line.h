#pragma once

// The options and operands of a subcommand.

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OptionSpec {
    std::string_view longName; // "--recursive"
    char shortName = 0;        // 'r', or 0 for none
    int values = 0;            // the operands the option takes ("--attach OLD NEW": 2)
};

class Arguments {
  public:
    // Reads the words after the subcommand. Options may stand anywhere until "--", which
    // ends them in every subcommand and is no operand; single letters may be joined ("-0l").
    // With dashWordsAreOperands (a subcommand whose notes and names may begin with "-"), a
    // word that names none of the options is an operand. False, with a message, for an
    // option the subcommand does not have or one lacking its operands.
    [[nodiscard]] bool parse(std::span<char* const> words, std::span<const OptionSpec> options,
                             bool dashWordsAreOperands, std::string& error);

    bool has(std::string_view longName) const;
    // The operands of an option given with some.
    const std::vector<std::string>& optionValues(std::string_view longName) const;
    const std::vector<std::string>& operands() const { return m_operands; }

  private:
    struct Given {
        std::string_view longName;
        std::vector<std::string> values;
    };
    std::vector<Given> m_given;
    std::vector<std::string> m_operands;
};
