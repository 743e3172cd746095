#pragma once

#include <memory>
#include <string>

#include "tests/common/ClientSecretFile.h"
#include "tests/common/CurlRequest.h"
#include "tests/common/ScratchEtcDir.h"
#include "zorn_model/cdn/CCDNService.h"

namespace pnc::test {

// The certificate store "cdn" serving on a free port, configured in a scratch
// PNC_ETC_DIR, with curl as the client holding the client secret (every
// byte value goes through unchanged).
class RunningCdnService {
public:
    using Answer = ClientAnswer;

    // `configuration`: the text of cdn_conf.json.
    explicit RunningCdnService(const std::string& configuration = R"({"port":0})") {
        m_etc.Write("cdn_conf.json", configuration);
        m_service = std::make_shared<pnc::pnc_zorn::cdn::CCDNService>();
        m_service->StartServer();
        m_service->GetServerAbsolutePath(m_absolutePath);
    }
    ~RunningCdnService() { m_service->StopServer(); }

    pnc::pnc_zorn::cdn::CCDNService& Service() { return *m_service; }
    std::shared_ptr<pnc::pnc_zorn::cdn::CCDNService> SharedService() const { return m_service; }
    const ScratchEtcDir& Etc() const { return m_etc; }
    // The store's absolute path, with its trailing "/".
    const std::string& AbsolutePath() const { return m_absolutePath; }
    int Port() const { return m_service->GetCdnZornServer()->GetAbsoluteUri().GetPort(); }
    // An absolute URI of the store as the handlers build one: the absolute
    // path without its last character, then the reference.
    std::string UriOf(const std::string& reference) const {
        return m_absolutePath.substr(0, m_absolutePath.size() - 1) + reference;
    }

    // POST of the bytes on the resource, with the Content-Type given.
    Answer Upload(const std::string& bytes, const std::string& contentType) const {
        return CurlRequest("POST", UriOf("/cdn/certificates"), {"Content-Type: " + contentType}, bytes);
    }
    // GET with the Accept header given ("" sends none).
    Answer Download(const std::string& uri, const std::string& accept) const {
        return CurlRequest("GET", uri, {"Accept:" + (accept.empty() ? std::string() : " " + accept)});
    }
    Answer Delete(const std::string& uri) const { return CurlRequest("DELETE", uri); }

private:
    ClientSecretFile m_secret;
    ScratchEtcDir m_etc;
    std::shared_ptr<pnc::pnc_zorn::cdn::CCDNService> m_service;
    std::string m_absolutePath;
};

}  // namespace pnc::test
