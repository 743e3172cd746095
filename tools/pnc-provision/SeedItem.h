#pragma once

#include <string>

namespace pnc::provisioning {

// One `--seed` argument: what of the test PKI goes into the token, and where.
struct SeedItem {
    enum class Kind { vehicle, contract, v2gRoot, peRoot };

    Kind kind = Kind::vehicle;
    // contract: the slot 0 to 9; v2g-root and pe-root: the slot 1 to 5; vehicle: the label set 0.
    int slot = 0;

    // "vehicle", "contract:N" (0 to 9), "v2g-root:N" or "pe-root:N" (1 to 5). Throws std::invalid_argument
    // naming the text and the accepted forms.
    static SeedItem Parse(const std::string& text);
};

}  // namespace pnc::provisioning
