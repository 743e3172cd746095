#pragma once

namespace zorn {

// What a request handler (OnGet, OnPost, OnDelete) did with a request.
enum class RouteResult {
    // The reply holds the answer.
    kHandled = 0,
    // The object does not take this method; answered 405 unless a reply was sent.
    kNotHandled = 1,
};

}  // namespace zorn
