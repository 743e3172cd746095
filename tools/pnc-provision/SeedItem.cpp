/*
 * Turns one seed argument into a kind and a slot by splitting it at the first colon and checking
 * the number against the range of its kind. "contract:7" gives contract slot 7, while
 * "contract:12" and "pe-root:0" throw.
 */
#include "tools/pnc-provision/SeedItem.h"

#include <stdexcept>

namespace pnc::provisioning {
namespace {

// A single decimal digit within [low, high].
bool ParseSlot(const std::string& text, int low, int high, int& slot) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') {
        return false;
    }
    // Set before the range is checked, so the value counts only when true is returned.
    slot = text[0] - '0';
    return slot >= low && slot <= high;
}

}  // namespace

SeedItem SeedItem::Parse(const std::string& text) {
    if (text == "vehicle") {
        return {Kind::vehicle, 0};
    }
    const auto colon = text.find(':');
    // Without a colon this is the whole text and the number stays empty, which ParseSlot refuses:
    // "contract" alone throws.
    const std::string name = text.substr(0, colon);
    const std::string number = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    SeedItem item;
    if (name == "contract" && ParseSlot(number, 0, 9, item.slot)) {
        item.kind = Kind::contract;
        return item;
    }
    if (name == "v2g-root" && ParseSlot(number, 1, 5, item.slot)) {
        item.kind = Kind::v2gRoot;
        return item;
    }
    if (name == "pe-root" && ParseSlot(number, 1, 5, item.slot)) {
        item.kind = Kind::peRoot;
        return item;
    }
    throw std::invalid_argument("unknown seed item \"" + text +
                                "\" (vehicle, contract:0..9, v2g-root:1..5 or pe-root:1..5)");
}

}  // namespace pnc::provisioning
