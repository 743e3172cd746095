#pragma once

namespace pnc::platform {

// Test settings that refuse a removal, as a token or a medium that fails
// there does: PNC_TEST_REFUSE_TOKEN_REMOVAL=N, the Nth removal of a token
// object since start; PNC_TEST_FAIL_STORE_REMOVAL=1, every removal of a
// key-value store entry. Tests see what a change makes of a refusal in the
// real process; without the settings the calls cost a lookup of the
// environment.
class RemovalFaultPoint {
public:
    // Called right before each token object removal: whether to refuse it.
    static bool RefusesTokenRemoval();
    // Called right before each key-value store removal: whether to fail it.
    static bool FailsStoreRemoval();
};

}  // namespace pnc::platform
