#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/zorn/common/detail/AcceptedRange.h"

namespace zorn::detail {

// A JSON configuration file of the REST library. Every such file is read from
// PNC_ETC_DIR under the file name of the path the program names, so that the
// deployment's fixed paths and a test's own folder both work.
class ConfigurationFile {
public:
    // PNC_ETC_DIR joined with the file name of `path`.
    static std::string Resolve(const std::string& path);

    // Reads the file when it exists. Throws std::runtime_error when it exists
    // but cannot be read, is no regular file of at most 1 MiB or holds no
    // JSON object.
    explicit ConfigurationFile(const std::string& path);

    bool Exists() const { return m_exists; }
    const std::string& GetPath() const { return m_path; }

    // The member's value, or `fallback` when it is absent. Throws
    // std::runtime_error naming the file and the key when the member has
    // another type, or naming the accepted values when it lies outside
    // [min, max].
    std::string GetString(const std::string& key, const std::string& fallback) const;
    std::int64_t GetInteger(const std::string& key, std::int64_t fallback, std::int64_t min, std::int64_t max) const;
    // A count or size, within `accepted`.
    std::size_t GetSize(const std::string& key, std::size_t fallback, AcceptedRange accepted) const;
    // An array of strings; empty when absent.
    std::vector<std::string> GetStrings(const std::string& key) const;

private:
    static constexpr std::size_t kMaxBytes = 1024 * 1024;

    [[noreturn]] void Refuse(const std::string& key, const std::string& reason) const;

    std::string m_path;
    bool m_exists = false;
    nlohmann::json m_json;
};

}  // namespace zorn::detail
