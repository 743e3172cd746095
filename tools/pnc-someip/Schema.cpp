/*
 * Parses schema texts as JSON and turns them into service descriptions, checking them on the way
 * so that a bad type or tag is reported at load time. Small readers fetch one key each and throw
 * std::invalid_argument with a `where` text that grows from the schema's origin to the service and
 * on to the member. Within a service the records are read first and checked together, because
 * fields, methods and events refer to them by name. Finished services are collected in one list,
 * which lookups search in order.
 */
#include "tools/pnc-someip/Schema.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tools/pnc-someip/Type_name.h"

namespace pnc::someip_tool {
namespace {

using nlohmann::json;
using rin::com::someip::serialization::IsComplex;
using rin::com::someip::serialization::Tlv_tag;

// Every condition is tested before the value is read, so a fault surfaces as std::invalid_argument
// with its place rather than as the JSON library's own exception type.
std::string Text(const json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_string()) {
        throw std::invalid_argument(where + ": \"" + key + "\" must be a text");
    }
    return object.at(key).get<std::string>();
}

// The parser stores only non-negative integers as unsigned, so -1 and 1.5 are refused. The range
// is tested on 64 bits before narrowing; otherwise 65537 would pass as 1.
std::uint16_t Number(const json& object, const char* key, const std::string& where) {
    if (!object.contains(key) || !object.at(key).is_number_unsigned() || object.at(key).get<std::uint64_t>() > 0x7FFF) {
        throw std::invalid_argument(where + ": \"" + key + "\" must be a number from 0 to 32767");
    }
    return object.at(key).get<std::uint16_t>();
}

// A missing key counts as an empty list, which makes lists optional. The result refers into
// `object` or to the static empty array, so it must not outlive `object`.
const json& List(const json& object, const char* key, const std::string& where) {
    static const json empty = json::array();
    if (!object.contains(key)) {
        return empty;
    }
    if (!object.at(key).is_array()) {
        throw std::invalid_argument(where + ": \"" + key + "\" must be a list");
    }
    return object.at(key);
}

// Base 16 accepts the digits with or without "0x". Trailing characters are refused because `used`
// then falls short of the size: "20zz" stops at 2 of 4.
Tlv_tag ParseTag(const std::string& text, const std::string& where) {
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 16);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value > 0x7FFF) {
        throw std::invalid_argument(where + ": tag \"" + text + "\" must be hexadecimal below 0x8000");
    }
    // High byte first: 0x2000 becomes 0x20 and 0x00.
    return Tlv_tag(static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value));
}

// Throws unless the type names something the codec can handle in this service.
void CheckType(const std::string& type, const Service_description& service, bool allowRecord, const std::string& where) {
    const Type_name name(type);
    // The element is checked with records allowed again, so a record member may be a vector of
    // records even though it may not be a record itself.
    if (name.GetKind() == Type_name::Kind::vector) {
        CheckType(name.Inner(), service, true, where);
    } else if (name.GetKind() == Type_name::Kind::record) {
        if (service.records.count(name.Inner()) == 0) {
            throw std::invalid_argument(where + ": unknown type \"" + type + "\"");
        }
        if (!allowRecord) {
            throw std::invalid_argument(where + ": a record inside a record is not supported");
        }
    }
}

// The single key decides the layout: exactly one of "tlv" and "fixed" may be present, and no other
// key beside it.
Record_description ParseRecord(const json& object, const std::string& where) {
    Record_description record;
    if (!object.is_object() || object.size() != 1 || (!object.contains("tlv") && !object.contains("fixed"))) {
        throw std::invalid_argument(where + ": a type is {\"tlv\": [...]} or {\"fixed\": [...]}");
    }
    record.tlv = object.contains("tlv");
    for (const json& member : List(object, record.tlv ? "tlv" : "fixed", where)) {
        Member_description description{Text(member, "name", where), std::nullopt, Text(member, "type", where)};
        // Tags are read for tlv records only. CheckRecords relies on this: a member without a tag
        // belongs to a fixed record.
        if (record.tlv) {
            description.tag = ParseTag(Text(member, "tag", where), where + ", member " + description.name);
        }
        record.members.push_back(std::move(description));
    }
    return record;
}

