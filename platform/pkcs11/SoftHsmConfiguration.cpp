/*
 * Works out which folder SoftHSM2 keeps its tokens in by reading its configuration file. Named and
 * File choose the file from the environment, TokenDirectoryIn parses it, and WhereTokensAre puts
 * the result into a sentence for the user. The environment and the file are read again on each
 * call.
 */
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
    // For " a=b" the first kept index is 1 and the last is 3, so 3 - 1 + 1 = 3 characters remain.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The file SoftHSM2 reads.
std::string File() {
    return SoftHsmConfiguration::Named() ? std::getenv("SOFTHSM2_CONF") : SoftHsmConfiguration::kDefaultFile;
}

}  // namespace

bool SoftHsmConfiguration::IsSoftHsm(const std::string& module_path) {
    return std::filesystem::path(module_path).filename().string().find("softhsm") != std::string::npos;
}

bool SoftHsmConfiguration::Named() {
    const char* named = std::getenv("SOFTHSM2_CONF");
    // A variable that is set but empty counts as not set.
    return named != nullptr && *named != '\0';
}

std::string SoftHsmConfiguration::WhereTokensAre(const std::string& module_path) {
    if (!IsSoftHsm(module_path)) {
        return "";
    }
    const std::string file = Named() ? File() : "SoftHSM2's own " + File() + " (SOFTHSM2_CONF is not set)";
    const auto directory = TokenDirectory(module_path);
    if (!directory) {
        return "SoftHSM2 finds no token folder in " + file;
    }
    return "SoftHSM2 looks for tokens in " + *directory + ", which " + file + " names";
}

std::optional<std::string> SoftHsmConfiguration::TokenDirectory(const std::string& module_path) {
    if (!IsSoftHsm(module_path)) {
        return std::nullopt;
    }
    return TokenDirectoryIn(File());
}

std::optional<std::string> SoftHsmConfiguration::TokenDirectoryIn(const std::string& file_path) {
    std::ifstream file(file_path);
    std::optional<std::string> directory;
    std::string backend = "file";
    std::string line;
    // A file that cannot be opened yields no lines, so the result stays empty without an error.
    while (std::getline(file, line)) {
        line = Trimmed(line);
        // Splits at the first '=', so a value may itself contain that character.
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos) {
            continue;
        }
        const std::string name = Trimmed(line.substr(0, equals));
        const std::string value = Trimmed(line.substr(equals + 1));
        // The last non-empty entry wins; an empty one does not clear an earlier folder.
        if (name == "directories.tokendir" && !value.empty()) {
            directory = value;
        } else if (name == "objectstore.backend") {
            backend = value;
        }
    }
    // Checked after the whole file is read, because the backend line may come after the folder
    // line.
    if (backend != "file") {
        return std::nullopt;
    }
    return directory;
}

}  // namespace pnc::platform
