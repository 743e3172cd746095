#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pnc::pnc_common {

// Re-encodes the signed parts of a decoded CertificateInstallationRes the way
// its sender encoded them for signing: each body element the fragment grammar
// covers on its own, and SignedInfo with the signature grammar.
class SignedParts {
public:
    using Part = std::pair<std::string, std::vector<std::uint8_t>>;  // local name, EXI bytes

    // Every signed body element in document order, then SignedInfo. Throws the
    // codec's exceptions, and std::runtime_error when the message has no
    // CertificateInstallationRes or no SignedInfo.
    static std::vector<Part> encode(const boost::property_tree::ptree& message);

    // One body element, keyed as the tree keys it ("ns5:eMAID"), alone with the
    // fragment grammar. Throws the codec's exceptions.
    static std::vector<std::uint8_t> encode_fragment(const std::string& key, const boost::property_tree::ptree& element);
    // The SignedInfo element alone with the signature grammar. Throws the
    // codec's exceptions.
    static std::vector<std::uint8_t> encode_signed_info(const boost::property_tree::ptree& signed_info);
};

}  // namespace pnc::pnc_common
