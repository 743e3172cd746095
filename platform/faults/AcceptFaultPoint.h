#pragma once

#include <cstddef>
#include <string>

namespace pnc::platform {

// A test setting, PNC_TEST_FAIL_ACCEPT=ENOBUFS,ECONNABORTED,...: a REST
// server that starts while it is set fails its first accepts with these
// errors, one accept each in turn, as a kernel short of memory or
// descriptors, or a listening socket gone bad, makes them fail. The setting
// is read once, on the thread that starts the server, so that a test may
// change it between servers without racing their accepting threads.
// Only the builds that run the tests have it (PNC_FAULT_POINTS); in any
// other its calls do nothing.
class AcceptFaultPoint {
public:
#ifdef PNC_FAULT_POINTS
    AcceptFaultPoint();

    // The error the accept about to run is to fail with; 0 for none.
    int NextError();

private:
    const std::string m_plan;
    std::size_t m_next = 0;
#else
    static constexpr int NextError() { return 0; }
#endif
};

}  // namespace pnc::platform
