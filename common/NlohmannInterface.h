#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pnc::pnc_common {

// One parsed JSON document, asked about its members by name.
class NlohmannInterface {
public:
    virtual ~NlohmannInterface() = default;
    // Replaces the document; bad text gives the discarded value, never an error.
    virtual void parse(const std::string& text) = 0;
    virtual bool is_discarded() = 0;
    virtual std::string dump() = 0;
    // 0 text, 1 null or absent, 2 anything else.
    virtual std::uint8_t get_type(std::string key) = 0;
    virtual std::string get_str(std::string key) = 0;
    virtual std::vector<std::string> get_vec(std::string key) = 0;
};

}  // namespace pnc::pnc_common
