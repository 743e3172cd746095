/*
 * Converts between JSON text and ogm graphs by way of an nlohmann::ordered_json tree. Reading runs
 * CheckDepth over the raw text, then the parser, then FromJson; writing runs ToJson and dumps the
 * tree. The Deserialize and Serialize overloads are built on DeserializeValue and SerializeValue
 * and add the rule that the top level is an object. Text that is refused comes out as
 * std::invalid_argument.
 */
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

#include <nlohmann/json.hpp>

#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "platform/zorn/common/rest/Allocator.h"
#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/ogm/Null.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"

namespace ara::rest::serialize {
namespace {

using Json = nlohmann::ordered_json;

// Calls `visit` with every character of the text that stands outside a
// string, without parsing it.
template <class Visit>
void ForEachOutsideStrings(std::string_view text, Visit visit) {
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so the quote in \" does not end the string. After a
                // backslash at the very end of the text, i passes size() and the loop stops.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else {
            visit(c);
        }
    }
}

// Counts bracket nesting before anything is built, so that a hostile body
// cannot make the conversion below recurse without bound.
void CheckDepth(const std::string& text) {
    std::size_t depth = 0;
    ForEachOutsideStrings(text, [&depth](char c) {
        if (c == '[' || c == '{') {
            // With kMaxDepth at 64, the 64th open bracket passes and the 65th throws.
            if (++depth > JSONSerializer::kMaxDepth) {
                throw std::invalid_argument("JSON: nested too deeply");
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only above 0, so a stray closing bracket cannot wrap the unsigned count;
            // refusing such text is left to the parser.
            --depth;
        }
    });
}

// Recurses once for each level of arrays and objects; DeserializeValue bounds that by calling
// CheckDepth first.
std::unique_ptr<ogm::Value> FromJson(const Json& json) {
    switch (json.type()) {
        case Json::value_t::null:
            return std::make_unique<ogm::Null>();
        case Json::value_t::boolean:
            return std::make_unique<ogm::Bool>(json.get<bool>());
        case Json::value_t::number_integer:
            return std::make_unique<ogm::Int>(json.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            const auto value = json.get<std::uint64_t>();
            // The parser hands non-negative integers over as unsigned. 9223372036854775807 still
            // becomes an Int; 9223372036854775808 does not fit and becomes a Real, where large
            // values can lose their low digits.
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return std::make_unique<ogm::Real>(static_cast<double>(value));
            }
            return std::make_unique<ogm::Int>(static_cast<std::int64_t>(value));
        }
        case Json::value_t::number_float:
            return std::make_unique<ogm::Real>(json.get<double>());
        case Json::value_t::string:
            return std::make_unique<ogm::String>(json.get<std::string>());
        case Json::value_t::array: {
            auto array = std::make_unique<ogm::Array>();
            for (const auto& item : json) {
                array->Append(FromJson(item));
            }
            return array;
        }
        case Json::value_t::object: {
            auto object = std::make_unique<ogm::Object>();
            for (const auto& [name, value] : json.items()) {
                object->Set(name, FromJson(value));
            }
            return object;
        }
        default:
            throw std::invalid_argument("JSON: value of no known kind");
    }
}

// Each Cast below is dereferenced without a check because the switch has just matched its kind.
Json ToJson(const ogm::Value& value) {
    switch (value.GetKind()) {
        case ogm::Kind::kNull:
            return nullptr;
        case ogm::Kind::kBool:
            return ogm::Cast<ogm::Bool>(&value)->GetValue();
        case ogm::Kind::kInt:
            return ogm::Cast<ogm::Int>(&value)->GetValue();
        case ogm::Kind::kReal:
            return ogm::Cast<ogm::Real>(&value)->GetValue();
        case ogm::Kind::kString:
            return ogm::Cast<ogm::String>(&value)->GetValue();
        case ogm::Kind::kArray: {
            const auto& array = *ogm::Cast<ogm::Array>(&value);
            // Starts as an explicit array because a default Json is null: an empty Array must come
            // out as [] and not as null. The object case below does the same for {}.
            Json json = Json::array();
            for (std::size_t i = 0; i < array.Size(); ++i) {
                json.push_back(ToJson(array.At(i)));
            }
            return json;
        }
        case ogm::Kind::kObject: {
            Json json = Json::object();
            for (const auto& field : ogm::Cast<ogm::Object>(&value)->GetFields()) {
                json[field.GetName()] = ToJson(field.GetValue());
            }
            return json;
        }
    }
    return nullptr;
}

}  // namespace

std::size_t JSONSerializer::CountMembers(std::string_view text) {
    std::size_t members = 0;
    // {"a":1,"b":{"c":"x:y"}} gives 3: the colon in "x:y" stands inside a string.
    ForEachOutsideStrings(text, [&members](char c) { members += c == ':' ? 1 : 0; });
    return members;
}

std::unique_ptr<ogm::Value> JSONSerializer::DeserializeValue(const std::string& text) const {
    CheckDepth(text);
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::exception& error) {
        // Callers see one exception type for bad text, whether the depth check or the parser
        // refused it.
        throw std::invalid_argument(std::string("JSON: ") + error.what());
    }
    return FromJson(json);
}

std::string JSONSerializer::SerializeValue(const ogm::Value& value) const {
    // Texts that are not UTF-8 are written with replacement characters rather
    // than failing the whole reply.
    return ToJson(value).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::shared_ptr<ogm::Object> JSONSerializer::Deserialize(const std::string& text) const {
    auto value = DeserializeValue(text);
    auto* object = ogm::Cast<ogm::Object>(value.get());
    if (object == nullptr) {
        throw std::invalid_argument("JSON: the text is no object");
    }
    // `object` points into `value`, so it is handed over as an rvalue rather than cloned; the node
    // left behind is freed with `value`.
    return MakeSharedPointer<ogm::Object>(GetDefaultAllocator(), std::move(*object));
}

std::shared_ptr<ogm::Object> JSONSerializer::Deserialize(std::istream& in) const {
    // The extra parentheses keep this from being read as a function declaration. The stream is
    // read to its end, whitespace included.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Deserialize(text);
}

std::string JSONSerializer::Serialize(const ogm::Object* object) const {
    return object != nullptr ? SerializeValue(*object) : SerializeValue(ogm::Object());
}

std::string JSONSerializer::Serialize(const ogm::Object& object) const { return SerializeValue(object); }

void JSONSerializer::Serialize(std::ostream& out, const ogm::Object* object) const { out << Serialize(object); }

}  // namespace ara::rest::serialize
