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
    // Reads the words after the subcommand. Options may stand anywhere until "--"; single
    // letters may be joined ("-0l"). Where a subcommand has no options, every word is an
    // operand, so a note may begin with "-". False, with a message, for an option the
    // subcommand does not have or one lacking its operands.
    [[nodiscard]] bool parse(std::span<char* const> words, std::span<const OptionSpec> options,
                             std::string& error);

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
