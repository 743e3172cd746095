#pragma once

#include <string>
#include <vector>

#include "zorn_model/described/DescribedElement.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The properties that switch controls and switch indications have alike: the
// values the switch may take, its value, why it is restricted and which mode
// it is ("type"). Each kind checks them against its own description.
class SwitchElement : public DescribedElement {
public:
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

protected:
    using DescribedElement::DescribedElement;
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
