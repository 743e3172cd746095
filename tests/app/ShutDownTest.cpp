/*
 * Checks how shutdown states travel from state management to the observers of the shutdown
 * subject: their order, removal during or alongside a delivery, and the full path to the
 * persistence. Recording observers append to one log under the fixture's mutex, so that deliveries
 * from another thread can be counted. The last test raises real process signals and waits for the
 * client's confirmation after each, because later steps depend on the state having been handled.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/Persistence.h"
#include "app/ShutDown.h"
#include "platform/exec/ComponentClient.h"
#include "tests/common/BoundedThread.h"
#include "tests/common/TemporaryDataDir.h"

namespace {

using ara::stm::ComponentClient;
using ara::stm::ComponentClientReturnType;
using pnc::pnc_service::shut_down_feature::ObserverInterface;
using pnc::pnc_service::shut_down_feature::ShutDown;
using pnc::test::BoundedThread;
using pnc::test::Eventually;

// The client is kept by address, to check that the very object given to the subject arrives at the
// observer.
struct Delivery {
    std::string observer;
    const ComponentClient* client;
    unsigned int state;
    std::string stateName;
};

// Holds references to the fixture's log and mutex. The fixture destroys those two before its
// ShutDown member, so an observer still registered then must not touch them in its destructor.
class RecordingObserver : public ObserverInterface {
public:
    RecordingObserver(std::string name, std::vector<Delivery>& log, std::mutex& mutex)
        : m_name(std::move(name)), m_log(log), m_mutex(mutex) {}
    void update(const ComponentClient& client, const unsigned int& state, const std::string& stateName) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back({m_name, &client, state, stateName});
    }

private:
    std::string m_name;
    std::vector<Delivery>& m_log;
    std::mutex& m_mutex;
};

class ShutDownTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingObserver> Observer(const std::string& name) {
        return std::make_shared<RecordingObserver>(name, m_log, m_mutex);
    }
    // Returns a copy taken under the lock; a caller can go through it while deliveries continue,
    // but sees none that come later.
    std::vector<Delivery> Log() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }

    ComponentClient m_client{"PnC__TOLV1_Sys_Adaptive_01", nullptr};
    ShutDown m_shutDown;
    std::mutex m_mutex;
    std::vector<Delivery> m_log;
};

TEST_F(ShutDownTest, ObserversHearEveryStateInRegistrationOrder) {
    // With nobody registered the state is dropped, and it is not replayed later: the log below
    // holds two entries, both for kPrepSD.
    m_shutDown.notifyObservers(m_client, ComponentClient::kStateInit, "kInit");
    EXPECT_TRUE(Log().empty());

    m_shutDown.registerObserver(Observer("first"));
    m_shutDown.registerObserver(Observer("second"));
    m_shutDown.notifyObservers(m_client, ComponentClient::kStatePrepareShutdown, "kPrepSD");
    const auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].observer, "first");
    EXPECT_EQ(log[1].observer, "second");
    for (const auto& delivery : log) {
        EXPECT_EQ(delivery.client, &m_client);
        EXPECT_EQ(delivery.state, ComponentClient::kStatePrepareShutdown);
        EXPECT_EQ(delivery.stateName, "kPrepSD");
    }

    m_shutDown.removeObservers();
    m_shutDown.notifyObservers(m_client, ComponentClient::kStateOn, "kOn");
    EXPECT_EQ(Log().size(), 2u);
}

// An observer that ends the subject's list from inside a delivery, as the
// stop sequence may while state management announces.
class RemovingObserver : public ObserverInterface {
public:
    explicit RemovingObserver(ShutDown& subject) : m_subject(subject) {}
    void update(const ComponentClient&, const unsigned int&, const std::string&) override {
        ++updates;
        // The subject may hold the last lasting reference to this observer, so the notifier has to
        // keep it alive until update returns.
        m_subject.removeObservers();
    }
    int updates = 0;

private:
    ShutDown& m_subject;
};

TEST_F(ShutDownTest, ObserversCanBeRemovedWhileAStateIsDelivered) {
    auto remover = std::make_shared<RemovingObserver>(m_shutDown);
    m_shutDown.registerObserver(remover);
    m_shutDown.registerObserver(Observer("after"));
    std::weak_ptr<RemovingObserver> watch = remover;
    // From here the subject is the only owner, so an expired watch proves that the removal
    // released the observer and that no copy outlived the delivery.
    remover.reset();

    m_shutDown.notifyObservers(m_client, ComponentClient::kStateOn, "kOn");
    // Only "after" writes to the log. It comes second, when the list has already been emptied, and
    // must still get this one delivery.
    EXPECT_EQ(Log().size(), 1u) << "the delivery that began goes to everyone registered then";
    EXPECT_TRUE(watch.expired());

    m_shutDown.notifyObservers(m_client, ComponentClient::kStateOn, "kOn");
    EXPECT_EQ(Log().size(), 1u);
}

// The removal may fall before, between or during the 200 rounds, so the log can hold anything from
// 0 to 8 * 200 = 1600 entries. The test therefore fixes no count and only requires that nothing is
// added afterwards.
TEST_F(ShutDownTest, RemovalFromAnotherThreadDuringDeliveries) {
    for (int i = 0; i < 8; ++i) {
        m_shutDown.registerObserver(Observer("o" + std::to_string(i)));
    }
    BoundedThread announcer([&] {
        for (int i = 0; i < 200; ++i) {
            m_shutDown.notifyObservers(m_client, ComponentClient::kStateOn, "kOn");
        }
    });
    m_shutDown.removeObservers();
    announcer.Join();
    // Read after the join, when no delivery is under way, so that the next call alone could change
    // the count.
    const std::size_t delivered = Log().size();
    m_shutDown.notifyObservers(m_client, ComponentClient::kStateOn, "kOn");
    EXPECT_EQ(Log().size(), delivered);
}

// The whole road: state management's signals reach the persistence through
// the shutdown subject, and the persistence answers state management.
TEST(ShutDownRoad, SignalsReachThePersistenceWhichConfirms) {
    // Declared first and so destroyed last, after this function has let go of the persistence.
    pnc::test::TemporaryDataDir data;
    auto persistence = std::make_shared<pnc::pnc_service::pnc_service_persistence::Persistence>();
    persistence->InitComponentsFactory();
    auto shutDown = std::make_shared<ShutDown>();
    // Registered before the client exists, so that the persistence can answer the first two
    // states, kInit and kOn, which arrive without a signal.
    shutDown->registerObserver(persistence);
    auto client = ara::stm::createComponentClient(
        "PnC__TOLV1_Sys_Adaptive_01",
        [shutDown](const ComponentClient& from, unsigned int state, const std::string& name) {
            shutDown->notifyObservers(from, state, name);
        });
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(Eventually([&] { return client->Confirmations().size() == 2; }));

    ::kill(::getpid(), SIGUSR1);
    // The third confirmation is the answer to kPrepSD. Saving before it arrived could still find
    // the persistence in the kOn state and store the value.
    ASSERT_TRUE(Eventually([&] { return client->Confirmations().size() == 3; }));
    persistence->SaveKeyValue("rootcaCID", "refused");
    std::string value;
    EXPECT_FALSE(persistence->GetKeyValue("rootcaCID", value));

    ::kill(::getpid(), SIGUSR2);
    // SIGUSR2 brings kOn back. Waiting for the fourth confirmation keeps the next save from being
    // refused like the last one.
    ASSERT_TRUE(Eventually([&] { return client->Confirmations().size() == 4; }));
    persistence->SaveKeyValue("rootcaCID", "CID-1");
    EXPECT_TRUE(persistence->GetKeyValue("rootcaCID", value));
    EXPECT_EQ(value, "CID-1");

    // The waits above have ensured four confirmations, so indexing by the expected list stays in
    // range. kInit counts as confirmed although its result is kInvalid.
    const auto confirmations = client->Confirmations();
    const std::vector<std::pair<std::string, ComponentClientReturnType>> expected = {
        {"kInit", ComponentClientReturnType::kInvalid},
        {"kOn", ComponentClientReturnType::kSuccess},
        {"kPrepSD", ComponentClientReturnType::kSuccess},
        {"kOn", ComponentClientReturnType::kSuccess},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(confirmations[i].stateName, expected[i].first);
        EXPECT_EQ(confirmations[i].result, expected[i].second);
    }
    client.reset();
    shutDown->removeObservers();
}

}  // namespace
