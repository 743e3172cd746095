#pragma once

#include <future>
#include <map>
#include <string>
#include <string_view>

#include "platform/zorn/server/Header.h"
#include "platform/zorn/server/SharedBytes.h"

namespace zorn {

// A request as the HTTP binding received it (body read whole, within the
// server's size cap).
class ServerRequest {
public:
    ServerRequest(std::string method, std::string path, Header header, SharedBytes body,
                  std::multimap<std::string, std::string> query);

    // "GET", "POST", "DELETE", ...
    const std::string& GetMethod() const { return m_method; }
    // The path of the request target, without the query.
    const std::string& GetPath() const { return m_path; }
    const Header& GetHeader() const { return m_header; }
    // The body bytes; ready at once, since the binding has read the body.
    std::future<std::string> GetBinary() const;
    std::string_view GetBody() const { return m_body.View(); }
    // The body bytes themselves, for a handler that keeps them: shared with
    // the request rather than copied.
    const SharedBytes& ShareBody() const { return m_body; }
    // The decoded query parameters.
    const std::multimap<std::string, std::string>& GetQuery() const { return m_query; }

private:
    std::string m_method;
    std::string m_path;
    Header m_header;
    SharedBytes m_body;
    std::multimap<std::string, std::string> m_query;
};

}  // namespace zorn
