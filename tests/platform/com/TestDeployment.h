#pragma once

#include <string>
#include <vector>

namespace pnc::test_service {

// A folder of the test process's own: PNC_ETC_DIR and PNC_RUNTIME_DIR point
// into it from the first use on, and each test writes the deployment it needs.
class Test_deployment {
public:
    static std::string Root();
    static std::string RuntimeDir();
    // Writes the deployment file with these service entries (JSON objects) and top-level members.
    static void Write(const std::vector<std::string>& services, const std::string& topLevel = "");
    // One service entry; `endpoint` is "unix:NAME" or "tcp:127.0.0.1:PORT".
    static std::string Service(const std::string& service, const std::string& instance, int serviceId,
                               const std::string& endpoint, int timeoutMs = 3000);
    // A loopback TCP port of the test program's own (a pnc::test::ReservedPort)
    // for a server that binds it with SO_REUSEADDR.
    static int FreeTcpPort();
};

}  // namespace pnc::test_service
