/*
 * Adapts a shared BotanInterface coder to the Base64Interface that callers use.
 */
#pragma once

#include <memory>
#include <string>

#include "common/Base64Interface.h"
#include "common/BotanInterface.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_common {

// Hands every call unchanged to the coder it shares.
class Base64 : public Base64Interface {
public:
    explicit Base64(std::shared_ptr<BotanInterface> botan);

    std::string Decode(const std::string& input) const override;
    std::string Encode(const std::string& input) const override;
    std::string EncodeSafeURL(const std::string& input) const override;
    std::string DecodeSafeURL(const std::string& input) const override;

private:
    ara::log::Logger& m_logger;
    // The methods can be const although the coder's are not, because constness of this class does
    // not extend to the object pointed to.
    std::shared_ptr<BotanInterface> m_botan;
};

}  // namespace pnc::pnc_common
