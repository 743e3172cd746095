/*
 * Turns failure reports into flags, lifetime counters and DTC states. A public setter or reset
 * puts a command into m_commands under m_dataMutex and wakes the worker, which looks up the
 * handler for the command and applies it while it holds the same mutex; the getters take that
 * mutex too, so they see the state between two batches. Direct DTC setters skip the queue and go
 * straight to ReportDtc. SetComponentRef has to supply the persistence before
 * InitComponentsFactory, which loads the stored counters, starts the worker and publishes the
 * component; uninitialize ends the worker.
 */
#include "diagnostics/DiagInterfaceImpl.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "platform/exec/ThreadName.h"
#include "platform/log/Logging.h"

namespace pnc::diag {

namespace {

using pnc_diag_utilities::COUNTERINDEX;
using pnc_diag_utilities::LifetimeRecordsTuple;

constexpr const char* kQueuedPrefix = "[DIAG]DiagInterfaceImpl::";
constexpr std::uint8_t kDiagPushCuBusyCause =
    static_cast<std::uint8_t>(pnc_diag_utilities::COMMAND_IDS::SetFailureCommunicationErrorDiagnosticPushFailedCUbusy);

// A setter command's number doubles as its index into kFailureCauses and m_flags. The result is an
// index only for commands below kFailureCauseCount; resets and the outdated-container setter are
// not looked up this way.
std::uint8_t Cause(pnc_diag_utilities::COMMAND_IDS command) { return static_cast<std::uint8_t>(command); }

// The lifetime records hold nothing but their 16-bit counters, in counter
// index order, so their bytes taken one record after the other are the
// counters in index order.
template <typename Counters, typename... Records>
void CopyRecords(Counters& counters, const Records&... records) {
    // Padding bytes inside a record would be copied as if they were counters and shift the ones
    // behind them, so a record type with padding must not compile.
    static_assert((... && std::has_unique_object_representations_v<Records>), "a record has padding");
    // With a size mismatch the copy would run past the array or leave counters at the end
    // unfilled. A counter added to a record therefore needs its place in the counter array as
    // well, and the other way round.
    static_assert((sizeof(Records) + ...) == sizeof(Counters), "the records do not hold every counter");
    std::size_t offset = 0;
    ((std::memcpy(reinterpret_cast<unsigned char*>(counters.data()) + offset, &records, sizeof(Records)),
      offset += sizeof(Records)),
     ...);
}

// Each event is offered right after it is taken, and kept in its slot as soon as it is taken. The worker
// may report meanwhile: a slot is written atomically.
template <typename... Events>
void TakeAndOffer(std::array<std::shared_ptr<dtc::DtcEvent>, dtc::kDtcEventCount>& slots,
                  dtc::DtcEventList<Events...>) {
    // The fold over the comma operator runs from left to right, so the place of an event type in
    // the list is its slot number. For the first type the event goes into slot 0 and is offered
    // there, then the index moves to 1 for the next type. ReportDtc is called with kDtcSlot
    // values, which have to agree with this order.
    std::size_t slot = 0;
    ((std::atomic_store(&slots[slot], std::shared_ptr<dtc::DtcEvent>(Events::getInstance())),
      slots[slot++]->DiagnosticMonitor_OfferService_Dtc()),
     ...);
}

}  // namespace

// Fills both handler maps once; the worker only looks them up later. It starts no thread and takes
// no DTC event, which is left to InitComponentsFactory, because shared_from_this cannot be used
// before a shared pointer owns the object.
DiagInterfaceImpl::DiagInterfaceImpl() : m_logger(ara::log::CreateLogger("PNC", "PNC Diag Ifc")) {
    for (std::uint8_t cause = 0; cause < kFailureCauseCount; ++cause) {
        // The cause is captured by value, since the loop variable changes and is gone by the time
        // a handler runs. Cause 5, for example, is registered under the command with the number 5
        // and later calls SetterCause(5, status).
        m_setterHandlers.emplace(static_cast<COMMAND_IDS>(cause),
                                 [this, cause](ERROR_STATUS status) { SetterCause(cause, status); });
    }
    // This setter has no entry in the cause table, so it gets a handler of its own that touches
    // neither a flag nor a counter.
    m_setterHandlers.emplace(COMMAND_IDS::SetFailureRootCertificateContainerOutdated,
                             [this](ERROR_STATUS status) { SetterRootCertifContainerOutdated(status); });
    for (const GroupResetter& resetter : kGroupResetters) {
        // Captures a reference to the table entry, not a copy, so the table has to outlive the
        // handlers.
        m_resetterHandlers.emplace(resetter.command, [this, &resetter] { ResetterGroup(resetter); });
    }
}

DiagInterfaceImpl::~DiagInterfaceImpl() {
    // The worker must be joined before any member goes, because its handlers use the maps, flags
    // and events of this object; destroying a thread that is still joinable would also end the
    // process.
    uninitialize();
    m_running = false;
    m_factory_done = false;
    m_logger.LogInfo() << "~ DiagInterfaceImpl";
    // Releases the providers from the back, the one created last first.
    while (!m_errors.empty()) {
        m_errors.pop_back();
    }
}

void DiagInterfaceImpl::Run() {
    if (!m_running) {
        m_running = true;
    }
}

// Changes the state flag only. The worker goes on applying commands until uninitialize is called.
void DiagInterfaceImpl::Stop() { m_running = false; }

// Calls after a successful start return at once. The done flag is set last, so when initialize
// throws, the next call goes through the whole start again; the steps below are written to stand
// that repetition.
void DiagInterfaceImpl::InitComponentsFactory() {
    if (m_factory_done) {
        return;
    }
    initialize();
    {
        std::lock_guard<std::mutex> lock(s_publishedMutex);
        // Published only after initialize has returned, so instance() does not hand out a
        // component that is half started. The static pointer is an owner: the destructor cannot
        // run until ReleaseInstance has dropped it.
        s_published = shared_from_this();
    }
    m_factory_done = true;
}

// Picks out the persistence and ignores every other kind of component. It has to be called before
// the start, since the stored counters are read only there.
void DiagInterfaceImpl::SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                                        std::shared_ptr<CPnCFacadeComponent> component) {
    if (kind == pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_Persistence) {
        // The cast gives null when the component is not a Persistence. Causes are then still
        // counted in memory, with an error logged each time instead of a stored value.
        m_persistence = std::dynamic_pointer_cast<Persistence>(component);
    }
}

