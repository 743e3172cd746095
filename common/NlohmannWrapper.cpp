/*
 * Keeps one parsed document and answers questions about its members. Parsing builds a new document
 * aside and stores it only when finished; the readers dereference it unchecked, which is why a
 * parse must come first.
 */
#include "common/NlohmannWrapper.h"

#include <nlohmann/json.hpp>

namespace pnc::pnc_common {

NlohmannWrapper::~NlohmannWrapper() = default;

void NlohmannWrapper::parse(const std::string& text) {
    bool tooDeep = false;
    // Depth is that of the enclosing container: 0 for the outermost one.
    const nlohmann::json::parser_callback_t limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                                                    nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        // Depths 0 to 7 pass, which makes eight nested levels; a ninth container opens at depth 8
        // and sets the flag.
        if (opens && depth >= kMaxNestingDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    auto document = std::make_shared<nlohmann::json>(nlohmann::json::parse(text, limitDepth, false));
    // Returning false drops only the container that is too deep, and the rest could still count as
    // valid, so the whole document is discarded here.
    if (tooDeep) {
        *document = nlohmann::json::value_t::discarded;
    }
    m_document = std::move(document);
}

bool NlohmannWrapper::is_discarded() { return m_document->is_discarded(); }

std::string NlohmannWrapper::dump() { return m_document->dump(); }

std::uint8_t NlohmannWrapper::get_type(std::string key) {
    const auto& member = (*m_document)[key];
    if (member.is_string()) {
        return 0;
    }
    return member.is_null() ? 1 : 2;
}

// Unlike operator[], at() adds nothing to the document.
std::string NlohmannWrapper::get_str(std::string key) { return m_document->at(key).get<std::string>(); }

std::vector<std::string> NlohmannWrapper::get_vec(std::string key) {
    return (*m_document)[key].get<std::vector<std::string>>();
}

}  // namespace pnc::pnc_common
