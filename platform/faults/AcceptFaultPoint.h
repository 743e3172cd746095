#pragma once

namespace pnc::platform {

// A test setting, PNC_TEST_FAIL_ACCEPT=ENOBUFS,ECONNABORTED,...: the REST
// servers' next accepts fail with these errors, one accept each in turn, as
// a kernel short of memory or descriptors, or a listening socket gone bad,
// makes them fail. A new value starts its list anew. Without the setting the
// call costs a lookup of the environment.
class AcceptFaultPoint {
public:
    // The error the accept about to run is to fail with; 0 for none.
    static int NextError();
};

}  // namespace pnc::platform
