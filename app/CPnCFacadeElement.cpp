/*
 * Answers 0 for every element whose class does not override ElementTypeT.
 */
#include "app/CPnCFacadeElement.h"

namespace pnc {

pnc_utilities::PNC_ELEMENT_TYPE CPnCFacadeElement::ElementTypeT() { return pnc_utilities::PNC_ELEMENT_TYPE{0}; }

}  // namespace pnc
