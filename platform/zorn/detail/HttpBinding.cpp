#include "platform/zorn/detail/HttpBinding.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/exec/ThreadName.h"
#include "platform/zorn/detail/ConnectionSlot.h"
#include "platform/zorn/detail/ConnectionStream.h"
#include "platform/zorn/detail/ErrorBody.h"
#include "platform/zorn/detail/HttpServer.h"
#include "platform/zorn/detail/LibraryLogger.h"
#include "platform/zorn/rest/serialize/JSONSerializer.h"

namespace zorn::detail {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(10);

template <class Duration, class Setter>
void SetTimeout(Duration duration, Setter setter) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    setter(static_cast<time_t>(micros / 1000000), static_cast<time_t>(micros % 1000000));
}

// Answers that the transport makes itself (413 for a body over the cap, 400
// for a malformed request or a line over the cap, 431 for a header block
// over the cap, 408 for a request that did not come in time, 503 for a
// connection whose place a newer one took) get the same JSON error body as
// the model's. The connection's state decides the last three and whether the
// connection ends with the answer, for every refusal in one place.
httplib::Server::HandlerResponse FillErrorBody(const httplib::Request& /*request*/, httplib::Response& response) {
    std::string detail;
    if (auto* stream = ConnectionStream::Current()) {
        if (const auto* slot = ConnectionSlot::Current(); slot && slot->GivenUp()) {
            response.status = 503;
            response.body.clear();
            detail = kTooManyConnections;
            stream->EndAfterAnswer();
        } else if (stream->HeaderBlockTooLarge()) {
            response.status = 431;
        } else if (stream->DeadlinePassed()) {
            response.status = 408;
        }
        if (stream->MustEnd()) {
            response.set_header("Connection", "close");
        }
    }
    if (!response.body.empty()) {
        return httplib::Server::HandlerResponse::Unhandled;
    }
    response.set_content(ErrorBody(response.status, detail), ara::rest::serialize::JSONSerializer::kMimeType);
    return httplib::Server::HandlerResponse::Handled;
}

// Two different lengths leave open where the body ends, which a proxy in
// front may judge otherwise: the classic shape of request smuggling.
bool HasConflictingLengths(const httplib::Request& request) {
    const auto [first, last] = request.headers.equal_range("Content-Length");
    for (auto length = first; length != last; ++length) {
        if (length->second != first->second) {
            return true;
        }
    }
    return false;
}

}  // namespace

HttpBinding::HttpBinding(ServerConfiguration configuration, std::optional<ClientSecret> clientSecret)
    : m_configuration(std::move(configuration)),
      m_clientSecret(std::move(clientSecret)),
      m_http(std::make_unique<HttpServer>(m_configuration)) {
    m_http->set_payload_max_length(m_configuration.maxBodyBytes);
    SetTimeout(m_configuration.readTimeout, [this](time_t sec, time_t usec) { m_http->set_read_timeout(sec, usec); });
    SetTimeout(m_configuration.writeTimeout, [this](time_t sec, time_t usec) { m_http->set_write_timeout(sec, usec); });
    m_http->set_error_handler(httplib::Server::HandlerWithResponse(FillErrorBody));
    m_http->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return Refused(request, response) ? httplib::Server::HandlerResponse::Handled
                                          : httplib::Server::HandlerResponse::Unhandled;
    });
    // Only SO_REUSEADDR, so that a restarted server gets its port back at once:
    // httplib's default adds SO_REUSEPORT, with which a second server (or
    // another program) could bind the same port and take a share of the
    // connections.
    m_http->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
}

HttpBinding::~HttpBinding() { Stop(); }

bool HttpBinding::Refused(const httplib::Request& request, httplib::Response& response) const {
    ConnectionStream* stream = ConnectionStream::Current();
    if (HasConflictingLengths(request)) {
        response.status = 400;
    } else if (m_clientSecret && !PresentsSecret(*stream)) {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Bearer");
        response.set_content(ErrorBody(401, "present Authorization: Bearer <the secret of PNC_REST_SECRET_FILE>"),
                             ara::rest::serialize::JSONSerializer::kMimeType);
    } else if (ConnectionSlot* slot = ConnectionSlot::Current(); slot && !slot->Prove()) {
        // Its place went to a newer connection while its head came.
        response.status = 503;
    } else {
        return false;
    }
    // The body, if any, is left unread: it must never be read as a request.
    stream->EndAfterAnswer();
    return true;
}

bool HttpBinding::PresentsSecret(const ConnectionStream& stream) const {
    const auto& presented = stream.Authorizations();
    return presented.size() == 1 && m_clientSecret->Admits(presented.front());
}

void HttpBinding::Bind() {
    errno = 0;
    if (m_configuration.port == 0) {
        m_port = m_http->bind_to_any_port(m_configuration.address);
    } else if (m_http->bind_to_port(m_configuration.address, m_configuration.port)) {
        m_port = m_configuration.port;
    }
    if (m_port <= 0) {
        const int error = errno;
        throw std::runtime_error("cannot bind " + m_configuration.address + ":" + std::to_string(m_configuration.port) +
                                 (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) +
                                 "; change \"port\" in " + m_configuration.path);
    }
    m_http->WidenBacklog();
}

std::string HttpBinding::GetBaseUri() const {
    const std::string& host = m_configuration.address;
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(m_port);
}

void HttpBinding::Listen(Handler handler) {
    // Bodies are read here rather than by httplib, which caps only bodies that
    // announce their length: a chunked body is cut off at the cap as well.
    const auto withBody = [this, handler](const httplib::Request& request, httplib::Response& response,
                                          const httplib::ContentReader& reader) {
        const auto refuse = [&response](int status) {
            response.status = status;
            // What is left of the body must never be read as the next request.
            ConnectionStream::Current()->EndAfterAnswer();
        };
        if (request.is_multipart_form_data()) {
            refuse(415);
            return;
        }
        std::string body;
        bool tooLarge = false;
        const bool complete = reader([&](const char* data, std::size_t size) {
            if (size > m_configuration.maxBodyBytes - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, size);
            return true;
        });
        if (tooLarge || !complete) {
            refuse(tooLarge || response.status == 413 ? 413 : 400);
            return;
        }
        httplib::Request withContent = request;
        withContent.body = std::move(body);
        handler(withContent, response);
    };
    for (const char* pattern : {"/.*", "\\*"}) {
        m_http->Get(pattern, handler);
        m_http->Post(pattern, withBody);
        m_http->Put(pattern, withBody);
        m_http->Patch(pattern, withBody);
        m_http->Delete(pattern, handler);
        m_http->Options(pattern, handler);
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_listener = std::thread([this, ended] {
        pnc::platform::NameThisThread("pnc-http-accept");
        m_http->listen_after_bind();
        *ended = true;
    });
    // httplib ignores a stop before it runs, so wait until it does.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!m_http->is_running()) {
        if (*ended || std::chrono::steady_clock::now() > deadline) {
            Stop();
            throw std::runtime_error("the HTTP server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void HttpBinding::Stop() {
    if (m_listener.joinable()) {
        m_http->WakeConnections();
        m_http->stop();
        m_listener.join();
    }
}

}  // namespace zorn::detail
