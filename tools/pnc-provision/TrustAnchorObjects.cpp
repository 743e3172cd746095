#include "tools/pnc-provision/TrustAnchorObjects.h"

#include <utility>

#include "tools/pnc-provision/TokenLabels.h"

namespace pnc::provisioning {

using Botan::PKCS11::ObjectClass;

namespace {

struct TrustAnchorElement {
    int key_id;
    ObjectClass object_class;
    PkiRole role;
    const char* name;
};

const TrustAnchorElement kTrustAnchor[] = {
    {10, ObjectClass::PrivateKey, PkiRole::EcuBase, "ECU private key"},
    {11, ObjectClass::Certificate, PkiRole::EcuBase, "ECU base certificate"},
    {12, ObjectClass::Certificate, PkiRole::OemRootCa, "OEM root CA certificate 1"},
    {13, ObjectClass::Certificate, PkiRole::OemRootCa2, "OEM root CA certificate 2"},
    {14, ObjectClass::Certificate, PkiRole::OemSubCa1, "PKI CUIM certificate (OEM Sub-CA 1)"},
    {15, ObjectClass::Certificate, PkiRole::OemSubCa2, "PKI CUID certificate (OEM Sub-CA 2)"},
};

}  // namespace

TrustAnchorObjects::TrustAnchorObjects(const TokenWriter& writer, const TestPki& pki, std::string pki_directory)
    : m_writer(writer), m_pki(pki), m_pki_directory(std::move(pki_directory)) {}

void TrustAnchorObjects::Ensure(std::ostream& report) const {
    for (const auto& element : kTrustAnchor) {
        const std::string label = TokenLabels::TrustAnchor(element.key_id);
        const bool key = element.object_class == ObjectClass::PrivateKey;
        const Botan::X509_Certificate& certificate = m_pki.Certificate(element.role);
        const bool present = m_writer.Contains(label, element.object_class);
        if (present && (key ? m_writer.ContainsKeyOf(label, certificate)
                            : m_writer.ContainsCertificate(label, certificate))) {
            report << "kept trust anchor object " << label << " (" << element.name << ")\n";
            continue;
        }
        m_writer.Remove(label, element.object_class);
        if (key) {
            m_writer.AddPrivateKey(label, m_pki.Key(element.role));
        } else {
            m_writer.AddCertificate(label, certificate);
        }
        report << (present ? "replaced " : "created ") << "trust anchor object " << label << " (" << element.name
               << ")";
        if (present) {
            report << ": it did not fit " << m_pki_directory << '/' << PkiRoleName(element.role) << ".der";
        }
        report << '\n';
    }
}

}  // namespace pnc::provisioning
