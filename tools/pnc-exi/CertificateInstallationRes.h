#pragma once

#include <botan/pk_keys.h>
#include <botan/rng.h>
#include <botan/x509cert.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pnc-exi/ContractKeyEncryption.h"

namespace pnc::tools {

// A CertificateInstallationRes with ResponseCode OK as a backend sends it.
// The four signed body elements carry the Ids id1 to id4 in document order
// (ContractSignatureCertChain, ContractSignatureEncryptedPrivateKey,
// DHpublickey, eMAID); SAProvisioningCertificateChain carries none.
struct CertificateInstallationRes {
    std::vector<std::uint8_t> session_id;                     // 8 octets
    std::vector<Botan::X509_Certificate> provisioning_chain;  // the signer first, then its Sub-CA 2 and Sub-CA 1
    std::vector<Botan::X509_Certificate> contract_chain;      // the contract, then MO Sub-CA 2 and MO Sub-CA 1
    EncryptedContractKey key;
    std::string emaid;

    // The message as the EXI decoder gives it: the header's SignedInfo holds
    // one Reference per signed element (the SHA-256 digest of its EXI
    // fragment, canonical EXI) and the SignatureValue is `signer`'s ECDSA
    // signature with SHA-256 over the EXI of SignedInfo, r || s. Throws when
    // a chain is empty, and the codec's exceptions.
    boost::property_tree::ptree Signed(const Botan::Private_Key& signer, Botan::RandomNumberGenerator& rng) const;

    // The message tree as an EXI stream. Throws the codec's exceptions.
    static std::vector<std::uint8_t> Encode(const boost::property_tree::ptree& message);
};

}  // namespace pnc::tools
