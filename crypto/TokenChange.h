#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/TokenChangeRecords.h"
#include "platform/log/Logger.h"
#include "platform/log/RepeatedTry.h"

namespace pnc::pnc_common {

// One change of several token objects that a power loss must not leave half
// done; the token has no transactions. The new objects are written first
// under staging labels, then the change's record is stored, then the old
// objects go and the staged ones take their labels, then the record goes.
// A power loss before the record leaves the old objects whole (the staged
// ones go at the next start); one after it is completed at the next start
// from the record (TokenChangeRecovery). Removal-only changes (deletions,
// resets) record their removals the same way, so that one that was accepted
// is carried out whole. Once its first old object is gone a change only goes
// forward: a step the token refuses leaves the record and the staged objects
// for the next try (TokenChangeBacklog, TokenChangeRecovery). Whatever stops
// a change, what its caller reports is what stands after the next start: a
// change left to a record stands, one reported failed never comes back.
class TokenChange {
public:
    enum class Kind : std::uint8_t { Certificate, PrivateKey, PublicKey };
    // What Complete made of the change: carried out whole; not begun, the
    // old objects whole, since the token refused the first removal, or
    // undone, since it refused a later step twice where there was no old
    // object (the caller removes the staged objects; an undoing the token
    // refuses stays recorded as the removal of the change's objects and is
    // finished later); begun and left recorded with its staged objects,
    // since the token refused a later step twice, or could not be synced at
    // the end: it stands, is completed before its objects change next or at
    // the next start, and is reported as carried out.
    enum class Outcome : std::uint8_t { Done, NotBegun, Unfinished };

    // The staging label of a final label "5_XY" is "5_1XY": no final label
    // has a three-digit id.
    static std::string StagingLabel(const std::string& label);
    static bool IsStagingLabel(const std::string& label);
    // What the object under a staging label was staged for, in words
    // ("contract slot 3"); empty for a label that is no staging label.
    static std::string StagedFor(const std::string& staging_label);
    // Removes every object of the kind with the label; nothing found is a
    // success.
    static bool RemoveFromToken(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper, Kind kind, const std::string& label);
    // The kind in words, as records and log lines name it ("private key").
    static const char* KindName(Kind kind);

    // `name` names the change in its record and in log lines ("contract
    // slot 3"); one record per name. Without records nothing is recorded.
    TokenChange(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper, std::shared_ptr<TokenChangeRecords> records,
                std::string name);

    // The steps are carried out in this order: the old objects go (removals
    // and the old object of each promoted label, in the order given), then
    // the staged objects take their labels (in the order given), the values
    // being stored before the last of them: a change with promotions has a
    // staged object left until it is complete. A step's code is what
    // Complete reports when the token refuses that step.
    TokenChange& Remove(Kind kind, const std::string& label, std::uint8_t code = 0);
    // The object staged under StagingLabel(label) takes the label;
    // `removal_code` for the old object, `code` for the new one.
    TokenChange& Promote(Kind kind, const std::string& label, std::uint8_t removal_code = 0, std::uint8_t code = 0);
    // One of the change's key-value entries (TokenChangeRecords::Values).
    TokenChange& SetValue(const std::string& key, const ara::per::KvsType& value);

    // Syncs the token and stores the record; false when either fails, the
    // store's folder sync included: nothing of the change may then be
    // carried out. The staged objects are on the disk: each was made only
    // once it read back whole from its file.
    bool Record();
    // Carries the steps out, syncs the token and removes the record. A step
    // the token refuses puts its code in `failed_code`: the first removal
    // ends the change (its record goes), a later step is tried once more
    // from there on and, refused again, leaves the change Unfinished, or
    // undoes it when it had no old object to remove and no value stored
    // (Unfinished when even the undoing cannot be recorded). Values the
    // store refuses leave it Unfinished before its last promotion (or, with
    // none, after its removals), and so does a failed sync at the end, with
    // the last step's code.
    Outcome Complete(std::uint8_t& failed_code);
    // Syncs the token and removes the record of a change whose steps its
    // caller carried out, each made by the token (a removal it reported
    // failed is judged by the token read again, as the wrapper's removals
    // do), once what they did is on the disk; false, with an error line,
    // when the sync fails (the record stays to be carried out again) or the
    // store keeps the record.
    bool Drop();
    // Ends a change whose steps its caller carried out and the token
    // stopped: with nothing of it `begun` the token is as it was and the
    // record goes (NotBegun); else the change stands, its record kept for
    // its completion (Unfinished), with an error line.
    Outcome Stopped(bool begun);

