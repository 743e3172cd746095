// Decoding certificates, path validation against a stored root at authentic
// time, the environment of a certificate, storing certificates, and checking
// that a token key belongs to a certificate.
#include <botan/auto_rng.h>
#include <botan/certstor.h>
#include <botan/x509path.h>

#include <chrono>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"
#include "platform/pkcs11/X509_CertificateProperties.h"

namespace pnc::pnc_common {

namespace {

// Estimated strength in bits, not key length: path validation rejects keys rated below this. A
// P-256 key is rated at 128 and passes.
constexpr std::size_t kMinimumKeyStrength = 80;

}  // namespace

// Decodes in list order, so the output order matches the input order. An empty list succeeds with
// an empty result. If one entry does not decode, the result is false and the vector still holds
// the entries decoded before it, so its contents count only after true.
bool CCryptoLibraryWrapperBotan_new_NUVA::BuildX509CrtFromDataSource(
    const std::forward_list<std::vector<std::uint8_t>>& encoded,
    std::vector<Botan::X509_Certificate>& certificates) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    // Cleared before the connection check, so certificates from an earlier call do not survive an
    // early return.
    certificates.clear();
    if (!ConnectionReady("BuildX509CrtFromDataSource")) {
        return false;
    }
    try {
        for (const auto& der : encoded) {
            certificates.emplace_back(der);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// The chain is accepted when it validates at the time from GetCurrentTime_X509_Time and ends in
// exactly the root stored under root_label. A missing root, an unavailable time or an exception
// leaves the result false. An empty chain makes the Botan call throw and so ends in false as well.
bool CCryptoLibraryWrapperBotan_new_NUVA::CheckCrtX509PathValidation(
    const std::string& root_label, const std::vector<Botan::X509_Certificate>& chain) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "CheckCrtX509PathValidation";
    bool success = false;
    if (ConnectionReady(name) && !root_label.empty()) {
        try {
            auto root = m_token_objects.RootCertificateOf(root_label);
            if (!root) {
                // Parsing a self-signed root checks its signature: worth doing once.
                root = StoredCertificate(root_label);
                if (root) {
                    m_token_objects.KeepRootCertificate(root_label, root);
                }
            }
            // Validity periods are judged against this time, not the system clock. If it cannot be
            // obtained, validation is not attempted.
            Botan::X509_Time now;
            if (root && GetCurrentTime_X509_Time(now)) {
                // The store is built for this call and holds the one root, so no other anchor can
                // take part in the validation.
                Botan::Certificate_Store_In_Memory trusted;
                trusted.add_certificate(*root);
                // Revocation information is not required, neither for the end certificate nor for
                // the intermediates, and the zero age sets no limit on OCSP responses.
                const Botan::Path_Validation_Restrictions restrictions(false, kMinimumKeyStrength, false,
                                                                       std::chrono::seconds(0));
                // The empty host name and the unspecified usage leave out those two checks. The
                // zero timeout and the empty response list mean that no OCSP request goes out and
                // none is supplied.
                Botan::Path_Validation_Result result =
                    Botan::x509_path_validate(chain, restrictions, trusted, "", Botan::Usage_Type::UNSPECIFIED,
                                              now.to_std_timepoint(), std::chrono::milliseconds(0), {});
                // Trust only the stored root, whatever else the chain brings.
                success = result.successful_validation() && result.trust_root() == *root;
                if (!success) {
                    // The log then shows this one status for each rejected chain, in place of the
                    // detailed reason Botan gave.
                    result = Botan::Path_Validation_Result(Botan::Certificate_Status_Code::CANNOT_ESTABLISH_TRUST);
                }
                m_logger.LogInfo() << name << "  Result = " << result.result_string();
                m_logger.LogInfo() << name << "  Warning = " << result.warnings_string();
            }
        } catch (...) {
            m_logger.LogInfo() << name << " : EXCEPTION!";
            success = false;
        }
    }
    m_logger.LogInfo() << name << " - " << OutcomeText(success) << " - for Root label = " << root_label;
    return success;
}

// The return value says whether the certificate could be examined; public_environment carries the
// answer. After a failure the flag is false, the same as for a private certificate, so the return
// value must be checked first.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetEnvironmentTypeFromX509(const std::vector<std::uint8_t>& encoded_certificate,
                                                                     bool& public_environment) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "GetEnvironmentTypeFromX509";
    public_environment = false;
    if (!ConnectionReady(name)) {
        return false;
    }
    bool result = false;
    try {
        const Botan::X509_Certificate certificate(encoded_certificate);
        const Botan::OID domain_component(m_oid_domain_component);
        // Both names are searched, so a match in either the issuer or the subject is enough. The
        // pointers refer into certificate, which outlives the loop.
        for (const Botan::X509_DN* name_of : {&certificate.issuer_dn(), &certificate.subject_dn()}) {
            for (const auto& [oid, value] : name_of->dn_info()) {
                // The comparison is exact and case-sensitive. Once set, the flag is not taken back
                // by later entries, so the position of the matching component does not matter.
                if (oid == domain_component && value.value() == "CPO") {
                    public_environment = true;
                }
            }
        }
        result = true;
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION";
        public_environment = false;
    }
    m_logger.LogInfo() << name << " - " << (result ? "SUCCESSFULLY" : "FAILED") << " environment type: "
                       << (public_environment ? "Public-V2G" : "Private-PE");
    return result;
}

