#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/zorn/common/rest/ogm/Object.h"
#include "platform/zorn/server/ServerReply.h"

namespace zorn::server {

// What a client's request body must hold by the "parameters" of one method of
// a service description: which fields it may carry, which it must carry, and
// what each value must be (a JSON string, within the parameter's enumeration,
// a URI the URI builder accepts for format "uri"; a JSON boolean). A refused
// body is answered with exactly one error, for the first field that fails.
class ParameterChecks {
public:
    // A method that declares no parameters.
    ParameterChecks() = default;
    // The method object of the description ({} or {"parameters": {...}}).
    explicit ParameterChecks(const ara::rest::ogm::Object& method);

    bool Declares(const std::string& name) const;

    // An element update: every required field present (409 "Conflict:
    // required parameter(s) missing: " and the missing names), then each
    // field in body order declared or "id" (409 "Conflict: not allowed
    // parameter(s) included: " and its name) and of a fitting value (400).
    // "id" passes unchecked. False once the reply has been sent.
    bool AdmitUpdate(const ara::rest::ogm::Object& body, ServerReply& reply) const;
    // An element creation: the same, with "name" passing unchecked too.
    bool AdmitCreation(const ara::rest::ogm::Object& body, ServerReply& reply) const;

private:
    struct Parameter {
        std::string name;
        std::string type;
        bool uri = false;
        std::vector<std::string> values;
    };
    struct Refusal {
        int status;
        std::string text;
    };

    const Parameter* Find(const std::string& name) const;
    bool AdmitRequired(const ara::rest::ogm::Object& body, ServerReply& reply) const;
    // The required fields, then each field of the body unless `undeclared`
    // names it.
    bool AdmitFields(const ara::rest::ogm::Object& body, const std::vector<std::string>& undeclared,
                     ServerReply& reply) const;
    static std::optional<Refusal> Check(const Parameter& parameter, const ara::rest::ogm::Value& value);

    std::vector<Parameter> m_parameters;
    std::vector<std::string> m_required;
};

}  // namespace zorn::server
