#pragma once

#include <cstdint>

#include "exi/V2GGrammar.h"

namespace pnc::pnc_common {

// The grammar that re-encodes the four signed body elements on their own:
// their roots carry the global element codes of the fragment grammar, and eMAID
// becomes an element of ambiguous qualified name.
class V2GFragmentGrammar final : public V2GGrammar {
public:
    std::uint32_t get_elements_size() const override;
    std::uint32_t get_ed_idx() const override;

protected:
    void generate_elements() override;
    void generate_types() override;
};

}  // namespace pnc::pnc_common
