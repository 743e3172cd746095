#pragma once

#include <cstdint>
#include <string>

#include "platform/exec/Phm_client_interface.h"
#include "platform/log/Logger.h"

namespace ara::phm {

// Reports checkpoints of supervised work. Here a checkpoint is logged at
// debug level and recorded (PlatformCallRecorder, operation
// "CheckpointReached", arguments entity and checkpoint); it throws when a
// test made it fail.
class SupervisionEntity {
public:
    explicit SupervisionEntity(const Phm_client_interface& client);

    void CheckpointReached(std::uint16_t supervisionEntityId, std::uint16_t checkpointId);

private:
    std::string m_client_name;
    ara::log::Logger& m_logger;
};

}  // namespace ara::phm
