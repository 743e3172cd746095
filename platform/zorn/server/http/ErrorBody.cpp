/*
 * Builds the JSON answer body for a status: ErrorBody takes the phrase from StatusText, adds the
 * detail if there is one, and serializes both with the number.
 */
#include "platform/zorn/server/http/ErrorBody.h"

#include "platform/zorn/common/rest/ogm/Object.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"

namespace zorn::detail {

// Returns string literals, so the pointer stays valid and nobody frees it. A status without a case
// still gets a text: 502 gives "Internal Server Error", 403 gives "Request refused".
const char* StatusText(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        default:
            return status >= 500 ? "Internal Server Error" : "Request refused";
    }
}

std::string ErrorBody(int status, const std::string& detail) {
    ara::rest::ogm::Object error;
    error.Set("status", ara::rest::ogm::Int(status));
    // The inner parentheses make a std::string first, as two plain character pointers cannot be
    // added. Status 413 with detail "limit is 1 MB" gives "Payload Too Large: limit is 1 MB".
    error.Set("message", ara::rest::ogm::String(detail.empty() ? std::string(StatusText(status))
                                                                : StatusText(status) + (": " + detail)));
    return ara::rest::serialize::JSONSerializer().Serialize(error);
}

}  // namespace zorn::detail
