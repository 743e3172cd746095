/*
 * Offers the activation switch, the switch for reporting unknown root certificates and the
 * availability indication, and ties them to the state machine, the persistence and the privacy
 * mode. Init builds the three elements and chains callbacks on them: a client's update has to pass
 * the pre-update filters, after which the post-update callbacks inform the state machine, save the
 * value and notify the server. In the other direction, changes of the state machine or of the
 * privacy mode are written to the elements, which are looked up by their type. The resources and
 * the state machine must be set before Init, which uses them at once.
 */
#include "zorn_manager/GeneralHandler.h"

#include <algorithm>

#include "platform/log/Logging.h"
#include "zorn_manager/RequestedText.h"

namespace pnc::pnc_zorn::resource_handlers {
namespace {

using ara::rest::ogm::Object;
using SwitchControlObject = ZornServer::SwitchControlObject;
using SwitchIndicationObject = ZornServer::SwitchIndicationObject;
using State = GeneralHandlerInterface::ESMPncStateType;
using Activation = GeneralHandlerInterface::ESMPncActivationTypeAttribute;

// A stored activation is checked against this list, and the element shows it as its choices.
// "deactivatedByPrivacyMode", which UpdateActivationStateCallback can set, is not in it: a stored
// value of that kind would fall back to "deactivatedByUser".
const std::vector<std::string> kActivationConfiguration{"deactivatedByUser", "activated"};
// One list for three uses: the check of the stored value, the choices shown and the filter for
// updates. A value added here is therefore accepted in all three places.
const std::vector<std::string> kReportConfiguration{"reportNone", "reportAll", "reportV2gRoot", "reportPeRoot"};
const std::vector<std::string> kAvailabilityConfiguration{"none", "private", "publicAndPrivate"};

// The availability value of a state; "" for a state that leaves it as it is.
std::string AvailabilityOf(State state) {
    switch (state) {
        case State::ESMPncStatus_PnC_NotReady:
            return "none";
        case State::ESMPncStatus_PnC_Enabled:
            return "private";
        // Both ready states give the same value, so switching the activation on or off does not
        // change the availability.
        case State::ESMPncStatus_PnC_Ready_and_Active:
        case State::ESMPncStatus_PnC_Ready_and_Inactive:
            return "publicAndPrivate";
        default:
            return "";
    }
}

}  // namespace

GeneralHandler::GeneralHandler()
    : m_logger(ara::log::CreateLogger("GHND", "Plug and charge secondary resources handler")) {}

GeneralHandler::~GeneralHandler() { m_logger.LogInfo() << "~GeneralHandler()"; }

void GeneralHandler::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_GEN> manager) { m_manager = manager; }

void GeneralHandler::SetZornRefs(std::shared_ptr<ZornServer::SwitchControls> switchControls,
                                 std::shared_ptr<ZornServer::SwitchIndications> switchIndications) {
    m_zorn_switch_controls = std::move(switchControls);
    m_zorn_switch_indications = std::move(switchIndications);
}

void GeneralHandler::SetPNCStateMachineRef(
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> stateMachine) {
    m_state_machine = std::move(stateMachine);
}

std::string GeneralHandler::AllowedOrDefault(const std::string& element, const std::string& stored,
                                             const std::vector<std::string>& configuration,
                                             const std::string& fallback) const {
    // An empty text counts as nothing stored and takes the fallback without a log line. A text
    // outside the list is logged as an error first: an unknown report value, for example, ends up
    // as "reportAll".
    if (stored.empty()) {
        return fallback;
    }
    if (std::find(configuration.begin(), configuration.end(), stored) == configuration.end()) {
        m_logger.LogError() << "[GeneralHandler] Stored value " << stored << " of " << element
                            << " is not allowed, using " << fallback;
        return fallback;
    }
    return stored;
}

