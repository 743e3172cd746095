// Key pairs in the token, signing with a token key, verification in software
// and the digests of signed fragments.
#include <botan/ec_group.h>
#include <botan/hash.h>
#include <botan/pubkey.h>
#include <botan/system_rng.h>
#include <botan/x509cert.h>

#include <memory>
#include <stdexcept>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/pkcs11/EC_KeyPairGenerator.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"

namespace pnc::pnc_common {

namespace {

// Length of a SHA-256 digest in bytes, used to check a received digest before it is compared.
constexpr std::size_t kDigestLength = 32;

}  // namespace

// Maps the enumeration to the padding names handed to the Botan signer and verifier. A value
// outside the listed cases returns false and leaves output untouched. Signing and verification
// both use this table, so they cannot drift apart in naming.
bool CCryptoLibraryWrapperBotan_new_NUVA::CryptHashAlgoString(const CRYPTO_HASH_ALGORITHM& padding,
                                                              std::string& output) const {
    switch (padding) {
        case CRYPTO_HASH_ALGORITHM::E_HASH_EMSA1_SHA256: output = "EMSA1(SHA-256)"; return true;
        case CRYPTO_HASH_ALGORITHM::E_HASH_EMSA3_SHA256: output = "EMSA3(SHA-256)"; return true;
        case CRYPTO_HASH_ALGORITHM::E_HASH_EMSA1_SHA1: output = "EMSA1(SHA-1)"; return true;
        case CRYPTO_HASH_ALGORITHM::E_HASH_EMSA2_SHA1: output = "EMSA2(SHA-1)"; return true;
        case CRYPTO_HASH_ALGORITHM::E_HASH_EMSA3_SHA1: output = "EMSA3(SHA-1)"; return true;
        case CRYPTO_HASH_ALGORITHM::E_HASH_EMSA4_SHA1: output = "EMSA4(SHA-1)"; return true;
        case CRYPTO_HASH_ALGORITHM::E_HASH_EMSA_PKCS1_V1_5_SHA1: output = "EMSA-PKCS1-v1_5(SHA-1)"; return true;
        case CRYPTO_HASH_ALGORITHM::E_HASH_RAW: output = "Raw"; return true;
    }
    return false;
}

// Creates a P-256 pair as lasting token objects. Success needs both the generation and the check
// of the files on disk. When the connection is not ready, nothing is attempted and the rebuild at
// the end is skipped.
bool CCryptoLibraryWrapperBotan_new_NUVA::CreateNewPKeyPair(const std::string& private_key_label,
                                                            const std::string& public_key_label) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "CreateNewPKeyPair";
    const bool ready = ConnectionReady(name);
    m_logger.LogInfo() << name << " START for labels: " << private_key_label << " / " << public_key_label;
    bool result = false;
    if (ready) {
        try {
            TokenObjectsChanging();
            // Taken before the generation, so that the later check can tell the new files from
            // those already there.
            const auto files = platform::SoftHsmTokenStore::ObjectFiles();
            // The curve is given by its object identifier rather than by explicit parameters, in
            // the DER form that CKA_EC_PARAMS takes.
            const auto curve = Botan::EC_Group("secp256r1").DER_encode(Botan::EC_DOMPAR_ENC_OID);
            Botan::PKCS11::AttributeContainer public_template(ObjectClass::PublicKey);
            public_template.add_numeric(CKA_KEY_TYPE, CKK_EC);
            public_template.add_binary(CKA_EC_PARAMS, curve);
            public_template.add_label(public_key_label);  // labels that do not convert throw here
            public_template.add_bool(CKA_TOKEN, true);
            // The public key can be found without a login, while the private template below asks
            // for one. Both are fixed after creation through CKA_MODIFIABLE.
            public_template.add_bool(CKA_PRIVATE, false);
            public_template.add_bool(CKA_DERIVE, true);
            public_template.add_bool(CKA_MODIFIABLE, false);
            Botan::PKCS11::AttributeContainer private_template(ObjectClass::PrivateKey);
            private_template.add_numeric(CKA_KEY_TYPE, CKK_EC);
            private_template.add_label(private_key_label);
            private_template.add_bool(CKA_TOKEN, true);
            private_template.add_bool(CKA_PRIVATE, true);
            // Sensitive and not extractable together keep the private value inside the token, so
            // signing has to go through a handle to the key.
            private_template.add_bool(CKA_SENSITIVE, true);
            private_template.add_bool(CKA_EXTRACTABLE, false);
            private_template.add_bool(CKA_DERIVE, true);
            private_template.add_bool(CKA_SIGN, true);
            private_template.add_bool(CKA_MODIFIABLE, false);
            Botan::PKCS11::EC_KeyPairGenerator::generate(*m_tee_connection->m_session, public_template,
                                                         private_template);
            if (!platform::SoftHsmTokenStore::MadeSinceWhole(files)) {
                // Thrown inside the try block so that an incomplete pair takes the same path as a
                // failed generation: it is logged, result stays false and the connection is
                // rebuilt.
                throw std::runtime_error("the key pair is not whole on the disk");
            }
            m_logger.LogInfo() << name << " SUCCESSFULLY create privlkey = " << private_key_label;
            m_logger.LogInfo() << name << " SUCCESSFULLY create publkey = " << public_key_label;
            result = true;
        } catch (const std::exception& e) {
            m_logger.LogInfo() << name << " specific EXCEPTION for labels: " << private_key_label << " / "
                               << public_key_label << " -> " << e.what();
        } catch (...) {
            m_logger.LogInfo() << name << " general EXCEPTION for labels: " << private_key_label << " / "
                               << public_key_label;
        }
        if (!result) {
            // What a failed creation left is seen by its labels once the token has read its files again.
            RebuildConnection();
        }
    }
    m_logger.LogInfo() << name << " END for labels: " << private_key_label << " / " << public_key_label;
    return result;
}

