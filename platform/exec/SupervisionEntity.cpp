/*
 * Passes each checkpoint on twice: first to the process-wide call recorder, then as a debug log
 * line that names the client.
 */
#include "platform/exec/SupervisionEntity.h"

#include "platform/exec/PlatformCallRecorder.h"
#include "platform/log/Logging.h"

namespace ara::phm {

SupervisionEntity::SupervisionEntity(const Phm_client_interface& client)
    : m_client_name(client.Name()), m_logger(ara::log::CreateLogger("PHMP", "Platform health management")) {}

void SupervisionEntity::CheckpointReached(std::uint16_t supervisionEntityId, std::uint16_t checkpointId) {
    // Recorded before it is logged, so a throw from the recorder leaves the debug line unwritten.
    pnc::platform::exec::PlatformCallRecorder::Instance().Record("CheckpointReached",
                                                                 {supervisionEntityId, checkpointId});
    m_logger.LogDebug() << m_client_name << " CheckpointReached " << supervisionEntityId << " " << checkpointId;
}

}  // namespace ara::phm