// Runs once all records of the service are known, so a member may name a record whatever order the
// two are defined in.
void CheckRecords(const Service_description& service, const std::string& where) {
    for (const auto& [recordName, record] : service.records) {
        for (const auto& member : record.members) {
            const std::string memberWhere = where + ", " + recordName + "." + member.name;
            CheckType(member.type, service, false, memberWhere);
            if (!member.tag) {
                if (!Type_name(member.type).BaseWireType()) {
                    throw std::invalid_argument(memberWhere + ": fixed records hold base types only");
                }
                continue;
            }
            const auto wireType = Type_name(member.type).BaseWireType();
            // A base type has one wire type, which the tag must match exactly; for other types the
            // tag may carry any of the complex wire types.
            if (wireType ? member.tag->WireType() != *wireType : !IsComplex(member.tag->WireType())) {
                throw std::invalid_argument(memberWhere + ": the tag's wire type does not fit the type");
            }
        }
    }
}

Service_description ParseService(const json& object, const std::string& where) {
    Service_description service;
    service.name = Text(object, "name", where);
    // Without an alias the name stands in, so later messages and lookups can use the alias
    // unconditionally.
    service.alias = object.contains("alias") ? Text(object, "alias", where) : service.name;
    const std::string serviceWhere = where + ", " + service.alias;
    // Types come before everything else because CheckType looks names up in service.records; a
    // field checked earlier would find its record unknown.
    if (object.contains("types")) {
        for (const auto& item : object.at("types").items()) {
            service.records.emplace(item.key(), ParseRecord(item.value(), serviceWhere + ", type " + item.key()));
        }
    }
    CheckRecords(service, serviceWhere);
    for (const json& field : List(object, "fields", serviceWhere)) {
        Field_description description{Text(field, "name", serviceWhere), Text(field, "type", serviceWhere),
                                      Number(field, "get", serviceWhere), Number(field, "notify", serviceWhere),
                                      std::nullopt};
        if (field.contains("set")) {
            description.setMethod = Number(field, "set", serviceWhere);
        }
        CheckType(description.type, service, true, serviceWhere + ", field " + description.name);
        service.fields.push_back(std::move(description));
    }
    for (const json& method : List(object, "methods", serviceWhere)) {
        Method_description description{Text(method, "name", serviceWhere), Number(method, "id", serviceWhere), {}, {}};
        for (const json& argument : List(method, "arguments", serviceWhere)) {
            if (!argument.is_string()) {
                throw std::invalid_argument(serviceWhere + ", method " + description.name + ": arguments are type names");
            }
            description.arguments.push_back(argument.get<std::string>());
            CheckType(description.arguments.back(), service, true, serviceWhere + ", method " + description.name);
        }
        // A method without "output" keeps an empty output type, which Service_client::Call reads
        // as a reply without data.
        if (method.contains("output")) {
            description.output = Text(method, "output", serviceWhere);
            CheckType(description.output, service, true, serviceWhere + ", method " + description.name);
        }
        service.methods.push_back(std::move(description));
    }
    for (const json& event : List(object, "events", serviceWhere)) {
        Event_description description{Text(event, "name", serviceWhere), Number(event, "id", serviceWhere),
                                      Text(event, "type", serviceWhere)};
        CheckType(description.type, service, true, serviceWhere + ", event " + description.name);
        service.events.push_back(std::move(description));
    }
    return service;
}

}  // namespace

void Schema::Add(const std::string& text, const std::string& origin) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {
        throw std::invalid_argument("schema " + origin + " is not valid JSON: " + error.what());
    }
    if (!document.is_object() || !document.contains("services")) {
        throw std::invalid_argument("schema " + origin + ": expected {\"services\": [...]}");
    }
    // Services are appended one by one, so those ahead of a faulty one are already in the list
    // when the exception leaves.
    for (const json& service : List(document, "services", "schema " + origin)) {
        m_services.push_back(ParseService(service, "schema " + origin));
    }
}

// The first match wins, so a service added earlier hides a later one of the same name or alias.
// The pointer refers into m_services, and a later Add may move the elements and invalidate it.
const Service_description* Schema::Find(const std::string& nameOrAlias) const {
    for (const auto& service : m_services) {
        if (service.name == nameOrAlias || service.alias == nameOrAlias) {
            return &service;
        }
    }
    return nullptr;
}

}  // namespace pnc::someip_tool
