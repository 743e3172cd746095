#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "auth_service/CFieldBase.h"
#include "auth_service/CFieldWorkers.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"

namespace pnc::pnc_service::pnc_auth {

// The field reportUnknownRootCertificates: the charging side reports a root
// CA certificate it could not validate, with the station's EVSE id. A worker
// classifies the certificate as V2G or PE and hands it to the adapter client,
// which forwards it to the unknown-root reporting and pushes the outcome to
// the PlugAndChargeTrelAdapter service. A set is answered with the request:
// a well-formed one once the reporting has stored it (or the certificate is
// not to be kept), before the push; a malformed one at once. It is answered
// with an error, so that the sender reports it again, when no worker can take
// it or the reporting could not store it.
class CField_reportUnknownRootCertificates : public CFieldBase {
public:
    using SkeletonField = orvel::services::plugandchargeauth::skeleton::fields::reportUnknownRootCertificates;
    using FieldType = SkeletonField::FieldType;

    CField_reportUnknownRootCertificates(SkeletonField& skeletonField,
                                         std::shared_ptr<CStateMachineAuthentication> stateMachine,
                                         std::shared_ptr<CCH_AbstractInterface> certificateHandler);

    // Publishes one element without members.
    void Update() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return true; }
    bool HasNotifier() const override { return true; }

    nuva::com::Future<FieldType> FieldGetterHandle();
    nuva::com::Future<FieldType> FieldSetterHandle(const FieldType& request);
    // The set's answer of a well-formed report: whether the report is kept as
    // the reporting settings ask.
    using ReportAnswer = std::function<void(bool kept)>;

    // The worker's work, under the field lock: check the step, classify, push; `reply` (unless empty) is
    // given once, before the push.
    void ProcessUnknownRootCertificateReceived(const std::vector<std::uint8_t>& evseId,
                                               const std::vector<std::uint8_t>& certificate, bool valid,
                                               const ReportAnswer& reply);
    // Joins every worker; those that have not begun end without classifying or pushing.
    void StopFieldThreads();

    EventFunction FProcessEvent_sequence_error;

private:
    FieldType m_value;
    SkeletonField& m_skeleton_field;
    ara::log::Logger& m_logger;
    CFieldWorkers m_workers;
};

}  // namespace pnc::pnc_service::pnc_auth
