#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pnc::someip_tool {

// The tool's arguments: options (each with a fixed number of values, and
// possibly repeated) and the positional arguments in order.
class Command_line {
public:
    // Throws std::invalid_argument for an unknown option or one without its values.
    Command_line(int argc, const char* const* argv);

    const std::vector<std::string>& Positional() const { return m_positional; }
    // The last value of a one-value option.
    std::optional<std::string> Option(const std::string& name) const;
    // Every occurrence of an option, with its values.
    std::vector<std::vector<std::string>> Occurrences(const std::string& name) const;
    // A number option; throws std::invalid_argument when it is not a number.
    long Number(const std::string& name, long fallback) const;

private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::vector<std::vector<std::string>>> m_options;
};

}  // namespace pnc::someip_tool
