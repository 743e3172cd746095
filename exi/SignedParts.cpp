/*
 * Turns a decoded message tree back into one EXI byte string per signed element. encode() finds
 * the response and SignedInfo by their prefixed paths, then passes each signed body child to
 * encode_fragment and SignedInfo to encode_signed_info. Each call uses a new encoder, so the parts
 * share nothing but the read-only grammars.
 */
#include "exi/SignedParts.h"

#include <stdexcept>

#include "exi/ExiEncoder.h"
#include "exi/SharedGrammars.h"
#include "exi/TreeEntryTable.h"

namespace pnc::pnc_common {
namespace {

using boost::property_tree::ptree;

const char* const kResponsePath = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
const char* const kSignedInfoPath = "ns7:V2G_Message.ns7:Header.ns4:Signature.ns4:SignedInfo";

// The body children that are not signed on their own.
bool is_unsigned(const std::string& name) {
    return name == "ResponseCode" || name == "SAProvisioningCertificateChain" || name == "<xmlattr>";
}

}  // namespace

std::vector<std::uint8_t> SignedParts::encode_fragment(const std::string& key, const ptree& element) {
    return ExiEncoder().encode(key, element, SharedGrammars::fragment());
}

std::vector<std::uint8_t> SignedParts::encode_signed_info(const ptree& signed_info) {
    return ExiEncoder().encode("ns4:SignedInfo", signed_info, SharedGrammars::xmldsig());
}

std::vector<SignedParts::Part> SignedParts::encode(const ptree& message) {
    // The keys in the path must carry the prefixes that V2GGrammar::generate_namespaces declares;
    // a renamed prefix would end in the throw below.
    const auto response = message.get_child_optional(ptree::path_type(kResponsePath, '.'));
    if (!response) {
        throw std::runtime_error("SignedParts: the message holds no CertificateInstallationRes");
    }
    const auto signed_info = message.get_child_optional(ptree::path_type(kSignedInfoPath, '.'));
    if (!signed_info) {
        throw std::runtime_error("SignedParts: the message holds no SignedInfo");
    }
    std::vector<Part> parts;
    for (const auto& child : *response) {
        // The filter sees the local name, the encoder the full key: "ns5:eMAID" is tested as
        // "eMAID". "<xmlattr>" has no colon and stays whole, so is_unsigned still matches it.
        const std::string name = TreeEntryTable::local_name(child.first);
        if (!is_unsigned(name)) {
            parts.emplace_back(name, encode_fragment(child.first, child.second));
        }
    }
    parts.emplace_back("SignedInfo", encode_signed_info(*signed_info));
    return parts;
}

}  // namespace pnc::pnc_common
