#pragma once

#include <string>

namespace zorn::detail {

// What a 503 for a connection over the cap says the client can do.
constexpr char kTooManyConnections[] = "too many connections";

// The reason phrase of a status the server answers with by itself.
const char* StatusText(int status);

// The JSON body of such an answer, e.g. {"status":503,"message":"Service
// Unavailable: too many connections"}: the reason phrase, and after a colon
// what the client can do about it when `detail` is not empty.
std::string ErrorBody(int status, const std::string& detail = std::string());

}  // namespace zorn::detail