void GeneralHandler::Init(std::vector<std::string> storedValues, bool privacyMode) {
    // Makes both entries readable whatever the caller passes: an empty list becomes two empty
    // texts, which then take their defaults, and entries beyond the second are dropped. The order
    // is fixed, with the activation first and the report setting second.
    storedValues.resize(2);
    const std::string activation =
        AllowedOrDefault("activationState", storedValues[0], kActivationConfiguration, "deactivatedByUser");
    const std::string reporting =
        AllowedOrDefault("rootCertificateReportUnknownState", storedValues[1], kReportConfiguration, "reportAll");
    // The state machine gets the stored choice first, because its current state is read at the end
    // of Init to set the availability.
    UpdateStateMachine(activation);

    const ara::rest::Uri none;
    const auto activationState = SwitchControlObject::Make("activationState", ara::rest::Uuid::MakeV4(), none);
    const auto reportState =
        SwitchControlObject::Make("rootCertificateReportUnknownState", ara::rest::Uuid::MakeV4(), none);
    const auto availabilityState = SwitchIndicationObject::Make("availabilityState", ara::rest::Uuid::MakeV4(), none);

    activationState->SetSwitchValue(activation);
    activationState->SetType("activationState");
    activationState->SetSwitchValueConfiguration(kActivationConfiguration);
    reportState->SetSwitchValue(reporting);
    reportState->SetType("rootCertificateReportUnknownState");
    reportState->SetSwitchValueConfiguration(kReportConfiguration);
    availabilityState->SetSwitchValue("none");
    availabilityState->SetType("availabilityState");
    availabilityState->SetSwitchValueConfiguration(kAvailabilityConfiguration);

    // Each call wraps the callback set before it and runs that one first, so the order here is the
    // order of the checks: allowed value, availability, privacy mode. The first refusal ends the
    // chain; an unknown value thus gets its 400 before the availability check could answer 409.
    FilterUpdates(activationState, {"activated", "deactivatedByUser"});
    FilterUpdates(reportState, kReportConfiguration);
    FilterUpdates(availabilityState, kAvailabilityConfiguration);
    FilterBasedOnAvailabilityState(activationState, availabilityState);
    FilterBasedOnPrivacyMode(activationState);

    // Wrapped in the same way: for the activation switch the state machine is informed before the
    // value is saved. The report switch has no effect on the state machine and is only saved.
    NotifyStateMachineCallback(activationState);
    SetSaveToPersistencyCallback(activationState, "activationState");
    SetSaveToPersistencyCallback(reportState, "rootCertificateReportUnknownState");

    // The elements join their resources only now, with filters and callbacks in place, so that no
    // client's update can reach a switch that does not check it.
    m_zorn_switch_controls->Add(activationState);
    m_zorn_switch_controls->Add(reportState);
    m_zorn_switch_indications->Add(availabilityState);

    // Must follow the Add calls, since PrivacyUpdateCallback finds the activation switch through
    // the resource and would show no restriction before that.
    m_privacy_mode = privacyMode;
    PrivacyUpdateCallback(privacyMode);

    const std::string availability = AvailabilityOf(m_state_machine->GetCurrentState());
    // A state without an availability value leaves the "none" set above.
    if (!availability.empty()) {
        availabilityState->SetSwitchValue(availability);
    }
}

void GeneralHandler::UpdateStateMachine(const std::string& activation) {
    // Any text other than "activated" switches the feature off, "deactivatedByPrivacyMode"
    // included.
    m_state_machine->SetPnCActive(activation == "activated");
}

// Adds the check of allowed values behind the callbacks already on the element. The list is copied
// into the callback, so it need not outlive this call.
void GeneralHandler::FilterUpdates(const std::shared_ptr<zorn::ServerElement>& element,
                                   const std::vector<std::string>& allowed) {
    element->SetPreUpdateCallback([handler = weak_from_this(), old = element->GetPreUpdateCallback(), allowed](
                                      Element object, const Object& request, zorn::ServerReply& reply) {
        if (old && !old(object, request, reply)) {
            return false;
        }
        const auto self = handler.lock();
        // Once the handler is gone, nothing can judge the value any more, so the update is
        // refused.
        return self && self->FilterUpdatesPreUpdateCallback(request, allowed, reply);
    });
}

bool GeneralHandler::FilterUpdatesPreUpdateCallback(const Object& request, const std::vector<std::string>& allowed,
                                                    zorn::ServerReply& reply) {
    const std::string requested = RequestedText(request, "switchValue");
    // The field itself is required: an update that leaves out "switchValue" is refused with 400 as
    // well, even if it is only meant to change something else.
    const bool passed = request.HasField("switchValue") &&
                        std::find(allowed.begin(), allowed.end(), requested) != allowed.end();
    m_logger.LogInfo() << "[GeneralHandler] SwitchValue - Result for the filter-updates validation checks: " << passed
                       << "!";
    if (!passed) {
        reply.SendError("Bad Request: value not in allowed range", 400);
    }
    return passed;
}

// The callback on the one element keeps the availability element weakly and locks it at each
// update, so it judges by the current value without prolonging that element's life.
void GeneralHandler::FilterBasedOnAvailabilityState(const std::shared_ptr<zorn::ServerElement>& element,
                                                    const std::shared_ptr<zorn::ServerElement>& availability) {
    element->SetPreUpdateCallback([handler = weak_from_this(), old = element->GetPreUpdateCallback(),
                                   availability = std::weak_ptr<zorn::ServerElement>(availability)](
                                      Element object, const Object& request, zorn::ServerReply& reply) {
        if (old && !old(object, request, reply)) {
            return false;
        }
        const auto self = handler.lock();
        return self && self->FilterBasedOnAvailabilityStatePreUpdateCallback(request, availability.lock(), reply);
    });
}

