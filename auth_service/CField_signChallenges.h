#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "auth_service/CFieldBase.h"
#include "auth_service/CFieldWorkers.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"

namespace pnc::pnc_service::pnc_auth {

// The field signChallenges: a set is answered at once with the request (or
// with an error when no worker can take it, so that the sender asks again); a
// worker then signs the challenge with the vehicle key (type 0) or the active
// contract key (any other type, only while Plug and Charge is active), pushes
// the signature or a failure to the PlugAndChargeTrelAdapter service and, when
// a signature was delivered, ends the authentication sequence.
class CField_signChallenges : public CFieldBase {
public:
    using SkeletonField = orvel::services::plugandchargeauth::skeleton::fields::signChallenges;
    using FieldType = SkeletonField::FieldType;
    using DT_signatureType =
        orvel::services::plugandchargeauth::datatypes::DT_PlugAndChargeAuth_signChallenges_signatureType;

    CField_signChallenges(SkeletonField& skeletonField, std::shared_ptr<CStateMachineAuthentication> stateMachine,
                          std::shared_ptr<CCH_AbstractInterface> certificateHandler);

    // Publishes one element without members.
    void Update() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    bool HasNotifier() const override { return true; }

    nuva::com::Future<FieldType> FieldGetterHandle();
    nuva::com::Future<FieldType> FieldSetterHandle(const FieldType& request);
    // The worker's work, under the field lock: check the step, sign, push, end the sequence.
    void PerformeSignChallengeProcess(DT_signatureType signatureType, std::vector<std::uint8_t> data, bool valid);
    // Joins every worker; those that have not begun end without signing or pushing.
    void StopFieldThreads();

    EventFunction FProcessEvent_sequence_error;
    EventFunction FProcessEvent_stop_auth_process;

private:
    FieldType m_value;
    SkeletonField& m_skeleton_field;
    ara::log::Logger& m_logger;
    const std::uint8_t m_max_data_length{64};
    CFieldWorkers m_workers;
};

}  // namespace pnc::pnc_service::pnc_auth