// Returns null before the component is published and after ReleaseInstance. The caller gets its
// own share, so the component stays alive while it is in use even if it is released meanwhile.
std::shared_ptr<DiagInterfaceImpl> DiagInterfaceImpl::instance() {
    std::lock_guard<std::mutex> lock(s_publishedMutex);
    return s_published;
}

// Withdraws the error services first, then unpublishes the component, then releases the DTC
// instances. The local pointer keeps the component alive up to the end of the function; if it is
// the last owner, the destructor and its join of the worker come after all three steps. Without a
// published component only the DTC instances are released.
void DiagInterfaceImpl::ReleaseInstance() {
    std::shared_ptr<DiagInterfaceImpl> released = instance();
    if (released) {
        for (const auto& provider : released->m_errors) {
            provider->ErrorsDiagImpl_StopOfferService();
        }
    }
    {
        // The local pointer still owns the component here, so the reset does not run its
        // destructor, and the wait for the worker in it, under this mutex.
        std::lock_guard<std::mutex> lock(s_publishedMutex);
        s_published.reset();
    }
    dtc::ReleaseDtcInstances();
}

// Brings up the error providers, the worker, the DTC events and the stored counters, in this
// order. The worker is thus running before the events are in their slots, which is why ReportDtc
// has to cope with an empty slot. A second pass replaces the providers and takes the events again,
// but keeps the worker.
void DiagInterfaceImpl::initialize() {
    m_logger.LogInfo() << "[DIAG]DiagInterfaceImpl::initialize begin";
    CreateErrors();
    // An initialisation that failed is tried again by the component manager; one worker serves both.
    if (!m_worker.joinable()) {
        m_worker = std::thread([this] {
            pnc::platform::NameThisThread("pnc-diag");
            UpdateErrorStatus();
        });
    }
    CreateDTCs();
    ReadPersistenceInfoAtStartup();
    m_logger.LogInfo() << "[DIAG]DiagInterfaceImpl::initialize end";
}

