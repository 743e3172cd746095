#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pnc::someip_tool {

// A command line the tool cannot follow (an unknown option or command, a
// missing value, a value of the wrong form): answered with the usage.
struct Usage_error : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The tool's arguments: options (each with a fixed number of values, and
// possibly repeated) and the positional arguments in order.
class Command_line {
public:
    // Throws Usage_error for an unknown option or one without its values.
    Command_line(int argc, const char* const* argv);

    // Whether an option (such as one without values, "--help") was given.
    bool Has(const std::string& name) const { return m_options.count(name) != 0; }

    const std::vector<std::string>& Positional() const { return m_positional; }
    // The last value of a one-value option.
    std::optional<std::string> Option(const std::string& name) const;
    // Every occurrence of an option, with its values.
    std::vector<std::vector<std::string>> Occurrences(const std::string& name) const;
    // A number option; throws Usage_error when it is not a number.
    long Number(const std::string& name, long fallback) const;

private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::vector<std::vector<std::string>>> m_options;
};

}  // namespace pnc::someip_tool
