/*
 * Passes a reported state to the process-wide recorder and then to the log.
 */
#include "platform/exec/ApplicationClient.h"

#include <cstdint>

#include "platform/exec/PlatformCallRecorder.h"
#include "platform/log/Logging.h"

namespace ara::exec {
namespace {

const char* StateName(ApplicationState state) {
    switch (state) {
        case ApplicationState::kRunning:
            return "kRunning";
        case ApplicationState::kTerminating:
            return "kTerminating";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "unknow";
}

}  // namespace

ApplicationClient::ApplicationClient()
    : m_logger(ara::log::CreateLogger("EXEC", "Execution management client")) {}

void ApplicationClient::ReportApplicationState(ApplicationState state) {
    // Recording comes first: when it throws, the exception reaches the caller and no log line is
    // written.
    pnc::platform::exec::PlatformCallRecorder::Instance().Record("ReportApplicationState",
                                                                 {static_cast<std::uint32_t>(state)});
    m_logger.LogDebug() << "ReportApplicationState " << StateName(state);
}

}  // namespace ara::exec
