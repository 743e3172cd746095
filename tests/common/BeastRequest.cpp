/*
 * Makes one HTTP request over a plain TCP stream and blocks until it is over. The URI is split,
 * the request is built from the caller's headers, the client secret and the body, and a private
 * io_context then runs connect, write and read as a chain of handlers. Whatever was parsed is
 * copied into the ClientAnswer, whose status stays 0 if no complete response header came.
 */
#include "tests/common/BeastRequest.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>

namespace pnc::test {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

struct Target {
    std::string host;
    std::string port;
    std::string path;
};

// "http://host:port/path?query"; the port defaults to 80, the path to "/".
// Nothing for any other URI, which curl would not ask either.
std::optional<Target> Split(const std::string& uri) {
    const std::string scheme = "http://";
    // Searching backwards from position 0 can match only there, which makes this a prefix test.
    if (uri.rfind(scheme, 0) != 0) {
        return std::nullopt;
    }
    const auto authorityEnd = uri.find('/', scheme.size());
    // Without a slash the count is npos less 7, still larger than any string, so substr takes the
    // rest.
    const std::string authority = uri.substr(scheme.size(), authorityEnd - scheme.size());
    const auto colon = authority.rfind(':');
    Target target;
    target.host = authority.substr(0, colon);
    target.port = colon == std::string::npos ? "80" : authority.substr(colon + 1);
    target.path = authorityEnd == std::string::npos ? "/" : uri.substr(authorityEnd);
    return target;
}

}  // namespace

ClientAnswer BeastRequest(const std::string& method, const std::string& uri, const std::vector<std::string>& headers,
                          const std::optional<std::string>& body) {
    ClientAnswer answer;
    const auto split = Split(uri);
    if (!split) {
        return answer;
    }
    const Target& target = *split;
    http::request<http::string_body> request(http::string_to_verb(method), target.path, 11);
    request.set(http::field::host, target.host + ":" + target.port);
    bool ownAuthorization = false;
    for (const auto& header : headers) {
        const auto colon = header.find(':');
        const std::string name = header.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : header.substr(colon + 1);
        // For a value that is empty or all spaces the search gives npos, and the whole value is
        // erased.
        value.erase(0, value.find_first_not_of(' '));
        // Noted even when the value is empty, so "Authorization:" alone keeps the client secret
        // from being added below.
        ownAuthorization = ownAuthorization || Lower(name) == "authorization";
        // As with curl, "Name:" alone sends no such field.
        if (!value.empty()) {
            // Replaces a field of the same name, so a Host given by the caller wins over the one
            // set above.
            request.set(name, value);
        }
    }
    if (const std::string authorization = ClientAuthorization(); !ownAuthorization && !authorization.empty()) {
        request.set(http::field::authorization, authorization);
    }
    if (body) {
        request.body() = *body;
        // Derives Content-Length from the body, so it must follow the assignment.
        request.prepare_payload();
    }

    boost::asio::io_context context;
    beast::tcp_stream stream(context);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast's default limits would make the read fail on large answers.
    parser.body_limit(boost::none);
    parser.header_limit(16 * 1024 * 1024);
    bool answered = false;
    // Connecting, sending and reading share curl's 30 s.
    stream.expires_after(std::chrono::seconds(30));
    tcp::resolver resolver(context);
    stream.async_connect(resolver.resolve(target.host, target.port),
                         [&](beast::error_code connected, const tcp::endpoint&) {
                             if (connected) {
                                 // Starting no further operation leaves the context without work,
                                 // so run() returns with answered still false.
                                 return;
                             }
                             http::async_write(stream, request, [&](beast::error_code written, std::size_t) {
                                 // A server may answer and close before it read
                                 // the whole body: its answer counts.
                                 (void)written;
                                 http::async_read(stream, buffer, parser,
                                                  [&](beast::error_code read, std::size_t) { answered = !read; });
                             });
                         });
    // Returns once no handler is left, which is why the handlers may hold the locals by reference.
    context.run();
    // An answer cut off after its header still counts, with its status and the part of the body
    // that arrived.
    if (!answered && !parser.is_header_done()) {
        return answer;
    }
    const auto& response = parser.get();
    answer.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        // Of fields with the same name, the last one read is kept.
        answer.headers[Lower(std::string(field.name_string()))] = std::string(field.value());
    }
    answer.body = response.body();
    return answer;
}

}  // namespace pnc::test
