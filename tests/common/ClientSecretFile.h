#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/common/ReadFile.h"

namespace pnc::test {

// A REST client secret of the test's own while the object lives: random
// text in a file of mode 0600 that PNC_REST_SECRET_FILE names, which the zorn
// servers started meanwhile require and CurlRequest presents. One made while
// another lives keeps that one's secret, so that the servers and clients of
// one test agree however many fixtures the test puts together.
class ClientSecretFile {
public:
    ClientSecretFile() {
        std::lock_guard<std::mutex> lock(Mutex());
        Shared& shared = State();
        if (shared.living++ > 0) {
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "pnc-secret-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            --shared.living;
            throw std::runtime_error("cannot make a folder for the client secret");
        }
        shared.folder = pattern;
        const char* outer = std::getenv("PNC_REST_SECRET_FILE");
        shared.outer = outer != nullptr ? std::optional<std::string>(outer) : std::nullopt;
        const std::filesystem::path file = shared.folder / "rest-secret";
        std::random_device random;
        std::string secret;
        for (int i = 0; i < 32; ++i) {
            secret += "0123456789abcdef"[random() % 16];
        }
        std::ofstream(file) << secret << '\n';
        ::chmod(file.c_str(), 0600);
        ::setenv("PNC_REST_SECRET_FILE", file.c_str(), 1);
    }
    // The last one to go, whichever came first, takes the secret along.
    ~ClientSecretFile() {
        std::lock_guard<std::mutex> lock(Mutex());
        Shared& shared = State();
        if (--shared.living > 0) {
            return;
        }
        if (shared.outer) {
            ::setenv("PNC_REST_SECRET_FILE", shared.outer->c_str(), 1);
        } else {
            ::unsetenv("PNC_REST_SECRET_FILE");
        }
        std::error_code ignored;
        std::filesystem::remove_all(shared.folder, ignored);
    }
    ClientSecretFile(const ClientSecretFile&) = delete;
    ClientSecretFile& operator=(const ClientSecretFile&) = delete;

    static std::string Path() {
        const char* path = std::getenv("PNC_REST_SECRET_FILE");
        return path != nullptr ? path : "";
    }

private:
    // What the living ones share.
    struct Shared {
        int living = 0;
        std::filesystem::path folder;
        std::optional<std::string> outer;  // the setting from outside the test
    };
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static Shared& State() {
        static Shared shared;
        return shared;
    }
};

// The value of the Authorization header that a client of the zorn servers
// sends: "Bearer" and the secret of the file PNC_REST_SECRET_FILE names;
// empty when none is set.
inline std::string ClientAuthorization() {
    const std::string path = ClientSecretFile::Path();
    if (path.empty()) {
        return "";
    }
    std::string secret = ReadFile(path);
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
        secret.pop_back();
    }
    return "Bearer " + secret;
}

}  // namespace pnc::test
