#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/zorn/detail/HttpAcceptor.h"
#include "tests/platform/zorn/support/RawHttpClient.h"

namespace {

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
    zorn::test::RawHttpClient client(port);
    ASSERT_TRUE(client.Connected());
    auto accepted = noDelay.get_future();
    ASSERT_EQ(accepted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(accepted.get(), 0);
    acceptor.Stop();
}

}  // namespace
