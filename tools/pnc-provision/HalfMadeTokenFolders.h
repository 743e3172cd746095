#pragma once

#include <string>
#include <vector>

namespace pnc::provisioning {

// SoftHSM2 initialises a token by making its folder under the token
// directory, then writing the token's record into it. A run cut in between
// leaves a folder without a complete record: SoftHSM2 shows it as no token,
// and the next initialisation makes a second folder beside it. Such a folder
// holds no object and no complete copy of a record (SoftHsmTokenFolder) that
// could restore it.
class HalfMadeTokenFolders {
public:
    // Removes each such folder under `token_directory` before the module is
    // loaded, syncing the directory; gives the paths removed. Throws
    // std::runtime_error when one cannot be removed.
    static std::vector<std::string> Remove(const std::string& token_directory);
};

}  // namespace pnc::provisioning
