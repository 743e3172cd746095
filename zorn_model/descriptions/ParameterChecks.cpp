/*
 * Checks a client's request body against the parameters of one method. The constructor turns the
 * description into a list of parameters and the required names. AdmitCreation and AdmitUpdate then
 * take the same path, the required names first and each body field after them, and differ only in
 * the names that pass undeclared. The first check that fails sends the error reply and returns
 * false, so the reply is already used when the caller sees false.
 */
#include "zorn_model/descriptions/ParameterChecks.h"

#include <algorithm>
#include <stdexcept>

#include "platform/zorn/common/rest/Uri.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "zorn_model/descriptions/DescriptionValues.h"

namespace zorn::server {
namespace {

using ara::rest::ogm::Bool;
using ara::rest::ogm::Cast;
using ara::rest::ogm::Object;
using ara::rest::ogm::String;
using ara::rest::ogm::Value;

const char* const kRequiredMissing = "Conflict: required parameter(s) missing";
const char* const kNotAllowed = "Conflict: not allowed parameter(s) included";
const char* const kBadMessage = "Bad Message";
const char* const kOutOfRange = "Bad Request: value not in allowed range";

}  // namespace

ParameterChecks::ParameterChecks(const Object& method) {
    const Object* parameters = description_values::MemberObject(method, "parameters");
    // Nothing is declared or required then, so a body field other than the exempt names is
    // refused.
    if (parameters == nullptr) {
        return;
    }
    if (const Object* properties = description_values::MemberObject(*parameters, "properties")) {
        for (const auto& field : properties->GetFields()) {
            const auto* property = Cast<Object>(&field.GetValue());
            if (property == nullptr) {
                throw std::invalid_argument("service description: parameter \"" + field.GetName() +
                                            "\" is not an object");
            }
            // A missing "type", "format" or "enum" does not fail here: it reads as "", as no URI
            // and as an empty list, and Check then leaves out the test that depends on it.
            m_parameters.push_back(Parameter{field.GetName(), description_values::MemberText(*property, "type"),
                                             description_values::MemberText(*property, "format") == "uri",
                                             description_values::MemberTexts(*property, "enum")});
        }
    }
    m_required = description_values::MemberTexts(*parameters, "required");
}

bool ParameterChecks::Declares(const std::string& name) const { return Find(name) != nullptr; }

// The pointer refers into m_parameters and is valid only while this object is neither changed nor
// destroyed.
const ParameterChecks::Parameter* ParameterChecks::Find(const std::string& name) const {
    const auto found = std::find_if(m_parameters.begin(), m_parameters.end(),
                                    [&name](const Parameter& parameter) { return parameter.name == name; });
    return found != m_parameters.end() ? &*found : nullptr;
}

bool ParameterChecks::AdmitRequired(const Object& body, ServerReply& reply) const {
    std::string missing;
    for (const auto& name : m_required) {
        // Presence is enough at this point; whether the value fits is left to Check.
        if (!body.HasField(name)) {
            // The names are gathered before replying, so a body that lacks a and b gets one error
            // ending in "a, b".
            missing += (missing.empty() ? "" : ", ") + name;
        }
    }
    if (!missing.empty()) {
        reply.SendError(std::string(kRequiredMissing) + ": " + missing, 409);
        return false;
    }
    return true;
}

bool ParameterChecks::AdmitFields(const Object& body, const std::vector<std::string>& undeclared,
                                  ServerReply& reply) const {
    if (!AdmitRequired(body, reply)) {
        return false;
    }
    for (const auto& field : body.GetFields()) {
        // The exempt names are tested before the lookup, so their values go unchecked even when
        // the parameters declare them.
        if (std::find(undeclared.begin(), undeclared.end(), field.GetName()) != undeclared.end()) {
            continue;
        }
        const Parameter* parameter = Find(field.GetName());
        if (parameter == nullptr) {
            reply.SendError(std::string(kNotAllowed) + ": " + field.GetName(), 409);
            return false;
        }
        if (const auto refusal = Check(*parameter, field.GetValue())) {
            reply.SendError(refusal->text, refusal->status);
            return false;
        }
    }
    return true;
}

// Only "id" is exempt, so a "name" in an update is refused unless the parameters declare it.
bool ParameterChecks::AdmitUpdate(const Object& body, ServerReply& reply) const {
    return AdmitFields(body, {"id"}, reply);
}

bool ParameterChecks::AdmitCreation(const Object& body, ServerReply& reply) const {
    // The element's identity, which the library keeps: a client names the
    // element it creates.
    return AdmitFields(body, {"id", "name"}, reply);
}

// Returns the refusal to send, or nullopt when the value fits. It sends nothing itself, which
// leaves the reply to AdmitFields.
std::optional<ParameterChecks::Refusal> ParameterChecks::Check(const Parameter& parameter, const Value& value) {
    if (parameter.type == "boolean") {
        if (Cast<Bool>(&value) == nullptr) {
            return Refusal{400, kBadMessage};
        }
        return std::nullopt;
    }
    // Only booleans and strings are judged; a parameter of another type, or without one, passes
    // with any value.
    if (parameter.type != "string") {
        return std::nullopt;
    }
    const auto* text = Cast<String>(&value);
    if (text == nullptr) {
        return Refusal{400, kBadMessage};
    }
    if (parameter.uri) {
        try {
            // The builder is made only to see whether it throws on the text; the cast marks the
            // unused result as intended.
            static_cast<void>(ara::rest::Uri::Builder(text->GetValue()));
        } catch (const std::exception&) {
            return Refusal{400, kBadMessage};
        }
    }
    // An empty list means that no enumeration was declared, so any string passes. The comparison
    // is exact: with the values "A" and "B", "a" is refused with 400.
    if (!parameter.values.empty() &&
        std::find(parameter.values.begin(), parameter.values.end(), text->GetValue()) == parameter.values.end()) {
        return Refusal{400, kOutOfRange};
    }
    return std::nullopt;
}

}  // namespace zorn::server
