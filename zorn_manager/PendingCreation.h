#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/zorn/common/BaseXObject.h"

namespace pnc::pnc_zorn::resource_handlers {

// A client's creation on a resource, from its pre-add check to its post-add
// callback. The zorn library runs one creation per resource at a time over
// that stretch, so the check records the new element with the reference it
// names and the post-add callback takes them back: two creations never mix
// their references, and an element the program adds itself (whose post-add
// callbacks the library runs too) is not taken for a client's creation.
class PendingCreation {
public:
    // Replaces an earlier record, whose creation was refused after the check.
    void Record(const std::shared_ptr<zorn::BaseXObject>& element, std::string reference);
    // The reference recorded with this element, forgotten from then on;
    // nothing for any other element.
    std::optional<std::string> Take(const std::shared_ptr<zorn::BaseXObject>& element);

private:
    // A program's addition runs its post-add callbacks on its own thread,
    // beside a client's creation.
    std::mutex m_mutex;
    std::weak_ptr<zorn::BaseXObject> m_element;
    std::string m_reference;
};

}  // namespace pnc::pnc_zorn::resource_handlers
