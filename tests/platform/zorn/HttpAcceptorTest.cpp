#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "platform/log/CaptureSink.h"
#include "platform/zorn/server/http/HttpAcceptor.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "tests/platform/zorn/support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using zorn::test::RawHttpClient;

// An answer that goes out in more than one send (a head, then event after
// event) must never wait for the client's delayed acknowledgement.
TEST(HttpAcceptorTest, EveryAcceptedConnectionSendsEachWriteAtOnce) {
    zorn::detail::HttpAcceptor acceptor("acceptor test");
    const int port = acceptor.Bind("127.0.0.1", 0);
    std::promise<int> noDelay;
    acceptor.Start([&](int socket) {
        int value = 0;
        socklen_t size = sizeof value;
        ::getsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, &size);
        ::close(socket);
        noDelay.set_value(value);
    });
    RawHttpClient client(port);
    ASSERT_TRUE(client.Connected());
    auto accepted = noDelay.get_future();
    ASSERT_EQ(accepted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(accepted.get(), 0);
    acceptor.Stop();
}

// A connection that cannot be handed over (its handler throws, as it would
// short of memory) ends neither the accepting loop nor the process: an error
// line says so, and the next connection is served.
TEST(HttpAcceptorTest, AConnectionThatCannotBeHandedOverEndsNothing) {
    ara::log::CaptureSink capture;
    zorn::detail::HttpAcceptor acceptor("thrower");
    const int port = acceptor.Bind("127.0.0.1", 0);
    std::atomic<int> offered{0};
    std::atomic<int> served{0};
    acceptor.Start([&](int socket) {
        if (offered++ == 0) {
            throw std::runtime_error("no room for the connection");
        }
        ++served;
        ::close(socket);
    });
    for (int connection = 0; connection < 2; ++connection) {
        RawHttpClient client(port);
        bool closed = false;
        client.ReadUntilClosed(closed, 5s);
        EXPECT_TRUE(closed) << connection;
    }
    EXPECT_TRUE(zorn::test::WaitUntil([&] { return served == 1; }, 5s));
    EXPECT_TRUE(capture.ContainsFragment("Zorn server thrower on 127.0.0.1:" + std::to_string(port) +
                                         ": a connection could not be served: no room for the connection"));
    acceptor.Stop();
}

}  // namespace
