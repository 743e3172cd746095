/*
 * Keeps the service's persistent values in one key-value storage: the CSR, certificate status,
 * factory reset time, privacy value, switch control values, token change records and lifetime
 * error counters. When the storage cannot be opened the component still runs, and its methods
 * check for that and fall back to defaults or refusals. Storage steps mostly go through Guarded,
 * which turns exceptions into log lines and a bool. State updates open and close a write gate that
 * many of the writing methods ask first. A recursive mutex serialises access, since locked methods
 * call each other. Stored counters are spread over the lifetime records by position, so field
 * order and call order decide which counter lands where.
 */
#include "app/Persistence.h"

#include <cstdint>
#include <exception>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/log/Logging.h"
#include "platform/per/ExceptionLogicError.h"
#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/ExceptionStorageInUse.h"
#include "platform/per/ExceptionStorageLocationNotFound.h"

namespace pnc::pnc_service::pnc_service_persistence {
namespace {

using ara::per::KvsType;
using namespace pnc::pnc_diag_utilities;

// These strings are the names under which values lie in the storage, so renaming one makes a value
// stored under the old name unreachable.
const std::string kPrivacyKey = "priv_mode";
const std::string kCsrKey = "csr";
const std::string kVehicleCertificateStatusKey = "pncVehCertifStatus";
const std::string kFactoryResetKey = "fct_rst";
// Followed by the name of the change.
const std::string kTokenChangePrefix = "tokenChange/";
const char* const kOnState = "kOn";
const char* const kPrepareShutdownState = "kPrepSD";
// The order here is the order of the results of GetSwitchControlValues, and the array's length is
// the size of its result.
const std::string kSwitchControlKeys[] = {"activationState", "rootCertificateReportUnknownState"};

const char* const kShutdownActive =
    "[KVS] Prepare for shutdown active, persistency operations are not allowed anymore.";
const char* const kConnectionFaulty = "[KVS] DB connection is faulty.";

// First lines of a caught storage failure, by kind; two families of texts.
constexpr const char* kPhysical = "[KVS] PhysicalStorage - ";
constexpr const char* kLogic = "[KVS] Logic - ";
constexpr const char* kUnknown = "[KVS] (Unknown)";
constexpr const char* kPhysicalException = "[KVS] PhysicalStorage exception - ";
constexpr const char* kLogicException = "[KVS] Logic exception - ";

// Index 7 gives "ErrC7". The initial fill, SetErrorCounters and GetErrorCounters all build their
// keys here, so they agree on the naming.
std::string CounterKey(unsigned index) { return "ErrC" + std::to_string(index); }

// The three lines that say the storage as a whole is not available.
void LogStorageUnavailable(ara::log::Logger& logger, const std::exception_ptr& failure) {
    // Rethrowing lets one set of handlers serve both the constructor and SyncStorage. The pointer
    // must not be null, so callers pass std::current_exception() from inside a catch block.
    try {
        std::rethrow_exception(failure);
    } catch (const ara::per::ExceptionStorageLocationNotFound& error) {
        logger.LogError() << "[KVS] No storage file available (StorageLocation - " << error.what() << ").";
    } catch (const ara::per::ExceptionPhysicalStorageError& error) {
        logger.LogError() << "[KVS] Persistency not available (PhysicalStorage - " << error.what() << ").";
    } catch (...) {
        logger.LogError() << "[KVS] Persistency not available (Unknown).";
    }
}

// The pointer leads into the record that was viewed, so a field must not be used after that record
// is gone.
struct CounterField {
    const char* name;
    unsigned short* value;
};

// A lifetime record as the counters fill it and the log prints it.
struct RecordView {
    const char* name;
    std::vector<CounterField> fields;
};

// The field name serves both as the printed text and as the member whose address is taken, so a
// log line cannot name one counter and show another.
#define PNC_COUNTER_FIELD(record, field) \
    CounterField { #field, &record.field }

// In each of these View overloads the order of the fields is the order of the stored counters.
// Inserting, removing or swapping a field shifts the meaning of values already stored, for this
// record and for those filled after it. The parameter is a non-const reference, so a temporary
// record, whose fields would dangle, is not accepted.
RecordView View(Pnc_cause_failure_installation_root_certificate_container_lifetime& r) {
    return {"Pnc_cause_failure_installation_root_certificate_container_lifetime",
            {PNC_COUNTER_FIELD(r, failed_installation_generic_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_signature_counter), PNC_COUNTER_FIELD(r, failed_data_missing_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_certificate_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_signer_cert_counter)}};
}

RecordView View(Pnc_cause_failure_communication_error_reporting_unvalidatable_root_certificates_lifetime& r) {
    return {"Pnc_cause_failure_communication_error_reporting_unvalidatable_root_certificates_lifetime",
            {PNC_COUNTER_FIELD(r, failed_timeout_PnCS_CU_counter), PNC_COUNTER_FIELD(r, failed_CU_busy_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_datasize_counter), PNC_COUNTER_FIELD(r, failed_timeout_CU_ZEP_counter),
             PNC_COUNTER_FIELD(r, failed_reached_max_retries_PnCS_CU_counter),
             PNC_COUNTER_FIELD(r, failed_reached_max_retries_CU_ZEP_counter)}};
}

// failed_installation_generic_counter also occurs in the root certificate container and contract
// records. Each is a counter of its own, told apart only by its position in the storage.
RecordView View(Pnc_cause_failure_installation_vehicle_certificate_lifetime& r) {
    return {"Pnc_cause_failure_installation_vehicle_certificate_lifetime",
            {PNC_COUNTER_FIELD(r, failed_installation_generic_counter),
             PNC_COUNTER_FIELD(r, createVehicleCertCreationReq_failed_counter),
             PNC_COUNTER_FIELD(r, createVehicleCertCreationReq_failed_reached_max_retries_PnCS_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_auth_code_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_ecu_serial_nr_counter), PNC_COUNTER_FIELD(r, failed_invalid_pcid_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_root_cert_cont_id_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_veh_cert_sign_req_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_req_counter)}};
}

RecordView View(Pnc_cause_failure_communication_error_installation_vehicle_certificate_lifetime& r) {
    return {"Pnc_cause_failure_communication_error_installation_vehicle_certificate_lifetime",
            {PNC_COUNTER_FIELD(r, failed_timeout_PnCS_CU_counter),
             PNC_COUNTER_FIELD(r, failed_reached_max_retries_PnCS_counter), PNC_COUNTER_FIELD(r, failed_CU_busy_counter),
             PNC_COUNTER_FIELD(r, failed_reached_max_retries_CU_ZEP_REQ_counter),
             PNC_COUNTER_FIELD(r, failed_reached_max_retries_CU_ZEP_RES_counter),
             PNC_COUNTER_FIELD(r, failed_sessioncounter_parity_counter),
             PNC_COUNTER_FIELD(r, failed_timeout_ZEP_OEMCA_counter)}};
}

// A single field still goes through a list, so that filling and printing need no special case for
// it.
RecordView View(Pnc_cause_failure_communication_error_revocation_vehicle_certificate_lifetime& r) {
    return {"Pnc_cause_failure_communication_error_revocation_vehicle_certificate_lifetime",
            {PNC_COUNTER_FIELD(r, failed_invalid_action_id_counter)}};
}

RecordView View(Pnc_cause_failure_installation_contract_lifetime& r) {
    return {"Pnc_cause_failure_installation_contract_lifetime",
            {PNC_COUNTER_FIELD(r, failed_installation_generic_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_signature_counter), PNC_COUNTER_FIELD(r, failed_invalid_cps_chain_counter),
             PNC_COUNTER_FIELD(r, failed_decrypt_priv_key_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_contract_memoryindex_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_contract_contract_cert_chain_counter)}};
}

RecordView View(Pnc_cause_failure_communication_error_revocation_contract_lifetime& r) {
    return {"Pnc_cause_failure_communication_error_revocation_contract_lifetime",
            {PNC_COUNTER_FIELD(r, failed_invalid_contract_memoryindex_counter)}};
}

RecordView View(Pnc_cause_failure_communication_error_diagnostic_push_lifetime& r) {
    return {"Pnc_cause_failure_communication_error_diagnostic_push_lifetime",
            {PNC_COUNTER_FIELD(r, failed_timeout_PnCS_CU_counter),
             PNC_COUNTER_FIELD(r, failed_reached_max_retries_PnCS_counter), PNC_COUNTER_FIELD(r, failed_CU_busy_counter),
             PNC_COUNTER_FIELD(r, failed_invalid_data_counter)}};
}

#undef PNC_COUNTER_FIELD

// Copies the counters from `index` on into the record; a field whose counter
// was not read keeps its value.
template <typename Record>
void FillRecord(Persistence::LifetimeRecordsTuple& records, const std::vector<unsigned short>& counters,
                unsigned short& index) {
    // The loop's range is a member of the temporary RecordView, which keeps the whole temporary
    // alive until the loop ends. std::get by type requires that each record type occurs just once
    // in the tuple.
    for (const auto& field : View(std::get<Record>(records)).fields) {
        // The index moves on even when there is no counter for the field, so the records that
        // follow keep their positions. With an empty vector the whole record stays as it was.
        if (index < counters.size()) {
            *field.value = counters[index];
        }
        ++index;
    }
}

}  // namespace

// Runs one storage step and returns true only if it did not throw. A failure logs a line for its
// kind and then the conclusion, if there is one. With concludeUnknown false, an exception of
// unknown kind logs its own line and nothing more. What the step changed before it threw is not
// undone, so callers that capture a result by reference set it last or give it a usable start
// value.
template <typename Step>
bool Persistence::Guarded(const FailureTexts& texts, Step step) const {
    try {
        step();
        return true;
    } catch (const ara::per::ExceptionPhysicalStorageError& error) {
        m_logger.LogInfo() << texts.physical << error.what();
    } catch (const ara::per::ExceptionLogicError& error) {
        m_logger.LogInfo() << texts.logic << error.what();
    } catch (...) {
        m_logger.LogInfo() << texts.unknown;
        if (!texts.concludeUnknown) {
            return false;
        }
    }
    if (texts.conclusion != nullptr) {
        m_logger.LogInfo() << texts.conclusion;
    }
    return false;
}

Persistence::Persistence() : m_logger(ara::log::CreateLogger("KVSD", "Persistence storage logger")) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // A failed opening leaves m_storage null instead of failing the construction; the methods that
    // use the storage test the pointer first.
    try {
        m_storage = std::make_unique<ara::per::KeyValueStorage>(kStorageInstance);
        m_logger.LogInfo() << "[KVS] Persistency up and running!";
    } catch (...) {
        LogStorageUnavailable(m_logger, std::current_exception());
    }
}

// Tries the storage by opening it for a moment; the probe is destroyed at the end of the try
// block, before the function returns. Only ExceptionStorageInUse yields true, and only then is the
// reason written.
bool Persistence::StorageInUseElsewhere(std::string& reason) {
    try {
        ara::per::KeyValueStorage probe(kStorageInstance);
    } catch (const ara::per::ExceptionStorageInUse& error) {
        reason = error.what();
        return true;
    } catch (...) {
        // Any other failure is the component's to report; the process runs without storage.
    }
    return false;
}

// Takes over a storage opened by the caller. A null pointer gives a component that behaves as
// after a failed opening.
Persistence::Persistence(std::unique_ptr<ara::per::KeyValueStorage> storage)
    : m_logger(ara::log::CreateLogger("KVSD", "Persistence storage logger")), m_storage(std::move(storage)) {}

Persistence::~Persistence() = default;

void Persistence::InitComponentsFactory() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The work is done once. The flag is set at the end even when there is no storage or the
    // counters could not be written, so a later call does not try again.
    if (m_factory_done) {
        return;
    }
    m_logger.LogInfo() << "[KVS] Init";
    if (!m_storage) {
        m_logger.LogInfo() << kConnectionFaulty;
    } else {
        bool privacy = false;
        // Keeps the privacy value as it was at start. StorePrivacyValue does not touch this copy,
        // which is what GetOldPrivacyValue hands out. The nested call locks the mutex a second
        // time, which needs it to be recursive.
        if (GetKeyValue(kPrivacyKey, privacy)) {
            m_loaded_privacy_value = privacy;
            m_privacy_value_loaded = true;
        }
        Guarded({kPhysicalException, kLogicException, "[KVS] Unknown exception.",
                 "[KVS] Failed to store initial error counters.", true},
                [this] {
                    // One write for all of them: on a first start, one file instead of one per counter.
                    std::vector<std::pair<std::string, KvsType>> missing;
                    // Only counters without a key are given zero, so counts from earlier runs
                    // survive. If ErrC0 and ErrC1 exist and ErrC2 does not, the list begins with
                    // ErrC2.
                    for (unsigned index = 0; index < kLifetimeCounterCount; ++index) {
                        if (!m_storage->HasKey(CounterKey(index))) {
                            missing.emplace_back(CounterKey(index), KvsType(std::uint16_t{0}));
                        }
                    }
                    if (!missing.empty()) {
                        m_storage->SetValues(missing);
                    }
                });
    }
    m_factory_done = true;
}

