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

namespace pnc::pnc_common {

// One change of several token objects that a power loss must not leave half
// done; the token has no transactions. The new objects are written first
// under staging labels, then the change's record is stored, then the old
// objects go and the staged ones take their labels, then the record goes.
// A power loss before the record leaves the old objects whole (the staged
// ones go at the next start); one after it is completed at the next start
// from the record (TokenChangeRecovery). Removal-only changes (deletions,
// resets) record their removals the same way, so that one that was accepted
// is carried out whole.
class TokenChange {
public:
    enum class Kind : std::uint8_t { Certificate, PrivateKey, PublicKey };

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
    // the staged objects take their labels (in the order given), then the
    // values are stored. A step's code is what Complete reports when the
    // token refuses that step.
    TokenChange& Remove(Kind kind, const std::string& label, std::uint8_t code = 0);
    // The object staged under StagingLabel(label) takes the label;
    // `removal_code` for the old object, `code` for the new one.
    TokenChange& Promote(Kind kind, const std::string& label, std::uint8_t removal_code = 0, std::uint8_t code = 0);
    // One of the change's key-value entries (TokenChangeRecords::Values).
    TokenChange& SetValue(const std::string& key, const ara::per::KvsType& value);

    // Stores the record; false when the store refused it: nothing of the
    // change may then be carried out.
    bool Record();
    // Carries the steps out and removes the record. False at the first step
    // the token refuses, with that step's code in `failed_code`; the record
    // goes then too, since the change has ended (its caller cleans up).
    bool Complete(std::uint8_t& failed_code);
    // Removes the record of a change that ends without its steps.
    void Drop();

    // A stored record read back; nothing when it does not parse.
    static std::optional<TokenChange> FromRecord(CCryptoLibraryWrapperBotan_new_NUVA_Intf& wrapper,
                                                 std::shared_ptr<TokenChangeRecords> records, std::string name,
                                                 const std::string& record);
    // Carries out the change of a record found at start: every removal
    // whatever happened before, a promotion only while its staged object is
    // there (its old object goes first), the values, then the record goes.
    // Each step that changes the token is logged at warn level with the
    // change's name. False, with the record kept for the next start, when
    // the token refuses a step.
    bool CompleteInterrupted(ara::log::Logger& logger);
    bool HasPromotions() const;

private:
    struct Step {
        Kind kind;
        std::string label;
        bool promote;
        std::uint8_t removal_code;
        std::uint8_t code;
    };

    std::string Serialised() const;
    bool Present(Kind kind, const std::string& label) const;
    bool Relabel(Kind kind, const std::string& label, const std::string& new_label);

    CCryptoLibraryWrapperBotan_new_NUVA_Intf* m_wrapper;
    std::shared_ptr<TokenChangeRecords> m_records;
    std::string m_name;
    std::vector<Step> m_steps;
    TokenChangeRecords::Values m_values;
};

}  // namespace pnc::pnc_common
