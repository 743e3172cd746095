/*
 * Connects a manager and its root CA handler to a running server, a certificate store, persistence
 * and a container handler, so that tests can send containers through the whole path. Start comes
 * first, as it creates the manager and initialises the handler. A test then uploads a signed
 * container, posts the returned location as the reference, and looks at the elements, the stored
 * id, the store and the token to see what came of it.
 */
#include "tests/zorn_manager/RootCaRoadFixture.h"

#include "tests/common/ShellCommand.h"
#include "tests/zorn_manager/RealContainerHandler.h"
#include "tools/pnc-brant/RootCaContainer.h"
#include "tools/pnc-provision/CertificateIssuer.h"

namespace pnc::action_test {

using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
using provisioning::PkiRole;

void RootCaRoadFixture::Start(const std::optional<std::string>& storedId) {
    StartUpStore();
    m_persistence->InitComponentsFactory();
    // A given id is saved before the manager and handler are set up, so they start as if a
    // container had been installed earlier. Without one, the key is left alone.
    if (storedId) {
        m_persistence->SaveKeyValue("rootcaCID", *storedId);
    }
    auto parts = test::RecordingManagerParts(m_journal);
    parts.cdn = m_cdn.SharedService();
    parts.mergedServer = m_server.SharedMerged();
    parts.rootCaHandler = m_handler;
    m_manager = std::make_shared<test::Manager>(parts);

    PNC_ELEMENT_TYPE element = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
    m_manager->SetElementRef(element, MakeHandler());
    const std::pair<PNC_COMPONENT_TYPE, std::shared_ptr<CPnCFacadeComponent>> components[] = {
        {PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface, m_diagnostics},
        {PNC_COMPONENT_TYPE::E_PNC_CT_Persistence, m_persistence},
        {PNC_COMPONENT_TYPE::E_PNC_CT_ContainerHandler, test::MakeContainerHandler()},
        {PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC, m_stateMachine},
    };
    for (auto [kind, component] : components) {
        m_manager->SetComponentRef(kind, component);
    }
    // The handler gets its manager, resources and state machine before Init, which is the last
    // step of the wiring.
    m_handler->SetManager(m_manager);
    m_handler->SetRootCaRef(m_server.Merged().GetRootCaContainer());
    m_handler->SetCdnCertsRef(m_cdn.Service().GetCertificatesResource());
    m_handler->SetPncStateMachine(m_stateMachine);
    m_handler->Init();
    // Skips what the set-up noted, so that a test's first call to NewEntries returns only what
    // happened after Start.
    NewEntries();
}

// Moves the mark past what it returns, so each entry is handed out once and a second call in a row
// gives an empty list.
std::vector<std::string> RootCaRoadFixture::NewEntries() {
    auto added = m_journal->EntriesSince(m_seen);
    m_seen += added.size();
    return added;
}

std::string SignedRootCaContainer(const provisioning::TestPki& pki, const std::string& cid,
                                  const std::vector<Botan::X509_Certificate>& v2g,
                                  const std::vector<Botan::X509_Certificate>& pe, const std::string& alg) {
    brant::RootCaContainer container;
    container.alg = alg;
    container.cid = cid;
    container.ts = "2030-06-01T12:00:00Z";
    // The signer's certificate comes first, followed by its issuing sub CA. The key used in Write
    // below must belong to that first certificate.
    container.signer_chain = {pki.Certificate(PkiRole::ContainerSigner).BER_encode(),
                              pki.Certificate(PkiRole::OemSubCa1).BER_encode()};
    for (const auto& root : v2g) {
        container.v2g_roots.push_back(root.BER_encode());
    }
    for (const auto& root : pe) {
        container.pe_roots.push_back(root.BER_encode());
    }
    return container.Write(pki.Key(PkiRole::ContainerSigner));
}

// The two-digit years stand for 2020 and 2049, so the root is valid at the container's time stamp
// in 2030.
Botan::X509_Certificate RootCaRoadFixture::NewRoot(const std::string& name) const {
    return certificates
        .SelfSigned(provisioning::CertificateIssuer::Subject(name, "V2G"),
                    pnc_common::CertificateFactory::Utc("200101000000Z"),
                    pnc_common::CertificateFactory::Utc("491231235959Z"))
        .certificate;
}

std::string RootCaRoadFixture::Upload(const std::string& container) {
    const auto answer = m_cdn.Upload(container, "application/x-pnc");
    EXPECT_EQ(answer.status, 201);
    return answer.headers.count("location") != 0 ? answer.headers.at("location") : "";
}

test::RunningMergedServer::Answer RootCaRoadFixture::Post(const std::string& location) {
    return m_server.Request("POST", kResource, R"({"rootCertificateContainerRef":")" + location + R"("})");
}

// Only 200 and 404 count as answers. Another status fails the test and returns false, so it cannot
// pass unnoticed as a deleted certificate.
bool RootCaRoadFixture::Stored(const std::string& location) {
    const int status = m_cdn.Download(location, "application/x-pnc").status;
    EXPECT_TRUE(status == 200 || status == 404) << status;
    return status == 200;
}

// Keeps a missing key apart from a stored empty id: the first gives nullopt, the second an empty
// string.
std::optional<std::string> RootCaRoadFixture::StoredContainerId() {
    std::string id;
    if (!m_persistence->GetKeyValue("rootcaCID", id)) {
        return std::nullopt;
    }
    return id;
}

std::vector<std::shared_ptr<zorn::ServerElement>> RootCaRoadFixture::Elements() {
    return m_server.Merged().GetRootCaContainer()->GetElements();
}

// Lists the certificates with an outside tool, so the result does not depend on the code under
// test. Error output is dropped, so a failed run may look like an empty token.
std::string RootCaRoadFixture::TokenListing() const {
    return test::RunShellCommand("SOFTHSM2_CONF='" + token.ConfigFile() +
                                 "' pkcs11-tool --module /usr/lib/softhsm/libsofthsm2.so --token-label pnc "
                                 "--list-objects --type cert --login --pin " +
                                 token.Pin() + " 2>/dev/null")
        .output;
}

}  // namespace pnc::action_test
