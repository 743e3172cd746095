#pragma once

#include <cstdint>
#include <vector>

#include "tests/tools/pnc-someip/Tool_process.h"

namespace pnc::someip_tool_test {

// The charging side has the process sign `challenge` with the vehicle key
// (signature type 0) or the contract key (1): a set of PlugAndChargeAuth
// signChallenges by pnc-someip. `adapter` serves PlugAndChargeTrelAdapter with
// --signature der and prints the push's signature. Gives that DER signature;
// empty when the set failed or the push carried none.
std::vector<std::uint8_t> SignedChallenge(Tool_process& adapter, int signature_type,
                                          const std::vector<std::uint8_t>& challenge);

}  // namespace pnc::someip_tool_test
