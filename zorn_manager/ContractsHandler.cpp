/*
 * Ties the pncContracts elements that clients see to the ten contract slots behind the certificate
 * handler. A client's creation passes a pre-add check, which swaps its text for a resolved
 * reference and records that reference; the post-add step takes the record back and has the
 * manager install the contract. A deletion passes a check hung on each element and is carried out
 * in the post-update step. Both kinds of work hold the lock of their slot while they compare the
 * element with the slot and change it. The setters must run before Init, and the handler must
 * already be owned by a shared_ptr then, because the callbacks are built from weak_from_this().
 */
#include "zorn_manager/ContractsHandler.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/log/Logging.h"
#include "zorn_manager/AuthenticTime.h"
#include "zorn_manager/CZornManager.h"
#include "zorn_manager/RequestedText.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/Certificates.h"

namespace pnc::pnc_zorn::resource_handlers {
namespace {

using pnc::pnc_service::authentictime_monitor::EAuthentictimeEventType;
using pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf;
using ExternalEvent = CStateMachinePnCIntf::ESMPncExternalEvent;

// Slots run from 0 to 9, which matches the single digit that ValidateContractId admits and the ten
// mutexes in m_slotLocks. Raising this number alone would make ShowInstalledContracts index past
// the lock array.
const std::uint8_t kContractSlots = 10;

}  // namespace

// The predicate tells which elements may be trimmed. Searching from position 0 makes rfind a plain
// prefix test, so "failedInvalidContractMemoryindex" counts, while "failedDeletionContr" does not:
// that element still stands for a contract in its slot and is the client's only handle for another
// deletion.
ContractsHandler::ContractsHandler()
    : m_logger(ara::log::CreateLogger("CHND", "Plug and charge Contracts handler")),
      m_failedElements(
          "contractCertificateState",
          [](const std::string& state) { return state.rfind("failed", 0) == 0 && !ClaimsAContract(state); },
          m_logger, "[ContractHandler] ") {}

ContractsHandler::~ContractsHandler() { m_logger.LogInfo() << "~ContractsHandler()"; }

void ContractsHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR> manager) {
    m_manager = manager;
}

void ContractsHandler::SetContractsRef(std::shared_ptr<ZornServer::PncContracts> contracts) {
    m_contracts = std::move(contracts);
}

void ContractsHandler::SetCchManagerHandler(
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) {
    m_cch_mng = std::move(cch);
}

void ContractsHandler::SetCdnCertsRef(std::shared_ptr<zorn::server::cdn::Certificates> certificates) {
    m_cdnCertificates = std::move(certificates);
}

void ContractsHandler::SetPncStateMachine(std::shared_ptr<CStateMachinePnCIntf> stateMachine) {
    m_stateMachine = std::move(stateMachine);
}

// Needs the contracts reference, which the callback setup uses without a null check. The callbacks
// go in before the installed contracts are added, so no element enters the resource through this
// handler unwatched.
void ContractsHandler::Init() {
    m_logger.LogInfo() << "[ContractHandler] Setting contracts callbacks.";
    SetPreCallbacks();
    SetPostCallbacks();
    VerifyAuthenticTimeValidity();
    if (m_authenticTime) {
        AddPreExistingContractsToServer();
        // A later return of authentic time must not add them a second time.
        m_addedOnAvailability = true;
    } else {
        m_logger.LogInfo()
            << "[ContractHandler] Authentic time is not available, no check for pre existing contracts will be done";
    }
}

void ContractsHandler::AuthentictimeMonitorUpdate(EAuthentictimeEventType event) {
    // The flag limits the adding to one round. AddContractElement makes a new UUID each time and
    // does not look for an element already there, so a second round would list every installed
    // contract twice.
    if (event == EAuthentictimeEventType::EAuthentictimeEvent_Available && !m_addedOnAvailability) {
        m_logger.LogInfo() << "[ContractsHandler] Authentic time became available";
        AddPreExistingContractsToServer();
        m_authenticTime = true;
        m_addedOnAvailability = true;
    } else {
        m_authenticTime = false;
    }
}

