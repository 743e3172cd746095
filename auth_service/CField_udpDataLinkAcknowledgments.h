#pragma once

#include <memory>

#include "auth_service/CFieldBase.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"

namespace pnc::pnc_service::pnc_auth {

// The field udpDataLinkAcknowledgments: the charging side acknowledges the
// root CA certificate it just received by its slot position (the first byte
// of `acknowledgment`); that ends the provision of the certificate and moves
// the send mark to the next one. Every answer is one element without members.
class CField_udpDataLinkAcknowledgments : public CFieldBase {
public:
    using SkeletonField = orvel::services::plugandchargeauth::skeleton::fields::udpDataLinkAcknowledgments;
    using FieldType = SkeletonField::FieldType;

    CField_udpDataLinkAcknowledgments(SkeletonField& skeletonField,
                                      std::shared_ptr<CStateMachineAuthentication> stateMachine,
                                      std::shared_ptr<CCH_AbstractInterface> certificateHandler);

    void Update() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    bool HasNotifier() const override { return true; }

    nuva::com::Future<FieldType> FieldGetterHandle();
    nuva::com::Future<FieldType> FieldSetterHandle(const FieldType& request);
    // One element without members: the answer whatever the acknowledgment achieved.
    void Field_FillData();

    EventFunction FProcessEvent_sequence_error;
    EventFunction FProcessEvent_stop_ProvideTlsRootCaCertificates;

private:
    // With the provider lock held: does `request` name the marked certificate?
    bool NamesTheMarkedCertificate(const FieldType& request) const;

    FieldType m_value;
    SkeletonField& m_skeleton_field;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_auth
