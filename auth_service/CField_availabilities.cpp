/*
 * Mirrors the PnC state machine's availability and activation attributes into one published
 * element. Values arrive in two ways: the state machine's callback passes them to
 * FillData_availabilities, while the getter and Update read them through Field_FillData. Both ways
 * end in Rebuild, which runs with the value lock held, converts the attributes, stores the element
 * and publishes it if the PnC state machine is known. SetStateMachinePnc_Ref registers the
 * callback, so changes are followed only after that call.
 */
#include "auth_service/CField_availabilities.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

using Message = CFieldBase::ESMAuthenticationMessageType;
using Availability = CField_availabilities::DT_pncAvailability;
using Activation = CField_availabilities::DT_pncActivationType;

// The attributes carry the wire values 0 to 2; anything else is "none" and "inactive".
Availability AvailabilityOf(CField_availabilities::ESMPncAvailabilityTypeAttribute attribute) {
    // The number is carried over unchanged, so both enumerations must number their states alike: 2
    // becomes the Availability with value 2, while 3 becomes avail_none.
    const auto value = static_cast<std::uint8_t>(attribute);
    return value <= 2 ? static_cast<Availability>(value) : Availability::avail_none;
}

Activation ActivationOf(CField_availabilities::ESMPncActivationTypeAttribute attribute) {
    const auto value = static_cast<std::uint8_t>(attribute);
    return value <= 2 ? static_cast<Activation>(value) : Activation::inactive;
}

}  // namespace

CField_availabilities::CField_availabilities(SkeletonField& skeletonField,
                                             std::shared_ptr<CStateMachineAuthentication> stateMachine,
                                             std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : CFieldBase(std::move(stateMachine), std::move(certificateHandler)),
      FProcessEvent_sequence_error(MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_sequence_error,
                                                     Message::ESMAuthMsgType_availabilities)),
      m_skeleton_field(skeletonField),
      m_logger(ara::log::CreateLogger("FAVB", "PnC Auth Field - availabilities")),
      m_availability_names{{Availability::avail_none, "avail_none"},
                           {Availability::avail_private, "avail_private"},
                           {Availability::avail_publicAndPrivate, "avail_publicAndPrivate"}},
      m_activation_names{{Activation::active, "active"},
                         {Activation::inactive, "inactive"},
                         {Activation::inactivePrivacy, "inactivePrivacy"}} {
    m_skeleton_field.RegisterGetHandler([this] { return FieldGetterHandle(); });
    m_value.emplace_back();
}

void CField_availabilities::SetStateMachinePnc_Ref(std::shared_ptr<CStateMachinePnCIntf> stateMachine) {
    if (!stateMachine) {
        m_logger.LogInfo() << "CField_availabilities::SetStateMachinePnc_Ref() warning: sm_pnc is still NULL ...";
        return;
    }
    // Stored before the callback is registered, so that a change reported right after registration
    // finds m_sm_pnc set and is published.
    CFieldBase::SetStateMachinePnc_Ref(stateMachine);
    stateMachine->RegisterCallBackFncFor_AvailabilityOrActiveTypeAtrbChanged(
        [field = weak_from_this()](const ESMPncAvailabilityTypeAttribute& availability,
                                   const ESMPncActivationTypeAttribute& activation) {
            // The locked pointer keeps the field alive for the whole call; once the field is gone,
            // the change is dropped.
            if (const auto alive = field.lock()) {
                alive->FillData_availabilities(availability, activation);
            }
        });
}

// Uses the values handed in rather than reading them back from the state machine, which calls this
// under its own locks.
void CField_availabilities::FillData_availabilities(const ESMPncAvailabilityTypeAttribute& availability,
                                                    const ESMPncActivationTypeAttribute& activation) {
    std::lock_guard<std::mutex> lock(m_value_mutex);
    Rebuild(availability, activation);
}

void CField_availabilities::Field_FillData() {
    // Read under the value lock: a change that lands after the read publishes after this rebuild, so the
    // last value published is always the state machine's current one.
    std::lock_guard<std::mutex> lock(m_value_mutex);
    ESMPncAvailabilityTypeAttribute availability{};
    ESMPncActivationTypeAttribute activation{};
    ReadAttributes(availability, activation);
    Rebuild(availability, activation);
}

void CField_availabilities::Rebuild(ESMPncAvailabilityTypeAttribute availability,
                                    ESMPncActivationTypeAttribute activation) {
    orvel::services::plugandchargeauth::datatypes::DT_availabilities_struct element;
    element.pncAvailability = AvailabilityOf(availability);
    element.pncActivationType = ActivationOf(activation);
    m_value.assign(1, element);
    // at() throws std::out_of_range for a missing key, so a state added to the conversions above
    // also needs an entry in the name maps.
    m_logger.LogInfo() << "CField_availabilities::FillData_availabilities() availabilities_struct.pncAvailability = "
                       << m_availability_names.at(*element.pncAvailability);
    m_logger.LogInfo() << "CField_availabilities::FillData_availabilities() availabilities_struct.pncActivationType = "
                       << m_activation_names.at(*element.pncActivationType);
    if (m_sm_pnc) {
        m_skeleton_field.Update(m_value);
        m_logger.LogInfo() << "CField_availabilities::FillData_availabilities() - subscribers was notified correctly!";
    } else {
        m_logger.LogInfo() << "CField_availabilities::FillData_availabilities() subscribers was not notified yet - "
                              "some components are not yet initialized...";
    }
}

nuva::com::Future<CField_availabilities::FieldType> CField_availabilities::FieldGetterHandle() {
    return HandleRequest<FieldType>(m_logger, "CField_availabilities::FieldGetterHandle() call", [this] {
        // Does not decide the answer: a request out of step is reported as a sequence error and
        // still gets the current value. For a restarted sequence this call also resets the
        // handler's authentication data.
        const bool executable = IsExecutable(Message::ESMAuthMsgType_availabilities);
        Field_FillData();
        if (!executable) {
            SMAProcessResult result;
            FProcessEvent_sequence_error(result);
        }
        // Takes the value lock again after Field_FillData has released it; a change that arrives
        // in between becomes part of the answer.
        return CopyOfValue();
    });
}

void CField_availabilities::Update() {
    m_logger.LogInfo() << "CField_availabilities::Update() call";
    Field_FillData();
    // Rebuild publishes only with a PnC state machine, so this is what gives the skeleton field a
    // value before one is set. The mutex is not recursive and can be taken only after
    // Field_FillData has returned.
    std::lock_guard<std::mutex> lock(m_value_mutex);
    m_skeleton_field.Update(m_value);
}

void CField_availabilities::ReadAttributes(ESMPncAvailabilityTypeAttribute& availability,
                                           ESMPncActivationTypeAttribute& activation) const {
    // Defaults come first, so a missing state machine reads as avail_none and inactive.
    availability = ESMPncAvailabilityTypeAttribute::ESMPncAvailabilityTypeAtrb_avail_none;
    activation = ESMPncActivationTypeAttribute::ESMPncActivationTypeAtrb_inactive;
    if (m_sm_pnc) {
        m_sm_pnc->GetAvailAndActivTypeAttributeValue(availability, activation);
    }
}

CField_availabilities::FieldType CField_availabilities::CopyOfValue() const {
    std::lock_guard<std::mutex> lock(m_value_mutex);
    // The copy is made before the guard releases the lock.
    return m_value;
}

}  // namespace pnc::pnc_service::pnc_auth