void ContractsHandler::SetPreCallbacks() {
    // The callback found at this moment is captured and runs first; its refusal ends the creation
    // before the reference is looked up. Calling this method twice would chain the handler's check
    // to itself. Once the handler is gone, creations are refused, since nobody would install them.
    m_contracts->SetPreAddCallback([handler = weak_from_this(), old = m_contracts->GetPreAddCallback()](
                                       std::shared_ptr<zorn::BaseXObject> element,
                                       const ara::rest::ogm::Object& request, zorn::ServerReply& reply) {
        const auto self = handler.lock();
        if (!self) {
            return false;
        }
        self->m_logger.LogInfo() << "[ContractHandler][PreAdd] Running initial callback...";
        if (old && !old(element, request, reply)) {
            return false;
        }
        return self->Contracts_POSTPreAddCallback(element);
    });
}

void ContractsHandler::SetPostCallbacks() {
    m_contracts->SetPostAddCallback([handler = weak_from_this()](std::shared_ptr<zorn::BaseXObject> element) {
        if (const auto self = handler.lock()) {
            self->PostAdd(element);
        }
    });
    m_contracts->SetPostUpdateCallback([handler = weak_from_this()](std::shared_ptr<zorn::BaseXObject> element) {
        if (const auto self = handler.lock()) {
            self->PostUpdate(element);
        }
    });
}

// Nothing is changed or recorded until every check has passed, so a refused creation leaves no
// trace in m_pending.
bool ContractsHandler::Contracts_POSTPreAddCallback(const std::shared_ptr<zorn::BaseXObject>& element) {
    m_logger.LogInfo() << "[ContractHandler][PreAdd] Checking if reference exists in cdn...";
    if (!element->HasField("contractCertificateRef")) {
        m_logger.LogError() << "[ContractHandler][PreAdd] No contractCertificateRef field found.";
        return false;
    }
    // An unset certificate store gives the same result as an unknown reference: the creation is
    // refused.
    const auto stored =
        m_cdnCertificates ? m_cdnCertificates->FindReferenced(element->GetFieldText("contractCertificateRef")) : nullptr;
    if (!stored) {
        m_logger.LogInfo() << "[ContractHandler][PreAdd] Reference to cdn not found.";
        return false;
    }
    const auto contract = std::dynamic_pointer_cast<PncContractObject>(element);
    if (!contract) {
        return false;
    }
    // The location comes from the stored object, not from the client's text, so the element and
    // the later installation name the object in the same way.
    const std::string location = m_cdnCertificates->LocationOf(*stored);
    contract->SetContractCertificateRef(
        ConvertStringToJsonAfterPostFromClient(location, stored->GetUuid(), "contractCertificateRef"));
    // Comes after the last possible refusal. PostAdd takes this entry out again by the same
    // element, and without it would treat the element as one of the handler's own.
    m_pending.Record(element, location);
    return true;
}

std::shared_ptr<ContractsHandler::PncContractObject> ContractsHandler::ConvertStringToJsonAfterPostFromClient(
    const std::string& reference, const ara::rest::Uuid& uuid, const std::string& field) const {
    const ara::rest::Uri uri = ara::rest::Uri::Builder(reference).ToUri();
    m_logger.LogInfo() << "[ContractsHandler] contract CDN absolute path = " << uri.ToString();
    return PncContractObject::Make(field, uuid, uri);
}

void ContractsHandler::PostAdd(const std::shared_ptr<zorn::BaseXObject>& element) {
    // The handler's own additions are checked and complete before they are added.
    const std::optional<std::string> reference = m_pending.Take(element);
    const auto contract = std::dynamic_pointer_cast<PncContractObject>(element);
    if (!reference || !contract) {
        return;
    }
    // Set before the installation starts, so the element is already guarded while the manager
    // works, and stays guarded if the installation fails.
    InstallTransitionCheck(contract);
    m_logger.LogInfo() << "[ContractHandler] PostAdd invoked. Sending contract to manager...";
    const auto manager = m_manager.lock();
    if (!manager) {
        return;
    }
    if (!contract->HasField("contractCertificateRef")) {
        m_logger.LogError() << "[ContractHandler] No contractCertificateRef "
                            << " field found. Returning from postaddcallback";
    } else {
        manager->Contract_DiagErr_Reset();
        // The check must come first, because InstallContract turns the first character of the name
        // into an array index without testing it.
        if (ValidateContractId(contract)) {
            InstallContract(contract, *reference, manager);
        } else {
            // The unusable name, such as "12", is replaced by a fixed text that can never equal a
            // slot number, so later comparisons by slot name pass over this element.
            contract->SetName("PncContractObject");
            m_logger.LogInfo() << "[ContractHandler] Updated ContractCert state - "
                               << "failedInvalidContractMemoryindex";
            contract->SetContractCertificateState("failedInvalidContractMemoryindex");
            manager->Contract_DiagErr_InvalidContractMemoryIndex(true);
        }
    }
    if (const auto server = manager->GetZornServer()) {
        server->Notify(contract);
    }
    // Runs last because trimming goes by the state, which is settled only now.
    m_failedElements.Trim(*m_contracts);
}

