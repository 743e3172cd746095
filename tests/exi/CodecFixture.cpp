/*
 * Wraps the EXI encoder and decoder for tests, so that each call works on a property tree or a
 * byte vector alone. Each call builds its own grammar and initializes it before use, so no grammar
 * state passes from one call to the next.
 */
#include "tests/exi/CodecFixture.h"

#include "exi/ExiDecoder.h"
#include "exi/ExiEncoder.h"
#include "exi/V2GFragmentGrammar.h"
#include "exi/V2GGrammar.h"
#include "exi/V2GXmldsigGrammar.h"

namespace pnc::pnc_common::test {
namespace {

template <typename G>
std::vector<std::uint8_t> encode_alone(const std::string& key, const boost::property_tree::ptree& element) {
    G grammar;
    grammar.initialize();
    boost::property_tree::ptree root;
    // The '\0' separator makes the key a single node name. With the default separator a dot in the
    // key would split it into nested nodes.
    root.add_child(boost::property_tree::ptree::path_type(key, '\0'), element);
    return ExiEncoder().encode(root, grammar);
}

}  // namespace

const char* const kResponsePath = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
const char* const kSignedInfoPath = "ns7:V2G_Message.ns7:Header.ns4:Signature.ns4:SignedInfo";

boost::property_tree::ptree decode_message(const std::vector<std::uint8_t>& bytes) {
    V2GGrammar grammar;
    grammar.initialize();
    return ExiDecoder().decode(bytes, grammar);
}

std::vector<std::uint8_t> encode_message(const boost::property_tree::ptree& message) {
    V2GGrammar grammar;
    grammar.initialize();
    return ExiEncoder().encode_message(message, grammar);
}

std::vector<std::uint8_t> encode_fragment(const std::string& key, const boost::property_tree::ptree& element) {
    return encode_alone<V2GFragmentGrammar>(key, element);
}

std::vector<std::uint8_t> encode_signed_info(const boost::property_tree::ptree& signed_info) {
    return encode_alone<V2GXmldsigGrammar>("ns4:SignedInfo", signed_info);
}

}  // namespace pnc::pnc_common::test
