// ISO 15118-2 contract key: ECDH with the vehicle's token key and the
// response's ephemeral key, the KDF inside the token, and the AES-CBC
// decryption of the contract's private key into a new token object.
#include <botan/auto_rng.h>
#include <botan/ec_group.h>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/pkcs11/EC_PrivateKeyUnwrapProperties.h"
#include "platform/pkcs11/PKCS11_Aes_Sym_Key.h"
#include "platform/pkcs11/PKCS11_CBC_Decryption.h"
#include "platform/pkcs11/PKCS11_ECDH_KeyAgreement.h"
#include "platform/pkcs11/PKCS11_KeyWrapper.h"
#include "platform/pkcs11/ScopedSessionObject.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"

namespace pnc::pnc_common {

namespace {

const char* const kCurve = "secp256r1";
constexpr std::size_t kUncompressedPointLength = 65;
constexpr std::size_t kIvLength = 16;
constexpr std::size_t kScalarLength = 32;
constexpr std::size_t kAesKeyLength = 16;

// A 65-octet uncompressed point on P-256; checked in software before the
// token sees it.
bool IsUncompressedP256Point(const std::vector<std::uint8_t>& point) {
    if (point.size() != kUncompressedPointLength || point.front() != 0x04) {
        return false;
    }
    try {
        return Botan::EC_Group(kCurve).OS2ECP(point).on_the_curve();
    } catch (...) {
        return false;
    }
}

}  // namespace

bool CCryptoLibraryWrapperBotan_new_NUVA::DeriveSessionDiffieHellmanKey(const std::string& private_key_label,
                                                                        const std::vector<std::uint8_t>& peer_public_key,
                                                                        unsigned long& key_handle) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "DeriveSessionDiffieHellmanKey";
    m_logger.LogInfo() << name << " In";
    if (!ConnectionReady(name) || private_key_label.empty() || peer_public_key.empty()) {
        return false;
    }
    if (!IsUncompressedP256Point(peer_public_key)) {
        m_logger.LogInfo() << name << " FAILED - the peer key is not an uncompressed P-256 point";
        return false;
    }
    try {
        const auto handles = FindByLabelText(ObjectClass::PrivateKey, private_key_label);
        if (handles.empty()) {
            return false;
        }
        const Botan::PKCS11::PKCS11_ECDH_PrivateKey key(*m_tee_connection->m_session, handles.front());
        Botan::AutoSeeded_RNG rng;
        const Botan::PKCS11::PKCS11_ECDH_KeyAgreement agreement(key, rng, "SP800-56A-C11(SHA256-SP800-56C)", "");
        // AlgorithmID 01, PartyUInfo "U", PartyVInfo "V".
        const std::vector<std::vector<std::uint8_t>> inputs = {peer_public_key, {0x01}, {0x55}, {0x56}};
        const unsigned long derived = agreement.derive_key_handle(kAesKeyLength, inputs);
        key_handle = derived;
        m_logger.LogInfo() << name << ": secret_hndl = " << derived;
        return true;
    } catch (const std::exception& e) {
        m_logger.LogInfo() << name << " specific EXCEPTION: " << e.what();
    } catch (...) {
        m_logger.LogInfo() << name << ": EXCEPTION";
    }
    return false;
}

CCryptoLibraryWrapperBotan_new_NUVA::Unwrapping CCryptoLibraryWrapperBotan_new_NUVA::UnwrapPrivateKey(
    const std::vector<std::uint8_t>& encrypted_key, const std::string& new_label, const unsigned long& key_handle) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "UnwrapAsymetricPrivateKey";
    Unwrapping outcome = Unwrapping::Refused;
    m_logger.LogInfo() << name << " In";
    if (!ConnectionReady(name)) {
        return Unwrapping::Refused;
    }
    try {
        Botan::PKCS11::Session& session = *m_tee_connection->m_session;
        const Botan::PKCS11::PKCS11_Aes_Sym_Key aes_key(session, key_handle);
        // The derived key serves this one decryption; it goes whatever happens,
        // also when the input is refused.
        Botan::PKCS11::ScopedSessionObject used_key(session, aes_key.is_session_object() ? key_handle
                                                                                          : CK_INVALID_HANDLE);
        // IV and exactly one P-256 scalar in whole blocks; anything else never
        // reaches the decryption.
        if (new_label.empty() || encrypted_key.size() != kIvLength + kScalarLength) {
            m_logger.LogInfo() << name << " FAILED - no label, or the encrypted key is not an IV and a 32-octet key";
            return Unwrapping::Refused;
        }
        Botan::PKCS11::PKCS11_CBC_Decryption decryption(aes_key, "ignored");
        decryption.set_iv(std::vector<std::uint8_t>(encrypted_key.begin(), encrypted_key.begin() + kIvLength));
        Botan::PKCS11::EC_PrivateKeyUnwrapProperties properties(
            Botan::EC_Group(kCurve).DER_encode(Botan::EC_DOMPAR_ENC_OID));
        properties.add_bool(CKA_SENSITIVE, true);
        properties.add_bool(CKA_EXTRACTABLE, false);
        properties.add_label(new_label);
        properties.add_bool(CKA_TOKEN, true);
        properties.add_bool(CKA_SIGN, true);
        properties.add_bool(CKA_DECRYPT, true);
        const std::vector<std::uint8_t> ciphertext(encrypted_key.begin() + kIvLength, encrypted_key.end());
        // Only the unwrapped key is a new labelled object; a refused input leaves the kept objects.
        TokenObjectsChanging();
        const auto files = platform::SoftHsmTokenStore::ObjectFiles();
        Botan::PKCS11::PKCS11_KeyWrapper(decryption).unwrapKey(ciphertext, properties);
        if (platform::SoftHsmTokenStore::MadeSinceWhole(files)) {
            return Unwrapping::Stored;
        }
        outcome = Unwrapping::NotStored;
    } catch (const Botan::PKCS11::PKCS11_KeyWrapper::NotStored&) {
        m_logger.LogInfo() << name << ": EXCEPTION - the token cannot store the key";
        outcome = Unwrapping::NotStored;
    } catch (...) {
        m_logger.LogInfo() << name << ": EXCEPTION";
    }
    // What a failed creation left is seen by its label once the token has read its files again.
    RebuildConnection();
    return outcome;
}

}  // namespace pnc::pnc_common
