#pragma once

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pnc::tools {

// Re-encodes the signed parts of a decoded CertificateInstallationRes the way
// its sender encoded them for signing: each body element the fragment grammar
// covers, on its own, in document order, then SignedInfo with the signature
// grammar.
class SignedParts {
public:
    using Part = std::pair<std::string, std::vector<std::uint8_t>>;  // local name, EXI bytes

    // Throws the codec's exceptions, and std::runtime_error when the message
    // has no CertificateInstallationRes or no SignedInfo.
    static std::vector<Part> encode(const boost::property_tree::ptree& message);
};

}  // namespace pnc::tools
