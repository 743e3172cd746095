#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/common/ScratchEtcDir.h"
#include "tests/common/ShellCommand.h"
#include "zorn_model/MergedServer.h"

namespace pnc::test {

// The merged server "pnc_zorn" serving on a free port, configured in a
// scratch PNC_ETC_DIR, with curl as the client.
class RunningMergedServer {
public:
    struct Answer {
        int status;
        nlohmann::json body;  // null when the body is no JSON
    };

    RunningMergedServer() {
        m_etc.Write("pnc_zorn_conf.json", R"({"port":0,"heartbeatMs":100})");
        m_merged = std::make_shared<pnc::pnc_zorn::merged_zorn::MergedServer>();
        m_merged->StartServer();
        m_base = m_merged->GetZorn()->GetAbsoluteUri().ToString();
    }
    ~RunningMergedServer() { m_merged->StopServer(); }

    pnc::pnc_zorn::merged_zorn::MergedServer& Merged() { return *m_merged; }
    std::shared_ptr<pnc::pnc_zorn::merged_zorn::MergedServer> SharedMerged() const { return m_merged; }
    ZornServer& Zorn() { return *m_merged->GetZorn(); }
    const std::string& Base() const { return m_base; }

    // A request with curl; `path` is a path or an absolute URI.
    Answer Request(const std::string& method, const std::string& path, const std::string& jsonBody = "") const {
        std::string command = "curl --silent --max-time 10 -w '\\n%{http_code}' -X " + method;
        if (!jsonBody.empty()) {
            command += " -H 'Content-Type: application/json' --data-binary '" + jsonBody + "'";
        }
        command += " '" + (path.rfind("http", 0) == 0 ? path : m_base + path) + "'";
        const std::string output = RunShellCommand(command).output;
        const auto split = output.rfind('\n');
        Answer answer{std::stoi(output.substr(split + 1)), nullptr};
        answer.body = nlohmann::json::parse(output.substr(0, split), nullptr, false);
        if (answer.body.is_discarded()) {
            answer.body = nullptr;
        }
        return answer;
    }

private:
    pnc::test::ScratchEtcDir m_etc;
    std::shared_ptr<pnc::pnc_zorn::merged_zorn::MergedServer> m_merged;
    std::string m_base;
};

}  // namespace pnc::test
