/*
 * Answers queries for the vehicle identification number and locked flag out of the info field
 * object, without calling the service. The constructor gives the client frame one factory per
 * field type, and the getters look the info field up through the frame and read its cached values.
 * GetInfo puts the same two answers behind one call that selects by kind and returns a boost::any.
 */
#include "clients/immobilizer/CServiceImmobilizerClient.h"

#include "clients/immobilizer/CField_info.h"
#include "clients/immobilizer/CField_notifications.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_immobilizer_clt {

using pnc::pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER;
using pnc::pnc_utilities::PNC_IMMOBILIZER_FIELD_TYPE;

// The wrapper is copied into the base, not moved, because both factories capture it too; the
// client and its fields thus share one wrapper.
CServiceImmobilizerClient::CServiceImmobilizerClient(std::shared_ptr<CServiceImmobilizerProxyIntf> wrapper)
    : CServiceClientFrame(wrapper, "CServiceImmobilizerClient",
                          ara::log::CreateLogger("ATTC", "Service Immobilizer Client"),
                          {{PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Info,
                            [wrapper] { return std::make_shared<CField_info>(wrapper); }},
                           {PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Notifications,
                            [wrapper] { return std::make_shared<CField_notifications>(wrapper); }}}) {}

std::string CServiceImmobilizerClient::GetInfo_VIN() const {
    try {
        // The cast yields null when there is no field or it has another type. The local shared_ptr
        // keeps the field alive while it is read.
        const auto field = std::dynamic_pointer_cast<CField_info>(Field(PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Info));
        return field ? field->CachedVehicleIdentificationNumber() : std::string();
    } catch (...) {
        m_logger.LogInfo() << "CServiceImmobilizerClient::GetInfo_VIN - FAILED";
        return std::string();
    }
}

bool CServiceImmobilizerClient::GetInfo_IsLocked(bool& isLocked) const {
    try {
        const auto field = std::dynamic_pointer_cast<CField_info>(Field(PNC_IMMOBILIZER_FIELD_TYPE::E_PNC_IMMO_FT_Info));
        if (!field) {
            return false;
        }
        isLocked = field->CachedIsLocked();
        return true;
    } catch (...) {
        m_logger.LogInfo() << "CServiceImmobilizerClient::GetInfo_IsLocked - FAILED";
        return false;
    }
}

bool CServiceImmobilizerClient::GetInfo(boost::any& out, COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const {
    switch (type) {
        case COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_VIN:
            out = GetInfo_VIN();
            return true;
        case COMMON_INFO_DATA_TYPE_DISPATCHER::E_CIDT_ImmobilizerIsLocked: {
            bool isLocked = false;
            const bool answered = GetInfo_IsLocked(isLocked);
            // The flag goes out as int, so a caller must any_cast to int, not bool. Without a
            // field object, out still becomes 0 and only the false result tells this from an
            // unlocked state.
            out = (answered && isLocked) ? 1 : 0;
            return answered;
        }
        default:
            // An unhandled kind leaves out untouched.
            return false;
    }
}

}  // namespace pnc::pnc_service::pnc_immobilizer_clt