// The locking entry point for signing. On success data is replaced by the signature; on failure it
// keeps the original bytes. The signature is in IEEE 1363 form, r followed by s at fixed width,
// which makes 64 bytes for a P-256 key.
bool CCryptoLibraryWrapperBotan_new_NUVA::SignData(std::vector<std::uint8_t>& data,
                                                   const std::string& private_key_label,
                                                   bool&& with_hashing) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    bool result = false;
    if (ConnectionReady("SignData")) {
        // Resolves to the overload that takes a label and does not lock. Without hashing the bytes
        // are signed as they are, so the caller is expected to pass a finished digest.
        result = SignData(data, private_key_label,
                          with_hashing ? CRYPTO_HASH_ALGORITHM::E_HASH_EMSA1_SHA256 : CRYPTO_HASH_ALGORITHM::E_HASH_RAW,
                          Botan::IEEE_1363);
    }
    m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::SignData 0 - withHashing =  " << with_hashing
                       << " res = " << OutcomeText(result) << " pk label = " << private_key_label;
    return result;
}

// Expects the lock to be held. It tries the key object kept for the label first and searches the
// token when there is none or its handle has become invalid. Empty data or an empty label is
// refused.
bool CCryptoLibraryWrapperBotan_new_NUVA::SignData(std::vector<std::uint8_t>& data,
                                                   const std::string& private_key_label,
                                                   CRYPTO_HASH_ALGORITHM&& padding,
                                                   Botan::Signature_Format&& format) const {
    if (!ConnectionReady("SignData") || data.empty() || private_key_label.empty()) {
        return false;
    }
    bool result = false;
    try {
        bool signed_with_kept_key = false;
        if (const auto kept = m_token_objects.SigningKeyOf(private_key_label)) {
            try {
                // Padding and format are passed as copies because the second attempt below still
                // needs the originals. The final true asks for an invalid handle to be thrown
                // instead of being reported as false.
                result = SignData(data, *kept, CRYPTO_HASH_ALGORITHM(padding), Botan::Signature_Format(format), true);
                // Reached whenever the call returns, even with false. Failures other than an
                // invalid handle therefore do not lead to a second attempt.
                signed_with_kept_key = true;
            } catch (const Botan::PKCS11::PKCS11_ReturnError&) {
                // The token lost the object behind the kept handle: the label is looked up again.
                m_token_objects.ForgetSigningKey(private_key_label);
            }
        }
        if (!signed_with_kept_key) {
            const auto handles = FindByLabelText(ObjectClass::PrivateKey, private_key_label);
            // No match is not an exception: result simply stays false. With several matches the
            // first handle is used.
            if (!handles.empty()) {
                // Shared ownership lets the key object be kept for later signatures while this
                // call is still using it.
                const auto key = std::make_shared<const Botan::PKCS11::PKCS11_ECDSA_PrivateKey>(
                    *m_tee_connection->m_session, handles.front());
                m_token_objects.KeepSigningKey(private_key_label, key);
                result = SignData(data, *key, std::move(padding), std::move(format));
            }
        }
        m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::SignData 1 - " << OutcomeText(result)
                           << " on label = " << private_key_label;
    } catch (...) {
        m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::SignData 1 EXCEPTION on label = "
                           << private_key_label;
        result = false;
    }
    return result;
}

