// Feeds arbitrary bytes as a REST server's answer to the client's answer
// reader, over a socket pair, as the client reads the answer of a GET or an
// event stream. Byte 0 picks which (even: an answer, odd: an event stream,
// whose body goes through the event stream parser as a subscription's does);
// the next eight bytes, four for each, pick the caps among all values a
// client configuration accepts (maxHeaderBytes, maxAnswerBytes); the rest is
// what the server sends before it closes the connection. Whatever the bytes,
// the reader keeps within its caps (no answer's body over the answer cap, no
// line of a stream over it) and ends.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "fuzz/InputNumbers.h"
#include "fuzz/QuietLogs.h"
#include "platform/zorn/client/events/EventStreamParser.h"
#include "platform/zorn/client/http/AnswerReader.h"
#include "platform/zorn/client/http/ClientSocket.h"

namespace {

using zorn::detail::AnswerReader;

using ara::rest::ClientConfiguration;

ClientConfiguration TakeCaps(pnc::fuzz::InputNumbers& numbers) {
    const auto take = [&](zorn::detail::AcceptedRange accepted) {
        return static_cast<std::size_t>(numbers.Take(accepted.least, accepted.most));
    };
    ClientConfiguration configuration;
    configuration.maxHeaderBytes = take(ClientConfiguration::kHeaderBytesAccepted);
    configuration.maxAnswerBytes = take(ClientConfiguration::kAnswerBytesAccepted);
    configuration.requestTimeout = std::chrono::seconds(5);
    configuration.streamTimeout = std::chrono::seconds(5);
    configuration.answerTimeout = std::chrono::seconds(5);
    return configuration;
}

// Sends the answer and closes the sending side; ends early once the reader
// closed its end.
void Serve(int socket, const std::uint8_t* data, std::size_t size) {
    for (std::size_t sent = 0; sent < size;) {
        const ssize_t written = ::send(socket, data + sent, size - sent, MSG_NOSIGNAL);
        if (written <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(written);
    }
    ::shutdown(socket, SHUT_WR);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pnc::fuzz::QuietLogs("answer reader fuzzing");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const auto kind = (data[0] & 1) == 0 ? AnswerReader::Kind::kAnswer : AnswerReader::Kind::kEventStream;
    pnc::fuzz::InputNumbers numbers(data + 1, size - 1);
    const ClientConfiguration configuration = TakeCaps(numbers);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        std::abort();
    }
    std::thread server(Serve, pair[1], numbers.Rest(), numbers.RestSize());
    {
        zorn::detail::ClientSocket socket(pair[0]);
        AnswerReader reader(socket, configuration, kind);
        if (reader.ReadHead()) {
            std::size_t bodyBytes = 0;
            zorn::detail::EventStreamParser events(configuration.maxAnswerBytes);
            reader.ReadBody([&](const char* piece, std::size_t length) {
                bodyBytes += length;
                if (kind == AnswerReader::Kind::kAnswer) {
                    if (bodyBytes > configuration.maxAnswerBytes) {
                        std::abort();
                    }
                    return true;
                }
                try {
                    (void)events.Feed(piece, length);
                } catch (const std::length_error&) {
                    return false;  // The stream ends, as a subscription's does.
                }
                return true;
            });
        }
    }
    server.join();
    ::close(pair[1]);
    return 0;
}