// Ends the worker and waits for it. Commands still in the queue are dropped, not applied. A second
// call, such as the one from the destructor, finds nothing to join. It must not be called from a
// handler, because the worker would then wait for itself.
void DiagInterfaceImpl::uninitialize() {
    m_logger.LogInfo() << "[DIAG]DiagInterfaceImpl::unintialize";
    {
        std::lock_guard<std::mutex> data(m_dataMutex);
        m_workerRunning = false;
        m_stopping = true;
        std::lock_guard<std::mutex> pending(m_pendingMutex);
        // The worker sleeps until m_pending is true, so without this it would ignore the
        // notification and the join would never return. It wakes, ProcessCommands returns at once
        // because of m_stopping, and the loop then sees m_workerRunning false.
        m_pending = true;
    }
    m_wakeUp.notify_one();
    if (m_worker.joinable()) {
        // Both mutexes are released by now; the worker needs them to leave its wait, so joining
        // inside the block above would deadlock.
        m_worker.join();
    }
}

// Builds the providers in table order and offers each before the next is created. Clearing first
// keeps a repeated start from holding every provider twice.
void DiagInterfaceImpl::CreateErrors() {
    m_errors.clear();
    for (const error::ErrorsDiagFactory create : error::kErrorsDiagInCreationOrder) {
        // All providers get the same instance identifier; they differ by the factory that creates
        // them.
        m_errors.push_back(create(nuva::com::runtime::Instance_id(m_instanceSpecifier)));
        m_errors.back()->ErrorsDiagImpl_OfferService();
    }
}

void DiagInterfaceImpl::CreateDTCs() { TakeAndOffer(m_dtcEvents, dtc::DtcEventsInCreationOrder{}); }

// Replaces the counters in memory with the stored ones, so that counting goes on from the values
// of earlier runs. Without persistence the counters stay as they are and the start goes on.
void DiagInterfaceImpl::ReadPersistenceInfoAtStartup() {
    if (!m_persistence) {
        m_logger.LogError() << "DiagInterfaceImpl::ReadPersistenceInfoAtStartup: Persistance pointer is NULL";
        return;
    }
    // Fetched before the mutex is taken, so callers that queue commands do not wait for the
    // storage.
    const LifetimeRecordsTuple stored = m_persistence->GetStructsTuple();
    // The worker runs already; it counts only under the data mutex.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    std::apply([this](const auto&... records) { CopyRecords(m_counters, records...); }, stored);
}

// The body of the worker thread. Each round sleeps until a command or the stop request is pending,
// applies what is queued and then checks whether to go on. Both mutexes are taken in the order
// data, then pending, as in Queue and uninitialize; the opposite order in one place could
// deadlock.
void DiagInterfaceImpl::UpdateErrorStatus() {
    bool running = true;
    while (running) {
        m_logger.LogInfo() << "DiagInterfaceImpl::UpdateErrorStatus- no update yet ->>>waiting...";
        std::unique_lock<std::mutex> data(m_dataMutex);
        // The data mutex is free while the worker sleeps, so callers can queue. The condition is
        // tested before the first sleep, so a command queued while the worker was busy is found
        // even though its notification reached nobody, and a wake-up without cause goes back to
        // sleep.
        m_wakeUp.wait(data, [this] {
            std::lock_guard<std::mutex> pending(m_pendingMutex);
            return m_pending;
        });
        std::unique_lock<std::mutex> pending(m_pendingMutex);
        if (m_pending) {
            // One flag stands for any number of commands: three calls to Queue before the worker
            // wakes set it three times, and a single pass then applies all three.
            m_pending = false;
            m_logger.LogInfo() << "DiagInterfaceImpl::Diag UpdateErrorStatus- wait exited...";
            // Only the pending mutex is released. The data mutex stays locked for the whole batch,
            // so Queue and the getters wait until it is done.
            pending.unlock();
            ProcessCommands();
        }
        // Read with the data mutex still held, the same one under which uninitialize clears it.
        running = m_workerRunning;
    }
}