void Persistence::Run() {
    // The lock is held for the whole of the base class's step, so other threads wait at the locked
    // methods here until it is done.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CPnCFacadeComponent::Run();
}

void Persistence::Stop() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    CPnCFacadeComponent::Stop();
}

// Answers state management for each announced state and moves the write gate. The lock is held
// across gate, sync and answer, so a locked write from another thread comes either wholly before
// the sync or after the gate has closed. The gate stays closed after a failed sync too, until
// "kOn" opens it again. A name other than the two handled, such as "kInit", is answered with
// kInvalid and leaves the gate alone.
void Persistence::update(const ara::stm::ComponentClient& client, const unsigned int& state,
                         const std::string& stateName) {
    using ara::stm::ComponentClientReturnType;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_logger.LogInfo() << "[KVS] Received update from ComponentClient state: " << stateName;
    if (stateName == kPrepareShutdownState) {
        // Closed before the sync, so nothing can be written after it.
        m_write_gate = false;
        if (SyncStorage()) {
            client.ConfirmComponentState(state, stateName, ComponentClientReturnType::kSuccess);
            m_logger.LogInfo() << "[KVS] SyncStorage successful, reporting kSuccess to ComponentState";
        } else {
            client.ConfirmComponentState(state, stateName, ComponentClientReturnType::kGeneralError);
            m_logger.LogInfo() << "[KVS] SyncStorage failed, reporting kGeneralError to ComponentState";
        }
    } else if (stateName == kOnState) {
        m_write_gate = true;
        client.ConfirmComponentState(state, stateName, ComponentClientReturnType::kSuccess);
    } else {
        client.ConfirmComponentState(state, stateName, ComponentClientReturnType::kInvalid);
        m_logger.LogInfo() << "[KVS] Received unknown state, reporting kInvalid to ComponentState";
    }
}

