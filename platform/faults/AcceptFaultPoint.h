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
class AcceptFaultPoint {
public:
    AcceptFaultPoint();

    // The error the accept about to run is to fail with; 0 for none.
    int NextError();

private:
    const std::string m_plan;
    std::size_t m_next = 0;
};

}  // namespace pnc::platform
