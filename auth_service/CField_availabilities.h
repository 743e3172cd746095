#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "auth_service/CFieldBase.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"

namespace pnc::pnc_service::pnc_auth {

// The field availabilities: whether Plug and Charge is available and switched
// on, mirrored from the PnC state machine's two attributes; published on every
// change the state machine reports and on every get request.
//
// The state machine reports changes on its own threads, under its own locks
// and without the provider lock, so an innermost value lock guards the value,
// its rebuild and its publication, and a read of the attributes with them. Its callback holds the field weakly: the
// state machine cannot forget a callback, and the field goes at the
// provider's stop. The field must be owned by a std::shared_ptr before
// SetStateMachinePnc_Ref, or changes are not followed.
class CField_availabilities : public CFieldBase, public std::enable_shared_from_this<CField_availabilities> {
public:
    using SkeletonField = orvel::services::plugandchargeauth::skeleton::fields::availabilities;
    using FieldType = SkeletonField::FieldType;
    using DT_pncAvailability =
        orvel::services::plugandchargeauth::datatypes::DT_PlugAndChargeAuth_availabilities_pncAvailability;
    using DT_pncActivationType =
        orvel::services::plugandchargeauth::datatypes::DT_PlugAndChargeAuth_availabilities_pncActivationType;
    using ESMPncAvailabilityTypeAttribute = CStateMachinePnCIntf::ESMPncAvailabilityTypeAttribute;
    using ESMPncActivationTypeAttribute = CStateMachinePnCIntf::ESMPncActivationTypeAttribute;

    CField_availabilities(SkeletonField& skeletonField, std::shared_ptr<CStateMachineAuthentication> stateMachine,
                          std::shared_ptr<CCH_AbstractInterface> certificateHandler);

    void Update() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }
    // An empty reference keeps the earlier one (and logs a warning); otherwise the field follows the
    // state machine's attribute changes from now on.
    void SetStateMachinePnc_Ref(std::shared_ptr<CStateMachinePnCIntf> stateMachine) override;

    // Rebuilds the value from the two attributes and, once the state machine is known, publishes it.
    void FillData_availabilities(const ESMPncAvailabilityTypeAttribute& availability,
                                 const ESMPncActivationTypeAttribute& activation);
    // Reads the attributes and rebuilds (and publishes) the value.
    void Field_FillData();
    nuva::com::Future<FieldType> FieldGetterHandle();

    EventFunction FProcessEvent_sequence_error;

private:
    // The value of the two attributes, published once the state machine is known. Value lock held.
    void Rebuild(ESMPncAvailabilityTypeAttribute availability, ESMPncActivationTypeAttribute activation);
    void ReadAttributes(ESMPncAvailabilityTypeAttribute& availability, ESMPncActivationTypeAttribute& activation) const;
    FieldType CopyOfValue() const;

    FieldType m_value;
    mutable std::mutex m_value_mutex;
    SkeletonField& m_skeleton_field;
    ara::log::Logger& m_logger;
    const std::map<DT_pncAvailability, std::string> m_availability_names;
    const std::map<DT_pncActivationType, std::string> m_activation_names;
};

}  // namespace pnc::pnc_service::pnc_auth
