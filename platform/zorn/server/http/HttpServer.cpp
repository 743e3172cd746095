#include "platform/zorn/server/http/HttpServer.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/zorn/common/detail/LibraryLogger.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "platform/zorn/server/http/AnswerWriter.h"
#include "platform/zorn/server/http/ConnectionSlot.h"
#include "platform/zorn/server/http/ErrorBody.h"

namespace zorn::detail {
namespace {

// Requests served on one connection, and the time it is kept open for
// further ones, at most: one client cannot keep a thread for good, and a
// client that sends its requests one after the other does not open a
// connection anew, and start TCP's window anew, every few of them.
constexpr std::size_t kRequestsPerConnection = 100;
constexpr std::chrono::seconds kConnectionLife{60};
constexpr std::size_t kReadChunk = 16384;

// The socket of a connection attached to its place while it is served,
// however serving ends.
class SlotAttachment {
public:
    SlotAttachment(ConnectionSlot& slot, int socket) : m_slot(slot) { m_slot.Attach(socket); }
    ~SlotAttachment() { m_slot.Detach(); }
    SlotAttachment(const SlotAttachment&) = delete;
    SlotAttachment& operator=(const SlotAttachment&) = delete;

private:
    ConnectionSlot& m_slot;
};

}  // namespace

HttpServer::HttpServer(const ServerConfiguration& configuration, Bar bar, BodyBar bodyBar, Handler handler)
    : m_configuration(configuration),
      m_limits{configuration.readTimeout, configuration.writeTimeout, configuration.requestTimeout,
               configuration.headTimeout},
      m_caps{configuration.maxHeaderBytes, configuration.maxHeaderLines, configuration.maxLineBytes,
             configuration.maxBodyBytes},
      m_bar(std::move(bar)),
      m_bodyBar(std::move(bodyBar)),
      m_handler(std::move(handler)),
      m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_threads(configuration.threads, configuration.maxConnections) {
    if (m_stopFd < 0) {
        throw std::runtime_error("eventfd failed");
    }
}

HttpServer::~HttpServer() {
    Stop();
    ::close(m_stopFd);
}

void HttpServer::Serve(int socket) {
    m_threads.Enqueue([this, socket] {
        try {
            if (ConnectionThreads::Refusing()) {
                Refuse(socket);
            } else {
                ServeConnection(socket);
            }
        } catch (const std::exception& error) {
            // Nothing a client sends may end the process: the connection
            // ends, the server serves on.
            LibraryLogger().LogError() << "HTTP server on " << m_configuration.address
                                       << ": a connection ended: " << error.what();
        }
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
    });
}

void HttpServer::Stop() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
    m_threads.Shutdown();
}

void HttpServer::ServeConnection(int socket) {
    ConnectionSlot* slot = ConnectionSlot::Current();
    const SlotAttachment attached(*slot, socket);
    ConnectionStream stream(socket, m_limits, m_stopFd, *slot);
    AnswerWriter writer(stream, m_configuration.keepAliveTimeout);
    std::string rest;
    Outcome outcome = Outcome::kNothing;
    for (std::size_t left = kRequestsPerConnection;
         left > 0 && !stream.Stopping() && stream.BeginRequest(m_configuration.keepAliveTimeout, !rest.empty());
         --left) {
        outcome = ServeRequest(stream, writer, rest, left);
        if (outcome != Outcome::kServed) {
            break;
        }
    }
    if (outcome == Outcome::kNothing && slot->GivenUp()) {
        // Its place went to a newer connection before a request began.
        writer.WriteRefusal(503, kTooManyConnections);
    }
    if (outcome == Outcome::kRefused) {
        // What still comes is dropped (within bounds), never read as a
        // request: a client that sends its whole body before it reads would
        // otherwise lose the refusal to the reset of a close on unread bytes.
        stream.Drain();
    }
}

