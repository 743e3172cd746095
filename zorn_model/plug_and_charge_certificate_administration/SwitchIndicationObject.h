#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zorn_model/described/DescribedElement.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// A mode that only the system sets (its "type" says which).
class SwitchIndicationObject : public DescribedElement {
public:
    SwitchIndicationObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name);

    // An empty URI becomes the resource path, "/" and the Uuid's text.
    static std::shared_ptr<SwitchIndicationObject> Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                        const ara::rest::Uri& uri);

    bool SetSwitchValueConfiguration(const std::vector<std::string>& values) {
        return SetEnumeratedTexts("switchValueConfiguration", values);
    }
    std::string GetSwitchValueConfiguration() const { return GetProperty("switchValueConfiguration"); }
    void RemoveSwitchValueConfiguration() { RemoveProperty("switchValueConfiguration"); }
    bool SetSwitchValue(const std::string& value) { return SetEnumerated("switchValue", value); }
    std::string GetSwitchValue() const { return GetProperty("switchValue"); }
    void RemoveSwitchValue() { RemoveProperty("switchValue"); }
    bool SetRestrictionReason(const std::string& value) { return SetEnumerated("restrictionReason", value); }
    std::string GetRestrictionReason() const { return GetProperty("restrictionReason"); }
    void RemoveRestrictionReason() { RemoveProperty("restrictionReason"); }
    bool SetType(const std::string& value) { return SetEnumerated("type", value); }
    std::string GetType() const { return GetProperty("type"); }
    void RemoveType() { RemoveProperty("type"); }
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
