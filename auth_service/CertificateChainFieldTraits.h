/*
 * Describes four certificate fields as compile-time constants: which message and handler functions
 * belong to a field, and which sequence events surround a successful read. The structs declare the
 * same member names, so one template can take any of them, and a new member has to be added to all
 * four. Three of them form the contract chain in the order moSub1, moSub2, contract; the vehicle
 * certificate stands outside it. Nothing here holds state.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "auth_service/CStateMachineAuthentication.h"
#include "certificate_handler/CCH_AbstractInterface.h"
#include "generated/plugandchargeauth/PlugAndChargeAuth.h"

namespace pnc::pnc_service::pnc_auth {

// What sets the four certificate fields apart; CFieldCertificateChain is the
// one implementation they share.
namespace certificate_chain {

using Handler = pnc_contr_certif::pnc_contr_certif_intf::CCH_AbstractInterface;
using Message = pnc_sm_auth::CStateMachineAuthentication::ESMAuthenticationMessageType;
using Description = orvel::services::plugandchargeauth::PlugAndChargeAuth;

// First link of the chain. Its message may act in step 0, and in step 3, to which a sequence error
// inside the chain returns.
struct MoSub1CaCertificates {
    using Field = Description::moSub1CaCertificates;
    static constexpr Message kMessage = Message::ESMAuthMsgType_moSub1CaCertificates;
    // A numbering separate from kMessage: this field has 7 here but message value 5, while 7 as a
    // message value means contractCertificates.
    static constexpr std::uint8_t kIdByte = 7;
    // Contract chain fields hand out nothing while Plug and Charge is switched off.
    static constexpr bool kNeedsPnCActive = true;
    // A pointer to a member function, to be called on a Handler object. `auto` can deduce its type
    // only while the handler has a single function of that name.
    static constexpr auto kAvailable = &Handler::CCrt_ExistContractsAvailableToSend;
    static constexpr auto kRead = &Handler::CCrt_GetFromFirstAvailableContr_MoSub1CaCertificate;
    // The success path: the events around filling in the certificate.
    static constexpr bool kStartsChain = true;
    static constexpr bool kExpectsNext = true;
    static constexpr bool kEndsChain = false;
    static constexpr const char* kLogContext = "FM1C";
    static constexpr const char* kLogDescription = "PnC Auth Field - moSub1CaCertificates";
    static constexpr const char* kEntryLine = "CField_moSub1CaCertificates::FieldGetterHandle() call";
    // The other three structs have a null pointer here, so shared code must test it before logging
    // it.
    static constexpr const char* kUnreadableLine = "CField_moSub1CaCertificates::Field_FillData() Failed!";
};

// Middle link: its message may act in step 4 alone, so it cannot open a chain.
struct MoSub2CaCertificates {
    using Field = Description::moSub2CaCertificates;
    static constexpr Message kMessage = Message::ESMAuthMsgType_moSub2CaCertificates;
    static constexpr std::uint8_t kIdByte = 8;
    static constexpr bool kNeedsPnCActive = true;
    static constexpr auto kAvailable = &Handler::CCrt_ExistContractsAvailableToSend;
    static constexpr auto kRead = &Handler::CCrt_GetFromFirstAvailableContr_MoSub2CaCertificate;
    static constexpr bool kStartsChain = false;
    static constexpr bool kExpectsNext = true;
    static constexpr bool kEndsChain = false;
    static constexpr const char* kLogContext = "FM2C";
    static constexpr const char* kLogDescription = "PnC Auth Field - moSub2CaCertificates";
    static constexpr const char* kEntryLine = "CField_moSub2CaCertificates::FieldGetterHandle() call";
    static constexpr const char* kUnreadableLine = nullptr;
};

// Last link, admitted in step 5 alone.
struct ContractCertificates {
    using Field = Description::contractCertificates;
    static constexpr Message kMessage = Message::ESMAuthMsgType_contractCertificates;
    static constexpr std::uint8_t kIdByte = 9;
    static constexpr bool kNeedsPnCActive = true;
    static constexpr auto kAvailable = &Handler::CCrt_ExistContractsAvailableToSend;
    static constexpr auto kRead = &Handler::CCrt_GetFromFirstAvailableContr_ContractCertificate;
    static constexpr bool kStartsChain = false;
    static constexpr bool kExpectsNext = false;
    // Ending the chain marks the contract sent and makes it the active one.
    static constexpr bool kEndsChain = true;
    static constexpr const char* kLogContext = "FCCT";
    static constexpr const char* kLogDescription = "PnC Auth Field - contractCertificates";
    static constexpr const char* kEntryLine = "CField_contractCertificates::FieldGetterHandle() call";
    static constexpr const char* kUnreadableLine = nullptr;
};

// Its message may act in step 0 alone, so it is refused while a root certificate provision or a
// contract chain is under way.
struct VehicleCertificates {
    using Field = Description::vehicleCertificates;
    static constexpr Message kMessage = Message::ESMAuthMsgType_vehicleCertificates;
    static constexpr std::uint8_t kIdByte = 10;
    // The vehicle certificate is handed out also while the feature is switched off.
    static constexpr bool kNeedsPnCActive = false;
    // Asks for vehicle data instead of contracts, so this field does not depend on a contract
    // being ready to send.
    static constexpr auto kAvailable = &Handler::VCrt_ExistValidVehicleData;
    static constexpr auto kRead = &Handler::VCrt_GetVehicleCertificate;
    // All three flags stay false because SMAProcessEvent_vehicleCertificates accepts no step
    // change; a start, next or stop event from this field would be refused.
    static constexpr bool kStartsChain = false;
    static constexpr bool kExpectsNext = false;
    static constexpr bool kEndsChain = false;
    static constexpr const char* kLogContext = "FVEH";
    static constexpr const char* kLogDescription = "PnC Auth Field - vehicleCertificates";
    static constexpr const char* kEntryLine = "CField_vehicleCertificates::FieldGetterHandle() call";
    static constexpr const char* kUnreadableLine = nullptr;
};

}  // namespace certificate_chain
}  // namespace pnc::pnc_service::pnc_auth
