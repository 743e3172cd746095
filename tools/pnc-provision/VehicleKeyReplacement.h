#pragma once

#include <botan/ecdsa.h>
#include <botan/x509cert.h>

#include <ostream>
#include <string>

#include "tools/pnc-provision/ProvisioningFolder.h"
#include "tools/pnc-provision/TokenSeeder.h"

namespace pnc::provisioning {

// A replacement of the vehicle key pair (5_70, 5_80) by a key from outside
// and a certificate for it, staged in the folder so that a run ended anywhere
// leaves the old pair or, once staged, the new one, never a mix: the key and
// the certificate are written whole to the staged file (mode 0600) before the
// token changes; then every 5_70 and 5_80 is removed and the new pair made
// (TokenSeeder::ReplaceVehicleKey), the token's files are synced, and only
// then does the file go. A run that finds the file carries the replacement
// out again from its start.
class VehicleKeyReplacement {
public:
    explicit VehicleKeyReplacement(const ProvisioningFolder& folder);

    // Throws std::runtime_error when the file cannot be written.
    void Stage(const Botan::ECDSA_PrivateKey& key, const Botan::X509_Certificate& certificate) const;
    bool Staged() const;
    // Carries out the staged replacement, `seeder` reporting each object.
    // Throws std::runtime_error naming the file when it cannot be read, and
    // when the token's files cannot be synced (the file stays for the next run).
    void CarryOut(const TokenSeeder& seeder, std::ostream& report) const;
    std::string Path() const;

private:
    const ProvisioningFolder& m_folder;
};

}  // namespace pnc::provisioning
