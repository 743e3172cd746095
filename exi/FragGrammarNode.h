#pragma once

#include "exi/GrammarNode.h"

namespace pnc::pnc_common {

// The node of a fragment root whose type has an ambiguous qualified name: after
// its first event it offers every remaining attribute, every child, the end
// and characters, and children never run out.
class FragGrammarNode : public GrammarNode {
public:
    explicit FragGrammarNode(const Element& element);

    void update_productions() override;
    void remove_unused_productions(const Production& production) override;
};

}  // namespace pnc::pnc_common