bool Persistence::SyncStorage() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Without storage there is nothing to flush, so this counts as success and update confirms the
    // shutdown with kSuccess; the error line is what tells the loss.
    if (!m_storage) {
        m_logger.LogError() << "[KVS] SyncStorage without storage: nothing of this run has been kept";
        return true;
    }
    try {
        m_storage->SyncToStorage();
        m_logger.LogInfo() << "[KVS] Called: SycnToStorage()";
        return true;
    } catch (...) {
        LogStorageUnavailable(m_logger, std::current_exception());
        return false;
    }
}

void Persistence::Store_BrantCSR(const std::string& container) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Without storage the call does nothing and logs nothing; with a closed gate WriteAllowed logs
    // the refusal. The caller learns of neither.
    if (m_storage && WriteAllowed()) {
        Store(kCsrKey, KvsType(container), {kPhysical, kLogic, kUnknown, "[KVS] Failed to set brant container.", true});
    }
}

// An empty string stands for no storage, a missing key and a failed read alike, so a caller cannot
// tell these from a CSR stored empty.
std::string Persistence::Get_BrantCSR() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_storage) {
        return {};
    }
    try {
        const KvsType stored = m_storage->GetValue(kCsrKey);
        if (stored.GetStatus() != 0) {
            m_logger.LogInfo() << "[KVS] Brant CSR - key does not exist or could not retrieve value.";
            return {};
        }
        return stored.GetString();
    } catch (...) {
        m_logger.LogInfo() << "[KVS] Exception caught while getting brant CSR.";
        return {};
    }
}

