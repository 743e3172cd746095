#include "crypto/TokenChangeBacklog.h"

#include <algorithm>
#include <iterator>

#include "crypto/TokenChangeInProgress.h"
#include "platform/log/Logging.h"
#include "platform/log/RepeatedTry.h"

namespace pnc::pnc_common {
namespace {

using Changes = std::vector<TokenChange>;

// Runs the hook of each view that one of the changes names.
void FollowViews(Changes::const_iterator first, Changes::const_iterator last,
                 const std::vector<TokenChangeBacklog::View>& views,
                 std::function<void()> TokenChangeBacklog::View::*hook) {
    for (const auto& view : views) {
        if ((view.*hook) &&
            std::any_of(first, last, [&](const TokenChange& change) { return change.NamesAny(view.objects); })) {
            (view.*hook)();
        }
    }
}

}  // namespace

bool TokenChangeBacklog::Clear(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                               const std::shared_ptr<TokenChangeRecords>& records, const Objects& objects,
                               const std::vector<View>& views) {
    if (!records) {
        return true;
    }
    auto& logger = ara::log::CreateLogger("TCHG", "Token change recovery");
    const ara::log::RepeatedTry::Lines failed(logger);
    const auto stored = records->TokenChanges();
    if (!stored) {
        // A record that cannot be read may name any of the objects.
        failed.LogError() << "The token change records cannot be read: no change of credentials may begin";
        return false;
    }
    Changes named;
    for (const auto& [name, record] : *stored) {
        if (TokenChangeInProgress::Holds(name)) {
            continue;
        }
        // One that cannot be read names nothing; the next start removes it.
        auto change = TokenChange::FromRecord(wrapper, records, name, record);
        if (change && change->NamesAny(objects)) {
            named.push_back(std::move(*change));
        }
    }
    // Swaps first, as at start: their staged objects are the only copies.
    std::stable_partition(named.begin(), named.end(),
                          [](const TokenChange& change) { return change.HasPromotions(); });
    for (auto change = named.begin(); change != named.end(); ++change) {
        if (!change->CompleteInterrupted(logger)) {
            failed.LogError() << "Token change of " << change->Name()
                              << " stays recorded: no change of its objects may begin until it is complete";
            // A refused step may follow others of the same record.
            FollowViews(named.begin(), std::next(change), views, &View::refresh);
            FollowViews(named.begin(), change, views, &View::carried_out);
            return false;
        }
    }
    FollowViews(named.begin(), named.end(), views, &View::refresh);
    FollowViews(named.begin(), named.end(), views, &View::carried_out);
    return true;
}

}  // namespace pnc::pnc_common