    // A stored record read back; nothing when it does not parse.
    static std::optional<TokenChange> FromRecord(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                                                 std::shared_ptr<TokenChangeRecords> records, std::string name,
                                                 const std::string& record);
    // Carries out the change of a record found at start: every removal
    // whatever happened before, a promotion only while its staged object is
    // there (its old object goes first; one made before counts only with
    // its final object there), the values before the last promotion (or
    // after the removals), then the record goes. A change with promotions
    // but no staged object left is complete or never began (refused at its
    // first removal, its record kept by the store): its record goes without
    // any step once the token is synced. Each step that changes the token is
    // logged at warn level with the change's name, and so is the change
    // complete once its record is gone. False, with the record kept for the
    // next start, when the token cannot be searched or synced, refuses a
    // step, a promotion is lost, the token read again is not as the steps
    // say (OnDisk), or the store refuses a value or keeps the record.
    bool CompleteInterrupted(ara::log::Logger& logger);
    bool HasPromotions() const;
    const std::string& Name() const { return m_name; }
    const TokenChangeRecords::Values& RecordedValues() const { return m_values; }
    // Whether a step removes or promotes the object, or promotes the object
    // staged as it.
    bool Names(Kind kind, const std::string& label) const;
    // Whether it names any of the objects.
    bool NamesAny(const std::vector<std::pair<Kind, std::string>>& objects) const;

private:
    struct Step {
        Kind kind;
        std::string label;
        bool promote;
        std::uint8_t removal_code;
        std::uint8_t code;
    };

    std::string Serialised() const;
    // Carries out the steps' removals and then their relabellings, from the
    // `from`th of them on; the first one the token refuses, with its code.
    // `again` for a second try (see Promoted).
    std::optional<std::pair<std::size_t, std::uint8_t>> CarryOut(std::size_t from, bool again);
    // The staged object of a promoting step takes its label; nothing to do
    // for another step.
    bool Promoted(const Step& step, bool again);
    // Whether any step's label holds an object (one that cannot be searched
    // counts as held).
    bool HasOldObject() const;
    // Replaces the record of a change that had no old object by the removal
    // of its promoted and staged objects and carries that out; false, the
    // change untouched, when the store refuses the new record.
    bool Undo();
    // Stores the values in order; false at the first one the store refuses
    // (those before it stay stored, and the next try stores them again).
    // With `recovery`, each stored one is logged there: a try that repeats
    // one which failed stores them again.
    bool StoreValues(const ara::log::RepeatedTry::Lines* recovery);
    // A change whose values the store refuses stands: Unfinished, with an
    // error line.
    Outcome ValuesRefused() const;
    // The index of the last promoting step; the step count without one.
    std::size_t LastPromotion() const;
    // Syncs the token; false, with an error line, when that fails.
    bool Synced() const;
    // Whether the token read again from its files is as the steps say: each
    // removed label empty, each promoted label holding its object and its
    // staging label empty. SoftHSM2 reports a removal failed that it made,
    // and hides an object whose removal failed on the disk, so after a step
    // it refused, and in a recovery, a record goes only on this. False, with
    // an error line, otherwise.
    bool OnDisk() const;
    // Removes the record; false, with an error line, when the store keeps it.
    bool RemoveRecord();
    // Removes the record of a change carried out at start or later, and says
    // that it is complete once it is gone.
    bool Completed(ara::log::Logger& logger, const std::string& prefix);
    // Nothing when the token cannot be searched.
    std::optional<bool> Presence(Kind kind, const std::string& label) const;
    bool Relabel(Kind kind, const std::string& label, const std::string& new_label);

    CCryptoLibraryWrapperBotan_new_NUVA_Intf* m_wrapper;
    std::shared_ptr<TokenChangeRecords> m_records;
    std::string m_name;
    std::vector<Step> m_steps;
    TokenChangeRecords::Values m_values;
    bool m_values_tried = false;   // their turn came
    bool m_values_stored = false;  // every one of them
};

}  // namespace pnc::pnc_common
