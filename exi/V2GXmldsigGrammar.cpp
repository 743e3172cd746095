/*
 * Takes over the base grammar's elements, changes the index of entry 6, and reports 47 elements
 * with ED last.
 */
#include "exi/V2GXmldsigGrammar.h"

namespace pnc::pnc_common {

std::uint32_t V2GXmldsigGrammar::get_elements_size() const { return 47; }

std::uint32_t V2GXmldsigGrammar::get_ed_idx() const { return 46; }

void V2GXmldsigGrammar::generate_elements() {
    V2GGrammar::generate_elements();
    m_elements[6].index = 32;  // SignedInfo
}

}  // namespace pnc::pnc_common