// The overload that does the signing, on a key object the caller has already resolved. An unknown
// padding is refused before the token is used.
bool CCryptoLibraryWrapperBotan_new_NUVA::SignData(std::vector<std::uint8_t>& data,
                                                   const Botan::PKCS11::PKCS11_ECDSA_PrivateKey& key,
                                                   CRYPTO_HASH_ALGORITHM&& padding,
                                                   Botan::Signature_Format&& format,
                                                   bool rethrow_invalid_handle) const {
    std::string padding_text;
    if (!ConnectionReady("SignData") || !CryptHashAlgoString(padding, padding_text)) {
        return false;
    }
    try {
        // The token draws its own nonce; the generator only satisfies the interface.
        Botan::RandomNumberGenerator& rng = Botan::system_rng();
        Botan::PK_Signer signer(key, rng, padding_text, format, "");
        std::vector<std::uint8_t> signature = signer.sign_message(data, rng);
        const bool result = !signature.empty();
        // The input is replaced only once a signature exists, which is what lets the caller retry
        // with the same buffer.
        if (result) {
            data = std::move(signature);
        }
        m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::SignData 2 - " << OutcomeText(result);
        return result;
    } catch (const Botan::PKCS11::PKCS11_ReturnError& error) {
        const auto code = error.get_return_value();
        // Two codes mean that the handle no longer names a usable object, which a new lookup may
        // cure. Other token errors would not be helped by it and are reported as false. The
        // rethrow leaves this function, since the catch-all below belongs to the same try block.
        if (rethrow_invalid_handle && (code == CKR_KEY_HANDLE_INVALID || code == CKR_OBJECT_HANDLE_INVALID)) {
            throw;
        }
        m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::SignData 2 EXCEPTION";
        return false;
    } catch (...) {
        m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::SignData 2 EXCEPTION";
        return false;
    }
}

// The overload where the other verification paths end. False covers a wrong signature, an unknown
// padding, a key that did not pass its check and an exception.
bool CCryptoLibraryWrapperBotan_new_NUVA::SignatureValidation(const Botan::Public_Key& key,
                                                              const std::vector<std::uint8_t>& message,
                                                              const std::vector<std::uint8_t>& signature,
                                                              CRYPTO_HASH_ALGORITHM&& padding,
                                                              Botan::Signature_Format&& format) const {
    // No operation lock: no token object is used, so verifications may run
    // beside a token operation.
    const std::string name = "SignatureValidation";
    m_logger.LogInfo() << name << " 2 IN ";
    std::string padding_text;
    Botan::RandomNumberGenerator& rng = Botan::system_rng();
    // The || chain stops at the first failure, so the key check runs only for a known padding and
    // no verifier is built for a key that failed it. Because no lock is held here, several threads
    // may reach this check at once.
    if (!ConnectionReady(name) || !CryptHashAlgoString(padding, padding_text) ||
        !m_checked_public_keys.Check(key, rng)) {
        return false;
    }
    try {
        Botan::PK_Verifier verifier(key, padding_text, format, "");
        const bool result = verifier.verify_message(message, signature);
        m_logger.LogInfo() << name << " 2 res -> " << (result ? "SUCCESSFULLY" : "FAILED");
        return result;
    } catch (...) {
        m_logger.LogInfo() << name << " 2 EXCEPTION ";
        return false;
    }
}

