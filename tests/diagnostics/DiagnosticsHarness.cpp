/*
 * Plays the peers of the diagnostics component and drives the component itself for the tests.
 * EventManager gathers actions from receive handlers into a map under a mutex, while DidTester
 * turns asynchronous calls into blocking ones. The fixture prepares a store, builds a persistence
 * over it, hands that to the component and reads log lines to tell when the worker has finished a
 * batch. Waits for replies and for the worker share one time limit, so a lost message ends in a
 * failure and not in a hang.
 */
#include "tests/diagnostics/DiagnosticsHarness.h"

#include <stdlib.h>

#include <fstream>
#include <future>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/com/transport/Deployment.h"
#include "platform/per/KeyValueStorage.h"
#include "tests/common/BoundedThread.h"
#include "tests/platform/com/Codec.h"

namespace pnc::diag::test {

using namespace std::chrono_literals;
using rin::dm::dem::DiagnosticMonitor;

const std::vector<std::string> kDtcInstances{"8495360", "8495361", "8495362", "8495363", "8495364",
                                             "8495365", "8495366", "8495367", "8495368", "8495584",
                                             "8495585", "8495586", "8495587", "8495588"};

namespace {
constexpr auto kBound = 10s;
const std::string kReportPrefix = "[DIAG]DiagnosticMonitor::SetTestResult: DTC:";
}  // namespace

class EventManager::Monitor_proxy : public ara::com::internal::proxy::Proxy<DiagnosticMonitor> {
public:
    // The result of Find is dereferenced directly, so the deployment must have an entry for this
    // service name and DTC. The base is built before the members, which lets their initialisers
    // use Consumer().
    explicit Monitor_proxy(const std::string& dtc)
        : Proxy(rin::com::someip::Service_handle(
              *rin::com::someip::Deployment::Load().Find(DiagnosticMonitor::service_name, dtc))),
          InitMonitor(Consumer()),
          MonitorAction(Consumer()) {}

