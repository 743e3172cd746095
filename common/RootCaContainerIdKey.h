#pragma once

namespace pnc::pnc_utilities {

// The key-value key of the id ("cid") of the root CA container installed
// last: written with the installation's swap of the roots, read at start for
// the element that shows the installed container.
inline constexpr const char* kRootCaContainerIdKey = "rootcaCID";

}  // namespace pnc::pnc_utilities
