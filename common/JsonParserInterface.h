#pragma once

#include <map>
#include <string>
#include <vector>

namespace pnc::pnc_common {

// The JSON the application reads and writes: flat objects whose members are
// texts or arrays of texts.
class JsonParserInterface {
public:
    virtual ~JsonParserInterface() = default;
    // The header of the vehicle CSR container; empty text when "alg" or "ecuid" has no value.
    virtual std::string CreateJson(std::map<std::string, std::vector<std::string>>& values) = 0;
    // One entry per name, in order: a text member gives one text, an array its
    // texts, a missing or null member nothing. The empty list for text that is
    // not valid JSON. The JSON library's errors (a document that is not an
    // object, a member of another kind) reach the caller.
    virtual std::vector<std::vector<std::string>> GetValues(const std::string& json,
                                                            const std::vector<std::string>& keys) = 0;
};

}  // namespace pnc::pnc_common
