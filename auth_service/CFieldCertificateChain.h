#pragma once

#include <memory>
#include <vector>

#include "auth_service/CFieldBase.h"
#include "auth_service/CertificateChainFieldTraits.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"

namespace pnc::pnc_service::pnc_auth {

// The four certificate fields: moSub1CaCertificates, moSub2CaCertificates and
// contractCertificates hand out the chain of the first available contract in
// their own steps of the sequence, vehicleCertificates the vehicle
// certificate while no sequence runs. Every answer is one element: the id,
// the error code and, with `ok`, the certificate. `Traits` (one of
// certificate_chain) says what sets the field apart.
//
// The notifier keeps the value of Update(); get answers are built afresh.
template <typename Traits>
class CFieldCertificateChain : public CFieldBase {
public:
    using SkeletonField = ara::com::internal::skeleton::Field<typename Traits::Field>;
    using FieldType = typename Traits::Field::FieldType;
    using Element = typename FieldType::value_type;
    using ErrorCode = typename std::decay_t<decltype(*Element{}.errorCode)>;

    CFieldCertificateChain(SkeletonField& skeletonField, std::shared_ptr<CStateMachineAuthentication> stateMachine,
                           std::shared_ptr<CCH_AbstractInterface> certificateHandler);

    // Publishes {id, notAvailable}.
    void Update() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }

    nuva::com::Future<FieldType> FieldGetterHandle();
    // Makes the value one element {id, `code`} with `certificate` when one is given.
    void Field_FillData(const ErrorCode& code, const std::vector<std::uint8_t>* certificate);

    // Set only for the events the field reports (Traits); the others stay empty.
    EventFunction FProcessEvent_sequence_error;
    EventFunction FProcessEvent_start_ProvideContractCertificateChain;
    EventFunction FProcessEvent_set_expect_next_message;
    EventFunction FProcessEvent_stop_ProvideContractCertificateChain;

private:
    // With the provider lock held.
    void Answer();
    bool SomethingToHandOut() const;

    FieldType m_value;
    SkeletonField& m_skeleton_field;
    ara::log::Logger& m_logger;
};

extern template class CFieldCertificateChain<certificate_chain::MoSub1CaCertificates>;
extern template class CFieldCertificateChain<certificate_chain::MoSub2CaCertificates>;
extern template class CFieldCertificateChain<certificate_chain::ContractCertificates>;
extern template class CFieldCertificateChain<certificate_chain::VehicleCertificates>;

}  // namespace pnc::pnc_service::pnc_auth