HttpServer::Outcome HttpServer::ServeRequest(ConnectionStream& stream, AnswerWriter& writer, std::string& rest,
                                             std::size_t left) {
    RequestReader reader(m_caps, rest);
    rest.clear();
    auto progress = reader.Feed(nullptr, 0);
    if (!ReadUntil(stream, reader, RequestReader::Progress::kHead, progress)) {
        if (stream.DeadlinePassed()) {
            WriteRefusal(writer, 408, reader.HeadOnly());
        } else if (ConnectionSlot::Current()->GivenUp()) {
            WriteRefusal(writer, 503, reader.HeadOnly(), kTooManyConnections);
        }
        return Outcome::kEnd;
    }
    if (progress == RequestReader::Progress::kRefused) {
        WriteRefusal(writer, reader.Refusal(), reader.HeadOnly());
        return Outcome::kRefused;
    }
    stream.HeadDone();
    const bool headOnly = reader.HeadOnly();
    HttpAnswer answer;
    if (m_bar(reader, answer)) {
        // The body, if any, is left unread: it must never be read as a request.
        writer.Write(answer, headOnly, true, 0);
        return Outcome::kRefused;
    }
    HttpRequest request = reader.Head();
    reader.ReadBody();
    // A length the head announced is judged where the request goes before a
    // byte of the body is read: a body that would be refused never comes.
    const auto length = reader.BodyLength();
    if (reader.Refusal() == 0 && length && m_bodyBar(request, *length, answer)) {
        writer.Write(answer, headOnly, true, 0);
        return Outcome::kRefused;
    }
    progress = reader.Feed(nullptr, 0);
    if (progress != RequestReader::Progress::kRefused && reader.ExpectsContinue() && !writer.WriteContinue()) {
        return Outcome::kEnd;
    }
    if (!ReadUntil(stream, reader, RequestReader::Progress::kComplete, progress)) {
        if (stream.DeadlinePassed()) {
            WriteRefusal(writer, 408, headOnly);
        }
        return Outcome::kEnd;
    }
    if (progress == RequestReader::Progress::kRefused) {
        WriteRefusal(writer, reader.Refusal(), headOnly);
        return Outcome::kRefused;
    }
    reader.TakeBody(request);
    m_handler(std::move(request), answer);
    const bool close = left == 1 || stream.Age() >= kConnectionLife || !reader.KeepAlive() || answer.stream;
    if (!writer.Write(answer, headOnly, close, left - 1) || close) {
        return Outcome::kEnd;
    }
    rest = reader.TakeRest();
    return Outcome::kServed;
}

bool HttpServer::ReadUntil(ConnectionStream& stream, RequestReader& reader, RequestReader::Progress goal,
                           RequestReader::Progress& progress) {
    char buffer[kReadChunk];
    while (progress != goal && progress != RequestReader::Progress::kRefused) {
        const ssize_t received = stream.Read(buffer, sizeof buffer);
        if (received <= 0) {
            return false;
        }
        progress = reader.Feed(buffer, static_cast<std::size_t>(received));
    }
    return true;
}

bool HttpServer::WriteRefusal(AnswerWriter& writer, int status, bool headOnly, const std::string& detail) {
    if (!headOnly) {
        return writer.WriteRefusal(status, detail);
    }
    HttpAnswer answer;
    answer.status = status;
    answer.contentType = ara::rest::serialize::JSONSerializer::kMimeType;
    answer.body = SharedBytes(ErrorBody(status, detail));
    return writer.Write(answer, true, true, 0);
}

void HttpServer::Refuse(int socket) {
    // Sent at best without waiting: the connection ends either way.
    const std::string answer = AnswerWriter::RefusalText(503, kTooManyConnections);
    [[maybe_unused]] const auto sent = ::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (const auto heldBack = m_refusals.Admit()) {
        LibraryLogger().LogWarn() << "HTTP server on " << m_configuration.address << ": a connection beyond "
                                  << m_configuration.maxConnections << " open ones was refused"
                                  << ara::log::LogThrottle::HeldBackNote(*heldBack);
    }
}

}  // namespace zorn::detail
