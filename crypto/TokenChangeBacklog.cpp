#include "crypto/TokenChangeBacklog.h"

#include <algorithm>

#include "platform/log/Logging.h"

namespace pnc::pnc_common {

bool TokenChangeBacklog::Clear(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                               const std::shared_ptr<TokenChangeRecords>& records, const Objects& objects,
                               const std::function<void()>& refresh) {
    if (!records) {
        return true;
    }
    auto& logger = ara::log::CreateLogger("TCHG", "Token change recovery");
    const auto stored = records->TokenChanges();
    if (!stored) {
        // A record that cannot be read may name any of the objects.
        logger.LogError() << "The token change records cannot be read: no change of credentials may begin";
        return false;
    }
    std::vector<TokenChange> named;
    for (const auto& [name, record] : *stored) {
        // One that cannot be read names nothing; the next start removes it.
        auto change = TokenChange::FromRecord(wrapper, records, name, record);
        if (change && std::any_of(objects.begin(), objects.end(), [&](const auto& object) {
                return change->Names(object.first, object.second);
            })) {
            named.push_back(std::move(*change));
        }
    }
    // Swaps first, as at start: their staged objects are the only copies.
    std::stable_partition(named.begin(), named.end(),
                          [](const TokenChange& change) { return change.HasPromotions(); });
    for (auto& change : named) {
        if (!change.CompleteInterrupted(logger)) {
            logger.LogError() << "Token change of " << change.Name()
                              << " stays recorded: no change of its objects may begin until it is complete";
            return false;
        }
    }
    if (!named.empty()) {
        refresh();
    }
    return true;
}

}  // namespace pnc::pnc_common