void Persistence::Remove_BrantCSR() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_storage && WriteAllowed()) {
        m_logger.LogInfo() << "[KVS] Remove_BrantCSR()";
        // Removing changes the storage as well, so it asks the gate just as storing does.
        Guarded({kPhysical, kLogic, kUnknown, "[KVS] Failed to remove brant container.", true},
                [&] { m_storage->RemoveKey(kCsrKey); });
    }
}

void Persistence::Store_PNCVechicleCertificateStatus(PNC_VEHICLE_CERTIFICATE_STATUS status) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_storage) {
        // The status is written as one byte, which the getter's mask matches. With no conclusion
        // text, a failure logs a single line. The write gate is not asked here.
        Store(kVehicleCertificateStatusKey, KvsType(static_cast<std::uint8_t>(status)),
              {kPhysical, kLogic, kUnknown, nullptr, false});
    }
}

// INIT is returned for a missing storage, a missing key and an unreadable value, so it does not
// prove that INIT was stored.
Persistence::PNC_VEHICLE_CERTIFICATE_STATUS Persistence::Get_PNC_VehicleCertificateStatus() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_storage) {
        m_logger.LogInfo() << "[KVS]Get_PNC_VehicleCertificateStatus connection NULL";
        return PNC_VEHICLE_CERTIFICATE_STATUS::INIT;
    }
    try {
        const KvsType stored = m_storage->GetValue(kVehicleCertificateStatusKey);
        if (stored.GetStatus() == 0) {
            // Only the low byte counts: a stored 0x0102 would give 0x02. The cast does not check
            // that the number is one of the enumerators.
            const auto status = static_cast<PNC_VEHICLE_CERTIFICATE_STATUS>(stored.GetUInt() & 0xFF);
            m_logger.LogInfo() << "[KVS]Get_PNC_VehicleCertificateStatus succesful read from persistency";
            return status;
        }
    } catch (...) {
        // A value that is not a number counts as unreadable.
    }
    m_logger.LogInfo() << "[KVS]Get_PNC_VehicleCertificateStatus failed reading from persistency";
    return PNC_VEHICLE_CERTIFICATE_STATUS::INIT;
}

