#pragma once

#include <memory>

#include "auth_service/CFieldBase.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"

namespace pnc::pnc_service::pnc_auth {

// The field tlsRootCaCertificates: the root CA certificate that carries the
// send mark, with its slot position and whether it is the last one; an
// acknowledgment (udpDataLinkAcknowledgments) moves the mark on.
//
// The authentication timer's thread may clear the mark at any moment without
// the provider lock; a mark gone between the check and the read gives the
// index-failure or data-failure record, never more.
class CField_tlsRootCaCertificates : public CFieldBase {
public:
    using SkeletonField = orvel::services::plugandchargeauth::skeleton::fields::tlsRootCaCertificates;
    using FieldType = SkeletonField::FieldType;
    using DT_transfered = orvel::services::plugandchargeauth::datatypes::
        DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered;

    CField_tlsRootCaCertificates(SkeletonField& skeletonField,
                                 std::shared_ptr<CStateMachineAuthentication> stateMachine,
                                 std::shared_ptr<CCH_AbstractInterface> certificateHandler);

    // Publishes the nothing-to-send record.
    void Update() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }

    nuva::com::Future<FieldType> FieldGetterHandle();
    // One record of the marked certificate: its position, `transfered` and its bytes; with `defaults`,
    // position 0 and `transfered` alone.
    void Field_FillData(const DT_transfered& transfered, bool defaults);
    // One record: position 0 and `transfered`, no certificate.
    void Field_FillData_Transfered(DT_transfered transfered);

    EventFunction FProcessEvent_sequence_error;
    EventFunction FProcessEvent_start_ProvideTlsRootCaCertificates;
    EventFunction FProcessEvent_set_expect_next_message;

private:
    FieldType m_value;
    SkeletonField& m_skeleton_field;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_auth
