/*
 * Issues a contract for a vehicle certificate and packs it into an encoded
 * CertificateInstallationRes, with one chosen fault built in if asked for. Issue makes the
 * contract key and certificate, encrypts the key, has the response signed and encodes it. Three of
 * the faults change the input before signing, so the signature still fits the content;
 * flippedSignature changes the finished tree between signing and encoding.
 */
#include "tools/pnc-exi/ContractBackend.h"

#include <botan/base64.h>
#include <botan/ec_group.h>

#include <optional>
#include <stdexcept>
#include <utility>

#include "tools/pnc-exi/CertificateInstallationRes.h"

namespace pnc::tools {

namespace {

using provisioning::PkiRole;
using provisioning::TestPki;

// ResponseFault::none has no name here, so ParseFault refuses the text "none".
const std::pair<const char*, ResponseFault> kFaultNames[] = {
    {"wrong-vehicle-key", ResponseFault::wrongVehicleKey},
    {"flipped-signature", ResponseFault::flippedSignature},
    {"expired-chain", ResponseFault::expiredChain},
    {"unknown-root", ResponseFault::unknownRoot},
};

// Must follow the element names that CertificateInstallationRes::Signed uses; get_child throws if
// a step of the path is missing.
const char* const kSignatureValuePath = "ns7:V2G_Message.ns7:Header.ns4:Signature.ns4:SignatureValue";

std::unique_ptr<Botan::EC_PublicKey> VehicleKey(const Botan::X509_Certificate& vehicle) {
    std::unique_ptr<Botan::Public_Key> key(vehicle.load_subject_public_key());
    auto* ec = dynamic_cast<Botan::EC_PublicKey*>(key.get());
    // The null test must come first, as domain() is called on the result of the cast.
    if (ec == nullptr || ec->domain() != Botan::EC_Group("secp256r1")) {
        throw std::invalid_argument("the vehicle certificate holds no P-256 key");
    }
    // Ownership moves only after the checks, so when they throw, `key` still frees the object.
    key.release();
    return std::unique_ptr<Botan::EC_PublicKey>(ec);
}

void FlipLastBitOfSignature(boost::property_tree::ptree& message) {
    auto& value = message.get_child(boost::property_tree::ptree::path_type(kSignatureValuePath, '.'));
    std::vector<std::uint8_t> signature = Botan::unlock(Botan::base64_decode(value.data()));
    // Changes the lowest bit of the last octet, which belongs to s: 0x3a becomes 0x3b. The length
    // stays the same, so the value still decodes and only its check fails.
    signature.back() ^= 0x01;
    value.put_value(Botan::base64_encode(signature));
}

}  // namespace

IssuedContract ContractBackend::Issue(const Botan::X509_Certificate& vehicle, const std::string& emaid,
                                      ResponseFault fault) const {
    const std::unique_ptr<Botan::EC_PublicKey> vehicle_key = VehicleKey(vehicle);
    const Botan::EC_Group group("secp256r1");
    IssuedContract issued;
    issued.key = std::make_shared<Botan::ECDSA_PrivateKey>(m_rng, group);
    provisioning::CertificateProfile profile = TestPki::Profile(PkiRole::Contract);
    profile.subject = provisioning::CertificateIssuer::Subject(emaid, "MO");
    if (fault == ResponseFault::expiredChain) {
        // The text is year, month, day and time with a two-digit year: 2020-12-31 23:59:59 UTC.
        // Only the end of validity is replaced; the rest of the profile stays.
        profile.not_after = Botan::X509_Time("201231235959Z", Botan::UTC_TIME);
    }
    issued.certificate = m_pki.IssueAs(PkiRole::Contract, profile, *issued.key, m_rng);

    // A PKI of its own has a V2G root that no vehicle knows.
    std::optional<TestPki> unknown;
    if (fault == ResponseFault::unknownRoot) {
        unknown = TestPki::Generate(m_rng);
    }
    // Only the provisioning chain and its signing key come from the other PKI; the contract chain
    // stays with m_pki. The reference may point into `unknown`, which therefore has to live as
    // long as it is used.
    const TestPki& provisioning = unknown ? *unknown : m_pki;
    // Made whatever the fault is, so that the reference below has an object that lasts until the
    // encryption.
    const Botan::ECDSA_PrivateKey other_vehicle(m_rng, group);
    const Botan::EC_PublicKey& encrypted_for =
        fault == ResponseFault::wrongVehicleKey ? static_cast<const Botan::EC_PublicKey&>(other_vehicle) : *vehicle_key;

    CertificateInstallationRes response;
    response.session_id = Botan::unlock(m_rng.random_vec(8));
    response.provisioning_chain = {provisioning.Certificate(PkiRole::CpsLeaf),
                                   provisioning.Certificate(PkiRole::CpsSubCa2),
                                   provisioning.Certificate(PkiRole::CpsSubCa1)};
    response.contract_chain = {issued.certificate, m_pki.Certificate(PkiRole::MoSubCa2),
                               m_pki.Certificate(PkiRole::MoSubCa1)};
    response.key = ContractKeyEncryption::Encrypt(encrypted_for, *issued.key, m_rng);
    response.emaid = emaid;
    // The key must belong to the first certificate of provisioning_chain, so both are taken from
    // the same PKI.
    boost::property_tree::ptree message = response.Signed(provisioning.Key(PkiRole::CpsLeaf), m_rng);
    if (fault == ResponseFault::flippedSignature) {
        FlipLastBitOfSignature(message);
    }
    issued.exi = CertificateInstallationRes::Encode(message);
    return issued;
}

ResponseFault ContractBackend::ParseFault(const std::string& text) {
    std::string names;
    // The names are gathered on the way, so that when none matches the message can list them all.
    for (const auto& [name, fault] : kFaultNames) {
        if (text == name) {
            return fault;
        }
        names += std::string(names.empty() ? "" : ", ") + name;
    }
    throw std::invalid_argument("unknown fault \"" + text + "\": expected one of " + names);
}

}  // namespace pnc::tools
