/*
 * Fills the routine map that the ExecuteCallbackRoutine templates look up, and writes their
 * failure line, which keeps the logging include out of the template header.
 */
#include "app/CCallbackRoutineDispatcher.h"

#include "platform/log/Logging.h"

namespace pnc::routine_intf {

void CCallbackRoutineDispatcher::EndAllStuff() {
    if (!m_ended) {
        m_ended = true;
    }
}

void CCallbackRoutineDispatcher::RegisterCallbackRoutine(RoutineKind kind, boost::any routine) {
    m_routines[kind] = std::move(routine);
}

void CCallbackRoutineDispatcher::LogFailure(const char* form) {
    ara::log::DefaultLogger().LogInfo() << "905X CCallbackRoutineDispatcher::ExecuteCallbackRoutine " << form
                                        << " - FAILED";
}

}  // namespace pnc::routine_intf
