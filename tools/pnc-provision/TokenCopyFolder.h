#pragma once

#include <string>

namespace pnc::provisioning {

// The folder under the temporary folder (TMPDIR) into which one run copies a
// token to read it (TokenFolderCopy): made as pnc-token-copy-XXXXXX, held
// (flock) while the object lives or the process does, and removed with the
// object. A run killed meanwhile leaves its folder behind; each new one
// first removes those of this user that no living process holds.
class TokenCopyFolder {
public:
    static constexpr const char* kPrefix = "pnc-token-copy-";

    // Throws std::runtime_error when no folder can be made.
    TokenCopyFolder();
    ~TokenCopyFolder();
    TokenCopyFolder(const TokenCopyFolder&) = delete;
    TokenCopyFolder& operator=(const TokenCopyFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    // Removes the folders of runs that ended without removing theirs.
    static void RemoveLeftovers(const std::string& temporary);

    std::string m_path;
    // The folder, locked.
    int m_fd = -1;
};

}  // namespace pnc::provisioning
