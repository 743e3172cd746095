#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tests/common/ShellCommand.h"

namespace pnc::test {

struct JsonAnswer {
    int status;
    nlohmann::json body;  // null when the body is no JSON
};

// One request with curl to an absolute URI, with a JSON body when one is given.
inline JsonAnswer JsonRequest(const std::string& method, const std::string& uri, const std::string& jsonBody = "") {
    std::string command = "curl --silent --max-time 10 -w '\\n%{http_code}' -X " + method;
    if (!jsonBody.empty()) {
        command += " -H 'Content-Type: application/json' --data-binary '" + jsonBody + "'";
    }
    command += " '" + uri + "'";
    const std::string output = RunShellCommand(command).output;
    const auto split = output.rfind('\n');
    JsonAnswer answer{std::stoi(output.substr(split + 1)), nullptr};
    answer.body = nlohmann::json::parse(output.substr(0, split), nullptr, false);
    if (answer.body.is_discarded()) {
        answer.body = nullptr;
    }
    return answer;
}

}  // namespace pnc::test