// Applies the queued commands in the order of the calls; the caller must hold the data mutex.
// Handlers reach the persistence and the DTC events with that mutex locked, so nothing they call
// may come back to Queue or to a getter of this object: the mutex is not recursive.
void DiagInterfaceImpl::ProcessCommands() {
    m_logger.LogInfo() << "DiagInterfaceImpl::ProcessCommands";
    // Once the stop is requested the queue is left unapplied, so that the join does not wait for a
    // long batch.
    if (m_stopping) {
        return;
    }
    for (const QueuedCommand& queued : m_commands) {
        // A command belongs to one of the two maps. Setters are looked up first and get the
        // status; resets take none.
        const auto setter = m_setterHandlers.find(queued.command);
        if (setter != m_setterHandlers.end()) {
            setter->second(queued.status);
            continue;
        }
        const auto resetter = m_resetterHandlers.find(queued.command);
        if (resetter != m_resetterHandlers.end()) {
            resetter->second();
            continue;
        }
        // An unknown command is logged and skipped, and the commands behind it are still applied.
        m_logger.LogInfo() << "DiagInterfaceImpl::ProcessCommands- invalid command";
    }
    // No command can have been added since the loop began, because Queue needs the mutex held
    // here; clearing the whole list therefore loses nothing.
    m_commands.clear();
}

// The common way in for setters and resets. The command is stored and m_pending set while the data
// mutex is held, so the worker cannot see the flag without the command. A null text means that the
// call is not logged. The caller does not wait for its own command to be applied, but may wait for
// a batch already in progress.
void DiagInterfaceImpl::Queue(const char* text, COMMAND_IDS command, ERROR_STATUS status) {
    {
        std::lock_guard<std::mutex> data(m_dataMutex);
        if (text != nullptr) {
            m_logger.LogInfo() << kQueuedPrefix << text;
        }
        m_commands.push_back({command, status});
        std::lock_guard<std::mutex> pending(m_pendingMutex);
        m_pending = true;
    }
    // Notified after the mutexes are released, so the woken worker does not run straight into a
    // lock that the caller still holds.
    m_wakeUp.notify_one();
}

// Takes the log text and the choice whether to log from the cause table. The command must
// therefore be a cause setter, since its number is used as the index without a check.
void DiagInterfaceImpl::QueueCause(COMMAND_IDS command, ERROR_STATUS status) {
    const FailureCause& cause = kFailureCauses[Cause(command)];
    Queue(cause.loggedWhenQueued ? cause.setter : nullptr, command, status);
}

// Looks the command up in the group table for its log text. A command that is not in the table is
// neither queued nor logged.
void DiagInterfaceImpl::QueueResetter(COMMAND_IDS command) {
    for (const GroupResetter& resetter : kGroupResetters) {
        if (resetter.command == command) {
            Queue(resetter.queuedText, command);
        }
    }
}

// Runs on the worker with the data mutex held. The flag takes over every status, but the DTC and
// the counter react to ERROR_ACTIVE alone. Each active report counts, also when the flag was
// active already: two in a row take a counter from 7 to 9.
void DiagInterfaceImpl::SetterCause(std::uint8_t cause, ERROR_STATUS status) {
    const FailureCause& entry = kFailureCauses[cause];
    m_flags[cause] = static_cast<unsigned char>(status);
    if (status != ERROR_STATUS::ERROR_ACTIVE) {
        return;
    }
    // Some causes may have no DTC of their own; they still set their flag and count.
    if (entry.dtcEvent != kNoDtcEvent) {
        ReportDtc(entry.dtcEvent, DTC_STATUS::DTC_FAILED);
    }
    // For this one cause the flag is written to the log as well, to be compared with the value
    // that the diagnostic push getter logs.
    if (cause == kDiagPushCuBusyCause) {
        m_logger.LogInfo() << "DiagInterfaceImpl::SetterFailureCommunicationErrorDiagnosticPushFailedCUbusy "
                              "m_commDiagPushErrors.failed_CU_busy="
                           << m_flags[cause];
    }
    // The table gives the counter's position because counters are ordered differently from causes.
    // The getters read the causes of unvalidatable root certificates at flags 12 to 17, for
    // example, but at counters 5 to 10. The reference lets the next line change the array itself.
    unsigned short& counter = m_counters[static_cast<std::size_t>(entry.counter)];
    // The sum is formed as an int and cut back to 16 bits, so 65535 is followed by 0.
    counter = static_cast<unsigned short>(counter + 1);
    if (m_persistence) {
        // The new total is stored, not an increment, and it is stored with every active report, so
        // the storage follows the memory without a separate save at shutdown.
        m_persistence->SetErrorCounters(entry.counter, counter);
    } else {
        // The handler is named after its operation: "Setter" for "Set".
        m_logger.LogError() << "DiagInterfaceImpl::Setter" << (entry.setter + 3) << ": Persistance pointer is NULL";
    }
}

