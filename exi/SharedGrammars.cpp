#include "exi/SharedGrammars.h"

namespace pnc::pnc_common {
namespace {

// Function-local statics are made once, on first use, also when threads race
// to them; the second waits for the first, so no caller sees a grammar that is
// not yet initialised.
template <typename Grammar>
const Grammar& built_once() {
    static Grammar grammar;
    static const bool initialized = (grammar.initialize(), true);
    static_cast<void>(initialized);
    return grammar;
}

}  // namespace

const V2GGrammar& SharedGrammars::message() { return built_once<V2GGrammar>(); }

const V2GFragmentGrammar& SharedGrammars::fragment() { return built_once<V2GFragmentGrammar>(); }

const V2GXmldsigGrammar& SharedGrammars::xmldsig() { return built_once<V2GXmldsigGrammar>(); }

}  // namespace pnc::pnc_common
