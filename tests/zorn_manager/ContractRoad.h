#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/Persistence.h"
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/Journal.h"
#include "tests/common/JsonRequest.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/zorn_manager/RecordingParts.h"
#include "tests/zorn_manager/RecordingStateMachine.h"
#include "zorn_manager/CZornManager.h"
#include "zorn_manager/ContractsHandler.h"
#include "zorn_manager/VehCertsHandler.h"
#include "zorn_model/MergedServer.h"
#include "zorn_model/cdn/CCDNService.h"

namespace pnc::test {

// The contract road as the process runs it: a fresh SoftHSM2 token behind the
// real contract certificate handler and its actions, the real zorn manager
// with its real store "cdn", main server and handlers serving on free ports,
// the real persistence; recording stand-ins for the PnC state machine, the
// diagnostics, the validity timer and the authentic-time monitor, which note
// into `journal`. curl is the client, holding the client secret. Authentic time is inside the validity of
// the test PKI and of the EVerest capture.
class ContractRoad : public action_test::ContractsCertificatesHandlerTest {
protected:
    using PncContractObject = ZornServer::PncContractObject;
    using Answer = JsonAnswer;

    ContractRoad();
    ~ContractRoad() override;

    // The EVerest capture's OEM key as the vehicle key, as pnc-provision
    // --vehicle-key lays it out, and with `v2gRoot` the capture's V2G root
    // in V2G slot 1.
    void SeedCaptureCredentials(bool v2gRoot = true);
    // The store refreshed, the manager wired as the component manager wires
    // it and initialised: both servers serve. With `records` the handler and
    // the actions record their token changes there.
    void Start();
    // The manager stopped and every part and the persistence released, as at
    // the end of a process.
    void Stop();
    // A persistence over the same data folder after Stop, as a new process
    // opens it; records kept in the store follow it.
    void OpenStore();
    // Stop and OpenStore, then Start again over the same token and data
    // folder, as a new process would.
    void Restart();

    // POST of the bytes to "cdn"; the location it answers.
    std::string Upload(const std::string& bytes) const;
    Answer PostContract(const std::string& name, const std::string& reference) const;
    // `path` is a path of the main server or an absolute URI.
    Answer Request(const std::string& method, const std::string& path, const std::string& jsonBody = "") const;
    std::shared_ptr<PncContractObject> ContractElement(const std::string& uri) const;
    std::vector<std::shared_ptr<PncContractObject>> ContractElements() const;
    std::vector<std::string> ContractNames() const;
    // Token labels of the objects of contract slot `slot` (5_3x .. 5_6x) that pkcs11-tool lists.
    std::vector<std::string> SlotObjects(int slot) const;
    // The labels of contract slot 3's four objects.
    static inline const std::vector<std::string> kSlot3Labels = {"5_33", "5_43", "5_53", "5_63"};
    // The path of the factory reset's one element on the main server.
    std::string ResetPath() const;
    // The journal's entries since Start that begin with the prefix, in order.
    std::vector<std::string> Noted(const std::string& prefix) const;
    std::string StoredValue(const std::string& key) const;

    ClientSecretFile secret;
    ScratchEtcDir etc;
    TemporaryDataDir data;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<pnc_service::pnc_service_persistence::Persistence> persistence =
        std::make_shared<pnc_service::pnc_service_persistence::Persistence>();
    std::shared_ptr<RecordingDiagnostics> diagnostics = std::make_shared<RecordingDiagnostics>(journal);
    std::shared_ptr<RecordingStateMachine> stateMachine = std::make_shared<RecordingStateMachine>(journal);
    std::shared_ptr<pnc_common::TokenChangeRecords> records;  // none unless a test sets one before Start
    std::shared_ptr<Handler> cch;  // the contract certificate handler, element 2
    std::shared_ptr<pnc_zorn::cdn::CCDNService> cdn;  // the store "cdn"
    std::shared_ptr<pnc_zorn::merged_zorn::MergedServer> merged;
    std::shared_ptr<pnc_zorn::resource_handlers::ContractsHandler> contractsHandler;
    // The periods of the vehicle certificate handler that Start makes.
    pnc_zorn::resource_handlers::VehCertsHandler::Periods vehiclePeriods;
    // The manager's retry of token changes left standing.
    std::chrono::milliseconds standingChangesRetry = pnc_zorn::mngr::StandingChangesFollower::kPeriod;
    std::shared_ptr<pnc_zorn::resource_handlers::VehCertsHandler> vehicleHandler;
    std::shared_ptr<pnc_zorn::mngr::CZornManager> manager;
    std::string base;  // of the main server, without a trailing "/"
    std::size_t startEntries = 0;  // the journal's entries up to the end of Start

private:
    bool m_recordsInStore = false;  // `records` were the persistence before Stop
};

// The EVerest capture's octets.
std::string CaptureBytes();

// Flips one bit in the middle of the first place where the value's bits
// stand in the stream, at any bit offset (EXI does not align values to
// octets). False when the value is not in the stream.
bool FlipBitOfValue(std::string& stream, const std::string& value);

}  // namespace pnc::test
