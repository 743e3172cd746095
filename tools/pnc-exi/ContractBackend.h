#pragma once

#include <botan/ecdsa.h>
#include <botan/rng.h>
#include <botan/x509cert.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/pnc-provision/TestPki.h"

namespace pnc::tools {

// What a response can have wrong on purpose, so that each refusal can be seen.
enum class ResponseFault {
    none,
    wrongVehicleKey,   // the contract key is encrypted for another key than the vehicle's
    flippedSignature,  // one bit of the SignatureValue is flipped
    expiredChain,      // the contract certificate expired at the end of 2020
    unknownRoot,       // the provisioning chain and its signer are of a V2G root nobody installed
};

// A contract issued by the backend and the CertificateInstallationRes that
// carries it.
struct IssuedContract {
    std::vector<std::uint8_t> exi;
    Botan::X509_Certificate certificate;
    std::shared_ptr<Botan::ECDSA_PrivateKey> key;
};

// The contract backend (mobility operator and certificate provisioning
// service) of a test PKI: it makes a contract key pair, a contract
// certificate under MO Sub-CA 2 whose common name is the eMAID, encrypts the
// key for the vehicle's public key and answers a CertificateInstallationRes
// signed by the CPS leaf, with the chains CPS leaf, CPS Sub-CA 2, CPS Sub-CA 1
// and contract, MO Sub-CA 2, MO Sub-CA 1.
class ContractBackend {
public:
    ContractBackend(const provisioning::TestPki& pki, Botan::RandomNumberGenerator& rng) : m_pki(pki), m_rng(rng) {}

    // Throws std::invalid_argument when the vehicle certificate holds no
    // P-256 key, and the codec's exceptions.
    IssuedContract Issue(const Botan::X509_Certificate& vehicle, const std::string& emaid,
                         ResponseFault fault = ResponseFault::none) const;

    // "wrong-vehicle-key", "flipped-signature", "expired-chain", "unknown-root";
    // throws std::invalid_argument naming the text and these.
    static ResponseFault ParseFault(const std::string& text);

private:
    const provisioning::TestPki& m_pki;
    Botan::RandomNumberGenerator& m_rng;
};

}  // namespace pnc::tools
