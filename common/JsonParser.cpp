/*
 * Writes one fixed JSON header by hand and reads members of arbitrary JSON objects through the
 * wrapper. Writing needs no document: it checks the values, escapes them and joins the text.
 * Reading parses into the wrapper's single document and then asks it for one key after another, so
 * parse, discard check and lookups have to stay in this order under one lock.
 */
#include "common/JsonParser.h"

#include <cstdio>

#include "platform/log/Logging.h"
#include "platform/per/detail/Utf8.h"

namespace pnc::pnc_common {
namespace {

// These two match the codes 0 and 1 of NlohmannInterface::get_type; any other code is read as an
// array.
constexpr std::uint8_t kText = 0;
constexpr std::uint8_t kNull = 1;

// A JSON string literal of `text`: quote, backslash and control characters
// escaped, everything else (plain ASCII, UTF-8) as it is.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be
                // negative, pass as a control character and be escaped.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[7];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

// The key of the first value written that is not UTF-8; null when all are.
const char* FirstNotUtf8(const std::string& algorithm, const std::string& ecuId,
                         const std::vector<std::string>& certificates) {
    if (!ara::per::detail::IsValidUtf8(algorithm)) {
        return "alg";
    }
    if (!ara::per::detail::IsValidUtf8(ecuId)) {
        return "ecuid";
    }
    for (const auto& certificate : certificates) {
        if (!ara::per::detail::IsValidUtf8(certificate)) {
            return "x5c";
        }
    }
    return nullptr;
}

}  // namespace

JsonParser::JsonParser(std::shared_ptr<NlohmannInterface> wrapper)
    : m_logger(ara::log::CreateLogger("JPS", "JSON parsing component")), m_wrapper(std::move(wrapper)) {}

std::string JsonParser::CreateJson(std::map<std::string, std::vector<std::string>>& values) {
    m_logger.LogInfo() << "[JSON_Parser] JSON created started";
    std::string certificates;
    // Quoted text holds at least its two quotes, so even an empty certificate makes the list
    // non-empty and the next one gets its comma.
    for (const auto& certificate : values["x5c"]) {
        certificates += (certificates.empty() ? "" : ",") + Quoted(certificate);
    }
    std::string result;
    // Stays valid while the lookups below add keys, because inserting into a std::map does not
    // move its other entries.
    const auto& algorithm = values["alg"];
    if (algorithm.empty()) {
        m_logger.LogInfo() << "[JSON_Parser] No alg data";
    } else if (const auto& ecuId = values["ecuid"]; ecuId.empty()) {
        m_logger.LogInfo() << "[JSON_Parser] No ecuid data";
    } else if (const char* key = FirstNotUtf8(algorithm.front(), ecuId.front(), values["x5c"])) {
        // JSON text is UTF-8: such a value would make a header that no reader takes.
        m_logger.LogError() << "[JSON_Parser] CreateJson refused: a value of " << key << " is not UTF-8";
    } else {
        // The branches above have ruled out empty lists, which front() requires. Without
        // certificates the array is written as [].
        result = "{\"alg\":" + Quoted(algorithm.front()) + ",\"ecuid\":" + Quoted(ecuId.front()) + ",\"x5c\":[" +
                 certificates + "]}";
    }
    m_logger.LogInfo() << "[JSON_Parser] CreateJson json created with size " << result.size();
    return result;
}

std::vector<std::vector<std::string>> JsonParser::GetValues(const std::string& json,
                                                            const std::vector<std::string>& keys) {
    // Held until return, since another thread's parse would replace the document between two
    // lookups.
    std::lock_guard<std::mutex> lock(m_document_mutex);
    m_wrapper->parse(json);
    if (m_wrapper->is_discarded()) {
        m_logger.LogInfo() << "[JSON_Parser] Problem while parsing json";
        return {};
    }
    // Logged before the lookups, which may add null members for absent keys.
    m_logger.LogInfo() << "[JSON_Parser] JSON parsed: " << m_wrapper->dump();
    std::vector<std::vector<std::string>> result;
    for (const auto& key : keys) {
        std::vector<std::string> entry;
        switch (m_wrapper->get_type(key)) {
            case kText:
                entry.push_back(m_wrapper->get_str(key));
                break;
            case kNull:
                m_logger.LogInfo() << "[JSON_Parser] Key " << key << " contains null";
                break;
            // Numbers, booleans and objects land here too; get_vec then throws, the entries
            // gathered so far are lost and the lock is released.
            default:
                entry = m_wrapper->get_vec(key);
                break;
        }
        m_logger.LogInfo() << "[JSON_Parser] Key " << key << " contains " << entry.size() << " elements";
        // Also done for an empty entry, so that result[i] belongs to keys[i].
        result.push_back(std::move(entry));
    }
    return result;
}

}  // namespace pnc::pnc_common
