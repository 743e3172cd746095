/*
 * Holds the parts of a received request, which are moved in once and then only read.
 */
#include "platform/zorn/server/ServerRequest.h"

namespace zorn {

ServerRequest::ServerRequest(std::string method, std::string path, Header header, SharedBytes body,
                             std::multimap<std::string, std::string> query)
    : m_method(std::move(method)),
      m_path(std::move(path)),
      m_header(std::move(header)),
      m_body(std::move(body)),
      m_query(std::move(query)) {}

// Copies the body on each call; the promise is fulfilled before its future is handed out.
std::future<std::string> ServerRequest::GetBinary() const {
    std::promise<std::string> body;
    body.set_value(std::string(m_body.View()));
    return body.get_future();
}

}  // namespace zorn