// The result has one entry per key, in the keys' order, whatever happens. A key without a value
// leaves its entry empty and the others unaffected.
std::vector<std::string> Persistence::GetSwitchControlValues() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<std::string> values(std::size(kSwitchControlKeys));
    if (!m_storage) {
        return values;
    }
    try {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const KvsType stored = m_storage->GetValue(kSwitchControlKeys[i]);
            if (stored.GetStatus() == 0) {
                values[i] = stored.GetString();
            }
        }
    } catch (...) {
        m_logger.LogInfo() << "[KVS] Exception caught while getting SwitchControl values.";
        // Builds a fresh vector instead of returning the one in progress, so an exception at the
        // second key does not hand out the first value alone.
        return std::vector<std::string>(std::size(kSwitchControlKeys));
    }
    return values;
}

void Persistence::StoreLastFactoryReset(zorn::format::DateTime& time) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_storage && WriteAllowed()) {
        // The time is kept in the form that GetValue gives; GetLastFactoryReset reads it back as a
        // string and passes it to SetValue.
        Store(kFactoryResetKey, KvsType(time.GetValue()),
              {kPhysical, kLogic, kUnknown, "[KVS] Failed to set fct_rst container.", true});
    }
}

bool Persistence::GetLastFactoryReset(zorn::format::DateTime& time) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_storage) {
        return false;
    }
    try {
        const KvsType stored = m_storage->GetValue(kFactoryResetKey);
        // On this path the caller's time is left untouched, so it must look at the result before
        // using it.
        if (stored.GetStatus() != 0) {
            m_logger.LogInfo() << "[KVS] Fct rst - key does not exist or could not retrieve value.";
            return false;
        }
        time.SetValue(stored.GetString());
        return true;
    } catch (...) {
        m_logger.LogInfo() << "[KVS] Exception caught while getting factory reset.";
        return false;
    }
}

// Lists what a factory reset writes, without writing it. The CSR is given a default-built KvsType;
// StoreTokenChangeValue removes a key whose value has a non-zero status and stores the rest. No
// member is touched, so no lock is taken.
pnc::pnc_common::TokenChangeRecords::Values Persistence::FactoryResetValues(const zorn::format::DateTime& time) const {
    return {{kFactoryResetKey, KvsType(time.GetValue())},
            {kVehicleCertificateStatusKey, KvsType(static_cast<std::uint8_t>(PNC_VEHICLE_CERTIFICATE_STATUS::INIT))},
            {kCsrKey, KvsType()}};
}

// Finds the reset time in such a list and reads nothing from the storage. An entry with the right
// key but another type is passed over, and when none fits, the time stays unchanged.
bool Persistence::FactoryResetTime(const pnc::pnc_common::TokenChangeRecords::Values& values,
                                   zorn::format::DateTime& time) const {
    for (const auto& [key, value] : values) {
        if (key == kFactoryResetKey && value.GetType() == KvsType::Type::kString) {
            time.SetValue(value.GetString());
            return true;
        }
    }
    return false;
}

bool Persistence::SaveKeyValue(std::string key, std::string value) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The order of the tests matters: without storage the gate is not asked, so its shutdown line
    // is not logged, and Store, which uses the pointer unchecked, is not reached.
    return m_storage && WriteAllowed() &&
           Store(key, KvsType(std::move(value)),
                 {kPhysicalException, kLogicException, "[KVS] Unknown exception caught while storing key value data.",
                  "[KVS] Failed to store key value data.", false});
}

