/*
 * Builds the scratch folder and the JSON deployment file that the service tests run on. The first
 * call that needs the folder creates it and points the environment variables into it; Write then
 * fills its etc directory, and the folder is removed when the process ends normally.
 */
#include "tests/platform/com/TestDeployment.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tests/common/ScratchEtcDir.h"

namespace pnc::test_service {
namespace {

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/pnc-com-XXXXXX";
        // mkdtemp fills in the X characters in place, which is why the pattern is a writable
        // array.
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
    // Made once, on first use, even if several threads call; later calls return the same path.
    static Folder folder;
    return folder.Path();
}

std::string Test_deployment::RuntimeDir() { return Root() + "/run"; }

void Test_deployment::Write(const std::vector<std::string>& services, const std::string& topLevel) {
    // The comma is added just when there are top-level members, as a leading one would break the
    // JSON.
    std::string text = "{" + topLevel + (topLevel.empty() ? "" : ",") + "\"services\":[";
    for (std::size_t i = 0; i < services.size(); ++i) {
        text += (i == 0 ? "" : ",") + services[i];
    }
    text += "]}";
    const std::string file = Root() + "/etc/someip_deployment.json";
    const std::string temporary = file + ".tmp";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the rename puts it in place in one step.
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
    // Held while the test program runs, so that nothing else takes the port before the server binds it.
    static std::mutex mutex;
    static std::vector<std::unique_ptr<pnc::test::ReservedPort>> reserved;
    std::lock_guard<std::mutex> lock(mutex);
    return reserved.emplace_back(std::make_unique<pnc::test::ReservedPort>())->Number();
}

}  // namespace pnc::test_service