// Reports in both directions: unlike a cause setter, it reports the DTC passed when the status is
// not active, so no reset is needed to take the failure back.
void DiagInterfaceImpl::SetterRootCertifContainerOutdated(ERROR_STATUS status) {
    ReportDtc(dtc::kDtcSlot<dtc::RootCertifContainerOutdatedTimeoutRCC>,
              status == ERROR_STATUS::ERROR_ACTIVE ? DTC_STATUS::DTC_FAILED : DTC_STATUS::DTC_PASSED);
}

// Runs on the worker with the data mutex held. It clears the flags of one group and reports the
// group's DTC passed whether or not a flag was set. Lifetime counters are left alone, as they
// count over all resets.
void DiagInterfaceImpl::ResetterGroup(const GroupResetter& resetter) {
    // A group is a run of neighbouring causes: with firstCause 18 and causeCount 9 the loop clears
    // 18 to 26. A causeCount of 0 clears nothing, which lets a group consist of a DTC alone.
    // Causes of one group must therefore stay next to each other in the numbering.
    for (std::uint8_t cause = resetter.firstCause; cause < resetter.firstCause + resetter.causeCount; ++cause) {
        m_flags[cause] = 0;
    }
    if (resetter.dtcEvent != kNoDtcEvent) {
        ReportDtc(resetter.dtcEvent, DTC_STATUS::DTC_PASSED);
    }
}

// Passes a status to one event. It is called by the worker with the data mutex held and by the
// direct setters on the caller's thread without it, so it must not rely on that mutex. The local
// pointer keeps the event alive during the call even if a repeated start puts another one into the
// slot.
void DiagInterfaceImpl::ReportDtc(std::size_t dtcEvent, DTC_STATUS status) {
    // The worker runs before the events are taken, and a failed start leaves slots empty.
    const auto event = std::atomic_load(&m_dtcEvents[dtcEvent]);
    if (!event) {
        m_logger.LogError() << "DiagInterfaceImpl::ReportDtc: DTC event " << dtcEvent << " not available";
        return;
    }
    event->SetDTCStatus(status);
}

template <std::size_t First, typename... Out>
void DiagInterfaceImpl::CopyFlags(Out&... out) const {
    // Taken once for the whole group, so the values belong together and do not mix the state
    // before and after a batch.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    // The outputs are filled from left to right with neighbouring flags: with First 27 and seven
    // outputs they get 27 to 33. First and the number of outputs have to match the group, since
    // the order of the arguments is the only link to the causes.
    std::size_t cause = First;
    ((out = m_flags[cause++]), ...);
}

template <std::size_t First, typename... Out>
void DiagInterfaceImpl::CopyCounters(Out&... out) const {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    // Works like CopyFlags, but First is a position in the counter order, so the number used for a
    // group's flags cannot simply be reused here.
    std::size_t index = First;
    ((out = m_counters[index++]), ...);
}

void DiagInterfaceImpl::GetFailureInstallationRootCertificateContainerErrors(unsigned char& cause0,
                                                                             unsigned char& cause1,
                                                                             unsigned char& cause2,
                                                                             unsigned char& cause3,
                                                                             unsigned char& cause4) const {
    CopyFlags<0>(cause0, cause1, cause2, cause3, cause4);
}

void DiagInterfaceImpl::GetFailureCommunicationErrorRevocationVehicleCerttificateFailedInvalidActionIdCounter(
    unsigned char& cause5) const {
    // A group of a single cause; its lifetime counter is read at position 27.
    CopyFlags<5>(cause5);
}

void DiagInterfaceImpl::GetFailureInstallationContractErrors(Flags6& causes6To11) const {
    // std::apply passes the elements of the caller's container as separate references, so the copy
    // writes straight into it. The container's size sets how many flags are read: six from
    // position 6, which gives 6 to 11.
    std::apply([this](auto&... flags) { CopyFlags<6>(flags...); }, causes6To11);
}

