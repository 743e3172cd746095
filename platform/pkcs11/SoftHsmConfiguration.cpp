#include "platform/pkcs11/SoftHsmConfiguration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace pnc::platform {
namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<std::string> SoftHsmConfiguration::TokenDirectory(const std::string& module_path) {
    if (std::filesystem::path(module_path).filename().string().find("softhsm") == std::string::npos) {
        return std::nullopt;
    }
    const char* named = std::getenv("SOFTHSM2_CONF");
    std::ifstream file(named != nullptr && *named != '\0' ? named : kDefaultFile);
    std::optional<std::string> directory;
    std::string backend = "file";
    std::string line;
    while (std::getline(file, line)) {
        line = Trimmed(line);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos) {
            continue;
        }
        const std::string name = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        if (name == "directories.tokendir" && !value.empty()) {
            directory = value;
        } else if (name == "objectstore.backend") {
            backend = value;
        }
    }
    if (backend != "file") {
        return std::nullopt;
    }
    return directory;
}

}  // namespace pnc::platform