// Shared body of the GetKeyValue overloads; the callback converts the stored value and runs only
// when the key has one. A missing key returns false without a log line, while an exception returns
// false with one.
template <typename Read>
bool Persistence::ReadKeyValue(const std::string& key, Read read) const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    bool found = false;
    if (m_storage) {
        Guarded({kPhysicalException, kLogicException, "[KVS] Unknown exception caught while reading key value data.",
                 "[KVS] Failed to read key value data.", false},
                [&] {
                    const KvsType stored = m_storage->GetValue(key);
                    if (stored.GetStatus() == 0) {
                        read(stored);
                        // Set only after the conversion, so a throwing conversion counts as not
                        // found. Guarded's own result would not do, since it is true for a missing
                        // key as well.
                        found = true;
                    }
                });
    }
    return found;
}

bool Persistence::GetKeyValue(const std::string& key, std::string& value) const {
    return ReadKeyValue(key, [&value](const KvsType& stored) { value = stored.GetString(); });
}

// The overload is chosen by the caller's variable, so a key must be read with the type it was
// stored with.
bool Persistence::GetKeyValue(const std::string& key, bool& value) const {
    return ReadKeyValue(key, [&value](const KvsType& stored) { value = stored.GetBool(); });
}

void Persistence::RemoveKeyValue(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The gate is not asked, so keys can still be removed after the shutdown state was announced.
    // The confirming line is logged only when the removal did not throw.
    if (m_storage && Guarded({kPhysical, kLogic, kUnknown, "[KVS] Failed to remove key value data.", true},
                             [&] { m_storage->RemoveKey(key); })) {
        m_logger.LogInfo() << "[KVS] Key: " << key << " has been removed.";
    }
}

void Persistence::StorePrivacyValue(bool value) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_storage && WriteAllowed()) {
        Store(kPrivacyKey, KvsType(value), {kPhysical, kLogic, kUnknown, "[KVS] Failed to set privacy value.", true});
    }
}

// Hands out the value read by InitComponentsFactory, not the current one: if true was loaded and
// false has been stored since, this still gives true. It returns false, leaving the argument
// alone, before that call or when no value was found.
bool Persistence::GetOldPrivacyValue(bool& value) {
    if (!m_privacy_value_loaded) {
        return false;
    }
    value = m_loaded_privacy_value;
    return true;
}

// Returns true only when the storage reports the record as durable, which is the caller's
// permission to begin the change. A change named "abc" is stored under "tokenChange/abc".
bool Persistence::StoreTokenChange(const std::string& change, const std::string& record) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const char* const failed = "[KVS] Failed to store a token change record.";
    if (!m_storage) {
        // A change without its record could not be completed after a power loss.
        m_logger.LogInfo() << kConnectionFaulty;
        m_logger.LogInfo() << failed;
        return false;
    }
    // Stays false unless SetValue returns true. Not throwing is not enough here, which is why this
    // calls SetValue itself instead of going through Store.
    bool durable = false;
    if (!WriteAllowed() || !Guarded({kPhysical, kLogic, kUnknown, failed, true}, [&] {
            durable = m_storage->SetValue(kTokenChangePrefix + change, KvsType(record));
        })) {
        return false;
    }
    if (!durable) {
        // A record that a power loss may take promises nothing: its change
        // must not begin, and the record goes again, so that no start acts
        // on it for a change that was refused.
        m_logger.LogInfo() << failed;
        RemoveTokenChange(change);
    }
    return durable;
}

bool Persistence::RemoveTokenChange(const std::string& change) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // With no storage there is no record to remove, so that counts as done. The gate is not asked,
    // so a record can still be taken back while shutdown is being prepared.
    return !m_storage || Guarded({kPhysical, kLogic, kUnknown, "[KVS] Failed to remove a token change record.", true},
                                 [&] { m_storage->RemoveKey(kTokenChangePrefix + change); });
}

// Returns the records by change name, with the prefix cut off. No value means the keys could not
// be listed, which differs from an empty map, where there are no records.
std::optional<std::map<std::string, std::string>> Persistence::TokenChanges() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_storage) {
        return std::nullopt;
    }
    std::map<std::string, std::string> records;
    const FailureTexts texts{kPhysical, kLogic, kUnknown, "[KVS] Failed to read the token change records.", true};
    const bool listed = Guarded(texts, [&] {
        for (const auto& key : m_storage->GetAllKeys()) {
            // A key shorter than the prefix simply compares unequal. The prefix has 12 characters,
            // so "tokenChange/abc" is listed as "abc".
            if (key.compare(0, kTokenChangePrefix.size(), kTokenChangePrefix) == 0) {
                // One that cannot be read stays listed, empty, so that the recovery removes it; it hides
                // none of the others.
                std::string& record = records[key.substr(kTokenChangePrefix.size())];
                // The inner guard keeps a failed read from ending the loop. The map entry already
                // exists at this point, so it remains with an empty text.
                Guarded(texts, [&] { record = m_storage->GetValue(key).GetString(); });
            }
        }
    });
    return listed ? std::optional(std::move(records)) : std::nullopt;
}

