#pragma once

namespace rin::com::runtime {

// The middleware runtime object that the process creates at start-up and
// destroys at the end of main. Creating it starts the shared runtime (worker
// threads, timer) and reports the SOME/IP deployment it will use; the shared
// runtime itself stays until the process ends, because skeletons may stay
// offered until then.
class Component_singleton {
public:
    Component_singleton();
    Component_singleton(const Component_singleton&) = delete;
    Component_singleton& operator=(const Component_singleton&) = delete;
};

}  // namespace rin::com::runtime
