// Feeds arbitrary bytes to the decoder, and re-encodes the signed parts of
// whatever decodes. Every input must end in a tree or in one of the codec's
// errors; anything else (a crash, a sanitizer report, another exception)
// is a finding.
#include <boost/property_tree/ptree.hpp>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "exi/Exception.h"
#include "exi/ExiDecoder.h"
#include "exi/ExiEncoder.h"
#include "exi/SharedGrammars.h"
#include "fuzz/QuietLogs.h"

namespace {

using boost::property_tree::ptree;
using namespace pnc::pnc_common;

void encode_alone(const ptree::value_type& element, const Grammar& grammar) {
    try {
        ExiEncoder().encode(element.first, element.second, grammar);
    } catch (const Exception&) {
        // A decoded tree the grammar cannot re-encode is refused, not a fault.
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pnc::fuzz::QuietLogs("EXI decoder fuzzing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    ptree message;
    try {
        message = ExiDecoder().decode(bytes, SharedGrammars::message());
    } catch (const Exception&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (const auto response = message.get_child_optional("ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes")) {
        for (const auto& child : *response) {
            encode_alone(child, SharedGrammars::fragment());
        }
    }
    if (const auto header = message.get_child_optional("ns7:V2G_Message.ns7:Header.ns4:Signature")) {
        for (const auto& child : *header) {
            if (child.first == "ns4:SignedInfo") {
                encode_alone(child, SharedGrammars::xmldsig());
            }
        }
    }
    return 0;
}
