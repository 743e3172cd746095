/*
 * Reads typed members out of a parsed JSON object. The exported readers share Member, which turns
 * both an absent field and one of another kind into nullptr; each reader then maps that to its own
 * empty result.
 */
#include "zorn_model/descriptions/DescriptionValues.h"

#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"

namespace zorn::server::description_values {

using ara::rest::ogm::Array;
using ara::rest::ogm::Cast;
using ara::rest::ogm::Object;
using ara::rest::ogm::String;

namespace {

// The pointer refers to a value held by the object passed in and must not outlive it.
template <class T>
const T* Member(const Object& object, const std::string& name) {
    const auto* field = object.GetField(name);
    return field != nullptr ? Cast<T>(&field->GetValue()) : nullptr;
}

}  // namespace

const Object* MemberObject(const Object& object, const std::string& name) { return Member<Object>(object, name); }

std::string MemberText(const Object& object, const std::string& name) {
    const auto* text = Member<String>(object, name);
    return text != nullptr ? text->GetValue() : std::string();
}

std::vector<std::string> MemberTexts(const Object& object, const std::string& name) {
    std::vector<std::string> texts;
    if (const auto* array = Member<Array>(object, name)) {
        for (std::size_t i = 0; i < array->Size(); ++i) {
            // Items that are not strings are skipped, so ["a", 1, "b"] reads as "a" and "b".
            if (const auto* text = Cast<String>(&array->At(i))) {
                texts.push_back(text->GetValue());
            }
        }
    }
    return texts;
}

// nullopt keeps an absent number apart from a stored 0, which may be a real bound of a range.
std::optional<std::int64_t> MemberInteger(const Object& object, const std::string& name) {
    const auto* number = Member<ara::rest::ogm::Int>(object, name);
    return number != nullptr ? std::optional<std::int64_t>(number->GetValue()) : std::nullopt;
}

}  // namespace zorn::server::description_values
