#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Persistence.h"
#include "tests/common/ClientSecretFile.h"
#include "tests/common/Journal.h"
#include "tests/common/JsonRequest.h"
#include "tests/common/ScratchEtcDir.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/zorn_manager/FakeCertificateHandler.h"
#include "tests/zorn_manager/RecordingParts.h"
#include "tests/zorn_manager/RecordingStateMachine.h"
#include "zorn_manager/GeneralHandler.h"
#include "zorn_manager/UnknownRootcaHandler.h"
#include "zorn_model/MergedServer.h"
#include "zorn_model/cdn/CCDNService.h"

namespace pnc::test {

// The diagnostics, noting the causes and the DTC of unknown-root reporting as
// "<cause> <status>", e.g. "TimeoutPnCSCU 1" and "DTC 0".
class ReportingDiagnostics : public RecordingDiagnostics {
public:
    explicit ReportingDiagnostics(std::shared_ptr<Journal> notes)
        : RecordingDiagnostics(std::make_shared<Journal>()), m_notes(std::move(notes)) {}

#define PNC_RECORD_CAUSE(Cause)                                                                         \
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailed##Cause(ERROR_STATUS status) \
        override {                                                                                      \
        m_notes->Add(#Cause " " + std::to_string(static_cast<int>(status)));                            \
    }
    PNC_RECORD_CAUSE(TimeoutPnCSCU)
    PNC_RECORD_CAUSE(CUBusy)
    PNC_RECORD_CAUSE(InvalidDataSize)
    PNC_RECORD_CAUSE(TimeoutCUZEP)
    PNC_RECORD_CAUSE(ReachedMaxRetriesPnCSCU)
    PNC_RECORD_CAUSE(ReachedMaxRetriesCUZEP)
#undef PNC_RECORD_CAUSE
    void SetDTCCommunicationErrorReportingUnvalidatableRootCertificates(DTC_STATUS status) override {
        m_notes->Add("DTC " + std::to_string(static_cast<int>(status)));
    }

private:
    std::shared_ptr<Journal> m_notes;
};

// The zorn manager as pnc-app wires it, with the real certificate store, main
// server, general handler and the given unknown root CA handler, serving on
// free ports of a scratch configuration folder, over a real Persistence in a
// scratch data folder that outlives a restart, with a client secret. The other
// handlers record.
class ReportingBench {
public:
    using Element = ZornServer::UnknownRootCaCertificateObject;
    using Handler = pnc_zorn::resource_handlers::UnknownRootcaHandlerInterface;

    explicit ReportingBench(std::shared_ptr<Handler> handler) {
        m_etc.Write("pnc_zorn_conf.json", R"({"port":0,"heartbeatMs":100})");
        m_etc.Write("cdn_conf.json", R"({"port":0})");
        Start(std::move(handler));
    }
    ~ReportingBench() { Shut(); }
    ReportingBench(const ReportingBench&) = delete;
    ReportingBench& operator=(const ReportingBench&) = delete;

    // The real handler with the given waits.
    static std::shared_ptr<Handler> RealHandler(std::chrono::milliseconds pendingTimeout,
                                                std::chrono::milliseconds idleTime) {
        return std::make_shared<pnc_zorn::resource_handlers::UnknownRootcaHandler>(pendingTimeout, idleTime);
    }

    // Stops and releases the manager and the persistence, then starts anew on
    // the same data.
    void Restart(std::shared_ptr<Handler> handler) {
        Shut();
        Start(std::move(handler));
    }

    // Routine 2 of the adapter client, as the adapter client runs it: whether the report was stored.
    bool Report(const std::string& evseId, const std::string& certificate, bool isV2g) {
        return m_adapter->ExecuteCallbackRoutine<pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME>(
                   pnc_utilities::COMMON_ROUTINE_ACTION_TYPE::E_CRAT_UnknownRootCertificateReport, evseId, certificate,
                   isV2g) == pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME::E_URRO_Stored;
    }

    Manager& TheManager() { return *m_manager; }
    std::shared_ptr<Manager> SharedManager() const { return m_manager; }
    // The causes and the DTC of unknown-root reporting, in call order.
    Journal& Diagnosis() { return *m_diagnosis; }
    std::string Base() const { return m_manager->GetZornServer()->GetAbsoluteUri().ToString(); }
    const std::filesystem::path& DataPath() const { return m_data.Path(); }

