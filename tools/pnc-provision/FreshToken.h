#pragma once

#include <botan/ecdsa.h>
#include <botan/x509cert.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/pkcs11/ObjectClass.h"
#include "tools/pnc-provision/Provisioner.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::provisioning {

// Test fixture: a SoftHSM2 token of its own in a fresh temporary folder, with
// a random PIN file (mode 0600), the test PKI on disk and the initial trust
// anchor installed. While it lives, SOFTHSM2_CONF, PNC_TOKEN_PIN_FILE and
// PNC_TOKEN_LABEL of the process point at it; the destructor restores them
// and removes the folder. Every seeding call opens and closes its own session,
// so the fixture never holds a login while the code under test runs. Throws
// std::runtime_error when the token cannot be made or written.
// SoftHSM2 reads SOFTHSM2_CONF when its module is initialised, so a second
// fixture in the same process is seen only once every earlier connection to
// the module has been closed.
class FreshToken {
public:
    FreshToken();
    ~FreshToken();
    FreshToken(const FreshToken&) = delete;
    FreshToken& operator=(const FreshToken&) = delete;

    const std::string& Directory() const { return m_directory; }
    // The token folder as `pnc-provision DIR` made it (softhsm2.conf, pin, pki/), for the tools that take one.
    const std::string& ProvisioningDirectory() const { return m_provisioner.Folder().Directory(); }
    const TestPki& Pki() const { return m_provisioner.Pki(); }
    std::string PinFile() const { return m_provisioner.Folder().PinPath(); }
    std::string ConfigFile() const { return m_provisioner.Folder().ConfigPath(); }
    // The user PIN as text, for independent tools such as pkcs11-tool.
    std::string Pin() const;

    // The seeding calls leave an object already there alone (TokenSeeder).
    // Root CA slot 0 to 4 of the V2G (5_21..5_25) or PE (5_11..5_15) group.
    void SeedRootCertificate(bool v2g, int slot_index, const Botan::X509_Certificate& certificate) const;
    // Contract slot 0 to 9 with the test PKI's MO Sub-CA 1 (5_3x), MO Sub-CA 2
    // (5_4x), contract certificate with its EMAID (5_5x) and key (5_6x).
    void SeedContract(int slot_index) const;
    // The vehicle certificate and key of the test PKI in label set 0 or 1
    // (5_7d, 5_8d).
    void SeedVehicle(int set_digit) const;
    // `key` as the vehicle private key 5_80 with a vehicle certificate 5_70 for it, replacing those there,
    // as `pnc-provision --vehicle-key` lays them out.
    void SeedVehicleKey(const Botan::ECDSA_PrivateKey& key) const;
    // A new key pair of a renewal in label set 0 or 1: private key 5_8d,
    // public key 5_9d. Gives the private key.
    Botan::ECDSA_PrivateKey SeedTemporaryKeyPair(int set_digit) const;

    void AddCertificate(const std::string& label, const Botan::X509_Certificate& certificate,
                        const std::string& emaid = "") const;
    // A certificate the token refuses to destroy (CKA_DESTROYABLE false), to
    // make a removal fail.
    void AddUndeletableCertificate(const std::string& label, const Botan::X509_Certificate& certificate) const;
    void AddPrivateKey(const std::string& label, const Botan::ECDSA_PrivateKey& key) const;
    void AddPublicKey(const std::string& label, const Botan::EC_PublicKey& key) const;
    bool Contains(const std::string& label, Botan::PKCS11::ObjectClass object_class) const;
    std::size_t Remove(const std::string& label, Botan::PKCS11::ObjectClass object_class) const;
    // No vehicle certificate (5_7d, 5_17d), private key (5_8d) or pending
    // public key (5_9d) in either label set.
    void RemoveVehicle() const;

private:
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
        bool was_set = false;
    };
    static std::string MakeTemporaryDirectory();
    void SaveAndSet(SavedVariable& saved, const std::string& value);
    void RestoreAndRemove();

    SavedVariable m_conf{"SOFTHSM2_CONF", std::nullopt, false};
    SavedVariable m_pin_file{"PNC_TOKEN_PIN_FILE", std::nullopt, false};
    SavedVariable m_token_label{"PNC_TOKEN_LABEL", std::nullopt, false};
    std::string m_directory;
    Provisioner m_provisioner;
};

}  // namespace pnc::provisioning
