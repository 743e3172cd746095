/*
 * Checks how the process-wide CommonInfoDispatcher passes requests to registered providers and
 * when it reuses an authentic time reading. The time goes through phases: the first reading is
 * frozen until StopInitCrtValidationPhaseAuthTime, later readings are reused for a cache period,
 * and after EndAllStaff each request reaches the provider. Other kinds are not cached.
 * CountingProvider makes this visible, because a reused reading leaves its call count unchanged.
 * The dispatcher is shared state, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/CommonInfoDispatcher.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"

namespace {

using namespace std::chrono_literals;
using pnc::pnc_common::info_dispatcher::CommonInfoDispatcher;
using pnc::pnc_common::info_dispatcher::CommonInfoDispatcherIntf;
using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::test::BoundedThread;
using pnc::test::Eventually;
using Time = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

constexpr auto kTime = COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime;
const Time kTen{2026, 12, 14, 10, 0, 0};
// Five seconds later than kTen, so a fresh reading can be told from a reused one.
const Time kTenPastFive{2026, 12, 14, 10, 0, 5};

// Answers every kind with a value of its payload type and counts the calls.
class CountingProvider : public CommonInfoDispatcherIntf {
public:
    bool GetInfo(boost::any& out, COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before the throw and the refusal, so that failed readings show up in Calls()
        // too.
        ++m_calls;
        if (m_throws) {
            throw std::runtime_error("service read failed");
        }
        // A refusal leaves the output untouched, which AskTime relies on when it checks that a
        // failed request set no value.
        if (!m_answers) {
            return false;
        }
        switch (type) {
            case COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_AuthenticTime:
                out = m_time;
                break;
            case COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN:
                // Stored as std::string because any_cast needs the exact type; a bare literal
                // would be held as a different one.
                out = std::string("WVWZZZ1JZXW000001");
                break;
            default:
                // The remaining kinds get a bool, which is what the privacy mode test casts to.
                out = true;
                break;
        }
        return true;
    }

    // Leaving out the time sets it back to kTen, so Answer(true) and Answer(false) also undo an
    // earlier kTenPastFive.
    void Answer(bool answers, Time time = kTen) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers = answers;
        m_time = time;
    }
    // Takes precedence over Answer, and nothing switches it off again; a test that needs a working
    // provider afterwards creates another one.
    void Throw() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_throws = true;
    }
    int Calls() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    // Guards the count and the settings, since the concurrent test calls GetInfo from several
    // threads. It is mutable because GetInfo and Calls are const.
    mutable std::mutex m_mutex;
    mutable int m_calls = 0;
    bool m_answers = true;
    bool m_throws = false;
    Time m_time = kTen;
};

class CommonInfoDispatcherTest : public ::testing::Test {
protected:
    // With a period of one hour no cached reading runs out during a test, so only tests that
    // choose a shorter period see an expiry.
    void SetUp() override { Dispatcher().ResetForTests(kNeverExpires); }
    void TearDown() override { Dispatcher().ResetForTests(); }

    static CommonInfoDispatcher& Dispatcher() { return CommonInfoDispatcher::instance(); }

    // The kind is taken by value, so moving it on to AddInfo leaves constants such as kTime
    // untouched.
    void Register(COMMON_INFO_DATA_TYPE_DISPATCHER kind, const std::shared_ptr<CommonInfoDispatcherIntf>& provider) {
        Dispatcher().AddInfo(std::move(kind), provider);
    }

    static bool Ask(COMMON_INFO_DATA_TYPE_DISPATCHER kind, boost::any& out) {
        return Dispatcher().GetInfoData(out, std::move(kind));
    }

    // Returns the time read, or nothing when the request failed.
    static std::optional<Time> AskTime() {
        // A new empty value for each request, so that the result of an earlier success cannot hide
        // a failure.
        boost::any out;
        if (!Ask(kTime, out)) {
            EXPECT_TRUE(out.empty()) << "a failed request must leave the value alone";
            return std::nullopt;
        }
        // Throws if the dispatcher delivered any type other than the time tuple.
        return boost::any_cast<Time>(out);
    }

    // Ends the initial phase and makes the first request of the next phase.
    static std::optional<Time> EnterCachedPhase() {
        // This reading belongs to the initial phase and its result is ignored. The request after
        // the phase has ended reads the provider anew, so entering the cached phase costs two
        // calls.
        AskTime();
        Dispatcher().StopInitCrtValidationPhaseAuthTime();
        return AskTime();
    }

    static constexpr std::chrono::milliseconds kNeverExpires = std::chrono::hours(1);
    // Owned by the fixture for the whole test, because being registered does not keep a provider
    // usable once its owner is gone.
    std::shared_ptr<CountingProvider> m_provider = std::make_shared<CountingProvider>();
};

// Measured on the process-wide dispatcher as the process builds it, in a
// process of its own (the fixture's reset would replace its period): exits 0
// when the provider is asked again between 2000 ms and 3500 ms after a
// reading of the cached phase.
[[noreturn]] void MeasureTheCachePeriodOfAFreshProcess() {
    const auto provider = std::make_shared<CountingProvider>();
    auto& dispatcher = CommonInfoDispatcher::instance();
    dispatcher.AddInfo(COMMON_INFO_DATA_TYPE_DISPATCHER{kTime}, provider);
    boost::any out;
    // Uses up the initial phase's frozen reading, so that the timed request below is the first one
    // of the cached phase.
    dispatcher.GetInfoData(out, COMMON_INFO_DATA_TYPE_DISPATCHER{kTime});
    dispatcher.StopInitCrtValidationPhaseAuthTime();
    // Taken before the request, so the measured span includes the request itself.
    const auto read = std::chrono::steady_clock::now();
    dispatcher.GetInfoData(out, COMMON_INFO_DATA_TYPE_DISPATCHER{kTime});
    const int cachedCalls = provider->Calls();
    // Ends when the count rises, meaning the provider was asked again. After 5 s it gives up, and
    // that span is reported as too long.
    while (provider->Calls() == cachedCalls && std::chrono::steady_clock::now() - read < 5s) {
        std::this_thread::sleep_for(10ms);
        dispatcher.GetInfoData(out, COMMON_INFO_DATA_TYPE_DISPATCHER{kTime});
    }
    const auto reused = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - read);
    std::fprintf(stderr, "reading reused for %lld ms\n", static_cast<long long>(reused.count()));
    std::fflush(stderr);
    // Exit code 1 means asked again too early, 2 too late: 1990 ms gives 1, 2010 ms gives 0 and
    // 5000 ms gives 2. _Exit skips destructors and exit handlers and does not flush stdio, hence
    // the flush before it.
    std::_Exit(reused < 2000ms ? 1 : reused > 3500ms ? 2 : 0);
}

TEST(CommonInfoDispatcherOfTheProcessTest, ReusesAnAuthenticTimeReadingFor2000Milliseconds) {
    // The threadsafe style runs the test binary again for the child, so the dispatcher there is
    // built anew. A plain fork would inherit the one that other tests may have reset.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both the exit code and the text on stderr must match.
    EXPECT_EXIT(MeasureTheCachePeriodOfAFreshProcess(), ::testing::ExitedWithCode(0), "reading reused for");
}

TEST_F(CommonInfoDispatcherTest, OtherKindsAskTheirProviderEveryTime) {
    ara::log::CaptureSink capture;
    Register(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, m_provider);
    boost::any vin;
    ASSERT_TRUE(Ask(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, vin));
    ASSERT_TRUE(Ask(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, vin));
    EXPECT_EQ(boost::any_cast<std::string>(vin), "WVWZZZ1JZXW000001");
    EXPECT_EQ(m_provider->Calls(), 2);

    // Neither kind has a provider here, so each request fails and logs one line.
    for (auto unmapped : {COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode,
                          COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_ImmobilizerIsLocked}) {
        boost::any out;
        EXPECT_FALSE(Ask(unmapped, out));
        EXPECT_TRUE(out.empty());
    }
    std::size_t failedLines = 0;
    for (const auto& line : capture.Lines()) {
        // The line number inside the message varies, so the fixed text before and after it is
        // matched separately.
        if (line.text.rfind("GetInfoDatacall from line: ", 0) == 0 &&
            line.text.find(" -> GetInfoData [priv] FAILED - The corresponding provider is null or was not mapped!") !=
                std::string::npos) {
            ++failedLines;
        }
    }
    EXPECT_EQ(failedLines, 2u);
}

TEST_F(CommonInfoDispatcherTest, ExpiredRefusingAndReplacedProvidersAreHandled) {
    {
        // This scope holds the provider's owner; once it closes, the request below must fail
        // instead of reaching a dead object.
        auto gone = std::make_shared<CountingProvider>();
        Register(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode, gone);
    }
    boost::any out;
    EXPECT_FALSE(Ask(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode, out));

    auto refusing = std::make_shared<CountingProvider>();
    refusing->Answer(false);
    Register(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode, refusing);
    EXPECT_FALSE(Ask(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode, out));
    // One call shows that the failure came from the provider's refusal and not from a missing
    // registration.
    EXPECT_EQ(refusing->Calls(), 1);

    Register(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode, m_provider);
    EXPECT_TRUE(Ask(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_PrivacyMode, out));
    EXPECT_TRUE(boost::any_cast<bool>(out));
    // The count stays at 1, so the replaced provider was not asked again.
    EXPECT_EQ(refusing->Calls(), 1);
}

TEST_F(CommonInfoDispatcherTest, ThrowingProviderFailsTheRequestAndReleasesTheLock) {
    ara::log::CaptureSink capture;
    m_provider->Throw();
    Register(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, m_provider);
    boost::any out;
    EXPECT_FALSE(Ask(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, out));
    EXPECT_TRUE(capture.ContainsFragment("GetInfoDatacall from line: "));
    EXPECT_TRUE(capture.ContainsFragment(" -> GetInfoData [priv] EXCEPTION!"));
    EXPECT_TRUE(capture.ContainsFragment(" -> GetInfoData [priv] FAILED"));

    auto healthy = std::make_shared<CountingProvider>();
    // Runs on a second thread because a lock left behind by the exception would block it there,
    // whereas the same thread might not notice.
    BoundedThread other([&] {
        Register(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, healthy);
        boost::any vin;
        EXPECT_TRUE(Ask(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, vin));
    });
    other.Join();
}

TEST_F(CommonInfoDispatcherTest, GoodFirstReadingIsFrozenUntilTheInitialPhaseEnds) {
    Register(kTime, m_provider);
    EXPECT_EQ(AskTime(), kTen);
    EXPECT_TRUE(Dispatcher().First_authentictime_availability());

    // The provider now says 10:00:05, but the five requests below must still yield 10:00:00
    // without another call.
    m_provider->Answer(true, kTenPastFive);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(AskTime(), kTen);
    }
    EXPECT_EQ(m_provider->Calls(), 1);

    Dispatcher().StopInitCrtValidationPhaseAuthTime();
    EXPECT_EQ(AskTime(), kTenPastFive);
    EXPECT_EQ(m_provider->Calls(), 2);
}

// A failed first reading is frozen like a good one: the provider recovers, yet requests keep
// failing until the phase ends.
TEST_F(CommonInfoDispatcherTest, BadFirstReadingIsFrozenUntilTheInitialPhaseEnds) {
    Register(kTime, m_provider);
    m_provider->Answer(false);
    EXPECT_EQ(AskTime(), std::nullopt);
    EXPECT_FALSE(Dispatcher().First_authentictime_availability());

    m_provider->Answer(true);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(AskTime(), std::nullopt);
    }
    EXPECT_EQ(m_provider->Calls(), 1);

    Dispatcher().StopInitCrtValidationPhaseAuthTime();
    EXPECT_EQ(AskTime(), kTen);
    EXPECT_EQ(m_provider->Calls(), 2);
    // Still false after a good reading, because it tells how the first reading went and not the
    // latest.
    EXPECT_FALSE(Dispatcher().First_authentictime_availability());
}

TEST_F(CommonInfoDispatcherTest, ReadingsAreReusedForTheCachePeriodGoodOrBad) {
    Register(kTime, m_provider);
    EXPECT_EQ(EnterCachedPhase(), kTen);
    // Taken after entering the phase, since that makes calls of its own.
    const int callsAfterRead = m_provider->Calls();
    m_provider->Answer(true, kTenPastFive);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(AskTime(), kTen);
    }
    EXPECT_EQ(m_provider->Calls(), callsAfterRead);
    EXPECT_TRUE(Dispatcher().Read_value_use_authentictime_info_cash());

    // A failed reading is reused just the same.
    Dispatcher().ResetForTests(kNeverExpires);
    Register(kTime, m_provider);
    m_provider->Answer(false);
    EXPECT_EQ(EnterCachedPhase(), std::nullopt);
    const int callsAfterFailure = m_provider->Calls();
    // The provider is healthy again, but the stored failure still answers the next request.
    m_provider->Answer(true);
    EXPECT_EQ(AskTime(), std::nullopt);
    EXPECT_EQ(m_provider->Calls(), callsAfterFailure);
}

TEST_F(CommonInfoDispatcherTest, AfterTheCachePeriodTheProviderIsReadAgain) {
    Dispatcher().ResetForTests(5ms);
    Register(kTime, m_provider);
    EXPECT_EQ(EnterCachedPhase(), kTen);
    for (int period = 0; period < 3; ++period) {
        const int calls = m_provider->Calls();
        // Waits for the flag to drop instead of sleeping for a fixed time. No request is made
        // meanwhile, so the period has to end on its own.
        ASSERT_TRUE(Eventually([] { return !Dispatcher().Read_value_use_authentictime_info_cash(); }));
        // The value changes every round: 10:00:05, 10:00:00, 10:00:05, starting from 10:00:00. A
        // stale reading would thus show as a wrong time.
        m_provider->Answer(true, period % 2 == 0 ? kTenPastFive : kTen);
        EXPECT_EQ(AskTime(), period % 2 == 0 ? kTenPastFive : kTen);
        EXPECT_EQ(m_provider->Calls(), calls + 1);
    }
}

TEST_F(CommonInfoDispatcherTest, EndAllStaffEndsARunningCachePeriodAndStopsCaching) {
    Register(kTime, m_provider);
    EXPECT_EQ(EnterCachedPhase(), kTen);
    // The period has nearly an hour left, so ending must cut it short and not wait for it to run
    // out.
    BoundedThread ending([] { Dispatcher().EndAllStaff(); });
    ending.Join();

    const int calls = m_provider->Calls();
    EXPECT_EQ(AskTime(), kTen);
    EXPECT_EQ(AskTime(), kTen);
    // Two requests made two calls, so nothing is reused after the end.
    EXPECT_EQ(m_provider->Calls(), calls + 2);
}

// Six threads make 200 requests each, half of the threads for the time and half for the VIN, while
// the 1 ms period keeps expiring. None of the 1200 may fail.
TEST_F(CommonInfoDispatcherTest, ConcurrentRequestsWithShortCachePeriods) {
    Dispatcher().ResetForTests(1ms);
    Register(kTime, m_provider);
    Register(COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN, m_provider);
    EnterCachedPhase();
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<BoundedThread>> askers;
    for (int t = 0; t < 6; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // run.
        askers.push_back(std::make_unique<BoundedThread>([&, t] {
            for (int i = 0; i < 200; ++i) {
                boost::any out;
                const auto kind = t % 2 == 0 ? kTime : COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN;
                if (!Dispatcher().GetInfoData(out, COMMON_INFO_DATA_TYPE_DISPATCHER{kind})) {
                    ++failures;
                }
            }
        }));
    }
    for (auto& asker : askers) {
        asker->Join();
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