void DiagInterfaceImpl::GetFailureCommunicationErrorUnvalidatableRootCertificates(Flags6& causes12To17) const {
    std::apply([this](auto&... flags) { CopyFlags<12>(flags...); }, causes12To17);
}

void DiagInterfaceImpl::GetFailureInstallationVehicleCertificateFailedErrors(Flags9& causes18To26) const {
    // Nine flags from 18 on. The next group starts at 27, so a cause added here would move every
    // group behind it.
    std::apply([this](auto&... flags) { CopyFlags<18>(flags...); }, causes18To26);
}

void DiagInterfaceImpl::GetFailureCommunicationErrorInstallVehicleCertificate(Flags7& causes27To33) const {
    std::apply([this](auto&... flags) { CopyFlags<27>(flags...); }, causes27To33);
}

void DiagInterfaceImpl::GetFailureCommunicationErrorRevocationContractFailedInvalidContractMemoryIndexCounter(
    unsigned char& cause34) const {
    CopyFlags<34>(cause34);
}

void DiagInterfaceImpl::GetFailureCommunicationErrordiagnosticPush(unsigned char& cause35, unsigned char& cause36,
                                                                   unsigned char& cause37,
                                                                   unsigned char& cause38) const {
    // Locks here instead of calling CopyFlags, because the value is also logged under the lock.
    // Calling CopyFlags inside would lock the same mutex twice and hang.
    std::lock_guard<std::mutex> lock(m_dataMutex);
    cause35 = m_flags[35];
    cause36 = m_flags[36];
    cause37 = m_flags[37];
    cause38 = m_flags[38];
    m_logger.LogInfo() << "DiagInterfaceImpl::GetFailureCommunicationErrordiagnosticPush:  valueFailedCUBusyErr="
                       << cause37;
}

void DiagInterfaceImpl::GetFailureInstallationRootCertificateContainerLifetimeCounter(unsigned short& counter0,
                                                                                      unsigned short& counter1,
                                                                                      unsigned short& counter2,
                                                                                      unsigned short& counter3,
                                                                                      unsigned short& counter4) const {
    // In this group flags and counters share the positions 0 to 4.
    CopyCounters<0>(counter0, counter1, counter2, counter3, counter4);
}

void DiagInterfaceImpl::GetFailureCommunicationUnvalidatableRootCertificatesLifetime(Counters6& counters5To10) const {
    // Counters 5 to 10 belong to the causes whose flags are read at 12 to 17.
    std::apply([this](auto&... counters) { CopyCounters<5>(counters...); }, counters5To10);
}

void DiagInterfaceImpl::GetFailureInstallationVehicleCertificateLifetimeFailedCounter(
    Counters9& counters11To19) const {
    // Counters 11 to 19 belong to the causes whose flags are read at 18 to 26.
    std::apply([this](auto&... counters) { CopyCounters<11>(counters...); }, counters11To19);
}

void DiagInterfaceImpl::GetFailureCommunicationErrorInstallVehicleCertificateLifetime(
    Counters7& counters20To26) const {
    // Counters 20 to 26 belong to the causes whose flags are read at 27 to 33.
    std::apply([this](auto&... counters) { CopyCounters<20>(counters...); }, counters20To26);
}

void DiagInterfaceImpl::GetFailureCommunicationErrorRevocationVehicleCerttificateLifetimeFailedInvalidActionIdCounter(
    unsigned short& counter27) const {
    CopyCounters<27>(counter27);
}

void DiagInterfaceImpl::GetFailureInstallationContractLifetimeCounters(Counters6& counters28To33) const {
    // The contract counters come after the vehicle certificate ones, although the contract flags
    // come before them.
    std::apply([this](auto&... counters) { CopyCounters<28>(counters...); }, counters28To33);
}

void DiagInterfaceImpl::GetFailureCommunicationErrorRevocationContractLifetimeFailedInvalidContractMemoryIndexCounter(
    unsigned short& counter34) const {
    CopyCounters<34>(counter34);
}

void DiagInterfaceImpl::GetFailureCommunicationErrordiagnosticPushLifetime(unsigned short& counter35,
                                                                          unsigned short& counter36,
                                                                          unsigned short& counter37,
                                                                          unsigned short& counter38) const {
    // From position 34 on, flags and counters run in step again.
    CopyCounters<35>(counter35, counter36, counter37, counter38);
}

