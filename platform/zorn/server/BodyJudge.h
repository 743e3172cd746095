#pragma once

#include <cstdint>

#include "platform/zorn/server/ServerReply.h"
#include "platform/zorn/server/ServerRequest.h"

namespace zorn {

// A served object that judges the body of a POST before the body is read,
// once the request's head announced its length (within the server's cap), so
// that a body it would refuse never takes the server's memory. A served
// object that is no BodyJudge takes a body of every length. Reached through
// platform/zorn/ProjectNeeds.h.
class BodyJudge {
public:
    virtual ~BodyJudge() = default;

    // Whether the object takes a body of `length` bytes, `request` holding
    // none yet. False once the refusal is answered in `reply`: the body is
    // then never read.
    virtual bool TakesBody(const ServerRequest& request, std::uint64_t length, ServerReply& reply) = 0;
};

}  // namespace zorn
