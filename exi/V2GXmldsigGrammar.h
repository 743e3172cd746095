#pragma once

#include <cstdint>

#include "exi/V2GGrammar.h"

namespace pnc::pnc_common {

// The grammar that re-encodes SignedInfo on its own, the bytes the signature
// value covers.
class V2GXmldsigGrammar final : public V2GGrammar {
public:
    std::uint32_t get_elements_size() const override;
    std::uint32_t get_ed_idx() const override;

protected:
    void generate_elements() override;
};

}  // namespace pnc::pnc_common
