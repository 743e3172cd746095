/*
 * Splits the argument list once, at construction, into positional arguments and options, with a
 * fixed table saying how many values follow each option. Repeated options pile up in order in a
 * map from option name to occurrences. The lookups then read that map: one takes the last
 * occurrence, one gives them all, and the numeric one builds on the first.
 */
#include "tools/pnc-someip/Command_line.h"

#include <stdexcept>

namespace pnc::someip_tool {
namespace {

// Options and how many values each takes.
const std::map<std::string, int>& Arities() {
    static const std::map<std::string, int> arities{{"--instance", 1}, {"--schema", 1},   {"--timeout-ms", 1},
                                                   {"--count", 1},    {"--value", 2},    {"--answer", 1},
                                                   {"--delay-ms", 1}, {"--signature", 1}, {"--help", 0}};
    return arities;
}

}  // namespace

Command_line::Command_line(int argc, const char* const* argv) {
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        // Only a leading "--" marks an option, so "-5" counts as positional.
        if (argument.rfind("--", 0) != 0) {
            m_positional.push_back(argument);
            continue;
        }
        const auto arity = Arities().find(argument);
        if (arity == Arities().end()) {
            throw Usage_error("unknown option " + argument);
        }
        // The last value would sit at index + arity, which must stay below argc: with argc 3,
        // "--value" at index 1 needs index 3 and is refused.
        if (index + arity->second >= argc) {
            throw Usage_error(argument + " needs " + std::to_string(arity->second) + " value(s)");
        }
        // Values are taken by position alone, so one that begins with "--" is still a value.
        std::vector<std::string> values(argv + index + 1, argv + index + 1 + arity->second);
        m_options[argument].push_back(std::move(values));
        index += arity->second;
    }
}

// The last occurrence wins. The option must be one that takes a value, since the first value is
// read without a check.
std::optional<std::string> Command_line::Option(const std::string& name) const {
    const auto found = m_options.find(name);
    if (found == m_options.end()) {
        return std::nullopt;
    }
    return found->second.back().front();
}

std::vector<std::vector<std::string>> Command_line::Occurrences(const std::string& name) const {
    const auto found = m_options.find(name);
    return found == m_options.end() ? std::vector<std::vector<std::string>>{} : found->second;
}

long Command_line::Number(const std::string& name, long fallback) const {
    const auto value = Option(name);
    if (!value) {
        return fallback;
    }
    std::size_t used = 0;
    long number = 0;
    try {
        number = std::stol(*value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The whole text must be consumed: "12x" stops at 2 of 3 characters. The test for 0 catches an
    // empty text, whose size is 0 too, and numbers out of range for long.
    if (used == 0 || used != value->size() || number < 0) {
        throw Usage_error(name + " needs a number, not \"" + *value + "\"");
    }
    return number;
}

}  // namespace pnc::someip_tool
