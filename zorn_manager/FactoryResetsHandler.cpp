/*
 * Carries out a client's factory reset and keeps the reset, contract and vehicle certificate
 * elements in line with the credential store. Init fills the reset element and hooks a pre-update
 * callback on it; a client's update reaches FactRes_POSTPHandler through that callback. There the
 * credentials are reset first, then the contract and vehicle elements are compared with what the
 * store still holds, and the reset element shows the outcome last. FollowLeftoverRemovals takes
 * the same element steps when another change carried out a standing reset. Init reads the
 * resource, the credential manager and the persistence, so their setters come before it.
 */
#include "zorn_manager/FactoryResetsHandler.h"

#include <exception>
#include <optional>

#include "platform/faults/WriteFaultPoint.h"
#include "platform/log/Logging.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "zorn_manager/ContractsHandler.h"
#include "zorn_manager/FactoryState.h"
#include "zorn_manager/UtcDateTime.h"

namespace pnc::pnc_zorn::resource_handlers {
namespace {

using ara::rest::ogm::Object;

}  // namespace

FactoryResetsHandler::FactoryResetsHandler()
    : m_logger(ara::log::CreateLogger("FHND", "Plug and charge Factory reset resource handler")) {}

FactoryResetsHandler::~FactoryResetsHandler() { m_logger.LogInfo() << "~FactoryResetsHandler()"; }

void FactoryResetsHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_FRH> manager) {
    // Kept as a weak reference, so this handler does not keep the manager alive; each use locks it
    // and copes with null.
    m_manager = manager;
}

void FactoryResetsHandler::SetZornRefs(std::shared_ptr<ZornServer::Resets> resets) { m_resets = std::move(resets); }

void FactoryResetsHandler::SetCCHInterface(
    std::shared_ptr<pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface> cch) {
    m_cch_mng = std::move(cch);
}

void FactoryResetsHandler::SetPersistence(
    std::shared_ptr<pnc::pnc_service::pnc_service_persistence::PersistenceIntf_FRH> persistence) {
    m_persistence = std::move(persistence);
}

// Gives null once the manager is gone, so callers test the result each time before they touch an
// element.
std::shared_ptr<ZornServer> FactoryResetsHandler::Server() const {
    const auto manager = m_manager.lock();
    return manager ? manager->GetZornServer() : nullptr;
}

