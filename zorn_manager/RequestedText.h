#pragma once

#include <string>

#include "platform/zorn/common/rest/ogm/Object.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"

namespace pnc::pnc_zorn {

// The text of a client request's field; nothing when the request has no such
// field or the field holds no text.
inline const std::string* RequestedTextField(const ara::rest::ogm::Object& request, const std::string& name) {
    const auto* field = request.GetField(name);
    const auto* text = field != nullptr ? ara::rest::ogm::Cast<ara::rest::ogm::String>(&field->GetValue()) : nullptr;
    return text != nullptr ? &text->GetValue() : nullptr;
}

// The same text; "" when there is none.
inline std::string RequestedText(const ara::rest::ogm::Object& request, const std::string& name) {
    const std::string* text = RequestedTextField(request, name);
    return text != nullptr ? *text : std::string();
}

}  // namespace pnc::pnc_zorn
