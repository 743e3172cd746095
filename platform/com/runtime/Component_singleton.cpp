#include "platform/com/runtime/Component_singleton.h"

#include <stdexcept>

#include "platform/com/Com_log.h"
#include "platform/com/runtime/Runtime.h"
#include "platform/com/transport/Deployment.h"

namespace rin::com::runtime {

Component_singleton::Component_singleton() {
    rin::com::someip::Runtime::Instance();
    try {
        const auto deployment = rin::com::someip::Deployment::Load();
        ComLog().LogInfo() << "Component_singleton: " << deployment.Services().size()
                           << " service instances deployed in " << deployment.Origin();
    } catch (const std::invalid_argument& error) {
        // Every skeleton and search will report it again; the process keeps going without them.
        ComLog().LogError() << "Component_singleton: " << error.what();
    }
}

}  // namespace rin::com::runtime
