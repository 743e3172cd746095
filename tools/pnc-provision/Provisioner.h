#pragma once

#include <botan/x509cert.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pkcs11/SoftHsmTokenLock.h"
#include "tools/pnc-provision/ProvisioningFolder.h"
#include "tools/pnc-provision/ProvisioningFolderHold.h"
#include "tools/pnc-provision/SeedItem.h"
#include "tools/pnc-provision/TestPki.h"
#include "tools/pnc-provision/TokenSeeder.h"
#include "tools/pnc-provision/TokenSession.h"
#include "tools/pnc-provision/TokenWriter.h"

namespace pnc::provisioning {

// Makes a token folder usable, creating only what is absent and completing
// what an earlier run cut short: folder, softhsm2.conf, PIN file, the token
// labelled "pnc", the test PKI under pki/ and the initial trust anchor objects
// 1_10 to 1_15 (TrustAnchorObjects), the objects a cut creation left without a
// label removed. What a whole folder has is kept, keys and certificates
// included. Reports one line per item ("created ...", "kept ...", "mended ..."
// saying what was completed or made anew, or "replaced ..." for a trust anchor
// object that no longer fits the PKI). Leaves the verified copy of the token's
// record beside it that a start restores it from (SoftHsmTokenStore). Points
// SOFTHSM2_CONF of this process at the folder. Writes nothing before it holds
// the folder and its token folder (Hold); listing takes no hold and mends
// nothing, reading a copy of the token folder. Throws std::runtime_error with
// a clear reason on failure.
class Provisioner {
public:
    static const std::string kTokenLabel;

    explicit Provisioner(const std::string& directory);

    void Run(std::ostream& report);
    // After Run: puts the items' test credentials into the token, leaving objects already there alone, then,
    // given a `vehicle_key`, that key as the vehicle private key with a vehicle certificate for it, replacing
    // both (TokenSeeder), staged so that a cut leaves the old pair or the new one (VehicleKeyReplacement). With
    // nothing to seed the token is not opened.
    void Seed(const std::vector<SeedItem>& items, const Botan::ECDSA_PrivateKey* vehicle_key,
              std::ostream& report) const;
    // Writes the token's objects (TokenListing) of a folder made before, read from a copy of its token folder.
    void List(std::ostream& listing) const;
    // The vehicle certificate the process works with (CurrentVehicleCertificate) in the token of a folder made
    // before, read from a copy of its token folder.
    Botan::X509_Certificate VehicleCertificate() const;

    const ProvisioningFolder& Folder() const { return m_folder; }
    // Valid after Run.
    const TestPki& Pki() const { return m_pki; }

private:
    struct Holds {
        ProvisioningFolderHold folder;
        platform::SoftHsmTokenLock token;
    };
    // Taken before anything is written: the folder (ProvisioningFolderHold,
    // waiting for another run on it), then its token folder tokens/, made
    // where absent, held for this process alone (SoftHsmTokenLock) and
    // mended once held. Throws when the folder is a copy of another
    // (ProvisioningFolder::RefuseCopy) or another process, such as a running
    // pnc-app, holds the token folder. A token folder that cannot be locked
    // is one line in `report`; the token's own steps then say what fails.
    Holds Hold(std::ostream& report) const;
    // Gives `read` a user session on a private copy of the token of a folder
    // made before (TokenFolderCopy): the token itself may be held by a
    // running pnc-app, and nothing of it is written.
    void ReadCopy(const std::function<void(Botan::PKCS11::Session&)>& read) const;
    // A user session on the folder's token; a PIN the token refuses is named as such.
    std::unique_ptr<TokenSession> OpenSession(const Botan::secure_vector<uint8_t>& pin) const;
    void EnsurePki(std::ostream& report);
    // A vehicle key replacement that a run ended before it was done
    // (VehicleKeyReplacement), carried out with one "mended" line.
    void CompleteVehicleKeyReplacement(const TokenSeeder& seeder, std::ostream& report) const;
    // What object creations cut short left, one "mended" line when there was any.
    static void RemoveObjectsWithoutLabel(const TokenWriter& writer, std::ostream& report);

    ProvisioningFolder m_folder;
    TestPki m_pki;
};

}  // namespace pnc::provisioning
