#pragma once

#include <string>

namespace pnc::pnc_utilities::cryptolib_objects {

// One signed fragment of an ISO 15118-2 message and the digest its XML
// signature states for it; both members are octet buffers.
struct FragmentData_ {
    std::string exi_fragment;
    std::string digest_value;
};

}  // namespace pnc::pnc_utilities::cryptolib_objects
