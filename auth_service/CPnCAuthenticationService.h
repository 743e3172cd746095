#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

#include "app/CPnCFacadeComponent.h"
#include "auth_service/CFieldBase.h"
#include "common/PncAuthFieldType.h"
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_auth {

// The PlugAndChargeAuth provider (component kind 1): the skeleton of the
// service and the owner of its ten fields. It gives every field its first
// value before offering, and at its stop ends offering, waits for the workers
// of the two asynchronous setters and only then releases the fields.
class CPnCAuthenticationService : public orvel::services::plugandchargeauth::skeleton::PlugAndChargeAuthSkeleton,
                                  public CPnCFacadeComponent {
public:
    using PNC_AUTH_FIELD_TYPE = pnc_utilities::PNC_AUTH_FIELD_TYPE;

    static constexpr const char* kInstanceSpecifier = "PlugAndChargeAuth_ProvidedSomeipServiceInstance";

    // Throws std::invalid_argument when the instance is not deployed.
    CPnCAuthenticationService();
    // Stops first when running.
    ~CPnCAuthenticationService() override;

    // Offers the service; a failed initialisation or offer is logged, and Run does not try again. After
    // a Stop nothing is offered again.
    void Run() override;
    // Stops offering, waits for the workers and releases the fields.
    void Stop() override;
    // Creates the ten fields and gives each its first value, once.
    void InitComponentsFactory() override;
    // Keeps the contract certificate handler (kind 2) and the authentication state machine (kind 3).
    void SetElementRef(pnc_utilities::PNC_ELEMENT_TYPE& kind, std::shared_ptr<CPnCFacadeElement> element) override;
    // Keeps the adapter client (kind 2) and the PnC state machine (kind 3).
    void SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                         std::shared_ptr<CPnCFacadeComponent> component) override;

    void SetStateMachinePncRef(std::shared_ptr<CFieldBase::CStateMachinePnCIntf> stateMachine);
    void SetStateMachinePncRef_(PNC_AUTH_FIELD_TYPE&& type,
                                std::shared_ptr<CFieldBase::CStateMachinePnCIntf> stateMachine);
    void SetClientConnector(std::shared_ptr<CFieldBase::CPnCTrelAdapterClientIntf> client);
    void SetClientConnector_(PNC_AUTH_FIELD_TYPE&& type, std::shared_ptr<CFieldBase::CPnCTrelAdapterClientIntf> client);
    void StopThreads();
    void StopThreads_(PNC_AUTH_FIELD_TYPE type);

private:
    std::shared_ptr<CFieldBase> MakeField(PNC_AUTH_FIELD_TYPE type);
    // Every entry holds a field and there are `expected` of them; otherwise logs the counter line.
    bool FieldsComplete(std::size_t expected);
    void UpdateFields();
    std::shared_ptr<CFieldBase> FindField(PNC_AUTH_FIELD_TYPE type) const;

    std::shared_ptr<CFieldBase::CStateMachineAuthentication> m_sm_authentication;
    std::shared_ptr<CFieldBase::CCH_AbstractInterface> m_contracts_certificates_handler;
    std::shared_ptr<CFieldBase::CStateMachinePnCIntf> m_sm_pnc;
    std::shared_ptr<CFieldBase::CPnCTrelAdapterClientIntf> m_trel_adapter_client;
    bool m_init_succeeded = false;
    ara::log::Logger& m_logger;
    std::unordered_map<PNC_AUTH_FIELD_TYPE, std::shared_ptr<CFieldBase>> m_fields;
};

}  // namespace pnc::pnc_service::pnc_auth
