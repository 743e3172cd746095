/*
 * Puts test certificates and keys from m_pki on the token through m_writer, and reports one line
 * per object. Seed picks the set of objects for an item, and the Seed methods it calls pair each
 * label with its certificate or key and go through the Ensure helpers, which report an object as
 * created or kept. A vehicle key supplied by the caller takes the other path, through Replace,
 * which removes what is stored under the label before adding the new object.
 */
#include "tools/pnc-provision/TokenSeeder.h"

#include <botan/system_rng.h>

#include "tools/pnc-provision/CreatedOrKept.h"
#include "tools/pnc-provision/TokenLabels.h"

namespace pnc::provisioning {

using Botan::PKCS11::ObjectClass;

void TokenSeeder::Seed(const SeedItem& item, std::ostream& report) const {
    switch (item.kind) {
        case SeedItem::Kind::vehicle: SeedVehicle(item.slot, report); return;
        case SeedItem::Kind::contract: SeedContract(item.slot, report); return;
        // Root slots count from 1 in the item and from 0 in the label functions: slot 1 becomes
        // index 0 and label "5_21", or "5_11" for a PE root. Vehicle and contract slots are passed
        // on unchanged.
        case SeedItem::Kind::v2gRoot:
            SeedRootCertificate(true, item.slot - 1, m_pki.Certificate(PkiRole::V2gRootCa), report);
            return;
        case SeedItem::Kind::peRoot:
            SeedRootCertificate(false, item.slot - 1, m_pki.Certificate(PkiRole::MoRootCa), report);
            return;
    }
}

void TokenSeeder::SeedRootCertificate(bool v2g, int slot_index, const Botan::X509_Certificate& certificate,
                                      std::ostream& report) const {
    EnsureCertificate(TokenLabels::RootCertificate(v2g, slot_index), certificate, "",
                      v2g ? "V2G root CA certificate" : "PE root CA certificate", report);
}

// Slot 2 fills 5_32, 5_42, 5_52 and 5_62. The contract certificate is the one object seeded with
// an EMAID; the others pass an empty text. Certificate and private key both come from the Contract
// role, so they belong together.
void TokenSeeder::SeedContract(int slot_index, std::ostream& report) const {
    EnsureCertificate(TokenLabels::ContractElement(3, slot_index), m_pki.Certificate(PkiRole::MoSubCa1), "",
                      "MO Sub-CA 1 certificate", report);
    EnsureCertificate(TokenLabels::ContractElement(4, slot_index), m_pki.Certificate(PkiRole::MoSubCa2), "",
                      "MO Sub-CA 2 certificate", report);
    EnsureCertificate(TokenLabels::ContractElement(5, slot_index), m_pki.Certificate(PkiRole::Contract),
                      TestPki::kContractEmaid, "contract certificate", report);
    EnsurePrivateKey(TokenLabels::ContractElement(6, slot_index), m_pki.Key(PkiRole::Contract), "contract private key",
                     report);
}

// Set digit 1 fills 5_71 and 5_81. The public key label, kind 9, is not seeded here.
void TokenSeeder::SeedVehicle(int set_digit, std::ostream& report) const {
    EnsureCertificate(TokenLabels::VehicleElement(7, set_digit), m_pki.Certificate(PkiRole::Vehicle), "",
                      "vehicle certificate", report);
    EnsurePrivateKey(TokenLabels::VehicleElement(8, set_digit), m_pki.Key(PkiRole::Vehicle), "vehicle private key",
                     report);
}

// The certificate is issued before ReplaceVehicleKey starts, so that a failure to issue it leaves
// the stored objects untouched.
void TokenSeeder::SeedVehicleKey(const Botan::ECDSA_PrivateKey& key, std::ostream& report) const {
    ReplaceVehicleKey(key, VehicleCertificateFor(key), report);
}

// Issued from the same role and profile as the vehicle certificate, but for the caller's key.
Botan::X509_Certificate TokenSeeder::VehicleCertificateFor(const Botan::ECDSA_PrivateKey& key) const {
    Botan::System_RNG rng;
    return m_pki.IssueAs(PkiRole::Vehicle, TestPki::Profile(PkiRole::Vehicle), key, rng);
}

// Works on set 0 alone, labels 5_70 and 5_80. The certificate must be one for `key`, as
// VehicleCertificateFor makes it; nothing here compares the two.
void TokenSeeder::ReplaceVehicleKey(const Botan::ECDSA_PrivateKey& key, const Botan::X509_Certificate& certificate,
                                    std::ostream& report) const {
    Replace(TokenLabels::VehicleElement(7, 0), ObjectClass::Certificate,
            [&](const std::string& label) { m_writer.AddCertificate(label, certificate); },
            "vehicle certificate for the key from file", report);
    Replace(TokenLabels::VehicleElement(8, 0), ObjectClass::PrivateKey,
            [&](const std::string& label) { m_writer.AddPrivateKey(label, key); }, "vehicle private key from file",
            report);
}

void TokenSeeder::Replace(const std::string& label, ObjectClass object_class,
                          const std::function<void(const std::string&)>& add, const char* what,
                          std::ostream& report) const {
    // Removal is limited to the given class, so an object of another class under the same label is
    // not asked for. The count tells "replaced" from "created", and the line is written only once
    // `add` has returned.
    const bool replaced = m_writer.Remove(label, object_class) > 0;
    add(label);
    report << (replaced ? "replaced " : "created ") << "seed object " << label << " (" << what << ")\n";
}

void TokenSeeder::EnsureCertificate(const std::string& label, const Botan::X509_Certificate& certificate,
                                    const std::string& emaid, const char* what, std::ostream& report) const {
    // The writer runs before any of the line is written, so a throw leaves no half line in the
    // report.
    report << CreatedOrKept(m_writer.EnsureCertificate(label, certificate, emaid)) << "seed object " << label << " (" << what
           << ")\n";
}

void TokenSeeder::EnsurePrivateKey(const std::string& label, const Botan::ECDSA_PrivateKey& key, const char* what,
                                   std::ostream& report) const {
    report << CreatedOrKept(m_writer.EnsurePrivateKey(label, key)) << "seed object " << label << " (" << what << ")\n";
}

}  // namespace pnc::provisioning