    ara::com::internal::proxy::Proxy_method<DiagnosticMonitor::InitMonitor> InitMonitor;
    ara::com::internal::proxy::Proxy_event<DiagnosticMonitor::MonitorAction> MonitorAction;
};

EventManager::EventManager(const std::vector<std::string>& dtcs) {
    for (const auto& dtc : dtcs) {
        auto proxy = std::make_unique<Monitor_proxy>(dtc);
        // The handler below keeps this reference. It stays valid when the unique_ptr moves into
        // the map, since only the pointer moves and not the proxy.
        Monitor_proxy& self = *proxy;
        // Record appends the whole cache after each Update, so the policy has to leave only newly
        // arrived samples there; older ones would be recorded twice.
        self.MonitorAction.Subscribe(rin::com::cpp_binding::Event_cache_update_policy::newest_n, 100);
        self.MonitorAction.SetReceiveHandler([this, dtc, &self] { Record(dtc, self); });
        // InitMonitor looks the proxy up in this map, so the entry must exist before the call
        // below.
        m_proxies.emplace(dtc, std::move(proxy));
        // The service handles a subscription before a call that follows it on the connection.
        EXPECT_TRUE(InitMonitor(dtc, 0)) << dtc;
    }
}

// Defined here because unique_ptr needs the complete Monitor_proxy to delete it. m_proxies is
// declared last and so destroyed first, while the map and mutex that the handlers use still exist.
EventManager::~EventManager() = default;

// False covers three cases: a DTC without a proxy, no reply within kBound, and a reply whose get()
// throws.
bool EventManager::InitMonitor(const std::string& dtc, rin::dm::types::InitMonitorReasonType reason) {
    const auto proxy = m_proxies.find(dtc);
    if (proxy == m_proxies.end()) {
        return false;
    }
    auto reply = proxy->second->InitMonitor(reason);
    if (reply.wait_for(kBound) != std::future_status::ready) {
        return false;
    }
    try {
        reply.get();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The lock covers just the shared map, which a test may be reading through Actions at the same
// moment.
void EventManager::Record(const std::string& dtc, Monitor_proxy& proxy) {
    proxy.MonitorAction.Update();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& action : proxy.MonitorAction.GetCachedSamples()) {
        m_actions[dtc].push_back(*action);
    }
}

// The predicate takes the lock anew for each check, so Record can append between checks. On a
// timeout the caller gets what has arrived, and its comparison then shows the shortfall. The copy
// can also hold more than `count` values, and a `count` of 0 is met at once.
std::vector<rin::dm::types::MonitorActionType> EventManager::Actions(const std::string& dtc, std::size_t count) {
    pnc::test::Eventually(
        [&] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_actions[dtc].size() >= count;
        },
        kBound);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_actions[dtc];
}

const std::vector<std::string> DidTester::kDids{"0801", "0802", "0803", "0804", "0805", "0806", "0807", "0808",
                                                "0809", "080a", "080b", "080c", "080d", "080e", "15f0", "15f1"};

// A DID is matched by a fragment of the service name, such as "::d_0801::" for 0801. One without a
// match gets no consumer, and Call then throws from at().
DidTester::DidTester() {
    const auto deployment = rin::com::someip::Deployment::Load();
    for (const auto& did : kDids) {
        for (const auto& service : deployment.Services()) {
            if (service.service.find("::d_" + did + "::") != std::string::npos) {
                m_consumers[did] = rin::com::someip::Service_consumer::Create(rin::com::someip::Service_handle(service));
            }
        }
    }
}

DidTester::Reply DidTester::Call(const std::string& did, std::uint16_t method,
                                  const std::map<std::string, std::string>& meta) {
    // The callback shares ownership of the promise because a reply may still arrive after Call has
    // timed out and left; a local promise would be gone by then.
    auto done = std::make_shared<std::promise<Reply>>();
    auto reply = done->get_future();
    m_consumers.at(did)->Call(method, pnc::test_service::Encode(meta), [done](rin::com::someip::Call_result result) {
        done->set_value({result.code, std::move(result.payload)});
    });
    if (reply.wait_for(kBound) != std::future_status::ready) {
        throw std::runtime_error("no reply from DID " + did);
    }
    return reply.get();
}

DidTester::Reply DidTester::Read(const std::string& did, const std::map<std::string, std::string>& meta) {
    return Call(did, 1, meta);
}

DidTester::Reply DidTester::Cancel(const std::string& did) { return Call(did, 0, {}); }

std::map<std::string, std::vector<std::uint8_t>> DidTester::ReadAll() {
    std::map<std::string, std::vector<std::uint8_t>> records;
    for (const auto& did : kDids) {
        Reply reply = Read(did);
        if (reply.code != rin::com::someip::Return_code::E_OK) {
            throw std::runtime_error("DID " + did + " answered " + rin::com::someip::ReturnCodeName(reply.code));
        }
        records[did] = std::move(reply.payload);
    }
    return records;
}

// The getters fill the single slots directly and the larger groups through tuples, which std::tie
// then spreads over their slots: the second value of `contract` lands in f[7]. The groups take 5,
// 1, 6, 6, 9, 7, 1 and 4 slots, 39 in all.
std::vector<unsigned> FlagsByCause(const DiagInterfaceImpl& diag) {
    unsigned char f[39] = {};
    DiagInterfaceImpl::Flags6 contract;
    DiagInterfaceImpl::Flags6 unvalidatable;
    DiagInterfaceImpl::Flags9 vehicle;
    DiagInterfaceImpl::Flags7 vehicleCommunication;
    diag.GetFailureInstallationRootCertificateContainerErrors(f[0], f[1], f[2], f[3], f[4]);
    diag.GetFailureCommunicationErrorRevocationVehicleCerttificateFailedInvalidActionIdCounter(f[5]);
    diag.GetFailureInstallationContractErrors(contract);
    diag.GetFailureCommunicationErrorUnvalidatableRootCertificates(unvalidatable);
    diag.GetFailureInstallationVehicleCertificateFailedErrors(vehicle);
    diag.GetFailureCommunicationErrorInstallVehicleCertificate(vehicleCommunication);
    diag.GetFailureCommunicationErrorRevocationContractFailedInvalidContractMemoryIndexCounter(f[34]);
    diag.GetFailureCommunicationErrordiagnosticPush(f[35], f[36], f[37], f[38]);
    std::tie(f[6], f[7], f[8], f[9], f[10], f[11]) = contract;
    std::tie(f[12], f[13], f[14], f[15], f[16], f[17]) = unvalidatable;
    std::tie(f[18], f[19], f[20], f[21], f[22], f[23], f[24], f[25], f[26]) = vehicle;
    std::tie(f[27], f[28], f[29], f[30], f[31], f[32], f[33]) = vehicleCommunication;
    return std::vector<unsigned>(std::begin(f), std::end(f));
}

// Counter order is not cause order, so a flag and its counter can have different positions. The
// contract group is at 6 to 11 among the flags but at 28 to 33 here, and the vehicle revocation
// value moves from 5 to 27.
std::vector<unsigned> CountersByIndex(const DiagInterfaceImpl& diag) {
    unsigned short c[39] = {};
    DiagInterfaceImpl::Counters6 unvalidatable;
    DiagInterfaceImpl::Counters9 vehicle;
    DiagInterfaceImpl::Counters7 vehicleCommunication;
    DiagInterfaceImpl::Counters6 contract;
    diag.GetFailureInstallationRootCertificateContainerLifetimeCounter(c[0], c[1], c[2], c[3], c[4]);
    diag.GetFailureCommunicationUnvalidatableRootCertificatesLifetime(unvalidatable);
    diag.GetFailureInstallationVehicleCertificateLifetimeFailedCounter(vehicle);
    diag.GetFailureCommunicationErrorInstallVehicleCertificateLifetime(vehicleCommunication);
    diag.GetFailureCommunicationErrorRevocationVehicleCerttificateLifetimeFailedInvalidActionIdCounter(c[27]);
    diag.GetFailureInstallationContractLifetimeCounters(contract);
    diag.GetFailureCommunicationErrorRevocationContractLifetimeFailedInvalidContractMemoryIndexCounter(c[34]);
    diag.GetFailureCommunicationErrordiagnosticPushLifetime(c[35], c[36], c[37], c[38]);
    std::tie(c[5], c[6], c[7], c[8], c[9], c[10]) = unvalidatable;
    std::tie(c[11], c[12], c[13], c[14], c[15], c[16], c[17], c[18], c[19]) = vehicle;
    std::tie(c[20], c[21], c[22], c[23], c[24], c[25], c[26]) = vehicleCommunication;
    std::tie(c[28], c[29], c[30], c[31], c[32], c[33]) = contract;
    return std::vector<unsigned>(std::begin(c), std::end(c));
}

// Reads the JSON file and not the store object, so it sees what has reached the disk. PNC_DATA_DIR
// must be set, and a file that does not parse or has no "entries" throws. No u16 value can equal
// -1.
long StoredValue(const std::string& key) {
    const char* folder = ::getenv("PNC_DATA_DIR");
    std::ifstream file(std::string(folder) + "/" + Persistence::kStorageInstance + ".json");
    const auto document = nlohmann::json::parse(file);
    const auto& entries = document.at("entries");
    return entries.contains(key) ? entries.at(key).at("value").get<long>() : -1;
}

DiagnosticsTest::DiagnosticsTest() {
    ::setenv("PNC_ETC_DIR", PNC_ETC_SOURCE_DIR, 1);
    ::unsetenv("PNC_RUNTIME_DIR");
}

// Both references are dropped in the body, while m_log and m_data still exist, so the component
// can log and use its folder as it goes.
DiagnosticsTest::~DiagnosticsTest() {
    DiagInterfaceImpl::ReleaseInstance();
    m_diag.reset();
}

std::shared_ptr<Persistence> DiagnosticsTest::MakePersistence(const std::map<std::string, std::uint16_t>& stored) {
    {
        // The inner scope closes this store before the persistence opens the same instance, so
        // that start-up finds the prepared values.
        ara::per::KeyValueStorage store(Persistence::kStorageInstance);
        for (const auto& [key, value] : stored) {
            store.SetValue(key, ara::per::KvsType(value));
        }
    }
    auto persistence = std::make_shared<Persistence>();
    persistence->InitComponentsFactory();
    return persistence;
}

// The persistence is set before InitComponentsFactory so that initialisation already has it.
// m_diag must be filled here before Apply can be used.
std::shared_ptr<TestableDiagInterface> DiagnosticsTest::Start(std::shared_ptr<Persistence> persistence) {
    m_diag = std::make_shared<TestableDiagInterface>();
    auto kind = pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_Persistence;
    m_diag->SetComponentRef(kind, std::move(persistence));
    m_diag->InitComponentsFactory();
    return m_diag;
}

void DiagnosticsTest::Apply(const std::function<void()>& queue, std::size_t invalidQueued) {
    // Counted before `queue` runs, so that lines it causes are not taken as old ones. With 2 such
    // lines in the log and 1 invalid command queued by the test, this is 3, and only the fence's
    // own line, the fourth, ends the wait.
    const std::size_t fences = m_log.Count(kInvalidCommand) + invalidQueued;
    queue();
    // Commands are applied in order: once the worker has got to this one, it has applied the others.
    m_diag->Queue(nullptr, kFence);
    ASSERT_TRUE(pnc::test::Eventually(
        [&] {
            // One more "waiting" line than "exited" lines means that the worker is back in its
            // wait: after 3 exits it is still busy until the fourth waiting line appears.
            return m_log.Count(kInvalidCommand) > fences && m_log.Count(kWaiting) == m_log.Count(kWaitExited) + 1;
        },
        kBound))
        << "the worker did not apply the commands";
}

std::vector<std::string> DiagnosticsTest::TextsSince(std::size_t mark) const {
    const auto lines = m_log.Lines();
    std::vector<std::string> texts;
    for (std::size_t i = mark; i < lines.size(); ++i) {
        texts.push_back(lines[i].text);
    }
    return texts;
}

std::vector<std::string> DiagnosticsTest::Reports(std::size_t mark) const {
    std::vector<std::string> reports;
    for (const auto& text : TextsSince(mark)) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. What remains is, for example, "8495360 FAILED".
        if (text.rfind(kReportPrefix, 0) == 0) {
            reports.push_back(text.substr(kReportPrefix.size()));
        }
    }
    return reports;
}

}  // namespace pnc::diag::test
