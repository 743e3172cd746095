/*
 * Loads one JSON object at construction and answers typed lookups from it. A missing file is no
 * error: each getter then returns its fallback, or an empty list. Anything else wrong with the
 * file throws from the constructor, and a member of the wrong type or range throws through Refuse
 * when it is asked for. The getters do not change the object.
 */
#include "platform/zorn/common/detail/ConfigurationFile.h"

#include <filesystem>
#include <stdexcept>

#include "platform/settings/RegularFile.h"
#include "platform/settings/Settings.h"

namespace zorn::detail {

// Drops every folder of the path: "/opt/x/net.json" is looked up as "net.json". Two paths that
// differ only in their folders therefore name the same file.
std::string ConfigurationFile::Resolve(const std::string& path) {
    return pnc::platform::Settings::EtcFile(std::filesystem::path(path).filename().string());
}

ConfigurationFile::ConfigurationFile(const std::string& path) : m_path(Resolve(path)) {
    const pnc::platform::RegularFile file = pnc::platform::RegularFile::Read(m_path, kMaxBytes);
    // Must come before the IsRead test, which would turn an absent file into an exception.
    if (file.GetOutcome() == pnc::platform::RegularFile::Outcome::kMissing) {
        return;
    }
    if (!file.IsRead()) {
        throw std::runtime_error("configuration " + m_path + " " + file.Problem() +
                                 " (PNC_ETC_DIR names the folder that holds it)");
    }
    const std::string& text = file.Text();
    try {
        m_json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& parseError) {
        throw std::runtime_error("configuration " + m_path + " is no JSON: " + parseError.what());
    }
    // An array or a bare number is valid JSON too, but the getters look members up by key.
    if (!m_json.is_object()) {
        throw std::runtime_error("configuration " + m_path + " is no JSON object");
    }
    m_exists = true;
}

void ConfigurationFile::Refuse(const std::string& key, const std::string& reason) const {
    throw std::runtime_error("configuration " + m_path + ": \"" + key + "\" " + reason);
}

std::string ConfigurationFile::GetString(const std::string& key, const std::string& fallback) const {
    // The const operator[] below has no defined result for an absent key, so contains has to be
    // asked first.
    if (!m_exists || !m_json.contains(key)) {
        return fallback;
    }
    if (!m_json[key].is_string()) {
        Refuse(key, "must be a string");
    }
    return m_json[key].get<std::string>();
}

// The fallback is returned without a range check, so callers must pass one they accept themselves.
// A number written as 5.0 is a floating-point value in JSON and is refused.
std::int64_t ConfigurationFile::GetInteger(const std::string& key, std::int64_t fallback, std::int64_t min,
                                           std::int64_t max) const {
    if (!m_exists || !m_json.contains(key)) {
        return fallback;
    }
    const auto& value = m_json[key];
    if (!value.is_number_integer()) {
        Refuse(key, "must be an integer");
    }
    const std::string range = "must lie in " + std::to_string(min) + ".." + std::to_string(max);
    // Compared as unsigned before the conversion below: 18446744073709551615 would become -1 as
    // int64 and could pass a range that includes -1.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) {
        Refuse(key, "is out of range: " + range);
    }
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) {
        Refuse(key, range);
    }
    return number;
}

// The accepted range must start at 0 or above, since a negative result would turn into a huge
// size.
std::size_t ConfigurationFile::GetSize(const std::string& key, std::size_t fallback, AcceptedRange accepted) const {
    return static_cast<std::size_t>(
        GetInteger(key, static_cast<std::int64_t>(fallback), accepted.least, accepted.most));
}

// An absent key and an empty array give the same result. One item of another type refuses the
// whole array.
std::vector<std::string> ConfigurationFile::GetStrings(const std::string& key) const {
    std::vector<std::string> values;
    if (!m_exists || !m_json.contains(key)) {
        return values;
    }
    if (!m_json[key].is_array()) {
        Refuse(key, "must be an array of strings");
    }
    for (const auto& item : m_json[key]) {
        if (!item.is_string()) {
            Refuse(key, "must be an array of strings");
        }
        values.push_back(item.get<std::string>());
    }
    return values;
}

}  // namespace zorn::detail
