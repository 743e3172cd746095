#pragma once

#include <memory>

#include "auth_service/CFieldBase.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"

namespace pnc::pnc_service::pnc_auth {

// The field tlsRootCaCertificateInformations: the summary of the installed
// TLS root CAs (a bit mask of valid slots per environment and a SHA-1
// fingerprint per slot). Its Get opens, or restarts, the authentication
// sequence: the timer starts and the first valid root CA is marked to send.
class CField_tlsRootCaCertificateInformations : public CFieldBase {
public:
    using SkeletonField = orvel::services::plugandchargeauth::skeleton::fields::tlsRootCaCertificateInformations;
    using FieldType = SkeletonField::FieldType;

    CField_tlsRootCaCertificateInformations(SkeletonField& skeletonField,
                                            std::shared_ptr<CStateMachineAuthentication> stateMachine,
                                            std::shared_ptr<CCH_AbstractInterface> certificateHandler);

    // Publishes the default record.
    void Update() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }
    // Logs the value, member by member.
    virtual void Dump_data_sent_unit_test();

    nuva::com::Future<FieldType> FieldGetterHandle();
    // One record: the default (id, both masks 0) when `defaults` or without a handler, else the masks and
    // all ten hashes, present also when empty.
    void Field_FillData(bool defaults);
    void FillDefaultInformations();

    EventFunction FProcessEvent_sequence_error;
    EventFunction FProcessEvent_start_auth_process;

private:
    FieldType m_value;
    SkeletonField& m_skeleton_field;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_auth
