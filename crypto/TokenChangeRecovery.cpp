/*
 * Puts the token right at start, in an order that matters. The stored records are read and their
 * changes carried out first; only when none of them failed are the objects still under staging
 * labels removed, since a change left recorded may need them. Objects without a label go last,
 * whatever became of the records. All of it runs within one token connection, and without one
 * nothing is touched.
 */
#include "crypto/TokenChangeRecovery.h"

#include <algorithm>
#include <forward_list>
#include <string>
#include <utility>
#include <vector>

#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChange.h"
#include "platform/log/Logging.h"
#include "platform/settings/Settings.h"

namespace pnc::pnc_common {
namespace {

using pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope;

// False when a change stays recorded or the records cannot be read: staged
// objects may still be needed.
bool CompleteRecordedChanges(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                             const std::shared_ptr<TokenChangeRecords>& records, ara::log::Logger& logger) {
    const auto stored = records->TokenChanges();
    if (!stored) {
        logger.LogError() << "The token change records in the data folder " << platform::Settings::DataDir()
                          << " cannot be read: staged token objects are kept for a start that can read them";
        return false;
    }
    std::vector<TokenChange> changes;
    for (const auto& [name, record] : *stored) {
        if (auto change = TokenChange::FromRecord(wrapper, records, name, record)) {
            changes.push_back(std::move(*change));
        } else {
            logger.LogWarn() << "Token change of " << name
                             << " was interrupted, but its record cannot be read: "
                                "the record is removed";
            // The result stays true here: a record that does not parse cannot be completed, so by
            // itself it does not keep RemoveStagedObjects from running.
            records->RemoveTokenChange(name);
        }
    }
    // Changes with promotions come first; within each group the map's name order is kept.
    std::stable_partition(changes.begin(), changes.end(),
                          [](const TokenChange& change) { return change.HasPromotions(); });
    bool all = true;
    for (auto& change : changes) {
        // The call stands left of && so that it runs for every change: after one failure the later
        // ones are still tried, while the result stays false.
        all = change.CompleteInterrupted(logger) && all;
    }
    return all;
}

void RemoveStagedObjects(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper, ara::log::Logger& logger) {
    std::forward_list<std::string> certificates;
    std::forward_list<std::string> private_keys;
    std::forward_list<std::string> public_keys;
    // Without a full listing nothing is removed; staged objects then wait for a later start.
    if (!wrapper.GetLablesForAllInstalledObjects(certificates, private_keys, public_keys)) {
        return;
    }
    using Kind = TokenChange::Kind;
    const std::pair<Kind, const std::forward_list<std::string>*> classes[] = {
        {Kind::Certificate, &certificates}, {Kind::PrivateKey, &private_keys}, {Kind::PublicKey, &public_keys}};
    for (const auto& [kind, labels] : classes) {
        for (const auto& label : *labels) {
            // The label test comes first, so an object under its final label is never handed to
            // the removal: "5_103" goes, "5_03" stays. A refused removal is not logged as done.
            if (TokenChange::IsStagingLabel(label) && TokenChange::RemoveFromToken(wrapper, kind, label)) {
                logger.LogWarn() << "The " << TokenChange::KindName(kind) << " " << label << " staged for "
                                 << TokenChange::StagedFor(label)
                                 << " is removed: its change was interrupted before the swap";
            }
        }
    }
}

}  // namespace

void TokenChangeRecovery::Run(const std::shared_ptr<CCryptoLibraryWrapperBotan_new_NUVA_Intf>& wrapper,
                              const std::shared_ptr<TokenChangeRecords>& records) {
    const TeeConnectionScope connection(wrapper);
    if (!connection.Connected()) {
        return;
    }
    auto& logger = ara::log::CreateLogger("TCHG", "Token change recovery");
    // Without records no change can be waiting for its staged objects, so they may go.
    const bool completed = !records || CompleteRecordedChanges(*wrapper, records, logger);
    if (completed) {
        RemoveStagedObjects(*wrapper, logger);
    }
    // Needs no completed records: steps find their objects by label, so none can depend on one
    // without.
    if (const auto remnants = wrapper->RemoveObjectsWithoutLabel()) {
        logger.LogWarn() << remnants
                         << " token objects without a label are removed: remnants of writes that were "
                            "interrupted";
    }
}

}  // namespace pnc::pnc_common
