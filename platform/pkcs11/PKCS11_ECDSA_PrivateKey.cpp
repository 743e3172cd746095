/*
 * Presents a token EC private key as a Botan signing key. The constructor reads only the curve;
 * the public point stays unset until set_public_point supplies it, and public_key_bits throws
 * until then. Signing is handed to an ECDSA_SignatureOperation made by create_signature_op.
 */
#include "platform/pkcs11/PKCS11_ECDSA_PrivateKey.h"

#include <botan/alg_id.h>
#include <botan/exceptn.h>
#include <botan/pk_ops.h>
#include <botan/workfactor.h>

#include "platform/pkcs11/detail/ECDSA_SignatureOperation.h"
#include "platform/pkcs11/detail/EC_KeyAttributes.h"

namespace Botan::PKCS11 {

PKCS11_ECDSA_PrivateKey::PKCS11_ECDSA_PrivateKey(Session& session, CK_OBJECT_HANDLE handle)
    : Object(session, handle), m_domain(detail::EC_KeyAttributes::Domain(*this)) {}

void PKCS11_ECDSA_PrivateKey::set_public_point(const PointGFp& point) {
    if (!point.on_the_curve()) {
        throw Invalid_Argument("the public point is not on the key's curve");
    }
    m_public_point = point;
}

// The work factor is half the field size in bits: a 256-bit prime gives 128.
size_t PKCS11_ECDSA_PrivateKey::estimated_strength() const { return ecp_work_factor(key_length()); }

size_t PKCS11_ECDSA_PrivateKey::key_length() const { return m_domain.get_p_bits(); }

// True while no point is set, so a true result does not mean that public_key_bits will succeed.
bool PKCS11_ECDSA_PrivateKey::check_key(RandomNumberGenerator& /*rng*/, bool /*strong*/) const {
    return !m_public_point || m_public_point->on_the_curve();
}

AlgorithmIdentifier PKCS11_ECDSA_PrivateKey::algorithm_identifier() const {
    return AlgorithmIdentifier(get_oid(), m_domain.DER_encode(m_parameter_encoding));
}

std::vector<uint8_t> PKCS11_ECDSA_PrivateKey::public_key_bits() const {
    if (!m_public_point) {
        throw Invalid_State("the public point of the token key is not set");
    }
    return m_public_point->encode(m_point_encoding);
}

secure_vector<uint8_t> PKCS11_ECDSA_PrivateKey::private_key_bits() const {
    throw Not_Implemented("a token private key cannot be exported");
}

// The byte length of the curve's order goes along with the key, 32 for a 256-bit order. The rng
// and provider arguments have no effect.
std::unique_ptr<PK_Ops::Signature> PKCS11_ECDSA_PrivateKey::create_signature_op(RandomNumberGenerator& /*rng*/,
                                                                                const std::string& params,
                                                                                const std::string& /*provider*/) const {
    return std::make_unique<detail::ECDSA_SignatureOperation>(*this, params, m_domain.get_order_bytes());
}

}  // namespace Botan::PKCS11
