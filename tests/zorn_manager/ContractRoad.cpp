/*
 * Builds a running contract service around a test token and gives tests a client's view of it. The
 * constructor writes the configuration and opens the store; a test then seeds the token and calls
 * Start, which wires the handlers into the manager and runs it. After that Upload and PostContract
 * drive an installation over HTTP, while ContractElements, SlotObjects, Noted and StoredValue read
 * the outcome from the server's container, the token, the journal and the persistence. Stop,
 * OpenStore and Start in that order replay a process restart over the same token and data.
 */
#include "tests/zorn_manager/ContractRoad.h"

#include <botan/x509cert.h>

#include "tests/certificate_handler/TokenListing.h"
#include "tests/common/BeastRequest.h"
#include "tests/common/DataFile.h"
#include "tests/crypto/ContractKeyVectors.h"
#include "tests/zorn_manager/RealContainerHandler.h"
#include "zorn_manager/FactoryResetsHandler.h"
#include "zorn_manager/GeneralHandler.h"
#include "zorn_manager/RootCaHandler.h"
#include "zorn_manager/StatusHandler.h"
#include "zorn_manager/StatusHandlerWrapper.h"
#include "zorn_manager/UnknownRootcaHandler.h"

namespace pnc::test {
namespace {

using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;
namespace handlers = pnc::pnc_zorn::resource_handlers;

}  // namespace

// Port 0 lets the system pick a free port for both servers, so no address is known in advance:
// Start and Upload ask the running parts for theirs.
ContractRoad::ContractRoad() {
    etc.Write("pnc_zorn_conf.json", R"({"port":0,"heartbeatMs":100})");
    etc.Write("cdn_conf.json", R"({"port":0})");
    persistence->InitComponentsFactory();
}

// The manager is null when a test ended without Start or after its own Stop.
ContractRoad::~ContractRoad() {
    if (manager) {
        manager->Stop();
    }
}

// The capture's contract key can be unwrapped with the capture's OEM key alone, so that key is
// seeded after the test PKI's vehicle. With `v2gRoot` false the rest stays the same and an
// installation fails on the certificate chain.
void ContractRoad::SeedCaptureCredentials(bool v2gRoot) {
    token.SeedVehicle(0);
    token.SeedVehicleKey(*pnc_common::EverestOemKey(openssl));
    if (v2gRoot) {
        token.SeedRootCertificate(true, 0, Botan::X509_Certificate(std::string(PNC_TEST_DATA) +
                                                                   "/exi/everest-capture/V2G_ROOT_CA.der"));
    }
}

// Makes new servers, handlers and manager on each call, which is what lets Restart use it again.
// Seed the token and set `records`, vehiclePeriods and standingChangesRetry before the call: they
// are read while the parts are built.
void ContractRoad::Start() {
    StartUpStore();
    cdn = std::make_shared<pnc_zorn::cdn::CCDNService>();
    merged = std::make_shared<pnc_zorn::merged_zorn::MergedServer>();
    contractsHandler = std::make_shared<handlers::ContractsHandler>();
    vehicleHandler = std::make_shared<handlers::VehCertsHandler>(vehiclePeriods);
    pnc_zorn::mngr::CZornManager::Parts parts{cdn,
                                              merged,
                                              std::make_shared<handlers::RootCaHandler>(),
                                              contractsHandler,
                                              vehicleHandler,
                                              std::make_shared<handlers::GeneralHandler>(),
                                              std::make_shared<handlers::UnknownRootcaHandler>(),
                                              std::make_shared<handlers::FactoryResetsHandler>(),
                                              std::make_shared<handlers::StatusHandler>(
                                                  std::make_shared<handlers::StatusHandlerWrapper>(merged))};
    // Must be set before `parts` is moved into the manager on the next line.
    parts.standingChangesRetry = standingChangesRetry;
    manager = std::make_shared<pnc_zorn::mngr::CZornManager>(std::move(parts));
    PNC_ELEMENT_TYPE element = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
    // The actions reach their resources through the shared Proxy, so it is filled anew with
    // `records` included. The handler is given the same object below, and both then record in one
    // place.
    if (records) {
        action_test::Proxy::instance().ResetResources();
        action_test::Proxy::instance().SetResourcesRef(journaling_wrapper, credential_store, records);
    }
    cch = MakeHandler(records);
    cch->SetStandingChangesWait(standingChangesRetry);
    manager->SetElementRef(element, cch);
    const std::pair<PNC_COMPONENT_TYPE, std::shared_ptr<CPnCFacadeComponent>> components[] = {
        {PNC_COMPONENT_TYPE::E_PNC_CT_DiagInterface, diagnostics},
        {PNC_COMPONENT_TYPE::E_PNC_CT_Persistence, persistence},
        {PNC_COMPONENT_TYPE::E_PNC_CT_StateMachinePnC, stateMachine},
        {PNC_COMPONENT_TYPE::E_PNC_CT_ValidityCheckTimer, std::make_shared<RecordingValidityTimer>(journal)},
        {PNC_COMPONENT_TYPE::E_PNC_CT_AuthentictimeMonitor, std::make_shared<RecordingAuthentictimeMonitor>(journal)},
        {PNC_COMPONENT_TYPE::E_PNC_CT_ContainerHandler, MakeContainerHandler()},
    };
    for (auto [kind, component] : components) {
        manager->SetComponentRef(kind, component);
    }
    // Initialisation follows the last SetElementRef and SetComponentRef, and Run comes after it,
    // so serving starts with the references in place.
    manager->InitComponentsFactory();
    manager->Run();
    // Counted after Run, so Noted leaves out what start-up wrote to the journal. After a Restart
    // the entries of the earlier run are left out as well.
    startEntries = journal->Entries().size();
    base = merged->GetZorn()->GetAbsoluteUri().ToString();
    // Paths given to Request begin with "/", so the base must not end with one.
    if (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
}

// The manager is stopped while its parts still exist, then the references are dropped, the
// persistence last. Call it once before OpenStore: a second call would find `records` already null
// and clear the flag that OpenStore reads.
void ContractRoad::Stop() {
    if (manager) {
        manager->Stop();
    }
    manager.reset();
    cdn.reset();
    merged.reset();
    contractsHandler.reset();
    vehicleHandler.reset();
    cch.reset();
    // The store's file is locked while its persistence lives: the actions
    // must let go of records kept there.
    m_recordsInStore = records && records == persistence;
    // Setting the resources again without `records` drops the actions' reference to the store, and
    // the reset drops the fixture's own. Records kept elsewhere are left alone and serve the next
    // Start unchanged.
    if (m_recordsInStore) {
        action_test::Proxy::instance().ResetResources();
        action_test::Proxy::instance().SetResourcesRef(journaling_wrapper, credential_store);
        records.reset();
    }
    persistence.reset();
}

// Needs a preceding Stop, which released the file lock and noted whether the records were in the
// store. `records` is pointed at the new persistence here because Start hands it to the handler
// and the actions.
void ContractRoad::OpenStore() {
    persistence = std::make_shared<pnc_service::pnc_service_persistence::Persistence>();
    persistence->InitComponentsFactory();
    if (m_recordsInStore) {
        records = persistence;
    }
}

void ContractRoad::Restart() {
    Stop();
    OpenStore();
    Start();
}

std::string CaptureBytes() {
    const auto bytes = ReadDataFile("exi/everest-capture/CertificateInstallationRes.exi");
    return std::string(bytes.begin(), bytes.end());
}

// Gives an empty string when the answer has no location header, so a refused upload shows as an
// empty location rather than an error.
std::string ContractRoad::Upload(const std::string& bytes) const {
    std::string path;
    manager->GetCDNAbsolutePath(path);
    const auto headers =
        BeastRequest("POST", path + "cdn/certificates", {"Content-Type: application/x-pnc"}, bytes).headers;
    const auto location = headers.find("location");
    return location != headers.end() ? location->second : "";
}

ContractRoad::Answer ContractRoad::PostContract(const std::string& name, const std::string& reference) const {
    return Request("POST", "/PlugAndChargeCertificateAdministration/pncContracts",
                   nlohmann::json{{"name", name}, {"contractCertificateRef", reference}}.dump());
}

// A path that begins with "http" is used as it is, for instance a location from Upload;
// "/FactoryReset/resources" is appended to `base`. A relative path must bring its own leading "/".
ContractRoad::Answer ContractRoad::Request(const std::string& method, const std::string& path,
                                           const std::string& jsonBody) const {
    return JsonRequest(method, path.rfind("http", 0) == 0 ? path : base + path, jsonBody);
}

// Keeps the container's order, which tests rely on when they take front() as the element added at
// start-up. Elements must be contract objects, since the cast yields null for another type.
std::vector<std::shared_ptr<ContractRoad::PncContractObject>> ContractRoad::ContractElements() const {
    std::vector<std::shared_ptr<PncContractObject>> contracts;
    for (const auto& element : merged->GetContractsContainer()->GetElements()) {
        contracts.push_back(std::dynamic_pointer_cast<PncContractObject>(element));
    }
    return contracts;
}

// Matches by suffix, because a client may hold an absolute URI while the element knows its path.
// With a `uri` of 90 characters and an element URI of 60, the comparison starts at 30. The length
// test comes first, as the subtraction would wrap around for a shorter `uri`. Null when nothing
// matches.
std::shared_ptr<ContractRoad::PncContractObject> ContractRoad::ContractElement(const std::string& uri) const {
    for (const auto& contract : ContractElements()) {
        if (uri.size() >= contract->GetUri().ToString().size() &&
            uri.compare(uri.size() - contract->GetUri().ToString().size(), std::string::npos,
                        contract->GetUri().ToString()) == 0) {
            return contract;
        }
    }
    return nullptr;
}

std::vector<std::string> ContractRoad::ContractNames() const {
    std::vector<std::string> names;
    for (const auto& contract : ContractElements()) {
        names.push_back(contract->GetName());
    }
    return names;
}

// Needs a started server whose factory reset resource has an element, as front() is taken without
// a check.
std::string ContractRoad::ResetPath() const {
    return merged->GetFactoryResetsResource()->GetElements().front()->GetUri().ToString();
}

std::vector<std::string> ContractRoad::SlotObjects(int slot) const {
    std::vector<std::string> labels;
    // In a label such as "5_53" the third character gives the kind of object, 3 to 6, and the
    // fourth the slot. For slot 3 "5_33" and "5_63" pass, while "5_73" and "5_54" do not. The
    // length is tested first so that the indexing stays inside the label. `slot` has to be 0 to 9,
    // a single character.
    for (const auto& object : action_test::Pkcs11ToolObjects(token)) {
        if (object.label.size() == 4 && object.label.rfind("5_", 0) == 0 && object.label[2] >= '3' &&
            object.label[2] <= '6' && object.label[3] == static_cast<char>('0' + slot)) {
            labels.push_back(object.label);
        }
    }
    return labels;
}

// The prefix is compared as plain text: "event" finds "event 3" and "event 6", and "diag
// RevocationContract" finds that entry with its trailing value.
std::vector<std::string> ContractRoad::Noted(const std::string& prefix) const {
    std::vector<std::string> noted;
    for (auto& entry : journal->EntriesSince(startEntries)) {
        if (entry.rfind(prefix, 0) == 0) {
            noted.push_back(std::move(entry));
        }
    }
    return noted;
}

// Starts from an empty string, so a key that was not stored reads as "".
std::string ContractRoad::StoredValue(const std::string& key) const {
    std::string value;
    persistence->GetKeyValue(key, value);
    return value;
}

bool FlipBitOfValue(std::string& stream, const std::string& value) {
    // Numbers bits from the most significant one: index 0 is the top bit of the first octet, index
    // 9 the second highest of the second octet.
    const auto bit = [](const std::string& octets, std::size_t index) {
        return (static_cast<unsigned char>(octets[index / 8]) >> (7 - index % 8)) & 1u;
    };
    const std::size_t streamBits = stream.size() * 8;
    const std::size_t valueBits = value.size() * 8;
    // Tries each bit offset at which the whole value still fits. An empty value, or one longer
    // than the stream, ends the loop before its first round and gives false.
    for (std::size_t start = 0; valueBits > 0 && start + valueBits <= streamBits; ++start) {
        std::size_t matched = 0;
        while (matched < valueBits && bit(stream, start + matched) == bit(value, matched)) {
            ++matched;
        }
        if (matched == valueBits) {
            // For a two-octet value found at bit 13 this is bit 13 + 8 = 21, in octet 2 with mask
            // 0x80 >> 5 = 0x04. The stream keeps its length, and the flipped bit lies inside the
            // value, not in its neighbours.
            const std::size_t flipped = start + valueBits / 2;
            stream[flipped / 8] = static_cast<char>(stream[flipped / 8] ^ (0x80u >> (flipped % 8)));
            return true;
        }
    }
    return false;
}

}  // namespace pnc::test
