#pragma once

#include <memory>

#include "app/CCallbackRoutineDispatcher.h"
#include "app/CPnCFacadeElement.h"
#include "common/PncComponentType.h"
#include "common/PncElementType.h"

namespace pnc {

// Base of every component: initialised once, run, stopped, ended. The
// component manager creates components, hands them to one another and reads
// the two flags to skip a repeated InitComponentsFactory or Run.
//
// Contract for overrides: InitComponentsFactory works only while the
// factory-done flag is clear and then sets it; Run does nothing while running
// and sets the flag once its work has started; Stop clears the flag and ends
// the component's own threads and timers.
class CPnCFacadeComponent : public routine_intf::CCallbackRoutineDispatcher {
public:
    ~CPnCFacadeComponent() override = default;

    virtual void Run();
    virtual void Stop();
    virtual void InitComponentsFactory() = 0;
    // A receiver keeps what it needs as a pointer to the interface it needs and
    // ignores kinds it does not expect. The defaults ignore everything.
    virtual void SetElementRef(pnc_utilities::PNC_ELEMENT_TYPE& kind, std::shared_ptr<CPnCFacadeElement> element);
    virtual void SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                                 std::shared_ptr<CPnCFacadeComponent> component);

    bool IsFactoryDone() const { return m_factory_done; }
    bool IsRunning() const { return m_running; }

protected:
    // Both written only by the main thread, during start-up and stop.
    bool m_factory_done = false;
    bool m_running = false;
};

}  // namespace pnc
