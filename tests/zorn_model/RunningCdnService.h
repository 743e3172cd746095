#pragma once

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/ScratchEtcDir.h"
#include "tests/common/ShellCommand.h"
#include "zorn_model/cdn/CCDNService.h"

namespace pnc::test {

// The certificate store "cdn" serving on a free port, configured in a scratch
// PNC_ETC_DIR, with curl as the client. Bodies pass through files, so every
// byte value goes through unchanged.
class RunningCdnService {
public:
    struct Answer {
        int status = 0;
        // Header names in lower case.
        std::map<std::string, std::string> headers;
        std::string body;
    };

    RunningCdnService() {
        m_etc.Write("cdn_conf.json", R"({"port":0})");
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
        std::ofstream(m_etc.Path() + "/upload", std::ios::binary) << bytes;
        return Curl("-X POST -H 'Content-Type: " + contentType + "' --data-binary @" + m_etc.Path() + "/upload",
                    UriOf("/cdn/certificates"));
    }
    // GET with the Accept header given ("" sends none).
    Answer Download(const std::string& uri, const std::string& accept) const {
        return Curl("-H 'Accept:" + (accept.empty() ? std::string() : " " + accept) + "'", uri);
    }
    Answer Delete(const std::string& uri) const { return Curl("-X DELETE", uri); }

private:
    Answer Curl(const std::string& options, const std::string& uri) const {
        const std::string headers = m_etc.Path() + "/headers";
        const std::string body = m_etc.Path() + "/body";
        const auto result = RunShellCommand("curl --silent --max-time 20 -D " + headers + " -o " + body +
                                            " -w '%{http_code}' " + options + " '" + uri + "'");
        Answer answer;
        answer.status = result.output.empty() ? 0 : std::stoi(result.output);
        answer.body = ReadFile(body);
        std::ifstream lines(headers);
        for (std::string line; std::getline(lines, line);) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            std::string name = line.substr(0, colon);
            for (auto& c : name) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of("\r\n") + 1);
            answer.headers[name] = value;
        }
        return answer;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ScratchEtcDir m_etc;
    std::shared_ptr<pnc::pnc_zorn::cdn::CCDNService> m_service;
    std::string m_absolutePath;
};

}  // namespace pnc::test
