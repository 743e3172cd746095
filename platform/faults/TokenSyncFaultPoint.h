#pragma once

namespace pnc::platform {

// A test setting, PNC_TEST_FAIL_TOKEN_SYNC=1: each sync of the token's file
// system reports a failure, as a medium with an I/O error does. Tests see
// what a credential change makes of it; without the setting the call costs a
// lookup of the environment.
class TokenSyncFaultPoint {
public:
    // Whether the token sync that has just run is to count as failed.
    static bool Fails();
};

}  // namespace pnc::platform