void DiagInterfaceImpl::ResetPncCauseFailureInstallationRootCertificateContainerErrors() {
    // This reset and those below differ only in the command. The group table supplies the rest, so
    // a new reset needs an enumerator, a table entry and a method like this one.
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureInstallationRootCertificateContainerErrors);
}

void DiagInterfaceImpl::ResetPncCauseFailureInstallationVehicleCertificateErrors() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureInstallationVehicleCertificateErrors);
}

void DiagInterfaceImpl::ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors);
}

void DiagInterfaceImpl::ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate);
}

void DiagInterfaceImpl::ResetPncCauseFailureInstallationContract() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureInstallationContract);
}

void DiagInterfaceImpl::ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates);
}

void DiagInterfaceImpl::ResetPncCauseFailureAdaptiveDatabusServiceImplausible() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureAdaptiveDatabusServiceImplausible);
}

void DiagInterfaceImpl::ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable);
}

void DiagInterfaceImpl::ResetPncCauseFailureAdaptiveServiceRegistryNotReached() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureAdaptiveServiceRegistryNotReached);
}

void DiagInterfaceImpl::ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush);
}

void DiagInterfaceImpl::ResetPncCauseFailureGenericCommunicationErrorRevokeContract() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorRevokeContract);
}

void DiagInterfaceImpl::ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate);
}

void DiagInterfaceImpl::ResetPncCauseFailureDeletionOfRequestedContract() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureDeletionOfRequestedContract);
}

void DiagInterfaceImpl::ResetPncCauseFailureRootCertifContaineOutdated() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureRootCertifContaineOutdated);
}

void DiagInterfaceImpl::ResetPncCauseFailureDeletionVehicleKeyPair() {
    QueueResetter(COMMAND_IDS::ResetPncCauseFailureDeletionVehicleKeyPair);
}

void DiagInterfaceImpl::SetFailureInstallationRootCertificateContainerFailedInstallationGeneric(ERROR_STATUS status) {
    // This setter and the ones below pass on the status unchanged. The enumerator must be the one
    // of the same cause: a mix-up would compile and then set the flag, counter and DTC of another
    // cause.
    QueueCause(COMMAND_IDS::SetFailureInstallationRootCertificateContainerFailedInstallationGeneric, status);
}

void DiagInterfaceImpl::SetFailureInstallationRootCertificateContainerFailedInvalidSignature(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationRootCertificateContainerFailedInvalidSignature, status);
}

void DiagInterfaceImpl::SetFailureInstallationRootCertificateContainerFailedDataMissing(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationRootCertificateContainerFailedDataMissing, status);
}

void DiagInterfaceImpl::SetFailureInstallationRootCertificateContainerFailedInvalidCertificate(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationRootCertificateContainerFailedInvalidCertificate, status);
}

void DiagInterfaceImpl::SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction(
    ERROR_STATUS status) {
    // The enumerator has the same spelling as the method, so a change of the name concerns both.
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction, status);
}

void DiagInterfaceImpl::SetFailureInstallationContractFailedInstallationGeneric(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationContractFailedInstallationGeneric, status);
}

void DiagInterfaceImpl::SetFailureInstallationContractFailedInvalidSignature(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationContractFailedInvalidSignature, status);
}

void DiagInterfaceImpl::SetFailureInstallationContractFailedInvalidCPSChain(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationContractFailedInvalidCPSChain, status);
}

void DiagInterfaceImpl::SetFailureInstallationContractFailedDecryptPrivateKey(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationContractFailedDecryptPrivateKey, status);
}

void DiagInterfaceImpl::SetFailureInstallationContractFailedInvalidContractMemoryIndex(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationContractFailedInvalidContractMemoryIndex, status);
}

