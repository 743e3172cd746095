#include "platform/zorn/server/http/HttpBinding.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "platform/zorn/server/http/ConnectionSlot.h"
#include "platform/zorn/server/http/ErrorBody.h"

namespace zorn::detail {
namespace {

// Methods served: every other known one is answered 404, an unknown one 400
// (even before the client secret is judged).
constexpr const char* kServedMethods[] = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
constexpr const char* kOtherMethods[] = {"CONNECT", "TRACE", "PRI"};
// Methods whose body the model reads: only a type it can read is taken.
constexpr const char* kMethodsWithBody[] = {"POST", "PUT", "PATCH"};

template <std::size_t N>
bool OneOf(const std::string& method, const char* const (&methods)[N]) {
    return std::find(std::begin(methods), std::end(methods), method) != std::end(methods);
}

}  // namespace

HttpBinding::HttpBinding(std::string name, ServerConfiguration configuration,
                         std::optional<ClientSecret> clientSecret)
    : m_configuration(std::move(configuration)), m_clientSecret(std::move(clientSecret)), m_acceptor(std::move(name)) {}

HttpBinding::~HttpBinding() { Stop(); }

bool HttpBinding::Refused(const RequestReader& reader, HttpAnswer& answer) const {
    // The head is looked at where the reader holds it: a refused head of the
    // largest cap costs no copy.
    const std::string method = reader.Method();
    const auto authorizations = reader.Authorizations();
    if (!OneOf(method, kServedMethods) && !OneOf(method, kOtherMethods)) {
        answer.status = 400;
    } else if (m_clientSecret && !(authorizations.size() == 1 && m_clientSecret->Admits(authorizations.front()))) {
        answer.status = 401;
        answer.fields.emplace_back("WWW-Authenticate", "Bearer");
        answer.contentType = ara::rest::serialize::JSONSerializer::kMimeType;
        answer.body = SharedBytes(ErrorBody(401, "present Authorization: Bearer <the secret of PNC_REST_SECRET_FILE>"));
    } else if (ConnectionSlot* slot = ConnectionSlot::Current(); slot && !slot->Prove()) {
        // Its place went to a newer connection while its head came.
        answer.status = 503;
        answer.contentType = ara::rest::serialize::JSONSerializer::kMimeType;
        answer.body = SharedBytes(ErrorBody(503, kTooManyConnections));
    } else if (!OneOf(method, kServedMethods)) {
        answer.status = 404;
    } else if (OneOf(method, kMethodsWithBody) && reader.Field("Content-Type").rfind("multipart/form-data", 0) == 0) {
        answer.status = 415;
    } else {
        return false;
    }
    return true;
}

void HttpBinding::Bind() {
    try {
        m_port = m_acceptor.Bind(m_configuration.address, m_configuration.port);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(error.what()) + "; change \"port\" in " + m_configuration.path);
    }
}

std::string HttpBinding::GetBaseUri() const {
    const std::string& host = m_configuration.address;
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(m_port);
}

void HttpBinding::Listen(BodyBar bodyBar, Handler handler) {
    m_http = std::make_unique<HttpServer>(
        m_configuration, [this](const RequestReader& head, HttpAnswer& answer) { return Refused(head, answer); },
        std::move(bodyBar), std::move(handler));
    m_acceptor.Start([http = m_http.get()](int socket) { http->Serve(socket); });
}

void HttpBinding::Stop() {
    m_acceptor.Stop();
    if (m_http) {
        m_http->Stop();
    }
}

}  // namespace zorn::detail
