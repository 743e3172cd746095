// Feeds a CertificateInstallationRes to what the contract road takes out of
// it: the product's EXI decoder, then CertificateInstallationResData over
// the decoded tree (chains, signature, SignedInfo, key, eMAID, and the four
// signed elements paired with their digests by Id and Reference). Every input
// must end in data or in a refusal: only the codec's own refusals (its
// exceptions, and the bit reader's invalid_argument at the end of the stream)
// are clean; any other exception escapes as a finding.
//
// Bit flips of an EXI stream mostly break it, and the codec encodes signed
// parts only, not whole messages. So an input is eight edits of the decoded
// tree, four bytes each (all zero: no edit), followed by the stream, whose
// place stays the same whatever the edits are. An edit changes SignedInfo or
// one signed body element: a value, or a repeated, dropped or moved element
// or attribute. The edited parts must still encode with their grammars, so
// that the tree stays one the decoder could have made.
#include <boost/property_tree/ptree.hpp>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "common/BotanWrapper.h"
#include "exi/Exception.h"
#include "exi/ExiDecoder.h"
#include "exi/SharedGrammars.h"
#include "exi/SignedParts.h"
#include "fuzz/QuietLogs.h"
#include "zorn_manager/CertificateInstallationResData.h"

namespace {

using boost::property_tree::ptree;
using pnc::pnc_common::SharedGrammars;
using pnc::pnc_common::SignedParts;
using pnc::pnc_zorn::pnc_certificate_administration::CertificateInstallationResData;

constexpr std::size_t kEdits = 8;
constexpr std::size_t kEditSize = 4;
const char* const kAttributes = "<xmlattr>";

// Attribute values are text of any kind: Ids, URIs.
const char* const kTexts[] = {"", "#id1", "id1", "#id2", "id2", "#id3", "id3", "#id4", "id4", "ID1", "#", "#id1 "};
// Element values stay what the decoder writes for octets: canonical Base64.
const char* const kOctets[] = {
    "", "AA==", "AAA=", "AAAA", "MAA=", "////", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="};

template <typename T, std::size_t N>
const T& Pick(const T (&values)[N], std::uint8_t at) {
    return values[at % N];
}

// A node of an editable part and whether it is an attribute value.
struct Node {
    ptree* tree;
    bool attribute;
};

bool HasElements(const ptree& tree) {
    for (const auto& child : tree) {
        if (child.first != kAttributes) {
            return true;
        }
    }
    return false;
}

void Collect(ptree& tree, bool attributes, std::vector<Node>& nodes) {
    for (auto& [key, child] : tree) {
        nodes.push_back({&child, attributes});
        Collect(child, key == kAttributes, nodes);
    }
}

// The editable parts: SignedInfo and the signed body elements, each with the
// grammar check of its kind.
struct Part {
    const std::string* key;
    ptree* tree;
    bool signedInfo;
};

std::vector<Part> EditableParts(ptree& message) {
    std::vector<Part> parts;
    if (auto signature = message.get_child_optional("ns7:V2G_Message.ns7:Header.ns4:Signature")) {
        for (auto& [key, child] : *signature) {
            if (key == "ns4:SignedInfo") {
                parts.push_back({&key, &child, true});
            }
        }
    }
    if (auto response = message.get_child_optional("ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes")) {
        for (auto& [key, child] : *response) {
            // The response code is an enumeration, which the encoder does not write.
            if (key != kAttributes && key != "ns5:ResponseCode") {
                parts.push_back({&key, &child, false});
            }
        }
    }
    return parts;
}

// False for an edit that leaves the part alone by its kind.
bool Edit(Part& part, const std::uint8_t* edit) {
    std::vector<Node> nodes{{part.tree, false}};
    Collect(*part.tree, false, nodes);
    Node& node = nodes[edit[1] % nodes.size()];
    ptree& tree = *node.tree;
    const std::uint8_t value = edit[3];
    switch (edit[2] % 5) {
        case 0:
            return false;
        case 1:
            // Values stand only where the decoder puts them: not beside child elements.
            if (node.attribute) {
                // Any text: one of ours, or another value of the part (an Id as a URI's text).
                tree.data() = value % 2 == 0 ? Pick(kTexts, value / 2) : nodes[value / 2 % nodes.size()].tree->data();
            } else if (!HasElements(tree)) {
                tree.data() = Pick(kOctets, value);
            }
            break;
        case 2:
            if (!tree.empty()) {
                const auto child = std::next(tree.begin(), value % tree.size());
                tree.insert(child, *child);
            }
            break;
        case 3:
            if (!tree.empty()) {
                tree.erase(std::next(tree.begin(), value % tree.size()));
            }
            break;
        default:
            if (!tree.empty()) {
                const auto moved = std::next(tree.begin(), value % tree.size());
                const ptree::value_type child = *moved;
                tree.erase(moved);
                tree.push_front(child);
            }
            break;
    }
    return true;
}

// Whether every part still encodes with its grammar.
bool Encodes(const std::vector<Part>& parts) {
    try {
        for (const Part& part : parts) {
            if (part.signedInfo) {
                static_cast<void>(SignedParts::encode_signed_info(*part.tree));
            } else {
                static_cast<void>(SignedParts::encode_fragment(*part.key, *part.tree));
            }
        }
        return true;
    } catch (const pnc::pnc_common::Exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pnc::fuzz::QuietLogs("installation response fuzzing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kStreamStart = kEdits * kEditSize;
    if (size <= kStreamStart) {
        return 0;
    }
    ptree message;
    try {
        message = pnc::pnc_common::ExiDecoder().decode(std::vector<std::uint8_t>(data + kStreamStart, data + size),
                                                       SharedGrammars::message());
    } catch (const pnc::pnc_common::Exception&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }
    std::vector<Part> parts = EditableParts(message);
    if (!parts.empty()) {
        bool edited = false;
        for (std::size_t i = 0; i < kEdits; ++i) {
            edited = Edit(parts[data[i * kEditSize] % parts.size()], data + i * kEditSize) || edited;
        }
        if (edited && !Encodes(parts)) {
            return 0;
        }
    }
    const pnc::pnc_common::Base64 base64(std::make_shared<pnc::pnc_common::BotanWrapper>());
    const CertificateInstallationResData response(message, base64);
    static_cast<void>(response.get_cert_inst_res_data());
    static_cast<void>(response.build_fragments_data());
    return 0;
}
