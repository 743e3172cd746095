#pragma once

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/common/ClientSecretFile.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"

namespace pnc::test {

struct ClientAnswer {
    int status = 0;                              // 0 when no answer came
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

inline std::string Lower(std::string text) {
    for (auto& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// One request with curl to an absolute URI. `headers` are curl's -H
// arguments ("Accept: application/x-pnc"); a body, even an empty one, is sent
// when one is given. Both bodies pass through files of a scratch folder of
// the call's own, so every byte value goes through unchanged and requests
// may run on several threads at once. The client secret
// (ClientAuthorization) is presented unless `headers` hold an Authorization
// header of their own ("Authorization:" sends none); it goes through a file
// too, never the command line.
inline ClientAnswer CurlRequest(const std::string& method, const std::string& uri,
                              const std::vector<std::string>& headers = {},
                              const std::optional<std::string>& body = std::nullopt) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pnc-curl-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder for curl");
    }
    const std::filesystem::path folder = pattern;
    std::string command = "curl --silent --max-time 30 -D '" + (folder / "headers").string() + "' -o '" +
                          (folder / "body").string() + "' -w '%{http_code}' -X " + method;
    bool ownAuthorization = false;
    for (const auto& header : headers) {
        command += " -H '" + header + "'";
        ownAuthorization = ownAuthorization || Lower(header.substr(0, header.find(':'))) == "authorization";
    }
    if (const std::string authorization = ClientAuthorization(); !ownAuthorization && !authorization.empty()) {
        std::ofstream(folder / "authorization") << "Authorization: " << authorization << '\n';
        command += " -H @'" + (folder / "authorization").string() + "'";
    }
    if (body) {
        std::ofstream(folder / "request", std::ios::binary) << *body;
        command += " --data-binary @'" + (folder / "request").string() + "'";
    }
    command += " '" + uri + "'";
    const auto result = RunShellCommand(command);

    ClientAnswer answer;
    answer.status = result.output.empty() ? 0 : std::stoi(result.output);
    answer.body = ReadFile(folder / "body");
    std::ifstream lines(folder / "headers");
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = Lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n") + 1);
        answer.headers[name] = value;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return answer;
}

}  // namespace pnc::test
