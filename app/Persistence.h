#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/CPnCFacadeComponent.h"
#include "app/ObserverInterface.h"
#include "app/PersistenceIntf_FRH.h"
#include "app/Persistence_Privacy_Interface.h"
#include "app/Persistence_ZornMngr_Interface.h"
#include "common/CounterIndex.h"
#include "common/LifetimeRecords.h"
#include "common/PncVehicleCertificateStatus.h"
#include "crypto/TokenChangeRecords.h"
#include "platform/exec/ComponentClient.h"
#include "platform/log/Logger.h"
#include "platform/per/KeyValueStorage.h"
#include "platform/zorn/format/DateTime.h"

namespace pnc::pnc_service::pnc_service_persistence {

// The small state of the application that survives restarts (component kind
// 5), in the key-value storage "Key_Value_Port": privacy mode, vehicle
// certificate status, vehicle CSR container, last factory reset, switch
// controls, last root CA container id, reported unknown root CA certificates,
// the records of token changes in progress and the 39 lifetime counters of
// the diagnostics.
//
// A write gate closes when state management announces "kPrepSD" and opens
// again with "kOn"; seven writers respect it. When the storage cannot be opened
// the component runs without it: reads give their absent results and writes
// do nothing, but a token change record is refused and the records cannot be
// listed (TokenChangeRecords).
//
// One recursive lock serialises everything; it is a leaf (only the storage
// and the logger are called under it), so callers may hold locks of their own.
class Persistence : public pnc::CPnCFacadeComponent,
                    public pnc::pnc_service::shut_down_feature::ObserverInterface,
                    public PersistenceIntf_FRH,
                    public Persistence_Privacy_Interface,
                    public Persistence_ZornMngr_Interface,
                    public pnc::pnc_common::TokenChangeRecords {
public:
    using LifetimeRecordsTuple = pnc::pnc_diag_utilities::LifetimeRecordsTuple;
    using COUNTERINDEX = pnc::pnc_diag_utilities::COUNTERINDEX;
    using PNC_VEHICLE_CERTIFICATE_STATUS = pnc::pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS;

    static constexpr const char* kStorageInstance = "Key_Value_Port";

    // Opens "Key_Value_Port"; a failure is logged as an error and leaves the
    // component without storage for the whole run (a corrupt file stays as
    // it is).
    Persistence();
    // Whether another process has "Key_Value_Port" open (then with the
    // reason): checked before start-up, which a second process must not pass.
    static bool StorageInUseElsewhere(std::string& reason);
    // Takes an opened storage over.
    explicit Persistence(std::unique_ptr<ara::per::KeyValueStorage> storage);
    // Closes the storage; every write has reached it already.
    ~Persistence() override;

    // Loads the stored privacy value and creates the missing counters with 0; once.
    void InitComponentsFactory() override;
    void Run() override;
    void Stop() override;

    // "kPrepSD" closes the gate, syncs and confirms (0 success, 1 failure);
    // "kOn" opens it and confirms 0; any other state is confirmed 3.
    void update(const ara::stm::ComponentClient& client, const unsigned int& state,
                const std::string& stateName) override;
    void Store_BrantCSR(const std::string& container) override;
    std::string Get_BrantCSR() override;
    void Remove_BrantCSR() override;
    void Store_PNCVechicleCertificateStatus(PNC_VEHICLE_CERTIFICATE_STATUS status) override;
    PNC_VEHICLE_CERTIFICATE_STATUS Get_PNC_VehicleCertificateStatus() override;
    std::vector<std::string> GetSwitchControlValues() override;
    void StoreLastFactoryReset(zorn::format::DateTime& time) override;
    bool GetLastFactoryReset(zorn::format::DateTime& time) override;
    pnc::pnc_common::TokenChangeRecords::Values FactoryResetValues(const zorn::format::DateTime& time) const override;
    bool FactoryResetTime(const pnc::pnc_common::TokenChangeRecords::Values& values,
                          zorn::format::DateTime& time) const override;
    bool SaveKeyValue(std::string key, std::string value) override;
    bool GetKeyValue(const std::string& key, std::string& value) const override;
    bool GetKeyValue(const std::string& key, bool& value) const override;
    void RemoveKeyValue(const std::string& key) override;
    void StorePrivacyValue(bool value) override;
    bool GetOldPrivacyValue(bool& value) override;

    // Token change records: a new record respects the write gate (a change
    // refused before prepare-shutdown changes nothing); the removal of a
    // record and the value a change sets as its last step do not, since a
    // record left behind would be carried out again at the next start.
    bool StoreTokenChange(const std::string& change, const std::string& record) override;
    bool RemoveTokenChange(const std::string& change) override;
    std::optional<std::map<std::string, std::string>> TokenChanges() override;
    bool StoreTokenChangeValue(const std::string& key, const ara::per::KvsType& value) override;

    // Writes the storage to its medium; true also without storage (nothing to keep).
    bool SyncStorage();

    // Lifetime counters. A value other than 0 is stored as it is; 0 (the
    // diagnostics' counter wrapped) stores the stored value plus one, which
    // reads back as its low 16 bits.
    void SetErrorCounters(COUNTERINDEX index, unsigned short value);
    // The 39 counters in index order (a counter that cannot be read is 0);
    // empty without storage.
    std::vector<unsigned short> GetErrorCounters();
    // The counters grouped into the eight lifetime records; all 0 without storage.
    LifetimeRecordsTuple GetStructsTuple();
    void PrintErrorCountersTuple();

    // Each copies its record's counters, from `index` on, into its record of
    // `records` and moves `index` past them; counters beyond `counters` are
    // left as they are.
    static void GetInstallationRootCertificateContainerErr(LifetimeRecordsTuple& records,
                                                           const std::vector<unsigned short>& counters,
                                                           unsigned short& index);
    static void GetCommunicationErrorReportingUnvalidatableRootCertificatesErr(
        LifetimeRecordsTuple& records, const std::vector<unsigned short>& counters, unsigned short& index);
    static void GetInstallationVehicleCertificateErr(LifetimeRecordsTuple& records,
                                                     const std::vector<unsigned short>& counters,
                                                     unsigned short& index);
    static void GetCommunicationErrorInstallationVehicleCertificateErr(LifetimeRecordsTuple& records,
                                                                       const std::vector<unsigned short>& counters,
                                                                       unsigned short& index);
    static void GetCommunicationErrorRevocationVehicleCertificateErr(LifetimeRecordsTuple& records,
                                                                     const std::vector<unsigned short>& counters,
                                                                     unsigned short& index);
    static void GetInstallationContractErr(LifetimeRecordsTuple& records, const std::vector<unsigned short>& counters,
                                           unsigned short& index);
    static void GetCommunicationErrorRevocationContractErr(LifetimeRecordsTuple& records,
                                                           const std::vector<unsigned short>& counters,
                                                           unsigned short& index);
    static void GetCommunicationErrorDiagnosticPushErr(LifetimeRecordsTuple& records,
                                                       const std::vector<unsigned short>& counters,
                                                       unsigned short& index);

private:
    // The log lines of a caught storage failure, by kind; the conclusion
    // follows the first line (after an unknown failure only if concludeUnknown).
    struct FailureTexts {
        const char* physical;
        const char* logic;
        const char* unknown;
        const char* conclusion;
        bool concludeUnknown;
    };

    // Runs a storage step; a failure is logged with `texts`. True on success.
    template <typename Step>
    bool Guarded(const FailureTexts& texts, Step step) const;
    // Reads a stored key with `read` (given the stored value); false when it is missing or unreadable.
    template <typename Read>
    bool ReadKeyValue(const std::string& key, Read read) const;
    // Whether a gated writer may write; logs why not.
    bool WriteAllowed() const;
    // False when the write failed (logged with `texts`).
    bool Store(const std::string& key, const ara::per::KvsType& value, const FailureTexts& texts);

    ara::log::Logger& m_logger;
    std::unique_ptr<ara::per::KeyValueStorage> m_storage;
    bool m_write_gate = true;
    mutable std::recursive_mutex m_lock;
    bool m_privacy_value_loaded = false;
    bool m_loaded_privacy_value = false;
};

}  // namespace pnc::pnc_service::pnc_service_persistence
