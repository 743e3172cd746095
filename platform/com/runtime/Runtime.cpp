#include "platform/com/runtime/Runtime.h"

#include "platform/com/proxy/Service_finder.h"

namespace rin::com::someip {

Runtime& Runtime::Instance() {
    // Never destroyed: threads of skeletons that stay offered until exit still use it while statics go.
    static Runtime* runtime = new Runtime();
    return *runtime;
}

Runtime::Runtime() : m_workers(kMaxWorkerThreads), m_finder(std::make_unique<Service_finder>()) {}

std::uint16_t Runtime::NextClientId() {
    return static_cast<std::uint16_t>(m_nextClientId.fetch_add(1) % 0xFFFF + 1);
}

}  // namespace rin::com::someip
