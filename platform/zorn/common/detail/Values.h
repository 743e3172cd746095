#pragma once

#include <memory>
#include <string>

#include "platform/zorn/common/rest/ogm/Object.h"
#include "platform/zorn/common/rest/ogm/Value.h"

namespace zorn::detail {

// The text a field read gives: a string as it is, true/false, a number in
// decimal, anything else as compact JSON.
std::string TextOf(const ara::rest::ogm::Value& value);

// The text of `object`'s string field `name`; "" when it has no such field or
// the field holds no string.
std::string StringFieldText(const ara::rest::ogm::Object& object, const std::string& name);

// The value a newly added field of a kind starts with: "", false, 0, 0.0,
// null, {} or [].
std::unique_ptr<ara::rest::ogm::Value> DefaultValueOf(ara::rest::ogm::Kind kind);

}  // namespace zorn::detail
