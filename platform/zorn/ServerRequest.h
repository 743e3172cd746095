#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>

#include "platform/zorn/Header.h"

namespace zorn {

// A request as the HTTP binding received it (body read whole, within the
// server's size cap).
class ServerRequest {
public:
    ServerRequest(std::string method, std::string path, Header header, std::string body,
                  std::multimap<std::string, std::string> query);

    // "GET", "POST", "DELETE", ...
    const std::string& GetMethod() const { return m_method; }
    // The path of the request target, without the query.
    const std::string& GetPath() const { return m_path; }
    const Header& GetHeader() const { return m_header; }
    // The body bytes; ready at once, since the binding has read the body.
    std::future<std::string> GetBinary() const;
    const std::string& GetBody() const { return *m_body; }
    // The body bytes themselves, for a handler that keeps them: shared with
    // the request rather than copied.
    std::shared_ptr<const std::string> ShareBody() const { return m_body; }
    // The decoded query parameters.
    const std::multimap<std::string, std::string>& GetQuery() const { return m_query; }

private:
    std::string m_method;
    std::string m_path;
    Header m_header;
    std::shared_ptr<const std::string> m_body;
    std::multimap<std::string, std::string> m_query;
};

}  // namespace zorn