void ContractsHandler::InstallContract(const std::shared_ptr<PncContractObject>& contract,
                                       const std::string& reference,
                                       const std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CNTR>& manager) {
    // The name is known to be one digit here, so '7' - '0' gives slot 7. The lock is held from
    // reading the old EMAID until the replaced elements are gone; a deletion of the same slot that
    // waits for it then finds its own element no longer listed.
    const auto slot = static_cast<std::uint8_t>(contract->GetName()[0] - '0');
    const std::lock_guard<std::mutex> slotLock(m_slotLocks[slot]);
    // Kept to tell a harmless failure from a destructive one. If the slot held A and still shows A
    // after a failed installation, the old element stays; if it now shows nothing, the old element
    // claims a contract that is gone and is removed.
    const std::string before = SlotEmaid(slot);
    const bool installed = manager->ProcessContract(contract, reference);
    m_logger.LogInfo() << "[ContractHandler] Contract installation - " << installed;
    // A failure during the replacement itself has emptied the slot too.
    if (installed || SlotEmaid(slot) != before) {
        RemoveReplacedElements(contract);
    }
    if (installed) {
        SendEvent(ExternalEvent::ESMPncExtEvent_ContractCertifInstalled,
                  "[ContractHandler] State machine updated with the contract installed event.");
    }
}

// Call with the slot lock held. The new element is skipped by identity, since it shares its name
// with those it replaces. Elements of earlier failed creations stay, as they claim nothing and
// have no deletion under way.
void ContractsHandler::RemoveReplacedElements(const std::shared_ptr<PncContractObject>& contract) {
    const std::string name = contract->GetName();
    for (const auto& element : m_contracts->GetElements()) {
        const std::string state = element->GetFieldText("contractCertificateState");
        // One being deleted goes too: its deletion, waiting for the slot,
        // would revoke the new contract, which may be the same one again.
        if (element == contract || element->GetName() != name ||
            !(ClaimsAContract(state) || state == "deleteContract")) {
            continue;
        }
        m_logger.LogInfo() << "[ContractHandler] Removed the replaced contract element: "
                           << element->GetUri().ToString();
        m_contracts->Remove(element->GetUuid());
    }
}

// Empty also stands for a missing certificate handler or a failed read, so callers cannot tell
// these from an empty slot.
std::string ContractsHandler::SlotEmaid(std::uint8_t slot) const {
    std::string emaid;
    if (!m_cch_mng || !m_cch_mng->GetContract_Emaid(slot, emaid)) {
        return {};
    }
    return emaid;
}

// Call with the slot lock held, or the answer may be outdated before it is used. The tests go from
// identity to EMAID to validity period. The first one is needed because the same contract may have
// been installed again, with equal EMAID and dates; only the removal of the old element shows
// that.
bool ContractsHandler::HoldsAnotherContract(std::uint8_t slot, const PncContractObject& contract) const {
    const auto listed = m_contracts->GetElements();
    if (std::none_of(listed.begin(), listed.end(),
                     [&contract](const auto& element) { return element.get() == &contract; })) {
        return true;
    }
    const std::string emaid = SlotEmaid(slot);
    // An empty slot holds no other contract, so the deletion still goes to the manager, whose
    // answer becomes the element's state.
    if (emaid.empty()) {
        return false;
    }
    if (emaid != contract.GetContractId()) {
        return true;
    }
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    // Without dates on the element or a readable period from the slot, an equal EMAID is all there
    // is to go by, and the contract counts as the element's own. The certificate handler cannot be
    // null here, since a non-empty EMAID came from it.
    if (!contract.HasField("startDate") ||
        !m_cch_mng->GetTeeObjPeriodValidity(start, end, pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE::E_ACET_Contract,
                                            slot)) {
        return false;
    }
    using pnc::pnc_zorn::mngr::CZornManager;
    // Both times go through the conversion that AddContractElement uses, so equal periods compare
    // equal. One differing date is enough: a renewal with the same EMAID but a later end gives
    // true.
    return CZornManager::timePoint_To_ZornDateTime(start).GetValue() != contract.GetStartDate() ||
           CZornManager::timePoint_To_ZornDateTime(end).GetValue() != contract.GetExpirationDate();
}