// The locking entry point. Code that already holds the lock, such as InstallCARootCertififcates,
// uses the _int form, since locking the mutex twice would deadlock.
bool CCryptoLibraryWrapperBotan_new_NUVA::AddNewCrtX509ToStore(const Botan::X509_Certificate& certificate,
                                                               const std::string& label, const std::string& emaid) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    return ConnectionReady("AddNewCrtX509ToStore") && AddNewCrtX509ToStore_int(certificate, label, emaid);
}

// Requires the operation lock to be held. True means that the token accepted the object and that
// the check of its files on disk passed as well.
bool CCryptoLibraryWrapperBotan_new_NUVA::AddNewCrtX509ToStore_int(const Botan::X509_Certificate& certificate,
                                                                   const std::string& label,
                                                                   const std::string& emaid) {
    const std::string name = "AddNewCrtX509ToStore_int";
    if (!ConnectionReady(name) || label.empty()) {
        return false;
    }
    bool result = false;
    try {
        // Announced before the token is touched, so that it has happened even when a later step
        // throws.
        TokenObjectsChanging();
        // The list of files must be taken before the creation, because MadeSinceWhole judges the
        // new object against it.
        const auto files = platform::SoftHsmTokenStore::ObjectFiles();
        Botan::PKCS11::X509_CertificateProperties properties(certificate);
        properties.add_label(label);  // a label that does not convert throws before any token call
        // Not private makes the certificate readable without a login; the token attribute below
        // makes it outlast the session.
        properties.add_bool(CKA_PRIVATE, false);
        properties.add_bool(CKA_TOKEN, true);
        // Without an emaid no CKA_ID is added to the template. Root certificates take this path,
        // as they are installed with an empty one.
        if (!emaid.empty()) {
            m_logger.LogInfo() << name << " with labels: " << label << " storing the emaid = " << emaid;
            properties.add_string(CKA_ID, emaid);
        }
        Botan::PKCS11::Object::create(*m_tee_connection->m_session, properties);
        result = platform::SoftHsmTokenStore::MadeSinceWhole(files);
    } catch (const std::exception& e) {
        m_logger.LogInfo() << name << " specific EXCEPTION for labels: " << label << " -> " << e.what();
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION on label = " << label;
    }
    if (!result) {
        // What a failed creation left is seen by its label once the token has read its files again.
        RebuildConnection();
    }
    m_logger.LogInfo() << name << " - " << OutcomeText(result) << " for label = " << label;
    return result;
}

