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
    // The same for SoftHSM2's configuration file at `file_path`, whichever
    // file SOFTHSM2_CONF names.
    static std::optional<std::string> TokenDirectoryIn(const std::string& file_path);
    // Whether the module at `module_path` is SoftHSM2.
    static bool IsSoftHsm(const std::string& module_path);
    // Whether SOFTHSM2_CONF names the file; else SoftHSM2 reads kDefaultFile.
    static bool Named();
    // Where SoftHSM2 looks for its tokens, in a user's words: "SoftHSM2 looks
    // for tokens in F, which C names", C being the file SOFTHSM2_CONF names or
    // "SoftHSM2's own X (SOFTHSM2_CONF is not set)". Empty for another module.
    static std::string WhereTokensAre(const std::string& module_path);
};

}  // namespace pnc::platform
