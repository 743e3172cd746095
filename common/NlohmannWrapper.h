#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "common/NlohmannInterface.h"

namespace pnc::pnc_common {

// The application's one door to the JSON library. Holds the document of the
// last parse; the readers may only be called after a parse. Not safe for
// concurrent use: its owner serialises calls.
class NlohmannWrapper : public NlohmannInterface {
public:
    // Documents nested deeper than this are refused like invalid text: the
    // library writes them out recursively, and the containers read here are
    // flat (an object of texts and arrays of texts).
    static constexpr int kMaxNestingDepth = 8;

    NlohmannWrapper() = default;
    ~NlohmannWrapper() override;

    void parse(const std::string& text) override;
    bool is_discarded() override;
    // Compact, members in ascending name order, non-ASCII written as it is.
    std::string dump() override;
    // Looks up with inserting access: a null document becomes an object and
    // an absent member is added as null. Throws the library's type error when
    // the document is neither an object nor null.
    std::uint8_t get_type(std::string key) override;
    // Throws the library's out-of-range error for an absent member and its
    // type error for one that is not text.
    std::string get_str(std::string key) override;
    // Inserting access as get_type; throws the library's type error unless the
    // member is an array of texts.
    std::vector<std::string> get_vec(std::string key) override;

private:
    std::shared_ptr<nlohmann::json> m_document;
};

}  // namespace pnc::pnc_common
