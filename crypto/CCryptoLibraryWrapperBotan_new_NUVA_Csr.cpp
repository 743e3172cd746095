// The vehicle's PKCS#10 request, signed by the temporary key in the token.
#include <botan/asn1_obj.h>
#include <botan/auto_rng.h>
#include <botan/pkcs10.h>
#include <botan/x509_ext.h>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/pkcs11/PKCS11_ECDSA_PublicKey.h"

namespace pnc::pnc_common {

namespace {

using pnc_utilities::ACT_CREATE_VEH_CSR_OPTION_TYPE;

// Gives the Botan attribute name for a subject option. Null means that the option has no such
// name, which CreateVehicleCSRPart_BuildCSROptionsAttributes uses to tell subject options from the
// rest. The domain component also gives null, because it is added by its OID.
const char* SubjectAttribute(ACT_CREATE_VEH_CSR_OPTION_TYPE option) {
    switch (option) {
        case pnc_utilities::E_CSR_OPT_COMMON_NAME: return "X520.CommonName";
        case pnc_utilities::E_CSR_OPT_COUNTRY: return "X520.Country";
        case pnc_utilities::E_CSR_OPT_ORGANIZATION: return "X520.Organization";
        case pnc_utilities::E_CSR_OPT_ORGANIZATIONAL_UNIT: return "X520.OrganizationalUnit";
        case pnc_utilities::E_CSR_OPT_LOCALITY: return "X520.Locality";
        case pnc_utilities::E_CSR_OPT_STATE: return "X520.State";
        case pnc_utilities::E_CSR_OPT_SERIAL_NUMBER: return "X520.SerialNumber";
        case pnc_utilities::E_CSR_OPT_EMAIL_ADDRESS: return "PKCS9.EmailAddress";
        default: return nullptr;
    }
}

// NO_CONSTRAINTS serves as the answer for an option that is no key usage, so the caller can test
// and convert with the same function.
Botan::Key_Constraints KeyUsage(ACT_CREATE_VEH_CSR_OPTION_TYPE option) {
    switch (option) {
        case pnc_utilities::E_CSR_OPT_KU_DIGITAL_SIGNATURE: return Botan::DIGITAL_SIGNATURE;
        case pnc_utilities::E_CSR_OPT_KU_NON_REPUDIATION: return Botan::NON_REPUDIATION;
        case pnc_utilities::E_CSR_OPT_KU_KEY_AGREEMENT: return Botan::KEY_AGREEMENT;
        default: return Botan::NO_CONSTRAINTS;
    }
}

// The order of the subject's attributes in every request.
const ACT_CREATE_VEH_CSR_OPTION_TYPE kSubjectOrder[] = {
    pnc_utilities::E_CSR_OPT_DOMAIN_COMPONENT,
    pnc_utilities::E_CSR_OPT_ORGANIZATION,
    pnc_utilities::E_CSR_OPT_COUNTRY,
    pnc_utilities::E_CSR_OPT_COMMON_NAME,
    pnc_utilities::E_CSR_OPT_ORGANIZATIONAL_UNIT,
    pnc_utilities::E_CSR_OPT_LOCALITY,
    pnc_utilities::E_CSR_OPT_STATE,
    pnc_utilities::E_CSR_OPT_SERIAL_NUMBER,
    pnc_utilities::E_CSR_OPT_EMAIL_ADDRESS,
};

// 17 and 27 to 255 are logged as not mapped; 8 to 15, 20, 21, 23 to 26 are
// silently without effect.
bool IsUnmapped(ACT_CREATE_VEH_CSR_OPTION_TYPE option) {
    const unsigned value = option;
    return value == 17 || value >= 27;
}

}  // namespace

// Sorts the options into the subject name and the key usage bits in two passes: first the subject
// in its fixed order, then everything else in map order. It takes no lock; CreateVehicleCSR calls
// it with the lock held. Empty options are a failure.
bool CCryptoLibraryWrapperBotan_new_NUVA::CreateVehicleCSRPart_BuildCSROptionsAttributes(
    const CsrOptions& options, Botan::X509_DN& subject, bool& key_usage_set, Botan::Key_Constraints& constraints) {
    const std::string name = "CreateVehicleCSRPart_BuildCSROptionsAttributes";
    if (options.empty()) {
        m_logger.LogInfo() << name << " FAILED!";
        return false;
    }
    try {
        // The map's own order is unspecified.
        for (const auto option : kSubjectOrder) {
            const auto entry = options.find(option);
            // An option that was not given is left out, so the subject holds only what the caller
            // supplied.
            if (entry == options.end()) {
                continue;
            }
            // This branch must come first: SubjectAttribute returns null for the domain component,
            // and a null name must not reach the call below.
            if (option == pnc_utilities::E_CSR_OPT_DOMAIN_COMPONENT) {
                subject.add_attribute(Botan::OID(m_oid_domain_component), Botan::ASN1_String(entry->second));
            } else {
                subject.add_attribute(SubjectAttribute(option), entry->second);
            }
        }
        for (const auto& entry : options) {
            const ACT_CREATE_VEH_CSR_OPTION_TYPE option = entry.first;
            // These were handled in the first pass. What remains is a key usage, an option to warn
            // about or one without effect.
            if (SubjectAttribute(option) != nullptr || option == pnc_utilities::E_CSR_OPT_DOMAIN_COMPONENT) {
                continue;
            }
            if (KeyUsage(option) != Botan::NO_CONSTRAINTS) {
                // The first usage replaces the initial value and later ones are joined by OR:
                // digital signature and key agreement together set both bits. The result is the
                // same in whatever order the map yields them. The cast is needed because OR on the
                // enumeration gives an integer.
                constraints = key_usage_set ? Botan::Key_Constraints(constraints | KeyUsage(option)) : KeyUsage(option);
                key_usage_set = true;
            } else if (IsUnmapped(option)) {
                m_logger.LogInfo() << name << " Warning: CSR option mot mapped!";
            }
        }
        return true;
    } catch (...) {
        m_logger.LogInfo() << name << " FAILED!";
        return false;
    }
}

// Builds the subject and extensions, joins the two token objects into one signing key, and lets
// Botan encode and sign the request. The lock is held throughout, and the result is true only with
// a non-empty request.
bool CCryptoLibraryWrapperBotan_new_NUVA::CreateVehicleCSR(const CsrOptions& options,
                                                           const std::string& private_key_label,
                                                           const std::string& public_key_label,
                                                           std::vector<std::uint8_t>& request) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "CreateVehicleCSR";
    request.clear();
    Botan::X509_DN subject;
    bool key_usage_set = false;
    Botan::Key_Constraints constraints = Botan::NO_CONSTRAINTS;
    // The connection is tested first, since the block below follows m_tee_connection to its
    // session.
    if (ConnectionReady(name) &&
        CreateVehicleCSRPart_BuildCSROptionsAttributes(options, subject, key_usage_set, constraints)) {
        try {
            Botan::Extensions extensions;
            if (key_usage_set) {
                // The extensions object takes ownership of the raw pointer. The extension is
                // marked critical, and with no usage option given it is left out altogether.
                extensions.add(new Botan::Cert_Extension::Key_Usage(constraints), true);
            }
            Botan::PKCS11::Session& session = *m_tee_connection->m_session;
            // A missing key object ends here with an out-of-range error.
            const auto private_handle = FindByLabelText(ObjectClass::PrivateKey, private_key_label).at(0);
            const auto public_handle = FindByLabelText(ObjectClass::PublicKey, public_key_label).at(0);
            // This object works through a handle: the private key stays in the token and the
            // signature is made there.
            Botan::PKCS11::PKCS11_ECDSA_PrivateKey key(session, private_handle);
            const Botan::PKCS11::PKCS11_ECDSA_PublicKey public_key(session, public_handle);
            // The token's private key object does not supply its public point, yet the request
            // must carry the public key. It is taken from the public object, so both labels must
            // name halves of one pair; otherwise the signature would not verify with the key in
            // the request.
            key.set_public_point(public_key.public_point());
            // Names the curve by its OID instead of writing out its parameters. This and the next
            // setting must precede the creation of the request, which encodes the public key.
            key.set_parameter_encoding(Botan::EC_DOMPAR_ENC_OID);
            // The point is written with both coordinates: for P-256 that is a leading 04 and twice
            // 32 octets, 65 in all.
            key.set_point_encoding(Botan::PointGFp::UNCOMPRESSED);
            Botan::AutoSeeded_RNG rng;
            request = Botan::PKCS10_Request::create(key, subject, extensions, "SHA-256", rng, "", "").BER_encode();
            if (!request.empty()) {
                return true;
            }
        } catch (const std::exception& e) {
            m_logger.LogInfo() << name << " EXCEPTION = " << e.what();
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION";
        }
    }
    // Every failure path arrives here, so a false result comes with an empty request.
    request.clear();
    m_logger.LogInfo() << name << " FAILED!";
    return false;
}

}  // namespace pnc::pnc_common