// Writes one value of a token change, for instance an entry from FactoryResetValues. It does not
// ask the gate, so a change already begun can be carried through after the gate has closed.
// Without storage it reports success.
bool Persistence::StoreTokenChangeValue(const std::string& key, const KvsType& value) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return !m_storage || Guarded({kPhysicalException, kLogicException,
                                  "[KVS] Unknown exception caught while storing key value data.",
                                  "[KVS] Failed to store key value data.", false},
                                 [&] {
                                     // A non-zero status marks a value that holds nothing, and
                                     // storing that means removing the key.
                                     if (value.GetStatus() != 0) {
                                         m_storage->RemoveKey(key);
                                     } else {
                                         m_storage->SetValue(key, value);
                                     }
                                 });
}

// Stores the value it is given, except for zero, which is taken as the sign that a 16-bit count
// has wrapped. Zero is therefore no way to reset a counter: with 5 stored, it leaves 6.
void Persistence::SetErrorCounters(COUNTERINDEX index, unsigned short value) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_storage) {
        m_logger.LogInfo() << kConnectionFaulty;
        return;
    }
    if (!WriteAllowed()) {
        return;
    }
    const std::string key = CounterKey(static_cast<unsigned>(index));
    Guarded({kPhysical, kLogic, kUnknown, "[KVS] Failed to set error counters.", true}, [&] {
        // A worked case: with 65535 stored, a zero arrives, 65535 + 1 = 65536 is written, and
        // GetErrorCounters, which masks to 16 bits, reads it as 0. The sum needs the 32-bit type,
        // as 16 bits would hold only 0.
        if (value != 0) {
            m_storage->SetValue(key, KvsType(std::uint16_t{value}));
        } else {
            // The diagnostics' counter wrapped; the stored one counts on past 16 bits.
            const std::uint32_t stored = m_storage->GetValue(key).GetUInt() & 0xFFFF;
            m_storage->SetValue(key, KvsType(std::uint32_t{stored + 1}));
        }
    });
}

// With storage the result has kLifetimeCounterCount entries, entry i belonging to key "ErrC" plus
// i. Without storage it is empty, which FillRecord takes as nothing to copy.
std::vector<unsigned short> Persistence::GetErrorCounters() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<unsigned short> counters;
    if (!m_storage) {
        m_logger.LogInfo() << kConnectionFaulty;
        return counters;
    }
    for (unsigned index = 0; index < kLifetimeCounterCount; ++index) {
        unsigned short counter = 0;
        // Guarding each read on its own means a failure costs one counter. That counter is
        // reported as 0 and still pushed, since leaving it out would shift those after it into the
        // wrong fields.
        Guarded({kPhysical, kLogic, kUnknown, "[KVS] Failed to get error counters.", true}, [&] {
            counter = static_cast<unsigned short>(m_storage->GetValue(CounterKey(index)).GetUInt() & 0xFFFF);
        });
        counters.push_back(counter);
    }
    return counters;
}

Persistence::LifetimeRecordsTuple Persistence::GetStructsTuple() {
    LifetimeRecordsTuple records;
    if (!m_storage) {
        m_logger.LogInfo() << kConnectionFaulty;
        return records;
    }
    const std::vector<unsigned short> counters = GetErrorCounters();
    // The running position in the counters: each call below begins where the previous one stopped.
    // The calls must therefore stay in this order, which is the order of the stored counters.
    unsigned short index = 0;
    GetInstallationRootCertificateContainerErr(records, counters, index);
    GetCommunicationErrorReportingUnvalidatableRootCertificatesErr(records, counters, index);
    GetInstallationVehicleCertificateErr(records, counters, index);
    GetCommunicationErrorInstallationVehicleCertificateErr(records, counters, index);
    GetCommunicationErrorRevocationVehicleCertificateErr(records, counters, index);
    GetInstallationContractErr(records, counters, index);
    GetCommunicationErrorRevocationContractErr(records, counters, index);
    GetCommunicationErrorDiagnosticPushErr(records, counters, index);
    return records;
}

