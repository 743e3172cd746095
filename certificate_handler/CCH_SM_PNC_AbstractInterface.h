#pragma once

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf {

// The contract certificate handler as the PnC state machine sees it: the
// conditions of its states, answered from the credential store's last
// refresh, and the refreshes it triggers. Called under the state machine's
// lock; the queries take no lock, the refreshes the store's data lock.
class CCH_SM_PNC_AbstractInterface {
public:
    virtual bool SM_PNC_AllInitialTrustAnchorValid() const = 0;
    virtual bool SM_PNC_VehicleCrtAndKeyValid() const = 0;
    // True when the vehicle data are not valid or no PE root CA is valid.
    virtual bool SM_PNC_VehicleCrt_Or_CARootCrtPE_isMissing() const = 0;
    virtual bool SM_PNC_AtLeastOneRootCACertificatesValid_V2G() const = 0;
    virtual bool SM_PNC_AtLeastOneRootCACertificatesValid_PE() const = 0;
    virtual bool SM_PNC_AtLeastOneRootCACertificatesValid_V2G_PE() const = 0;
    virtual bool SM_PNC_AtLeastOneContractCertificatesValid() const = 0;

    // Re-read one group of credentials from the token.
    virtual void SM_PNC_CCH_TriggerRefresh_InitialTrustAnchor() = 0;
    virtual void SM_PNC_CCH_TriggerRefresh_RootCACertificates() = 0;
    virtual void SM_PNC_CCH_TriggerRefresh_ContractCertificates() = 0;
    virtual void SM_PNC_CCH_TriggerRefresh_VehicleCrtKeyData() = 0;
    // The trust anchor, then every other group.
    virtual void SM_PNC_CCH_TriggerRefresh_AllCrtTypes() = 0;

    virtual ~CCH_SM_PNC_AbstractInterface() = default;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf
