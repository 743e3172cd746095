#include "tests/platform/com/TestDeployment.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace pnc::test_service {
namespace {

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/pnc-com-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = pattern;
        std::filesystem::create_directories(m_path + "/etc");
        ::setenv("PNC_ETC_DIR", (m_path + "/etc").c_str(), 1);
        ::setenv("PNC_RUNTIME_DIR", (m_path + "/run").c_str(), 1);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

std::string Test_deployment::Root() {
    static Folder folder;
    return folder.Path();
}

std::string Test_deployment::RuntimeDir() { return Root() + "/run"; }

void Test_deployment::Write(const std::vector<std::string>& services, const std::string& topLevel) {
    std::string text = "{" + topLevel + (topLevel.empty() ? "" : ",") + "\"services\":[";
    for (std::size_t i = 0; i < services.size(); ++i) {
        text += (i == 0 ? "" : ",") + services[i];
    }
    text += "]}";
    const std::string file = Root() + "/etc/someip_deployment.json";
    const std::string temporary = file + ".tmp";
    std::ofstream(temporary) << text;
    std::filesystem::rename(temporary, file);
}

std::string Test_deployment::Service(const std::string& service, const std::string& instance, int serviceId,
                                     const std::string& endpoint, int timeoutMs) {
    return "{\"service\":\"" + service + "\",\"instance\":\"" + instance + "\",\"service_id\":" +
           std::to_string(serviceId) + ",\"endpoint\":\"" + endpoint + "\",\"timeout_ms\":" + std::to_string(timeoutMs) +
           "}";
}

int Test_deployment::FreeTcpPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free TCP port");
    }
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace pnc::test_service
