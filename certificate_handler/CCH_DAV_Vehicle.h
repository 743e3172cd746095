#pragma once

#include <cstdint>
#include <string>

#include "certificate_handler/CCH_ActionExecutionInterface.h"
#include "certificate_handler/CCH_DAV_TokenWork.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeBacklog.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

// The default visitor's work on the vehicle's key pairs and certificate and
// on signing with the ECU key.
class CCH_DAV_Vehicle {
public:
    // The name under which a certificate's installation is recorded.
    static constexpr const char* kChangeName = "vehicle certificate";

    CCH_DAV_Vehicle(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store,
                       TokenChangeRecordsPtr records);
    virtual ~CCH_DAV_Vehicle() = default;

    // A new temporary key pair and the request over it. Leftovers of an
    // earlier request go whatever the store's view says; once the token has
    // changed the vehicle labels are rebuilt and the view refreshed, also
    // after a failure. As before a certificate's installation, records left
    // over by earlier changes of the vehicle data are carried out first
    // (TokenChangeBacklog); while one stays nothing changes.
    bool ExecuteVehicleAction(pnc_contr_certif_act::CCHAct_CreateVehicleCSR& action);
    bool ExecuteVehicleAction(pnc_contr_certif_act::CCHAct_SignMsgWith_ECU_PK& action);
    // Only a certificate for the pending request's key is stored, under a
    // staging label first.
    bool ExecuteVehicleAction(pnc_contr_certif_act::CCHAct_InstallVehicleCertificate& action);
    // Removes the previous certificate and key and the temporary public key,
    // by label, whatever the store's view says, and gives the staged
    // certificate the temporary certificate's label `temp_certificate`: one
    // recorded token change. NotBegun also for a failure before it.
    pnc_common::TokenChange::Outcome ExecuteVehicleActionPart_RemoveOldAndTempVehElements(
        pnc_contr_certif_act::CCHAct_InstallVehicleCertificate& action, bool& reported,
        const std::string& temp_certificate);

private:
    // TokenChangeBacklog::Clear for the vehicle data; the view is rebuilt
    // when a record was carried out.
    bool ClearBacklog();

    // The store's five vehicle labels, in the order of its key ids 1 to 5.
    struct VehicleLabels {
        std::string certificate;
        std::string private_key;
        std::string temp_certificate;
        std::string temp_private_key;
        std::string temp_public_key;
    };

    CryptoWrapperPtr m_crypto_wrapper;
    CredentialStorePtr m_credential_store;
    TokenChangeRecordsPtr m_records;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis
