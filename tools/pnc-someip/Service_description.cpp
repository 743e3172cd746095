/*
 * Looks up a service's fields, methods and events by exact name through one shared linear search
 * that gives null when nothing matches.
 */
#include "tools/pnc-someip/Service_description.h"

namespace pnc::someip_tool {
namespace {

// The first of several equal names wins. The pointer refers into the vector and lasts only while
// that is unchanged.
template <typename Description>
const Description* Named(const std::vector<Description>& descriptions, const std::string& name) {
    for (const auto& description : descriptions) {
        if (description.name == name) {
            return &description;
        }
    }
    return nullptr;
}

}  // namespace

const Field_description* Service_description::Field(const std::string& fieldName) const { return Named(fields, fieldName); }

const Method_description* Service_description::Method(const std::string& methodName) const {
    return Named(methods, methodName);
}

const Event_description* Service_description::Event(const std::string& eventName) const { return Named(events, eventName); }

}  // namespace pnc::someip_tool