std::shared_ptr<ZornServer::ResetObject> FactoryResetsHandler::getResetObject() {
    if (!m_resets) {
        m_logger.LogError() << " [FacR] Server ptr is NULL";
        return nullptr;
    }
    const auto elements = m_resets->GetElements();
    if (!elements.empty()) {
        // The cast gives null when the first element is of another type, so a null result does not
        // always mean a missing resource.
        return std::dynamic_pointer_cast<ZornServer::ResetObject>(elements.front());
    }
    const auto reset = ZornServer::ResetObject::Make("ResetObject", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    if (const auto server = Server()) {
        server->Add(reset);
    }
    return reset;
}

void FactoryResetsHandler::Init() {
    if (!m_resets) {
        m_logger.LogInfo() << " [FacR] Starting factory reset failed, NULL ptr";
        return;
    }
    // Exceptions end here: the caller learns of a failure from the log alone, and the element may
    // stay partly prepared.
    try {
        const auto reset = getResetObject();
        if (reset->HasField("restrictionReason")) {
            reset->RemoveRestrictionReason();
        }
        reset->SetCategory("eCharging");
        reset->SetName("PlugAndChargeCertificateAdministration");
        ShowStoredLastReset(*reset);
        CheckCertAndVehicleData(reset);
        SetPreUpdateCallback(reset);
        if (const auto server = Server()) {
            server->Add(reset);
        }
    } catch (const std::exception& error) {
        m_logger.LogError() << " [FacR] Failed to start server:" << error.what();
    } catch (...) {
        m_logger.LogError() << " [FacR] Failed to start server: reason unknown";
    }
}

void FactoryResetsHandler::ShowStoredLastReset(ZornServer::ResetObject& reset) {
    if (!m_persistence) {
        reset.RemoveLastReset();
        m_logger.LogError() << "[FacR] Persistance is NULL";
        return;
    }
    // Only a start value for the lookups below to fill. When both return false it is not shown,
    // because the field is removed instead.
    zorn::format::DateTime lastReset(1970, 1, 1, 0, 0, 0, 0, "+00:00");
    // A reset that stands under its record stores its time once it is
    // completed; it shows as completed from its answer on.
    const auto standing = m_cch_mng ? m_cch_mng->StandingFactoryReset() : std::nullopt;
    // The standing reset goes first, and the stored time is asked for only when no reset stands or
    // its record yields no time. With one reset stored yesterday and another accepted today that
    // still stands, today's time is shown.
    if ((standing && m_persistence->FactoryResetTime(*standing, lastReset)) ||
        m_persistence->GetLastFactoryReset(lastReset)) {
        reset.SetLastReset(lastReset);
        m_logger.LogInfo() << "[FacR] Set last reset" << lastReset.GetValue();
    } else {
        reset.RemoveLastReset();
        m_logger.LogInfo() << "[FacR] Remove last reset";
    }
}

void FactoryResetsHandler::CheckCertAndVehicleData(const std::shared_ptr<ZornServer::ResetObject>& reset) {
    if (!m_cch_mng || !reset) {
        m_logger.LogError() << "[FacR] Init cch manager and reset object is NULL";
        return;
    }
    // The flag comes from the credential store and not from the element's former value. It is also
    // true while a reset stands under its record, even if credentials are still installed at that
    // moment.
    const bool factoryDefault = InFactoryState(*m_cch_mng);
    reset->SetIsFactoryDefault(factoryDefault);
    if (factoryDefault) {
        m_logger.LogInfo() << "[FacR] Init cch manager isFactoryDefault state " << factoryDefault;
    } else {
        m_logger.LogInfo() << "[FacR] Init cch manager has certificates, isFactoryDefault state " << factoryDefault;
    }
}

void FactoryResetsHandler::SetPreUpdateCallback(const std::shared_ptr<ZornServer::ResetObject>& reset) {
    reset->SetPreUpdateCallback(
        [handler = weak_from_this(), old = reset->GetPreUpdateCallback()](
            std::shared_ptr<zorn::BaseXObject> object, const Object& request, zorn::ServerReply& reply) {
            // The callback found on the element runs first, and its refusal ends the update before
            // any credential is touched.
            if (old && !old(object, request, reply)) {
                return false;
            }
            if (const auto self = handler.lock()) {
                self->FactRes_POSTPHandler(request);
            }
            // The outcome of the reset does not decide the answer here: the update goes on even
            // when credentials remain.
            return true;
        });
}

void FactoryResetsHandler::FactRes_POSTPHandler(const Object& request) {
    // An update without the field asks for no reset and passes silently. A value that is false or
    // not a Bool is logged and ignored, so nothing but a true value gets as far as the
    // credentials.
    const auto* field = request.GetField("isFactoryDefault");
    if (field == nullptr) {
        return;
    }
    const auto* value = ara::rest::ogm::Cast<ara::rest::ogm::Bool>(&field->GetValue());
    if (value == nullptr || !value->GetValue()) {
        m_logger.LogError() << "[FacR] fact_def field from payload is false.";
        return;
    }
    m_logger.LogInfo() << "[FacR] isFactory default is true";
    if (!m_cch_mng) {
        m_logger.LogError() << "[FacR] cch manager is NULL";
        return;
    }
    getResetObject();
    m_logger.LogInfo() << "[FacR] Try to delete contracts and vehicle certificate";
    // Every write of the reset, the vehicle certificate road's among them,
    // belongs to the one change that a power loss may interrupt.
    const pnc::platform::WriteFaultPoint::Change change;
    // The time is taken first: the reset's record carries it, so that a reset
    // completed at the next start shows the time it was accepted.
    const auto now = UtcDateTime(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    // When the clock's time could not be converted, the 1970 value takes its place, so that the
    // record and the store still get a time; the failure is logged further down. Fractions are
    // already dropped: 9.8 seconds past the minute counts as 9.
    zorn::format::DateTime time = now.value_or(zorn::format::DateTime(1970, 1, 1, 0, 0, 0, 0, "+00:00"));
    // The answer is what the reset made of the credentials, decided under the
    // lock that made it: a signing or the standing changes' retry may carry
    // a standing reset out before it is read again. The elements follow what
    // the credential store shows afterwards.
    bool factoryState = false;
    // Without persistence the reset still runs, but its record gets an empty set of values and so
    // carries no time.
    m_cch_mng->FactoryResetData(
        m_persistence ? m_persistence->FactoryResetValues(time) : pnc::pnc_common::TokenChangeRecords::Values{},
        factoryState);
    // Both helpers ask the credential store what is left, so they must come after
    // FactoryResetData. They run before the outcome is looked at; elements whose credentials are
    // still installed stay as they are.
    if (const auto server = Server()) {
        RemoveRevokedContracts(*server, nullptr, false);
        MarkVehicleCertificateNotAvailable(*server, true);
    }
    // A reset that missed the factory state leaves "lastReset" and the stored time as they were.
    if (!factoryState) {
        SetIsFactoryDefault(false);
        m_logger.LogInfo() << "[FacR] cch manager has certificates, isFactoryDefault state " << false;
        return;
    }
    SetIsFactoryDefault(true);
    m_logger.LogInfo() << "[FacR] cch manager default state isFactoryDefault state " << true;
    if (!now) {
        m_logger.LogError() << "FactoryResetsHandler::FactRes_POSTPHandler retrieving localtime FAILED!";
    }
    if (m_persistence) {
        // The same time went into the reset's record above, so the store ends up with one value
        // whichever way the reset is completed.
        m_persistence->StoreLastFactoryReset(time);
    } else {
        m_logger.LogError() << "FactoryResetsHandler::FactRes_POSTPHandler: Persistence pointer is NULL";
    }
    SetLastReset(time);
    m_logger.LogInfo() << "[FacR] Save time  " << time.GetValue();
}

// Looks again only at the kinds of credentials named in `removals`, but refreshes the reset
// element in each case.
void FactoryResetsHandler::FollowLeftoverRemovals(const LeftoverRemovals& removals) {
    if (!m_cch_mng) {
        m_logger.LogError() << "[FacR] cch manager is NULL";
        return;
    }
    if (const auto server = Server()) {
        if (removals.contracts) {
            RemoveRevokedContracts(*server, removals.changingContract.get(), true);
        }
        if (removals.vehicleData) {
            // For the vehicle road's own change the state text stays, while the fields of the
            // removed certificate are still cleared.
            MarkVehicleCertificateNotAvailable(*server, !removals.byVehicleRoad);
        }
    }
    if (const auto reset = getResetObject()) {
        // Asked of the store instead of simply set to true, since the change that carried out the
        // removal may itself have installed a credential.
        reset->SetIsFactoryDefault(InFactoryState(*m_cch_mng));
        // A reset's record stores the time the reset was accepted.
        ShowStoredLastReset(*reset);
    }
}

void FactoryResetsHandler::RemoveRevokedContracts(ZornServer& server, const zorn::BaseXObject* kept,
                                                  bool outcomesStay) {
    const auto contracts = server.GetPlugAndChargeCertificateAdministrationPncContracts();
    for (const auto& element : contracts->GetElements()) {
        const auto contract = std::dynamic_pointer_cast<ZornServer::PncContractObject>(element);
        // Passed over are elements that are no contracts, the one to be kept and, with
        // `outcomesStay`, those whose state claims no contract.
        if (!contract || contract.get() == kept ||
            (outcomesStay && !ContractsHandler::ClaimsAContract(contract->GetContractCertificateState()))) {
            continue;
        }
        std::string emaid;
        // The first character of the name is the slot's digit: a name that begins with '3' asks
        // for slot 3. ValidateContractId must come first, and an element that fails it is removed
        // without a lookup. The text in `emaid` is not used; what counts is whether the slot
        // yields one.
        if (!ContractsHandler::ValidateContractId(contract) ||
            !m_cch_mng->GetContract_Emaid(static_cast<std::uint8_t>(contract->GetName()[0] - '0'), emaid)) {
            server.Remove(contract);
        }
    }
}

void FactoryResetsHandler::MarkVehicleCertificateNotAvailable(ZornServer& server, bool restartRoad) {
    // Installed vehicle data means that there is nothing to take back, so neither the element nor
    // the road is touched, whatever `restartRoad` says.
    if (m_cch_mng->TEEExist_InstalledVehicleData()) {
        return;
    }
    const auto vehicles =
        server.GetPlugAndChargeCertificateAdministrationPncVehicleCertificates()->GetPncVehicleCertificateObjects();
    if (!vehicles.empty()) {
        const auto& vehicle = vehicles.front();
        if (restartRoad) {
            vehicle->SetPncVehicleCertificateState("notAvailable");
        }
        vehicle->RemoveExpirationDate();
        vehicle->RemoveStartDate();
        vehicle->RemoveVehicleCertificateId();
        // Sent once, after the last field has changed, so that clients are not told of a
        // half-cleared element.
        server.Notify(vehicle);
    }
    // A request in progress was for the removed key pair (the road's own
    // change, which restarts nothing, was made after the removal).
    if (const auto manager = m_manager.lock(); manager && restartRoad) {
        // Reached even when the resource has no vehicle element, because the road keeps a state of
        // its own.
        manager->ResetVehicleCertificateRoad();
    }
}

void FactoryResetsHandler::SetIsFactoryDefault(bool isFactoryDefault) {
    if (const auto reset = getResetObject()) {
        reset->SetIsFactoryDefault(isFactoryDefault);
    }
}

// Changes the shown time only; storing it is left to the caller.
void FactoryResetsHandler::SetLastReset(zorn::format::DateTime& time) {
    if (const auto reset = getResetObject()) {
        reset->SetLastReset(time);
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
