#pragma once

// Diagnostics under test as the process runs them: the product's SOME/IP
// deployment (etc/), sockets and the key-value store in a scratch data folder,
// a real persistence, and the diagnostic event manager played by proxies of
// the monitor service.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Persistence.h"
#include "diagnostics/DiagInterfaceImpl.h"
#include "platform/com/diagnostics/DiagnosticMonitor.h"
#include "platform/com/proxy/Proxy.h"
#include "platform/com/proxy/Proxy_event.h"
#include "platform/com/proxy/Proxy_method.h"
#include "platform/com/proxy/Service_consumer.h"
#include "platform/com/transport/Return_code.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/TemporaryDataDir.h"

namespace pnc::diag::test {

using Persistence = pnc_service::pnc_service_persistence::Persistence;
using pnc_diag_utilities::COMMAND_IDS;
using pnc_diag_utilities::DTC_STATUS;
using pnc_diag_utilities::ERROR_STATUS;

// The fourteen DTC instances in ascending DTC order.
extern const std::vector<std::string> kDtcInstances;

constexpr const char* kWaiting = "DiagInterfaceImpl::UpdateErrorStatus- no update yet ->>>waiting...";
constexpr const char* kWaitExited = "DiagInterfaceImpl::Diag UpdateErrorStatus- wait exited...";
constexpr const char* kInvalidCommand = "DiagInterfaceImpl::ProcessCommands- invalid command";
// The command that Apply queues behind the others: no operation queues it, so it only logs kInvalidCommand.
constexpr auto kFence = static_cast<COMMAND_IDS>(255);

// The component with its two test seams opened.
class TestableDiagInterface : public DiagInterfaceImpl {
public:
    using DiagInterfaceImpl::Queue;
    using DiagInterfaceImpl::uninitialize;
};

// The diagnostic event manager: subscribed to every monitor, it keeps the
// MonitorAction values each DTC instance sent, in arrival order.
class EventManager {
public:
    // Returns once every subscription stands.
    explicit EventManager(const std::vector<std::string>& dtcs = kDtcInstances);
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Calls InitMonitor and waits for the reply; false when none came.
    bool InitMonitor(const std::string& dtc, rin::dm::types::InitMonitorReasonType reason);
    // The actions received so far, once `count` of them have come (or the bound has passed).
    std::vector<rin::dm::types::MonitorActionType> Actions(const std::string& dtc, std::size_t count = 0);

private:
    class Monitor_proxy;
    void Record(const std::string& dtc, Monitor_proxy& proxy);

    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<rin::dm::types::MonitorActionType>> m_actions;
    std::map<std::string, std::unique_ptr<Monitor_proxy>> m_proxies;
};

// The diagnostic tester: calls the data identifiers over the transport and
// gives the raw replies.
class DidTester {
public:
    struct Reply {
        rin::com::someip::Return_code code;
        std::vector<std::uint8_t> payload;
    };

    // The sixteen DIDs as four hex digits, lower case.
    static const std::vector<std::string> kDids;

    DidTester();
    Reply Read(const std::string& did, const std::map<std::string, std::string>& meta = {});
    Reply Cancel(const std::string& did);
    // Every DID's Read payload (throws when one does not answer with one).
    std::map<std::string, std::vector<std::uint8_t>> ReadAll();

private:
    Reply Call(const std::string& did, std::uint16_t method, const std::map<std::string, std::string>& meta);

    std::map<std::string, std::shared_ptr<rin::com::someip::Service_consumer>> m_consumers;
};

// Every flag, by cause, and every counter, by counter index, read through the component's getters.
std::vector<unsigned> FlagsByCause(const DiagInterfaceImpl& diag);
std::vector<unsigned> CountersByIndex(const DiagInterfaceImpl& diag);

// The stored value of a key of the key-value store, read from its file; -1 when absent.
long StoredValue(const std::string& key);

class DiagnosticsTest : public ::testing::Test {
protected:
    DiagnosticsTest();
    // Releases the published component and the DTC events, as the process does before it ends.
    ~DiagnosticsTest() override;

    // A persistence over a store prepared with these values (u16) and seeded as at start-up.
    std::shared_ptr<Persistence> MakePersistence(const std::map<std::string, std::uint16_t>& stored = {});
    // A component handed `persistence` (none: empty) and initialised.
    std::shared_ptr<TestableDiagInterface> Start(std::shared_ptr<Persistence> persistence);
    // Runs `queue` and waits until the worker has applied what it queued, and kFence, and waits again.
    // `invalidQueued`: how many commands that no operation queues `queue` queued itself.
    void Apply(const std::function<void()>& queue, std::size_t invalidQueued = 0);
    // How many lines the log holds; the later ones are those after it.
    std::size_t Mark() const { return m_log.Lines().size(); }
    std::vector<std::string> TextsSince(std::size_t mark) const;
    // The DTC instances whose monitor reported since `mark`, in order, each with " PASSED" or " FAILED".
    std::vector<std::string> Reports(std::size_t mark = 0) const;

    ara::log::CaptureSink m_log;
    pnc::test::TemporaryDataDir m_data;
    std::shared_ptr<TestableDiagInterface> m_diag;
};

}  // namespace pnc::diag::test
