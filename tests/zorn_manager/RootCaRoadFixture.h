#pragma once

// A root CA container's road end to end: uploaded to the served store "cdn"
// and posted to the served pncRootCaCertificateContainers over HTTP, checked
// by the real root CA handler, extracted by the real container handler and
// installed by the zorn manager with the real action over a fresh SoftHSM2
// token (authentic time 2030-06-01), the outcome kept in the real persistence.
// The state machine and the diagnostics note what they are told.

#include <botan/x509cert.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Persistence.h"
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"
#include "tests/common/Journal.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/zorn_manager/RecordingParts.h"
#include "tests/zorn_manager/RecordingStateMachine.h"
#include "tests/zorn_model/RunningCdnService.h"
#include "tests/zorn_model/RunningMergedServer.h"
#include "tools/pnc-provision/TestPki.h"
#include "zorn_manager/ContainerHandler.h"
#include "zorn_manager/RootCaHandler.h"

namespace pnc::action_test {

// A container of the given roots signed by the PKI's container signer (x5c:
// signer, OEM Sub-CA 1), as pnc-brant writes it.
std::string SignedRootCaContainer(const provisioning::TestPki& pki, const std::string& cid,
                                  const std::vector<Botan::X509_Certificate>& v2g,
                                  const std::vector<Botan::X509_Certificate>& pe, const std::string& alg = "ES256");

class RootCaRoadFixture : public ContractsCertificatesHandlerTest {
protected:
    static constexpr const char* kResource = "/PlugAndChargeCertificateAdministration/pncRootCaCertificateContainers";

    // The manager over the served store and server, the root CA handler wired
    // as the manager's initialisation wires it; `storedId` is saved as
    // "rootcaCID" first.
    void Start(const std::optional<std::string>& storedId = std::nullopt);

    // SignedRootCaContainer of the test PKI.
    std::string Container(const std::string& cid, const std::vector<Botan::X509_Certificate>& v2g,
                          const std::vector<Botan::X509_Certificate>& pe, const std::string& alg = "ES256") const {
        return SignedRootCaContainer(token.Pki(), cid, v2g, pe, alg);
    }
    // A self-signed root valid like the test PKI.
    Botan::X509_Certificate NewRoot(const std::string& name) const;
    // The store's location of the uploaded bytes.
    std::string Upload(const std::string& container);
    // POST of {"rootCertificateContainerRef": location} on the resource.
    test::RunningMergedServer::Answer Post(const std::string& location);
    bool Stored(const std::string& location);
    std::optional<std::string> StoredContainerId();
    std::vector<std::shared_ptr<zorn::ServerElement>> Elements();
    // pkcs11-tool's listing of the token.
    std::string TokenListing() const;
    // What the state machine and the diagnostics noted since the last call
    // (or since Start).
    std::vector<std::string> NewEntries();

    test::TemporaryDataDir m_data;
    test::RunningCdnService m_cdn;
    test::RunningMergedServer m_server;
    std::shared_ptr<test::Journal> m_journal = std::make_shared<test::Journal>();
    std::shared_ptr<pnc_service::pnc_service_persistence::Persistence> m_persistence =
        std::make_shared<pnc_service::pnc_service_persistence::Persistence>();
    std::shared_ptr<test::RecordingStateMachine> m_stateMachine =
        std::make_shared<test::RecordingStateMachine>(m_journal);
    std::shared_ptr<test::RecordingDiagnostics> m_diagnostics = std::make_shared<test::RecordingDiagnostics>(m_journal);
    std::shared_ptr<pnc_zorn::resource_handlers::RootCaHandler> m_handler =
        std::make_shared<pnc_zorn::resource_handlers::RootCaHandler>();
    std::shared_ptr<test::Manager> m_manager;

private:
    std::size_t m_seen = 0;
};

}  // namespace pnc::action_test
