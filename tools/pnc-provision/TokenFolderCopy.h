#pragma once

#include <string>

namespace pnc::provisioning {

// A private copy of SoftHSM2's token folders with a softhsm2.conf of its own
// that names it, for reading a token that another process may hold: SoftHSM2
// writes the files of whatever token it opens, even to read it (the token's
// record and generation at each login, an object file it finds changing), and
// a running pnc-app would lose the object it is writing. Nothing of the
// original is written or locked. Each object file is taken once it holds a
// whole object: one that SoftHSM2 is writing is read again, and one that holds
// no object (made and never written, or left cut) is left out. The copy's
// record is mended as at a start (SoftHsmTokenFolder). The copy goes with the
// object.
class TokenFolderCopy {
public:
    // Copies the token folders under `token_directory` into a new folder
    // under the temporary folder (TMPDIR). Throws std::runtime_error naming
    // what cannot be made or read.
    explicit TokenFolderCopy(const std::string& token_directory);
    ~TokenFolderCopy();
    TokenFolderCopy(const TokenFolderCopy&) = delete;
    TokenFolderCopy& operator=(const TokenFolderCopy&) = delete;

    // The configuration to point SOFTHSM2_CONF at for the copy.
    std::string ConfigPath() const { return m_directory + "/softhsm2.conf"; }

private:
    std::string m_directory;
};

}  // namespace pnc::provisioning
