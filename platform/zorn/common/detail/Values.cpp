/*
 * Converts between model values and plain text, and makes the starting value for each kind. The
 * functions keep no state and choose by the value's kind, so a new kind has to be considered in
 * TextOf and DefaultValueOf.
 */
#include "platform/zorn/common/detail/Values.h"

#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/ogm/Null.h"
#include "platform/zorn/common/rest/ogm/Object.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

namespace zorn::detail {

using namespace ara::rest;

std::string TextOf(const ogm::Value& value) {
    // Each case has already established the kind, so its cast result is used without a null check.
    // Reals, nulls, objects and arrays go through the serializer. The text does not reveal the
    // kind: the string 5 and the integer 5 both give 5.
    switch (value.GetKind()) {
        case ogm::Kind::kString:
            return ogm::Cast<ogm::String>(&value)->GetValue();
        case ogm::Kind::kBool:
            return ogm::Cast<ogm::Bool>(&value)->GetValue() ? "true" : "false";
        case ogm::Kind::kInt:
            return std::to_string(ogm::Cast<ogm::Int>(&value)->GetValue());
        default:
            return serialize::JSONSerializer().SerializeValue(value);
    }
}

// A missing field, a field of another kind and an empty string all give the same result; callers
// that must tell them apart need GetField.
std::string StringFieldText(const ogm::Object& object, const std::string& name) {
    const auto* field = object.GetField(name);
    const auto* text = field != nullptr ? ogm::Cast<ogm::String>(&field->GetValue()) : nullptr;
    return text != nullptr ? text->GetValue() : std::string();
}

std::unique_ptr<ogm::Value> DefaultValueOf(ogm::Kind kind) {
    switch (kind) {
        case ogm::Kind::kString:
            return std::make_unique<ogm::String>();
        case ogm::Kind::kBool:
            return std::make_unique<ogm::Bool>(false);
        case ogm::Kind::kInt:
            return std::make_unique<ogm::Int>(0);
        case ogm::Kind::kReal:
            return std::make_unique<ogm::Real>(0.0);
        case ogm::Kind::kObject:
            return std::make_unique<ogm::Object>();
        case ogm::Kind::kArray:
            return std::make_unique<ogm::Array>();
        // Leaves the switch for the shared return below, which also gives a value to a kind that
        // no case covers.
        case ogm::Kind::kNull:
            break;
    }
    return std::make_unique<ogm::Null>();
}

}  // namespace zorn::detail
