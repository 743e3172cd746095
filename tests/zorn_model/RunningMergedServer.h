#pragma once

#include <memory>
#include <string>

#include "tests/common/ClientSecretFile.h"
#include "tests/common/JsonRequest.h"
#include "tests/common/ScratchEtcDir.h"
#include "zorn_model/MergedServer.h"

namespace pnc::test {

// The merged server "pnc_zorn" serving on a free port, configured in a
// scratch PNC_ETC_DIR, with curl as the client holding the client secret.
class RunningMergedServer {
public:
    using Answer = JsonAnswer;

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
        return JsonRequest(method, path.rfind("http", 0) == 0 ? path : m_base + path, jsonBody);
    }

private:
    ClientSecretFile m_secret;
    pnc::test::ScratchEtcDir m_etc;
    std::shared_ptr<pnc::pnc_zorn::merged_zorn::MergedServer> m_merged;
    std::string m_base;
};

}  // namespace pnc::test
