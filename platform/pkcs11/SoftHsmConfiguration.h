#pragma once

#include <optional>
#include <string>

namespace pnc::platform {

// What SoftHSM2's configuration file says about where it keeps its tokens:
// the file SOFTHSM2_CONF names, else the library's default file. SoftHSM2
// reads it when its module is initialised; this reads it the same way.
class SoftHsmConfiguration {
public:
    static constexpr const char* kDefaultFile = "/etc/softhsm/softhsm2.conf";

    // The folder of the token folders (directories.tokendir) for the module
    // at `module_path`. Nothing when the module is no SoftHSM2, the file
    // cannot be read or names no such folder, or the tokens are kept other
    // than in files (objectstore.backend).
    static std::optional<std::string> TokenDirectory(const std::string& module_path);
};

}  // namespace pnc::platform
