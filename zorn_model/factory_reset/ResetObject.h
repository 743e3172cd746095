/*
 * Gives typed access to the fields of one reset element: each accessor names its JSON property and
 * hands over to the base class, which checks and stores the value.
 */
#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedElement.h"

namespace zorn::server::factory_reset {

// A reset domain of the vehicle and the state of its factory reset.
class ResetObject : public DescribedElement {
public:
    // The URI comes before the Uuid because MakeIn passes them to make_shared in that order; Make
    // takes them the other way round.
    ResetObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name);

    // An empty URI becomes the resource path, "/" and the Uuid's text.
    static std::shared_ptr<ResetObject> Make(const std::string& name, const ara::rest::Uuid& uuid,
                                             const ara::rest::Uri& uri);

    bool SetLastReset(const zorn::format::DateTime& value) { return SetDateTime("lastReset", value); }
    std::string GetLastReset() const { return GetProperty("lastReset"); }
    void RemoveLastReset() { RemoveProperty("lastReset"); }
    // The allowed values come from the property's enumeration in the description, so a new value
    // is added there, not here.
    bool SetRestrictionReason(const std::string& value) { return SetEnumerated("restrictionReason", value); }
    std::string GetRestrictionReason() const { return GetProperty("restrictionReason"); }
    void RemoveRestrictionReason() { RemoveProperty("restrictionReason"); }
    bool SetCategory(const std::string& value) { return SetEnumerated("category", value); }
    std::string GetCategory() const { return GetProperty("category"); }
    void RemoveCategory() { RemoveProperty("category"); }
    bool SetIsFactoryDefault(bool value) { return SetBoolean("isFactoryDefault", value); }
    // The flag is read as text, so "" for an absent field stays apart from a stored false.
    std::string GetIsFactoryDefault() const { return GetProperty("isFactoryDefault"); }
    void RemoveIsFactoryDefault() { RemoveProperty("isFactoryDefault"); }
};

}  // namespace zorn::server::factory_reset
