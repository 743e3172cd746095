#pragma once

#include "platform/exec/ApplicationState.h"
#include "platform/log/Logger.h"

namespace ara::exec {

// The process's link to execution management. Here a report is logged at
// debug level and recorded (PlatformCallRecorder, operation
// "ReportApplicationState"); it throws when a test made it fail.
class ApplicationClient {
public:
    ApplicationClient();

    void ReportApplicationState(ApplicationState state);

private:
    ara::log::Logger& m_logger;
};

}  // namespace ara::exec
