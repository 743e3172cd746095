#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/common/BeastRequest.h"

namespace pnc::test {

struct JsonAnswer {
    int status;
    nlohmann::json body;                         // null when the body is no JSON
    std::map<std::string, std::string> headers;  // names in lower case
};

// One request to an absolute URI, made in this process (BeastRequest), with a
// JSON body when one is given.
inline JsonAnswer JsonRequest(const std::string& method, const std::string& uri, const std::string& jsonBody = "") {
    const ClientAnswer answer = jsonBody.empty()
                                    ? BeastRequest(method, uri)
                                    : BeastRequest(method, uri, {"Content-Type: application/json"}, jsonBody);
    JsonAnswer json{answer.status, nlohmann::json::parse(answer.body, nullptr, false), answer.headers};
    if (json.body.is_discarded()) {
        json.body = nullptr;
    }
    return json;
}

}  // namespace pnc::test