// Takes no lock, so the overloads below can call it while holding theirs. It fixes the format to
// DER, whereas the bool form of SignData produces IEEE 1363; signatures from there need the
// overload with an explicit format.
bool CCryptoLibraryWrapperBotan_new_NUVA::SignatureValidation(const Botan::Public_Key& key,
                                                              const std::vector<std::uint8_t>& message,
                                                              const std::vector<std::uint8_t>& signature,
                                                              bool&& with_hashing) const {
    const std::string name = "SignatureValidation";
    m_logger.LogInfo() << name << " 1 IN ";
    if (!ConnectionReady(name)) {
        return false;
    }
    return SignatureValidation(
        key, message, signature,
        with_hashing ? CRYPTO_HASH_ALGORITHM::E_HASH_EMSA1_SHA256 : CRYPTO_HASH_ALGORITHM::E_HASH_RAW,
        Botan::DER_SEQUENCE);
}

// Decodes the certificate, takes out its public key and verifies with that. The certificate's own
// validity, issuer and usage are not examined here; chains are judged by
// CheckCrtX509PathValidation.
bool CCryptoLibraryWrapperBotan_new_NUVA::SignatureValidation(const std::vector<std::uint8_t>& encoded_certificate,
                                                              const std::vector<std::uint8_t>& message,
                                                              const std::vector<std::uint8_t>& signature,
                                                              bool&& with_hashing) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "SignatureValidation";
    if (!ConnectionReady(name)) {
        return false;
    }
    m_logger.LogInfo() << name << " 0.0 IN ";
    std::unique_ptr<Botan::Public_Key> key;
    try {
        // Decoding and key loading share one try block, so a malformed certificate and an unusable
        // key both end in false.
        key = Botan::X509_Certificate(encoded_certificate).load_subject_public_key();
    } catch (...) {
        m_logger.LogInfo() << name << " 0.0 EXCEPTION ";
        return false;
    }
    // with_hashing is a named parameter and thus an lvalue, so std::move is needed to bind it to
    // the bool&& of the next overload.
    return SignatureValidation(*key, message, signature, std::move(with_hashing));
}

// The same path for a certificate that is already decoded, which saves parsing it again.
bool CCryptoLibraryWrapperBotan_new_NUVA::SignatureValidation(const Botan::X509_Certificate& certificate,
                                                              const std::vector<std::uint8_t>& message,
                                                              const std::vector<std::uint8_t>& signature,
                                                              bool&& with_hashing) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "SignatureValidation";
    m_logger.LogInfo() << name << " 0 IN ";
    if (!ConnectionReady(name)) {
        return false;
    }
    // The loaded key is owned here and passed on by reference, so it has to live until the
    // verification returns.
    std::unique_ptr<Botan::Public_Key> key;
    try {
        key = certificate.load_subject_public_key();
    } catch (...) {
        return false;
    }
    return SignatureValidation(*key, message, signature, std::move(with_hashing));
}

// Hashes the fragment bytes with SHA-256 and compares the outcome with the digest delivered
// alongside. It shows that the two agree; who produced them is a matter for the signature check.
bool CCryptoLibraryWrapperBotan_new_NUVA::ValidateFragmentsWithDigest(const FragmentData_& fragment) const {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "ValidateFragmentsWithDigest";
    if (!ConnectionReady(name)) {
        return false;
    }
    try {
        const auto sha256 = Botan::HashFunction::create_or_throw("SHA-256");
        sha256->update(fragment.exi_fragment);
        const auto digest = sha256->final();
        // The length is tested first because std::equal takes its count from the computed digest
        // and would read past a shorter digest_value. A value of 31 or 33 bytes is therefore a
        // mismatch without any comparison.
        const bool result = fragment.digest_value.size() == kDigestLength &&
                            std::equal(digest.begin(), digest.end(),
                                       reinterpret_cast<const uint8_t*>(fragment.digest_value.data()));
        m_logger.LogInfo() << name << (result ? " - SUCCESSFULLY!" : " - FAILED");
        return result;
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION";
        return false;
    }
}

}  // namespace pnc::pnc_common
