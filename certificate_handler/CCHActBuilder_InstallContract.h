#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "certificate_handler/CCHAct_InstallContract.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Sets the inputs of a contract installation; texts carry raw octets (no
// Base64 or hexadecimal). Once the action is taken the setters do nothing.
class CCHActBuilder_InstallContract {
public:
    CCHActBuilder_InstallContract();
    virtual ~CCHActBuilder_InstallContract() = default;

    CCHActBuilder_InstallContract& contr_memory_idx(const std::uint8_t& index);
    // Each text's octets become one certificate, ahead of those already set.
    CCHActBuilder_InstallContract& contr_signature_crt_chain(const std::vector<std::string>& chain);
    CCHActBuilder_InstallContract& contr_signature_crt_chain(const ByteStringList& chain);
    CCHActBuilder_InstallContract& contr_signature_encrypted_pk(const ByteString& encrypted_key);
    CCHActBuilder_InstallContract& contr_signature_encrypted_pk(const std::string& encrypted_key);
    CCHActBuilder_InstallContract& dh_public_key(const ByteString& public_key);
    CCHActBuilder_InstallContract& dh_public_key(const std::string& public_key);
    CCHActBuilder_InstallContract& emaid(const std::string& emaid);
    std::unique_ptr<CCHAct_InstallContract> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_InstallContract> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act
