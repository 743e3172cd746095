#pragma once

#include <string>

#include "tools/pnc-provision/TokenCopyFolder.h"

namespace pnc::provisioning {

// A private copy of SoftHSM2's token folders with a softhsm2.conf of its own
// that names it, for reading a token that another process may hold: SoftHSM2
// writes the files of whatever token it opens, even to read it (the token's
// record and generation at each login, an object file it finds changing), and
// a running pnc-app would lose the object it is writing. Nothing of the
// original is written; its files are read under SoftHSM2's own shared lock.
// The copy holds a state the token had: the token's files are read again a
// moment later, and again while they keep changing, until two readings agree
// (TokenFilesSnapshot). Of those files, an object file that holds no whole
// object SoftHSM2 has finished making (made and not yet written, being made,
// or left cut) is no part of the copy. The copy's record is mended as at a
// start (SoftHsmTokenFolder). The copy goes with the object; one that a kill
// left goes at the next copy (TokenCopyFolder).
class TokenFolderCopy {
public:
    // Copies the token folders under `token_directory` into a new folder
    // under the temporary folder (TMPDIR). Throws std::runtime_error naming
    // what cannot be made or read, or a token that does not stop changing.
    explicit TokenFolderCopy(const std::string& token_directory);

    // The configuration to point SOFTHSM2_CONF at for the copy.
    std::string ConfigPath() const { return m_folder.Path() + "/softhsm2.conf"; }

private:
    TokenCopyFolder m_folder;
};

}  // namespace pnc::provisioning
