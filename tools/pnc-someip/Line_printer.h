#pragma once

#include <mutex>
#include <string>

namespace pnc::someip_tool {

// Writes whole lines to standard output and flushes each, so a script reading
// the tool's output sees every line at once, whichever thread wrote it.
class Line_printer {
public:
    void Print(const std::string& line);

private:
    std::mutex m_mutex;
};

}  // namespace pnc::someip_tool