void DiagInterfaceImpl::SetFailureInstallationContractFailedInvalidContractCertificateChain(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationContractFailedInvalidContractCertificateChain, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU,
               status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize,
               status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP,
               status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU(
    ERROR_STATUS status) {
    QueueCause(
        COMMAND_IDS::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU,
        status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP(
    ERROR_STATUS status) {
    QueueCause(
        COMMAND_IDS::SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP,
        status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedInstallationGeneric(ERROR_STATUS status) {
    // The first of the nine installation causes; the communication causes of the same installation
    // are queued by separate setters further down.
    QueueCause(COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedInstallationGeneric, status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq, status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS(
    ERROR_STATUS status) {
    QueueCause(
        COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS,
        status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedInvalidAuthCode(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedInvalidAuthCode, status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr, status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedInvalidPcid(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedInvalidPcid, status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId, status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq, status);
}

void DiagInterfaceImpl::SetFailureInstallationVehicleCertificateFailedInvalidReq(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureInstallationVehicleCertificateFailedInvalidReq, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU(
    ERROR_STATUS status) {
    // The first of the seven communication causes, whose counters start at position 20.
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS,
               status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorInstallationVehicleCertificateFailedCUBusy(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorInstallationVehicleCertificateFailedCUBusy, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ,
               status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES,
               status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity,
               status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA(
    ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorDiagnosticPushFailedTimeoutPnCSCU(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorDiagnosticPushFailedTimeoutPnCSCU, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorDiagnosticPushFailedCUbusy(ERROR_STATUS status) {
    // The cause whose flag SetterCause also writes to the log when it becomes active.
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorDiagnosticPushFailedCUbusy, status);
}

void DiagInterfaceImpl::SetFailureCommunicationErrorDiagnosticPushFailedInvalidData(ERROR_STATUS status) {
    QueueCause(COMMAND_IDS::SetFailureCommunicationErrorDiagnosticPushFailedInvalidData, status);
}

void DiagInterfaceImpl::SetDTCFailureInstallationRootCertificateContainer(DTC_STATUS status) {
    // This setter and the ones below call ReportDtc on the caller's thread and do not wait for the
    // data mutex. A failure queued just before may thus be applied after this status and set the
    // DTC to failed again. The slot is found at compile time from the event type.
    ReportDtc(dtc::kDtcSlot<dtc::InstallRootCertifContainer>, status);
}

void DiagInterfaceImpl::SetDTCFailureCommunicationErrrorInstallationVehicleCertificate(DTC_STATUS status) {
    ReportDtc(dtc::kDtcSlot<dtc::CommErrInstallVehCertif>, status);
}

void DiagInterfaceImpl::SetDTCInstallationVehicleCertificate(DTC_STATUS status) {
    ReportDtc(dtc::kDtcSlot<dtc::ErrorInstallVehCertif>, status);
}

void DiagInterfaceImpl::SetDTCPNCRootCertificateContainerOutdatedAndCreateVehicleCertificateTimeoutRCC(
    DTC_STATUS status) {
    // The queued handler SetterRootCertifContainerOutdated reports to this same slot.
    ReportDtc(dtc::kDtcSlot<dtc::RootCertifContainerOutdatedTimeoutRCC>, status);
}

void DiagInterfaceImpl::SetDTCDeletionOfVehicleKeyPair(DTC_STATUS status) {
    ReportDtc(dtc::kDtcSlot<dtc::DeletionVehKeyPair>, status);
}

void DiagInterfaceImpl::SetDTCInstallationOfContract(DTC_STATUS status) {
    ReportDtc(dtc::kDtcSlot<dtc::InstallContract>, status);
}

void DiagInterfaceImpl::SetDTCDeletionOfRequestedContract(DTC_STATUS status) {
    ReportDtc(dtc::kDtcSlot<dtc::DeletionOfRequestedContract>, status);
}

void DiagInterfaceImpl::SetDTCCommunicationErrorReportingUnvalidatableRootCertificates(DTC_STATUS status) {
    ReportDtc(dtc::kDtcSlot<dtc::CommErrReportingUnvalidatableRootCertificate>, status);
}

void DiagInterfaceImpl::SetFailureRootCertificateContainerOutdated(ERROR_STATUS status) {
    // Goes to Queue directly, since QueueCause would use the command's number as an index into the
    // cause table, where this one has no entry. The log text is therefore given here and is
    // written on every call.
    Queue("SetFailureRootCertificateContainerOutdated", COMMAND_IDS::SetFailureRootCertificateContainerOutdated,
          status);
}

}  // namespace pnc::diag
