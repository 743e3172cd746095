#pragma once

#include <botan/x509cert.h>

#include <functional>
#include <ostream>
#include <string>

#include "tools/pnc-provision/SeedItem.h"
#include "tools/pnc-provision/TestPki.h"
#include "tools/pnc-provision/TokenWriter.h"

namespace pnc::provisioning {

// Puts credentials of the test PKI into the token under the labels the system
// reads them from. An object already there is left alone, so seeding twice
// changes nothing. Each object is reported as "created seed object LABEL
// (WHAT)" or "kept ...". Throws when the token refuses a write.
class TokenSeeder {
public:
    TokenSeeder(const TokenWriter& writer, const TestPki& pki) : m_writer(writer), m_pki(pki) {}

    void Seed(const SeedItem& item, std::ostream& report) const;
    // Root CA slot 0 to 4 of the V2G (5_21..5_25) or PE (5_11..5_15) group.
    void SeedRootCertificate(bool v2g, int slot_index, const Botan::X509_Certificate& certificate,
                             std::ostream& report) const;
    // Contract slot 0 to 9: MO Sub-CA 1 (5_3x), MO Sub-CA 2 (5_4x), the contract certificate with its
    // EMAID (5_5x) and its key (5_6x).
    void SeedContract(int slot_index, std::ostream& report) const;
    // The vehicle certificate (5_7d) and key (5_8d) in label set 0 or 1.
    void SeedVehicle(int set_digit, std::ostream& report) const;
    // `key` as the vehicle private key and a vehicle certificate for it from the test PKI's OEM Sub-CA 2,
    // replacing those of label set 0: the layout of SeedVehicle(0) with a key from outside.
    void SeedVehicleKey(const Botan::ECDSA_PrivateKey& key, std::ostream& report) const;
    // A vehicle certificate for `key` from the test PKI's OEM Sub-CA 2.
    Botan::X509_Certificate VehicleCertificateFor(const Botan::ECDSA_PrivateKey& key) const;
    // `certificate` (5_70) and `key` (5_80) in place of every object with those labels, one line each:
    // "replaced seed object ..." or "created ...".
    void ReplaceVehicleKey(const Botan::ECDSA_PrivateKey& key, const Botan::X509_Certificate& certificate,
                           std::ostream& report) const;

private:
    void EnsureCertificate(const std::string& label, const Botan::X509_Certificate& certificate,
                           const std::string& emaid, const char* what, std::ostream& report) const;
    void EnsurePrivateKey(const std::string& label, const Botan::ECDSA_PrivateKey& key, const char* what,
                          std::ostream& report) const;
    // Removes the objects of the class with the label, then `add`s the new one.
    void Replace(const std::string& label, Botan::PKCS11::ObjectClass object_class,
                 const std::function<void(const std::string&)>& add, const char* what, std::ostream& report) const;

    const TokenWriter& m_writer;
    const TestPki& m_pki;
};

}  // namespace pnc::provisioning
