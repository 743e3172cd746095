#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "tests/common/Journal.h"
#include "zorn_manager/VehCertsHandlerInterface.h"
#include "zorn_manager/ZornMngrIntf_VEH.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/Certificates.h"

namespace pnc::test {

// Stands for the zorn manager as the vehicle certificate handler sees it,
// over a real certificates resource of "cdn" (never served): notes what the
// handler asks in `journal` ("create", "publish", "install <chain>", "status
// <n>", "remove csr", "delete key pair", "cdn delete") and answers as a test
// sets it. Like the real manager, a container it makes or publishes moves
// the handler to "csrPending" with the new reference (unless the store is
// set to refuse a kept container: an empty location), and an installation
// tells it "successful".
class FakeVehicleManager : public pnc_zorn::mngr::ZornMngrIntf_VEH {
public:
    using Status = pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS;

    FakeVehicleManager(std::shared_ptr<ZornServer> server, std::shared_ptr<Journal> journal)
        : m_server(std::move(server)), m_journal(std::move(journal)) {
        certificates->SetLocation(pnc_zorn::cdn::StoreLocation(ara::rest::Uri::Builder(kStore).ToUri()));
    }

    // Where the store is said to serve.
    static constexpr const char* kStore = "http://127.0.0.1:8301";

    // The handler that the manager's calls reach back into.
    std::weak_ptr<pnc_zorn::resource_handlers::VehCertsHandlerInterface> handler;
    std::shared_ptr<zorn::server::cdn::Certificates> certificates = std::make_shared<zorn::server::cdn::Certificates>();
    std::atomic<bool> creates{true};
    std::atomic<bool> storesKept{true};
    std::atomic<bool> installs{true};
    std::atomic<bool> deletes{true};
    std::atomic<bool> vehicleData{false};
    std::atomic<Status> storedStatus{Status::INIT};
    std::string storedContainer;

    // A store object holding the bytes; its location, as the backend
    // refers to it.
    std::string Store(const std::string& bytes) { return certificates->LocationOf(*StoreObject(bytes)); }

    std::shared_ptr<ZornServer> GetZornServer() override { return m_server; }
    void SetVehicleCertificateStatus(Status status) override {
        storedStatus = status;
        m_journal->Add("status " + std::to_string(static_cast<int>(status)));
    }
    void RemoveCSRBrantContainerFromPersistency() override { m_journal->Add("remove csr"); }
    void DeleteVehicleKeyPair(bool& ok) override {
        m_journal->Add("delete key pair");
        ok = deletes;
        if (ok) {
            vehicleData = false;
        }
    }
    std::shared_ptr<pnc_zorn::cdn::custom::Certificate> GetCertificateFromCdn(const std::string& uri) override {
        return std::dynamic_pointer_cast<pnc_zorn::cdn::custom::Certificate>(certificates->FindByUriRecursive(uri));
    }
    std::string CreateCSRBrant(bool& ok) override {
        m_journal->Add("create");
        ok = creates;
        return ok ? Publish("container " + std::to_string(++m_made)) : "";
    }
    bool TEEVehicleCertificateStatus() override { return vehicleData; }
    bool VehicleCertificateStands() override { return false; }
    void GetCSRBrantContainer(std::string& container) override { container = storedContainer; }
    void StoreCSRBrantContainerToCdnPersistence(const std::string& container, std::string& location,
                                                bool persist) override {
        m_journal->Add(std::string("publish ") + (persist ? "kept" : "again"));
        location = storesKept ? Publish(container) : "";
    }
    bool GetVehicleCertifStartExpirationDate(CalendarTime& from, CalendarTime& to) override {
        if (!vehicleData) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        from = m_start;
        to = m_end;
        return true;
    }
    // The vehicle certificate's validity, UTC calendar fields.
    void SetValidity(const CalendarTime& from, const CalendarTime& to) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_start = from;
        m_end = to;
    }
    void DeleteCertificateFromCdn(ara::rest::Uuid uuid) override {
        m_journal->Add("cdn delete");
        certificates->Remove(uuid);
    }
    bool GetVehicleCertificateSerialNumber(std::string& serialNumber) override {
        serialNumber = "4711";
        return vehicleData;
    }
    Status GetVehicleCertificateStatus() override { return storedStatus; }
    std::shared_ptr<pnc_zorn::cdn::custom::Certificate> GetCertificate(const std::string& uri) override {
        return GetCertificateFromCdn(uri);
    }
    void InstallvehicleCertificate(const std::string& chain, bool& ok) override {
        m_journal->Add("install " + chain);
        ok = installs;
        if (ok) {
            vehicleData = true;
            std::string successful = "successful";
            if (const auto target = handler.lock()) {
                target->UpdatePNCVehCertifState(successful);
            }
        }
    }
    void GetCDNAbsolutePath(std::string& path) const override { path = std::string(kStore) + "/"; }

private:
    std::shared_ptr<pnc_zorn::cdn::custom::Certificate> StoreObject(const std::string& bytes) {
        const auto certificate = pnc_zorn::cdn::custom::Certificate::Make("CustomCertificate", ara::rest::Uuid::MakeV4());
        certificate->SetBinaryData(bytes);
        certificates->Add(certificate);
        return certificate;
    }
    // Published as the store publishes: its path.
    std::string Publish(const std::string& container) {
        std::string location = StoreObject(container)->GetUri().ToString();
        if (const auto target = handler.lock()) {
            std::string pending = "csrPending";
            target->UpdatePNCVehCertifState(pending);
            target->UpdatePNCVehCertifSigningRequestRef(location);
        }
        return location;
    }

    std::shared_ptr<ZornServer> m_server;
    std::shared_ptr<Journal> m_journal;
    std::mutex m_mutex;
    CalendarTime m_start{2030, 1, 1, 0, 0, 0};
    CalendarTime m_end{2035, 1, 1, 0, 0, 0};
    std::atomic<int> m_made{0};
};

}  // namespace pnc::test