void ContractsHandler::InstallTransitionCheck(const std::shared_ptr<PncContractObject>& contract) {
    // The element reaches the callback as its argument: holding it here would keep it alive for good.
    contract->SetPreUpdateCallback([handler = weak_from_this(), old = contract->GetPreUpdateCallback()](
                                       std::shared_ptr<zorn::BaseXObject> element,
                                       const ara::rest::ogm::Object& request, zorn::ServerReply& reply) {
        // A check that was set on the element earlier keeps its say and runs first. A vanished
        // handler or an element of another type refuses the change.
        if (old && !old(element, request, reply)) {
            return false;
        }
        const auto self = handler.lock();
        const auto changed = std::dynamic_pointer_cast<PncContractObject>(element);
        return self && changed && self->Contracts_POSTPreUpdateCallback(request, changed);
    });
}

bool ContractsHandler::Contracts_POSTPreUpdateCallback(const ara::rest::ogm::Object& request,
                                                       const std::shared_ptr<PncContractObject>& element) {
    m_logger.LogInfo() << "[Zorn] Contract Preupdate - Transition validation";
    // A request that leaves the state out is refused as a whole, so a client cannot change the
    // name or the dates by themselves. The name must stay put, as it selects the slot to delete.
    if (!request.HasField("contractCertificateState")) {
        return false;
    }
    // The request carries the wanted state and the element the current one. "deleteContract"
    // passes from "present", but a repeat is refused while the element already shows
    // "deleteContract".
    return RequestedText(request, "contractCertificateState") == "deleteContract" &&
           ClaimsAContract(element->GetContractCertificateState());
}

bool ContractsHandler::ClaimsAContract(const std::string& state) {
    return state == "present" || state == "failedDeletionContr";
}

bool ContractsHandler::ValidateContractId(const std::shared_ptr<PncContractObject>& element) {
    const std::string name = element->GetName();
    // "0" to "9" pass; "", "12" and "a" do not. The size test comes first, so the character is
    // read only when there is exactly one.
    return name.size() == 1 && name[0] >= '0' && name[0] <= '9';
}

void ContractsHandler::PostUpdate(const std::shared_ptr<zorn::BaseXObject>& element) {
    m_logger.LogInfo() << "[ContractHandler] SetPostUpdateCallback for Contracts invoked";
    const auto manager = m_manager.lock();
    const auto contract = std::dynamic_pointer_cast<PncContractObject>(element);
    if (!manager || !contract) {
        return;
    }
    if (contract->GetContractCertificateState() == "deleteContract") {
        const std::string name = contract->GetName();
        std::string newState;
        if (ValidateContractId(contract)) {
            const auto slot = static_cast<std::uint8_t>(name[0] - '0');
            // An installation into this slot may be running. The comparison below must come after
            // the wait, because that installation can replace both the contract and this element.
            const std::lock_guard<std::mutex> slotLock(m_slotLocks[slot]);
            if (HoldsAnotherContract(slot, *contract)) {
                m_logger.LogInfo() << "[ContractHandler] Slot " << name
                                   << " holds another contract now: only the element is deleted";
                newState = "successful";
            } else {
                newState = manager->DeleteContract(name);
            }
        } else {
            newState = manager->DeleteContract(name);
        }
        SendEvent(ExternalEvent::ESMPncExtEvent_ContractCertifDeleted,
                  "[ContractHandler] State machine updated with the contract deletion event.");
        // Replaces "deleteContract" with the outcome. Should the outcome be "failedDeletionContr",
        // the transition check lets the client ask again.
        contract->SetContractCertificateState(newState);
    }
    if (const auto server = manager->GetZornServer()) {
        server->Notify(contract);
    }
}

