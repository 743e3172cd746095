/*
 * Pins how the Promise and Future pair behaves: a value or exception set on one side is taken once
 * on the other, misuse throws std::future_error, and a continuation runs on the thread that finds
 * or makes the result ready. Beyond what std::future offers, readiness can be asked with
 * is_ready() and work chained with then().
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/com/future/Future.h"
#include "platform/com/future/Promise.h"

namespace {

using nuva::com::Future;
using nuva::com::Promise;

TEST(Future, ValueExceptionAndVoid) {
    Promise<std::string> promise;
    Future<std::string> future = promise.get_future();
    EXPECT_FALSE(future.is_ready());
    promise.set_value("ready");
    EXPECT_TRUE(future.is_ready());
    EXPECT_EQ(future.get(), "ready");
    // get() uses the result up, so a second get() throws, as the next test shows.
    EXPECT_FALSE(future.valid());

    Promise<int> failing;
    Future<int> failed = failing.get_future();
    failing.set_exception(std::make_exception_ptr(std::runtime_error("no value")));
    EXPECT_THROW(failed.get(), std::runtime_error);

    Promise<void> done;
    Future<void> voidFuture = done.get_future();
    done.set_value();
    EXPECT_EQ(voidFuture.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_NO_THROW(voidFuture.get());
}

TEST(Future, MisuseIsReported) {
    Promise<int> promise;
    Future<int> future = promise.get_future();
    EXPECT_THROW(promise.get_future(), std::future_error);
    promise.set_value(1);
    EXPECT_THROW(promise.set_value(2), std::future_error);
    // The refused second set_value must leave the first value in place.
    EXPECT_EQ(future.get(), 1);
    EXPECT_THROW(future.get(), std::future_error);
    EXPECT_THROW(Future<int>().wait(), std::future_error);
}

TEST(Future, DroppedPromiseBreaksItsFuture) {
    // Declared outside the block so that it outlives the promise.
    Future<int> future;
    {
        Promise<int> promise;
        future = promise.get_future();
    }
    ASSERT_TRUE(future.is_ready());
    try {
        future.get();
        FAIL() << "a dropped promise leaves an exception";
    } catch (const std::future_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::future_errc::broken_promise));
    }
}

TEST(Future, ContinuationRunsAtOnceWhenReadyElseOnTheCompletingThread) {
    Promise<int> ready;
    Future<int> readyFuture = ready.get_future();
    ready.set_value(4);
    // A plain int is enough, as the continuation has run on this thread before then() returns.
    int seen = 0;
    readyFuture.then([&](Future<int> value) { seen = value.get(); });
    EXPECT_EQ(seen, 4);

    Promise<int> later;
    Future<int> laterFuture = later.get_future();
    std::thread::id continuationThread;
    std::promise<int> received;
    laterFuture.then([&](Future<int> value) {
        continuationThread = std::this_thread::get_id();
        received.set_value(value.get());
    });
    std::thread completer([&] { later.set_value(9); });
    // Must be read before join(); afterwards get_id() no longer names the thread.
    const auto completerId = completer.get_id();
    completer.join();
    EXPECT_EQ(received.get_future().get(), 9);
    EXPECT_EQ(continuationThread, completerId);
}

TEST(Future, WaitingThreadSeesTheValueOfAnotherThread) {
    Promise<int> promise;
    Future<int> future = promise.get_future();
    // No producer exists yet, so the only right outcome is a timeout.
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(1)), std::future_status::timeout);
    std::thread producer([&] { promise.set_value(42); });
    EXPECT_EQ(future.get(), 42);
    producer.join();
}

}  // namespace
