#pragma once

#include <string>

namespace pnc::platform {

// Names the calling thread as `top -H`, ps and debuggers show it: at most 15
// characters ("pnc-someip-io"); longer names are cut.
void NameThisThread(const std::string& name);

}  // namespace pnc::platform
