#pragma once

// What the project needs of the REST platform beyond the interface of
// ara::rest and the zorn libraries. Project code reaches each of these needs
// through this header only, so that it is the one place to look at when the
// platform changes; README.md says for each why the project needs it and
// what a real platform would have to offer.

// Streamed bodies: a served object judges a POST's body by the length its
// head announces, before the body is read (BodyJudge::TakesBody), so that
// the store of uploads refuses one beyond its limits without holding it.
#include "platform/zorn/server/BodyJudge.h"

// Shared bodies: a handler keeps the bytes of a request's body as they came,
// uncopied (ServerRequest::ShareBody gives them as SharedBytes), and answers
// with kept bytes without copying them (ServerReply::Send(SharedBytes)), so
// that a stored upload costs the process one copy however often it is read.
#include "platform/zorn/server/SharedBytes.h"

// The read budget: what the event streams of all REST clients of one
// application read, together, however fast their servers send. A zorn::Client
// hands its budget (Client::GetReadBudget) to each ara::rest::Client it
// makes, so that the clients of one application share it.
#include "platform/zorn/client/budget/ReadBudget.h"

namespace zorn {

using ReadBudget = detail::ReadBudget;

}  // namespace zorn
