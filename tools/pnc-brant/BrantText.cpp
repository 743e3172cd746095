/*
 * Converts between raw octets and the dotted text of a container, and signs and checks that text.
 * Writing runs SigningInput, Sign, Assemble; reading runs SplitParts and then DecodePart for each
 * part. The signature covers the encoded text, so a reader must hand Verifies the parts as
 * received: decoding skips white space, and encoding again could give other text.
 */
#include "tools/pnc-brant/BrantText.h"

#include <botan/auto_rng.h>
#include <botan/base64.h>
#include <botan/pubkey.h>

#include <algorithm>
#include <stdexcept>

namespace pnc::brant {
namespace {

// Shared by Sign and Verifies, which must agree on it and on the IEEE_1363 signature format.
constexpr const char* kSignatureScheme = "EMSA1(SHA-256)";

const std::uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

}  // namespace

std::string EncodePart(const std::string& octets) {
    std::string text = Botan::base64_encode(Bytes(octets), octets.size());
    std::replace(text.begin(), text.end(), '+', '-');
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
}

std::string DecodePart(const std::string& part) {
    // Has to come before the replacement below, after which a "+" from the input looks the same as
    // one made from "-".
    if (part.find_first_of("+/") != std::string::npos) {
        throw std::runtime_error("a part holds \"+\" or \"/\", which URL-safe Base64 does not use");
    }
    std::string text = part;
    std::replace(text.begin(), text.end(), '-', '+');
    std::replace(text.begin(), text.end(), '_', '/');
    try {
        // The second argument makes the decoder skip white space.
        const auto octets = Botan::base64_decode(text, true);
        return std::string(octets.begin(), octets.end());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("a part is not Base64: ") + e.what());
    }
}

std::string EncodeCertificate(const std::vector<std::uint8_t>& der) { return Botan::base64_encode(der); }

std::vector<std::string> SplitParts(const std::string& container) {
    // Starting with one empty part makes the count one more than the number of dots: "a.b" gives
    // two and is refused, "a..c" gives three with an empty middle one.
    std::vector<std::string> parts(1);
    for (const char c : container) {
        if (c == '.') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    if (parts.size() != 3) {
        throw std::runtime_error("a container has three parts separated by \".\", this text has " +
                                 std::to_string(parts.size()));
    }
    return parts;
}

std::string SigningInput(const std::string& header, const std::string& payload) {
    return EncodePart(header) + "." + EncodePart(payload);
}

std::string Assemble(const std::string& signing_input, const std::string& signature) {
    return signing_input + "." + EncodePart(signature);
}

std::string Sign(const std::string& signing_input, const Botan::Private_Key& key) {
    Botan::AutoSeeded_RNG rng;
    Botan::PK_Signer signer(key, rng, kSignatureScheme, Botan::IEEE_1363);
    // With a P-256 key this is 64 octets, 32 for r and 32 for s.
    const auto signature = signer.sign_message(Bytes(signing_input), signing_input.size(), rng);
    return std::string(signature.begin(), signature.end());
}

bool Verifies(const std::string& signing_input, const std::string& signature, const Botan::Public_Key& key) {
    // An exception also ends as false, so a caller cannot tell an unusable key from a signature
    // that does not match.
    try {
        Botan::PK_Verifier verifier(key, kSignatureScheme, Botan::IEEE_1363);
        return verifier.verify_message(Bytes(signing_input), signing_input.size(), Bytes(signature), signature.size());
    } catch (const std::exception&) {
        return false;  // a key of another algorithm
    }
}

}  // namespace pnc::brant
