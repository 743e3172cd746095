#pragma once

#include <cstdint>
#include <string>

#include "platform/exec/Phm_client_interface.h"
#include "platform/log/Logger.h"

namespace ara::phm {

// Reports the process's health mode. Here a mode is logged at debug level and
// recorded (PlatformCallRecorder, operation "SetHealthMode", arguments
// channel and mode); it throws when a test made it fail.
class HealthChannel {
public:
    explicit HealthChannel(const Phm_client_interface& client);

    void SetHealthMode(std::uint16_t healthChannelId, std::uint32_t mode);

private:
    std::string m_client_name;
    ara::log::Logger& m_logger;
};

}  // namespace ara::phm