    std::vector<std::shared_ptr<Element>> Elements() const {
        std::vector<std::shared_ptr<Element>> elements;
        for (const auto& element : m_manager->GetZornServer()
                                       ->GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates()
                                       ->GetElements()) {
            elements.push_back(std::dynamic_pointer_cast<Element>(element));
        }
        return elements;
    }
    // The "uri" of the element's "cdn" reference.
    static std::string CdnUri(const Element& element) {
        const auto graph = nlohmann::json::parse(element.GetUnknownRootCaCertificateRef(), nullptr, false);
        return graph.is_object() && graph.contains("uri") ? graph["uri"].get<std::string>() : "";
    }
    // A client's update of the element's reportingState.
    JsonAnswer SetReportingState(const Element& element, const std::string& state) const {
        return JsonRequest("POST", Base() + element.GetUri().ToString(), R"({"reportingState":")" + state + R"("})");
    }
    // The switch control "rootCertificateReportUnknownState", as a program
    // write; empty removes the value.
    void SetReportSwitch(const std::string& value) {
        for (const auto& control :
             m_manager->GetZornServer()->GetPlugAndChargeCertificateAdministrationSwitchControls()->GetSwitchControlObjects()) {
            if (control->GetName() == "rootCertificateReportUnknownState") {
                value.empty() ? control->RemoveSwitchValue() : static_cast<void>(control->SetSwitchValue(value));
            }
        }
    }
    // The stored value under the key; empty when there is none.
    std::string Stored(const std::string& key) const {
        std::string value;
        m_persistence->GetKeyValue(key, value);
        return value;
    }
    bool IsStored(const std::string& key) const {
        std::string value;
        return m_persistence->GetKeyValue(key, value);
    }
    // Fills the key-value store up to its cap: what is left is less than one
    // more key, so no new key can be written and no value can grow by more.
    void FillStore() {
        int key = 0;
        for (const std::size_t size : {std::size_t{60000}, std::size_t{1000}, std::size_t{10}, std::size_t{0}}) {
            while (m_persistence->SaveKeyValue("filler" + std::to_string(key), std::string(size, 'x'))) {
                ++key;
            }
        }
    }

private:
    void Start(std::shared_ptr<Handler> handler) {
        m_persistence = std::make_shared<pnc_service::pnc_service_persistence::Persistence>();
        m_persistence->InitComponentsFactory();
        auto parts = RecordingManagerParts(m_journal);
        parts.cdn = std::make_shared<pnc_zorn::cdn::CCDNService>();
        parts.mergedServer = std::make_shared<pnc_zorn::merged_zorn::MergedServer>();
        parts.generalHandler = std::make_shared<pnc_zorn::resource_handlers::GeneralHandler>();
        parts.unknownRootcaHandler = std::move(handler);
        m_manager = std::make_shared<Manager>(std::move(parts));
        pnc_utilities::PNC_ELEMENT_TYPE element = pnc_utilities::PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        m_manager->SetElementRef(element, m_cch);
        Hand(pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_TrelAdapterClient, m_adapter);
        Hand(pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface,
             std::make_shared<ReportingDiagnostics>(m_diagnosis));
        Hand(pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_Persistence, m_persistence);
        Hand(pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC, std::make_shared<RecordingStateMachine>(m_journal));
        Hand(pnc_utilities::PNC_COMPONENT_TYPE::E_PNC_CT_ValidityCheckTimer,
             std::make_shared<RecordingValidityTimer>(m_journal));
        m_manager->InitComponentsFactory();
        m_manager->Run();
    }
    void Shut() {
        if (m_manager) {
            m_manager->Stop();
        }
        m_manager.reset();
        m_persistence.reset();
    }
    void Hand(pnc_utilities::PNC_COMPONENT_TYPE kind, std::shared_ptr<CPnCFacadeComponent> component) {
        m_manager->SetComponentRef(kind, std::move(component));
    }

    ClientSecretFile m_secret;
    ScratchEtcDir m_etc;
    TemporaryDataDir m_data;
    std::shared_ptr<Journal> m_journal = std::make_shared<Journal>();
    std::shared_ptr<Journal> m_diagnosis = std::make_shared<Journal>();
    std::shared_ptr<FakeCertificateHandler> m_cch = std::make_shared<FakeCertificateHandler>();
    std::shared_ptr<RoutineHolder> m_adapter = std::make_shared<RoutineHolder>();
    std::shared_ptr<pnc_service::pnc_service_persistence::Persistence> m_persistence;
    std::shared_ptr<Manager> m_manager;
};

}  // namespace pnc::test
