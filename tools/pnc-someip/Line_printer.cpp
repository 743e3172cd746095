/*
 * Holds one mutex through both write and flush, so concurrent lines cannot interleave.
 */
#include "tools/pnc-someip/Line_printer.h"

#include <iostream>

namespace pnc::someip_tool {

void Line_printer::Print(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::cout << line << std::endl;
}

}  // namespace pnc::someip_tool
