#pragma once

#include <functional>

namespace rin::com::someip {

// Decides when and where a skeleton's received calls run. Calls catch what they throw themselves.
class Method_processor {
public:
    virtual ~Method_processor() = default;
    virtual void Dispatch(std::function<void()> call) = 0;
};

}  // namespace rin::com::someip