void ContractsHandler::SendEvent(ExternalEvent event, const char* line) const {
    // The state machine is optional: without one the event is dropped and the line is not logged.
    if (!m_stateMachine) {
        return;
    }
    m_logger.LogInfo() << line;
    m_stateMachine->ProcessEvent(std::make_unique<CStateMachinePnCIntf::ExternalEvent>(event));
}

void ContractsHandler::VerifyAuthenticTimeValidity() { m_authenticTime = AuthenticTimeAvailable(); }

void ContractsHandler::AddPreExistingContractsToServer() {
    m_logger.LogInfo() << "[ContractHandler] Checking for pre existing contracts that can be added on zorn.";
    if (!m_cch_mng || !m_contracts) {
        return;
    }
    for (std::uint8_t slot = 0; slot < kContractSlots; ++slot) {
        const std::string emaid = SlotEmaid(slot);
        if (!emaid.empty()) {
            AddContractElement(slot, emaid);
        }
    }
}

// Expects a non-empty EMAID and a set certificate handler. The element is filled in completely
// before it is added, because PostAdd finds no pending record for it and returns without finishing
// anything.
void ContractsHandler::AddContractElement(std::uint8_t slot, const std::string& emaid) {
    const auto contract = PncContractObject::Make("PncContractObject", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    // When the period cannot be read the dates stay unset, and HoldsAnotherContract later compares
    // this element by EMAID alone.
    if (m_cch_mng->GetTeeObjPeriodValidity(start, end, pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE::E_ACET_Contract,
                                           slot)) {
        contract->SetStartDate(pnc::pnc_zorn::mngr::CZornManager::timePoint_To_ZornDateTime(start));
        contract->SetExpirationDate(pnc::pnc_zorn::mngr::CZornManager::timePoint_To_ZornDateTime(end));
    }
    contract->SetContractCertificateState("present");
    contract->SetContractId(emaid);
    // The slot is promoted to an integer here, so slot 7 becomes the text "7", the form that
    // ValidateContractId and the comparisons by name expect.
    contract->SetName(std::to_string(slot));
    std::string commonName;
    // The result is not checked: a missing common name does not keep an installed contract from
    // being listed.
    m_cch_mng->GetContract_SubjectCommonName(slot, commonName);
    contract->SetContractName(commonName);
    // PostAdd leaves before its own call of this for elements added here, so without this line
    // their state changes would go unchecked.
    InstallTransitionCheck(contract);
    m_contracts->Add(contract);
    m_logger.LogInfo() << "[ContractHandler] Contract added to zorn server: " << contract->GetUri().ToString();
}

void ContractsHandler::ShowInstalledContracts() {
    if (!m_cch_mng || !m_contracts) {
        return;
    }
    for (std::uint8_t slot = 0; slot < kContractSlots; ++slot) {
        // An installation or deletion of the slot in progress shows its own outcome.
        const std::lock_guard<std::mutex> slotLock(m_slotLocks[slot]);
        const std::string emaid = SlotEmaid(slot);
        if (emaid.empty()) {
            continue;
        }
        bool shown = false;
        // Suppose slot 3 holds B. With elements for A and B, A is removed and B counts as shown,
        // so nothing is added. With an element for A only, it is removed and a new one for B
        // follows after the loop.
        for (const auto& element : m_contracts->GetElements()) {
            const auto contract = std::dynamic_pointer_cast<PncContractObject>(element);
            if (!contract || contract->GetName() != std::to_string(slot) ||
                !ClaimsAContract(contract->GetContractCertificateState())) {
                continue;
            }
            if (contract->GetContractId() == emaid) {
                shown = true;
                continue;
            }
            m_logger.LogInfo() << "[ContractHandler] Removed the element of a contract the slot no longer holds: "
                               << element->GetUri().ToString();
            m_contracts->Remove(element->GetUuid());
        }
        // Decided only after all elements were seen, since the matching one may come last.
        if (!shown) {
            AddContractElement(slot, emaid);
        }
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
