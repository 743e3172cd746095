#pragma once

#include "exi/V2GFragmentGrammar.h"
#include "exi/V2GGrammar.h"
#include "exi/V2GXmldsigGrammar.h"

namespace pnc::pnc_common {

// The three grammars of the process, each built and initialised on its first
// use and only read afterwards: every decode and encode, on any thread, uses
// the same three instead of building its own.
class SharedGrammars {
public:
    SharedGrammars() = delete;

    static const V2GGrammar& message();
    static const V2GFragmentGrammar& fragment();
    static const V2GXmldsigGrammar& xmldsig();
};

}  // namespace pnc::pnc_common
