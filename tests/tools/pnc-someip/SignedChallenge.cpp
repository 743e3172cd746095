/*
 * Gets a signature in two steps: a separate tool run sends the set request with the challenge as
 * hex, then the output of `adapter` is read until a line carries the signature.
 */
#include "tests/tools/pnc-someip/SignedChallenge.h"

#include <botan/hex.h>

#include <string>

namespace pnc::someip_tool_test {

std::vector<std::uint8_t> SignedChallenge(Tool_process& adapter, int signature_type,
                                          const std::vector<std::uint8_t>& challenge) {
    std::vector<std::string> lines;
    const std::string request =
        "signatureType=" + std::to_string(signature_type) + ",data=" + Botan::hex_encode(challenge, false);
    if (Tool_process::Run({"set", "PlugAndChargeAuth", "signChallenges", request}, lines) != 0) {
        return {};
    }
    // Lines ahead of the match are consumed, so a later read on `adapter` won't see them.
    const std::string prefix = "signature ";
    while (const auto line = adapter.ReadLine()) {
        if (line->rfind(prefix, 0) == 0) {
            return line->substr(prefix.size()) == "none" ? std::vector<std::uint8_t>{}
                                                         : Botan::hex_decode(line->substr(prefix.size()));
        }
    }
    return {};
}

}  // namespace pnc::someip_tool_test
