#pragma once

#include <memory>

namespace zorn {

class BaseXObject;

// Hears of the changes of the objects below the point where it is installed
// (a server installs one on each of its services to push events).
// Implementations must not call back into the model or into program code.
class ChangeObserver {
public:
    enum class Change { kAdded, kUpdated, kRemoved };

    virtual ~ChangeObserver() = default;
    virtual void OnChange(const std::shared_ptr<BaseXObject>& object, Change change) = 0;
};

}  // namespace zorn
