#pragma once

#include <botan/secmem.h>

#include <string>

namespace pnc::provisioning {

// The files of a token folder: softhsm2.conf (token objects under tokens/),
// the user PIN file, eight random digits readable by the owner only, and the
// secret that REST clients present (PNC_REST_SECRET_FILE), random and
// readable by the owner only.
// Throws std::runtime_error with the path and the reason on failure.
class ProvisioningFolder {
public:
    explicit ProvisioningFolder(std::string directory);

    // Each creates its file where absent; true when it did. A missing PIN
    // file is refused while a token is kept (its PIN would be lost).
    bool EnsureDirectory() const;
    bool EnsureConfig() const;
    bool EnsurePin() const;
    bool EnsureRestSecret() const;

    // Refuses a PIN file that group or others may access.
    Botan::secure_vector<uint8_t> ReadPin() const;

    const std::string& Directory() const { return m_directory; }
    std::string ConfigPath() const { return m_directory + "/softhsm2.conf"; }
    std::string PinPath() const { return m_directory + "/pin"; }
    std::string RestSecretPath() const { return m_directory + "/rest-secret"; }
    std::string TokenDirectory() const { return m_directory + "/tokens"; }
    std::string PkiDirectory() const { return m_directory + "/pki"; }

    // Eight random ASCII digits.
    static Botan::secure_vector<uint8_t> RandomDigits();

private:
    std::string m_directory;
};

}  // namespace pnc::provisioning
