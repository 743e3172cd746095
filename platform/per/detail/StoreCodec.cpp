/*
 * Translates between the storage's map and its JSON text. Encode wraps the entries from
 * EncodeValue in an object carrying format and version; Decode checks that frame before passing
 * each entry to DecodeValue. Both directions take type names from one table. Decoding is strict:
 * the first mismatch ends in Refuse, so a caller gets the full map or an exception, not a part of
 * it.
 */
#include "platform/per/detail/StoreCodec.h"

#include <botan/base64.h>
#include <botan/exceptn.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/detail/Utf8.h"

namespace ara::per::detail {
namespace {

constexpr const char* kFormat = "pnc-kvs";
constexpr int kVersion = 1;

struct TypeName {
    KvsType::Type type;
    const char* name;
    // Largest number DecodeValue accepts for the unsigned types; the bool and text branches do not
    // consult it.
    std::uint32_t maximum;
};

// These names are written into files, so changing one makes existing entries of that type
// unreadable.
constexpr TypeName kTypeNames[] = {
    {KvsType::Type::kBoolean, "bool", 1},
    {KvsType::Type::kUInt8, "u8", std::numeric_limits<std::uint8_t>::max()},
    {KvsType::Type::kUInt16, "u16", std::numeric_limits<std::uint16_t>::max()},
    {KvsType::Type::kUInt32, "u32", std::numeric_limits<std::uint32_t>::max()},
    {KvsType::Type::kString, "text", 0},
};

const char* NameOf(KvsType::Type type) {
    for (const auto& entry : kTypeNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    return "";
}

// Being noreturn lets the decoding functions end in a call to it without returning a value.
[[noreturn]] void Refuse(const std::string& origin, const std::string& why) {
    throw ExceptionPhysicalStorageError(origin + " is corrupt or not a key-value storage (" + why +
                                        "); left untouched");
}

KvsType DecodeText(const nlohmann::json& entry, const std::string& origin) {
    const bool plain = entry.contains("value");
    const bool coded = entry.contains("base64");
    // `plain == coded` holds when both members are there or neither is. The size of 2 counts
    // "type" and the one value member, so an extra member is refused too.
    if (plain == coded || entry.size() != 2) {
        Refuse(origin, "a text entry needs exactly one of value and base64");
    }
    const auto& text = plain ? entry["value"] : entry["base64"];
    if (!text.is_string()) {
        Refuse(origin, "a text entry holds no string");
    }
    if (plain) {
        return KvsType(text.get<std::string>());
    }
    try {
        const auto bytes = Botan::base64_decode(text.get<std::string>());
        return KvsType(std::string(bytes.begin(), bytes.end()));
    } catch (const Botan::Exception&) {
        Refuse(origin, "bad Base64");
    }
}

}  // namespace

std::string StoreCodec::Encode(const std::map<std::string, KvsType>& entries) {
    // Starting from an object makes an empty storage encode as {} rather than null, which Decode
    // would refuse.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : entries) {
        values[key] = EncodeValue(value);
    }
    const nlohmann::json document{{"format", kFormat}, {"version", kVersion}, {"entries", values}};
    // dump throws on strings that are not UTF-8, hence the rule for keys and the Base64 form for
    // other text.
    return document.dump(1) + "\n";
}

std::map<std::string, KvsType> StoreCodec::Decode(const std::string& text, const std::string& origin) {
    // The last argument turns parse exceptions off; bad text yields a discarded value, tested
    // next.
    const auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        Refuse(origin, "not a JSON object");
    }
    // Each `contains` must come before its lookup: operator[] on a const JSON object requires the
    // key to exist.
    if (!document.contains("format") || document["format"] != kFormat || !document.contains("version") ||
        document["version"] != kVersion || !document.contains("entries") || !document["entries"].is_object()) {
        Refuse(origin, "not our format");
    }
    std::map<std::string, KvsType> entries;
    for (const auto& [key, entry] : document["entries"].items()) {
        entries.emplace(key, DecodeValue(entry, origin));
    }
    return entries;
}

nlohmann::json StoreCodec::EncodeValue(const KvsType& value) {
    nlohmann::json entry{{"type", NameOf(value.GetType())}};
    switch (value.GetType()) {
        case KvsType::Type::kBoolean:
            entry["value"] = value.GetBool();
            break;
        case KvsType::Type::kString: {
            const std::string text = value.GetString();
            if (IsValidUtf8(text)) {
                entry["value"] = text;
            } else {
                entry["base64"] = Botan::base64_encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
            }
            break;
        }
        // The unsigned types end here. So does an absent value, for which GetUInt throws
        // ExceptionLogicError, so no entry without a type name is produced.
        default:
            entry["value"] = value.GetUInt();
            break;
    }
    return entry;
}

KvsType StoreCodec::DecodeValue(const nlohmann::json& entry, const std::string& origin) {
    if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
        Refuse(origin, "an entry without type");
    }
    const std::string typeName = entry["type"].get<std::string>();
    for (const auto& known : kTypeNames) {
        if (typeName != known.name) {
            continue;
        }
        if (known.type == KvsType::Type::kString) {
            return DecodeText(entry, origin);
        }
        if (entry.size() != 2 || !entry.contains("value")) {
            Refuse(origin, "a " + typeName + " entry without value");
        }
        const auto& value = entry["value"];
        if (known.type == KvsType::Type::kBoolean) {
            if (!value.is_boolean()) {
                Refuse(origin, "a bool entry holds no bool");
            }
            return KvsType(value.get<bool>());
        }
        // Negative numbers and fractions fail the first test. The range is compared in 64 bits
        // before narrowing: 300 is refused for "u8", and 4294967297 for "u32" instead of being cut
        // to 1.
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() > known.maximum) {
            Refuse(origin, "a " + typeName + " entry out of range");
        }
        const auto number = value.get<std::uint32_t>();
        // The casts pick the KvsType constructor and with it the type tag, so a value keeps its
        // width through a write and a read.
        switch (known.type) {
            case KvsType::Type::kUInt8:
                return KvsType(static_cast<std::uint8_t>(number));
            case KvsType::Type::kUInt16:
                return KvsType(static_cast<std::uint16_t>(number));
            default:
                return KvsType(number);
        }
    }
    // Reached only when no name in the table matched.
    Refuse(origin, "unknown entry type " + typeName);
}

}  // namespace ara::per::detail
