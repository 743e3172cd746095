#pragma once

namespace pnc::provisioning {

// The first word of the tool's line about a file or object: whether this run
// made it or found it made.
inline const char* CreatedOrKept(bool created) { return created ? "created " : "kept "; }

}  // namespace pnc::provisioning