// Pairs certificates and labels by position. Surplus labels are ignored, but no certificates at
// all, or more certificates than labels, fail before anything is stored. With 2 certificates and 3
// labels, the first two labels are used.
bool CCryptoLibraryWrapperBotan_new_NUVA::InstallCARootCertififcates(
    const std::vector<Botan::X509_Certificate>& certificates, const std::forward_list<std::string>& labels) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    if (!ConnectionReady("InstallCARootCertififcates") || labels.empty()) {
        return false;
    }
    const auto label_count = static_cast<std::uint16_t>(std::distance(labels.begin(), labels.end()));
    bool result = !certificates.empty() && certificates.size() <= label_count;
    auto label = labels.begin();
    // Stops at the first certificate that cannot be stored. Those stored before it stay in the
    // token, so false does not mean that nothing was installed.
    for (auto certificate = certificates.begin(); result && certificate != certificates.end(); ++certificate, ++label) {
        result = AddNewCrtX509ToStore_int(*certificate, *label, "");
    }
    return result;
}

// Compares public key data without making a signature. False stands for a mismatch as well as for
// a missing key or a comparison that threw.
bool CCryptoLibraryWrapperBotan_new_NUVA::ComparePublicKeys(const Botan::X509_Certificate& certificate,
                                                            const std::string& private_key_label,
                                                            bool&& compare_fingerprints) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "ComparePublicKeys";
    m_logger.LogInfo() << name << " IN for contr pivkey label = " << private_key_label;
    if (!ConnectionReady(name) || private_key_label.empty()) {
        return false;
    }
    try {
        const auto handles = FindByLabelText(ObjectClass::PrivateKey, private_key_label);
        if (handles.empty()) {
            return false;
        }
        // If several private keys share the label, the first handle found is the one compared.
        const Botan::PKCS11::PKCS11_ECDSA_PrivateKey key(*m_tee_connection->m_session, handles.front());
        const auto certificate_key = certificate.load_subject_public_key();
        // One way compares SHA-256 fingerprints, the other the encoded public key bits directly.
        if (compare_fingerprints) {
            return certificate_key->fingerprint_public("SHA-256") == key.fingerprint_public("SHA-256");
        }
        return certificate_key->public_key_bits() == key.public_key_bits();
    } catch (...) {
        m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::ComparePublicKeys 1 EXCEPTION ";
        return false;
    }
}

// Checks the pairing by use: the token key signs a random message and the key from the certificate
// must verify it. The public half of the token key is therefore not needed.
bool CCryptoLibraryWrapperBotan_new_NUVA::VerifyPublicContractKey(const Botan::X509_Certificate& certificate,
                                                                  const std::string& private_key_label) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::VerifyPublicContractKey  IN for contr pivkey label = "
                       << private_key_label;
    if (!ConnectionReady("VerifyPublicContractKey") || private_key_label.empty()) {
        return false;
    }
    Botan::AutoSeeded_RNG rng;
    std::vector<std::uint8_t> message;
    rng.random_vec(message, 32);
    // Signing overwrites its buffer with the signature, so it works on a copy and message stays
    // available for the verification.
    std::vector<std::uint8_t> signature = message;
    // The internal signing form: this operation already holds the lock.
    if (!SignData(signature, private_key_label, CRYPTO_HASH_ALGORITHM::E_HASH_EMSA1_SHA256, Botan::IEEE_1363)) {
        return false;
    }
    std::unique_ptr<Botan::Public_Key> certificate_key;
    try {
        certificate_key = certificate.load_subject_public_key();
    } catch (...) {
        return false;
    }
    // Padding and format must match those used for signing above, otherwise a matching key pair
    // would be rejected. This overload takes no lock, so it can be called while the lock is held.
    return SignatureValidation(*certificate_key, message, signature, CRYPTO_HASH_ALGORITHM::E_HASH_EMSA1_SHA256,
                               Botan::IEEE_1363);
}

}  // namespace pnc::pnc_common
