#pragma once

#include <botan/secmem.h>

#include <string>
#include <vector>

namespace pnc::provisioning {

// The files of a token folder: softhsm2.conf (token objects under tokens/),
// the user PIN file, eight random digits readable by the owner only, and the
// secret that REST clients present (PNC_REST_SECRET_FILE), random and
// readable by the owner only. Each is written whole or not at all
// (ProvisionedFile). Throws std::runtime_error with the path and the reason
// on failure.
class ProvisioningFolder {
public:
    // What an Ensure call did with its file.
    enum class Outcome { kept, created, mended };

    explicit ProvisioningFolder(std::string directory);

    // Refuses a folder that holds the files of a pnc-app data folder (its
    // key-value store, or its token folder token/ as scripts/run makes it),
    // naming that token folder.
    void RefuseDataFolder() const;
    // Refuses a folder whose whole softhsm2.conf names a token folder other
    // than its own tokens/: a copy of another folder, whose token is the
    // other's. Says how to give it a token of its own.
    void RefuseCopy() const;
    bool EnsureDirectory() const;
    // Removes the temporary files of writes that a run ended before they were
    // renamed into place (DurableFile), in the folder and its pki/; returns them.
    std::vector<std::string> RemoveUnfinishedWrites() const;
    // Each creates its file where absent and writes it anew where it is empty
    // or cut short (an earlier run ended between creating and writing it). A
    // missing or empty PIN file is refused while a token is kept (its PIN would be lost).
    Outcome EnsureConfig() const;
    Outcome EnsurePin() const;
    Outcome EnsureRestSecret() const;

    // Refuses a PIN file that group or others may access.
    Botan::secure_vector<uint8_t> ReadPin() const;
    // The security officer's PIN of a token whose initialisation has not yet set
    // its user PIN; refused like the user PIN's file.
    Botan::secure_vector<uint8_t> ReadSoPin() const;

    const std::string& Directory() const { return m_directory; }
    std::string ConfigPath() const { return m_directory + "/softhsm2.conf"; }
    std::string PinPath() const { return m_directory + "/pin"; }
    // Kept from before a token is initialised until its user PIN is set, so
    // that a run cut in between can still set it.
    std::string SoPinPath() const { return m_directory + "/so-pin"; }
    std::string RestSecretPath() const { return m_directory + "/rest-secret"; }
    std::string TokenDirectory() const { return m_directory + "/tokens"; }
    std::string PkiDirectory() const { return m_directory + "/pki"; }

    // SoftHSM2's configuration for tokens kept in files in `token_directory`.
    static std::string ConfigText(const std::string& token_directory);
    // Eight random ASCII digits.
    static Botan::secure_vector<uint8_t> RandomDigits();

private:
    std::string m_directory;
};

}  // namespace pnc::provisioning
