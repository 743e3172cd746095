#pragma once

#include <botan/ec_group.h>
#include <botan/pk_keys.h>
#include <botan/point_gfp.h>

#include <optional>

#include "platform/pkcs11/Object.h"

namespace Botan::PKCS11 {

// A token EC private key usable wherever Botan takes a Private_Key for
// signing (PK_Signer, PKCS10_Request::create): the token signs, the key never
// leaves it. The token does not hand out a private key's public point; set it
// with set_public_point before anything needs the public key (a request's
// subject key, for example). Session and module must outlive it.
class PKCS11_ECDSA_PrivateKey final : public virtual Private_Key, public Object {
public:
    // Reads the curve from the token; throws when the object has none.
    PKCS11_ECDSA_PrivateKey(Session& session, CK_OBJECT_HANDLE handle);

    void set_public_point(const PointGFp& point);
    void set_parameter_encoding(EC_Group_Encoding encoding) { m_parameter_encoding = encoding; }
    void set_point_encoding(PointGFp::Compression_Type encoding) { m_point_encoding = encoding; }
    const EC_Group& domain() const { return m_domain; }

    std::string algo_name() const override { return "ECDSA"; }
    size_t estimated_strength() const override;
    size_t key_length() const override;
    bool check_key(RandomNumberGenerator& rng, bool strong) const override;
    AlgorithmIdentifier algorithm_identifier() const override;
    // Throws Invalid_State while the public point is not set.
    std::vector<uint8_t> public_key_bits() const override;
    size_t message_parts() const override { return 2; }
    size_t message_part_size() const override { return m_domain.get_order_bytes(); }
    // Throws: the key is not extractable.
    secure_vector<uint8_t> private_key_bits() const override;

    std::unique_ptr<PK_Ops::Signature> create_signature_op(RandomNumberGenerator& rng, const std::string& params,
                                                           const std::string& provider) const override;

private:
    EC_Group m_domain;
    std::optional<PointGFp> m_public_point;
    EC_Group_Encoding m_parameter_encoding = EC_DOMPAR_ENC_OID;
    PointGFp::Compression_Type m_point_encoding = PointGFp::UNCOMPRESSED;
};

}  // namespace Botan::PKCS11
