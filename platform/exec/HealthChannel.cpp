/*
 * Passes each health mode to the process-wide recorder, then to the log.
 */
#include "platform/exec/HealthChannel.h"

#include "platform/exec/PlatformCallRecorder.h"
#include "platform/log/Logging.h"

namespace ara::phm {

// The name is copied, so the channel does not need the client afterwards.
HealthChannel::HealthChannel(const Phm_client_interface& client)
    : m_client_name(client.Name()), m_logger(ara::log::CreateLogger("PHMP", "Platform health management")) {}

void HealthChannel::SetHealthMode(std::uint16_t healthChannelId, std::uint32_t mode) {
    // A throw here skips the log line.
    pnc::platform::exec::PlatformCallRecorder::Instance().Record("SetHealthMode", {healthChannelId, mode});
    m_logger.LogDebug() << m_client_name << " SetHealthMode " << healthChannelId << " " << mode;
}

}  // namespace ara::phm