bool GeneralHandler::FilterBasedOnAvailabilityStatePreUpdateCallback(
    const Object& request, const std::shared_ptr<zorn::BaseXObject>& availability, zorn::ServerReply& reply) {
    // Without the indication the condition cannot be checked, so the update is refused rather than
    // let through.
    if (!availability) {
        m_logger.LogInfo() << "[GeneralHandler] availabilityState object is nullptr";
        return false;
    }
    const auto indication = std::dynamic_pointer_cast<SwitchIndicationObject>(availability);
    if (!indication) {
        m_logger.LogInfo() << "[GeneralHandler] casted availabilityState object is nullptr";
        return false;
    }
    // Only a request for "activated" depends on the availability; switching off passes in each
    // state. While the indication shows "private", activating is answered with 409, and with
    // "publicAndPrivate" it passes.
    const std::string current = indication->GetSwitchValue();
    const bool passed =
        RequestedText(request, "switchValue") != "activated" || (current != "none" && current != "private");
    m_logger.LogInfo() << "[GeneralHandler] SwitchValue - Result for the availability-check validation: " << passed
                       << "!";
    if (!passed) {
        reply.SendError("Conflict: request refused: switchValue activated is not allowed while availabilityState is " +
                            current,
                        409);
    }
    return passed;
}

void GeneralHandler::FilterBasedOnPrivacyMode(const std::shared_ptr<zorn::ServerElement>& element) {
    element->SetPreUpdateCallback([handler = weak_from_this(), old = element->GetPreUpdateCallback()](
                                      Element object, const Object& request, zorn::ServerReply& reply) {
        if (old && !old(object, request, reply)) {
            return false;
        }
        const auto self = handler.lock();
        if (!self) {
            return false;
        }
        // Read at the time of the update, so a later SetPrivacyMode takes effect without new
        // callbacks. While the mode is on, each update of this switch is refused, a deactivation
        // too.
        const bool privacyMode = self->m_privacy_mode;
        self->m_logger.LogInfo() << "[GeneralHandler] FilterBasedOnPrivacyMode pm: " << privacyMode;
        return !privacyMode;
    });
}

void GeneralHandler::NotifyStateMachineCallback(const std::shared_ptr<zorn::ServerElement>& element) {
    element->SetPostUpdateCallback([handler = weak_from_this(),
                                    old = element->GetPostUpdateCallback()](Element object) {
        if (old) {
            old(object);
        }
        const auto self = handler.lock();
        // The value is taken from the updated element and not from the request, so the state
        // machine follows what the element now shows.
        if (!self || !object->HasField("switchValue")) {
            return;
        }
        const std::string value = object->GetFieldText("switchValue");
        self->m_logger.LogInfo() << "[GeneralHandler] Setting pnc activation state based on switchvalue - " << value;
        self->UpdateStateMachine(value);
    });
}

void GeneralHandler::SetSaveToPersistencyCallback(const std::shared_ptr<zorn::ServerElement>& element,
                                                  const std::string& key) {
    element->SetPostUpdateCallback(
        [handler = weak_from_this(), old = element->GetPostUpdateCallback(), key](Element object) {
            // The earlier callback goes first, so the state machine already has the new value when
            // it is saved.
            if (old) {
                old(object);
            }
            const auto self = handler.lock();
            // Store and server are both reached through the manager; without it there is nothing
            // left to do here.
            const auto manager = self ? self->m_manager.lock() : nullptr;
            if (!manager) {
                return;
            }
            // `key` is the name under which the value is saved, and it tells the two switches
            // apart in the store.
            if (object->HasField("switchValue")) {
                const std::string value = object->GetFieldText("switchValue");
                self->m_logger.LogInfo() << "[GeneralHandler] Storing switchvalue in persistency: " << value;
                manager->SaveData(key, value);
            }
            // Comes after the saving, and also for an element without "switchValue".
            if (const auto server = manager->GetZornServer()) {
                server->Notify(object);
            }
        });
}

