#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/zorn/common/rest/ogm/Object.h"

// Reads of the members of a parsed service description; a member that is
// absent or of another kind reads as nothing.
namespace zorn::server::description_values {

const ara::rest::ogm::Object* MemberObject(const ara::rest::ogm::Object& object, const std::string& name);
// "" when absent.
std::string MemberText(const ara::rest::ogm::Object& object, const std::string& name);
// The texts of an array member; empty when absent.
std::vector<std::string> MemberTexts(const ara::rest::ogm::Object& object, const std::string& name);
std::optional<std::int64_t> MemberInteger(const ara::rest::ogm::Object& object, const std::string& name);

}  // namespace zorn::server::description_values