void Persistence::PrintErrorCountersTuple() {
    if (!m_storage) {
        m_logger.LogInfo() << kConnectionFaulty;
        return;
    }
    // A local copy that must outlive the printing, because the views built below point into it.
    LifetimeRecordsTuple records = GetStructsTuple();
    std::apply(
        [this](auto&... record) {
            // Overload resolution picks the View for each record, so a record type added to the
            // tuple needs its own View overload. The printing order is that of the tuple, not that
            // of the calls in GetStructsTuple.
            for (const RecordView& view : {View(record)...}) {
                m_logger.LogInfo() << "[KVS] STRUCT - " << view.name << ":";
                for (const auto& field : view.fields) {
                    m_logger.LogInfo() << "[KVS] " << field.name << ": " << *field.value;
                }
            }
        },
        records);
}

void Persistence::GetInstallationRootCertificateContainerErr(LifetimeRecordsTuple& records,
                                                             const std::vector<unsigned short>& counters,
                                                             unsigned short& index) {
    // Five fields, so from index 0 this takes counters 0 to 4 and leaves the index at 5.
    FillRecord<Pnc_cause_failure_installation_root_certificate_container_lifetime>(records, counters, index);
}

void Persistence::GetCommunicationErrorReportingUnvalidatableRootCertificatesErr(
    LifetimeRecordsTuple& records, const std::vector<unsigned short>& counters, unsigned short& index) {
    // Six fields: called with index 5, it takes counters 5 to 10.
    FillRecord<Pnc_cause_failure_communication_error_reporting_unvalidatable_root_certificates_lifetime>(
        records, counters, index);
}

void Persistence::GetInstallationVehicleCertificateErr(LifetimeRecordsTuple& records,
                                                       const std::vector<unsigned short>& counters,
                                                       unsigned short& index) {
    // Nine fields: called with index 11, it takes counters 11 to 19.
    FillRecord<Pnc_cause_failure_installation_vehicle_certificate_lifetime>(records, counters, index);
}

void Persistence::GetCommunicationErrorInstallationVehicleCertificateErr(LifetimeRecordsTuple& records,
                                                                         const std::vector<unsigned short>& counters,
                                                                         unsigned short& index) {
    // Seven fields: called with index 20, it takes counters 20 to 26.
    FillRecord<Pnc_cause_failure_communication_error_installation_vehicle_certificate_lifetime>(records, counters,
                                                                                                index);
}

void Persistence::GetCommunicationErrorRevocationVehicleCertificateErr(LifetimeRecordsTuple& records,
                                                                       const std::vector<unsigned short>& counters,
                                                                       unsigned short& index) {
    // One field, counter 27 in GetStructsTuple's order.
    FillRecord<Pnc_cause_failure_communication_error_revocation_vehicle_certificate_lifetime>(records, counters,
                                                                                              index);
}

void Persistence::GetInstallationContractErr(LifetimeRecordsTuple& records,
                                             const std::vector<unsigned short>& counters, unsigned short& index) {
    // Six fields: called with index 28, it takes counters 28 to 33.
    FillRecord<Pnc_cause_failure_installation_contract_lifetime>(records, counters, index);
}

void Persistence::GetCommunicationErrorRevocationContractErr(LifetimeRecordsTuple& records,
                                                             const std::vector<unsigned short>& counters,
                                                             unsigned short& index) {
    // One field, counter 34; its name also occurs in the contract installation record, where it is
    // counter 32.
    FillRecord<Pnc_cause_failure_communication_error_revocation_contract_lifetime>(records, counters, index);
}

void Persistence::GetCommunicationErrorDiagnosticPushErr(LifetimeRecordsTuple& records,
                                                         const std::vector<unsigned short>& counters,
                                                         unsigned short& index) {
    // Four fields, counters 35 to 38, which end the sequence. New counters added behind these
    // leave the positions of the existing ones alone.
    FillRecord<Pnc_cause_failure_communication_error_diagnostic_push_lifetime>(records, counters, index);
}

// Callers hold the lock, so the gate cannot change between this answer and their write. A refusal
// is logged here, so they need no message of their own.
bool Persistence::WriteAllowed() const {
    if (!m_write_gate) {
        m_logger.LogInfo() << kShutdownActive;
    }
    return m_write_gate;
}

// Needs a storage, which callers check first. The bool that SetValue returns is dropped, so true
// means only that the write did not throw, not that it is durable. Key and value are built by the
// caller, outside the guard.
bool Persistence::Store(const std::string& key, const KvsType& value, const FailureTexts& texts) {
    return Guarded(texts, [&] { m_storage->SetValue(key, value); });
}

}  // namespace pnc::pnc_service::pnc_service_persistence