void GeneralHandler::UpdateAvailabilityStateCallback(const ESMPncStateType& state) {
    m_logger.LogInfo() << "[GeneralHandler] State machine changed. Checking to see if availabilityState needs to be "
                          "updated.";
    std::shared_ptr<SwitchIndicationObject> availability;
    // A missing resource is treated as an empty list, so a state change that arrives before
    // SetZornRefs only leaves log lines.
    for (const auto& element : m_zorn_switch_indications ? m_zorn_switch_indications->GetElements()
                                                         : std::vector<std::shared_ptr<zorn::ServerElement>>()) {
        const auto indication = std::dynamic_pointer_cast<SwitchIndicationObject>(element);
        if (indication && indication->GetType() == "availabilityState") {
            availability = indication;
        }
    }
    if (availability) {
        const std::string value = AvailabilityOf(state);
        // States without an availability value keep the last one shown, so the indication does not
        // fall back to "none" in between.
        if (value.empty()) {
            m_logger.LogInfo() << "[GeneralHandler] Availability state not changed.";
        } else {
            availability->SetSwitchValue(value);
        }
        m_logger.LogInfo() << "[GeneralHandler] Availability state value " << availability->GetSwitchValue();
    } else {
        m_logger.LogInfo() << "[GeneralHandler] Availability state obj is null";
    }
    m_logger.LogInfo() << "[GeneralHandler] PNC new state: " << static_cast<unsigned>(state);
}

// Goes by the type that Init sets, because the report switch lives in the same resource. Gives
// null until Init has added the switch. The resource is used unchecked here, so callers test it
// first.
std::shared_ptr<SwitchControlObject> GeneralHandler::FindActivationState() const {
    for (const auto& control : m_zorn_switch_controls->GetSwitchControlObjects()) {
        if (control->GetType() == "activationState") {
            return control;
        }
    }
    return nullptr;
}

// Takes over the activation that the state machine reports. It writes the element only and does
// not call SetPnCActive, as the news comes from there.
void GeneralHandler::UpdateActivationStateCallback(const ESMPncActivationTypeAttribute& activation) {
    if (!m_zorn_switch_controls) {
        m_logger.LogError() << "GeneralHandler::UpdateActivationStateCallback m_zorn_switch_controls ptr is NULL!";
        return;
    }
    const auto activationState = FindActivationState();
    if (!activationState) {
        m_logger.LogInfo() << "GeneralHandler::UpdateActivationStateCallback activationState obj not found!!";
        return;
    }
    switch (activation) {
        case Activation::ESMPncActivationTypeAtrb_active:
            activationState->SetSwitchValue("activated");
            break;
        case Activation::ESMPncActivationTypeAtrb_inactive:
            activationState->SetSwitchValue("deactivatedByUser");
            break;
        case Activation::ESMPncActivationTypeAtrb_inactivePrivacy:
            activationState->SetSwitchValue("deactivatedByPrivacyMode");
            break;
        // An unknown value is logged, and the switch keeps what it showed.
        default:
            m_logger.LogInfo()
                << "GeneralHandler::UpdateActivationStateCallback unknown/invalid activation state value!";
    }
}

void GeneralHandler::activatePlugAndCharge() {
    if (!m_zorn_switch_controls) {
        return;
    }
    const auto activationState = FindActivationState();
    if (!activationState) {
        m_logger.LogInfo() << "[GeneralHandler] No activationState found inside switchcontrols object";
        return;
    }
    // Element and state machine are both set here directly instead of through a client's update.
    // When the switch is not found, the method has already returned, so the state machine is not
    // activated without a switch that shows it.
    activationState->SetSwitchValue("activated");
    m_state_machine->SetPnCActive(true);
}

void GeneralHandler::SetPrivacyMode(bool privacyMode) {
    // Stored before the element is looked for: the filter reads this flag, so updates are refused
    // even if there was no switch yet to show the restriction.
    m_privacy_mode = privacyMode;
    PrivacyUpdateCallback(privacyMode);
}

void GeneralHandler::PrivacyUpdateCallback(const bool& privacyMode) {
    if (!m_zorn_switch_controls) {
        m_logger.LogError() << "GeneralHandler::PrivacyUpdateCallback m_zorn_switch_controls ptr is NULL!";
        return;
    }
    const auto activationState = FindActivationState();
    if (!activationState) {
        m_logger.LogInfo() << "GeneralHandler::PrivacyUpdateCallback switchcontrols vector is empty!!";
        return;
    }
    // Only the restriction changes and the switch value stays, so the user's choice is still shown
    // once the mode ends. The field is removed only if present, so a repeated "off" changes
    // nothing.
    if (privacyMode) {
        activationState->SetRestrictionReason("deactivatedByPrivacyMode");
    } else if (activationState->HasField("restrictionReason")) {
        activationState->RemoveRestrictionReason();
    }
}

}  // namespace pnc::pnc_zorn::resource_handlers
