#include "crypto/TokenChange.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/log/Logging.h"
#include "platform/log/RepeatedTry.h"
#include "platform/per/Exception.h"
#include "platform/per/detail/StoreCodec.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"

namespace pnc::pnc_common {
namespace {

using Wrapper = CCryptoLibraryWrapperBotan_new_NUVA_Intf;

// The wrapper's operations for each kind of object.
struct KindOperations {
    const char* name;
    std::optional<bool> (Wrapper::*presence)(const std::string&) const;
    bool (Wrapper::*remove)(const std::string&);
    bool (Wrapper::*relabel)(const std::string&, const std::string&);
};

const KindOperations& Operations(TokenChange::Kind kind) {
    static const KindOperations kCertificate{"certificate", &Wrapper::CertificatePresence,
                                             &Wrapper::RemoveCrtX509FromStore, &Wrapper::RelabelCrtX509InStore};
    static const KindOperations kPrivateKey{"private key", &Wrapper::PrivateKeyPresence,
                                            &Wrapper::RemovePrivateKeyFromStore, &Wrapper::RelabelPrivateKeyInStore};
    static const KindOperations kPublicKey{"public key", &Wrapper::PublicKeyPresence,
                                           &Wrapper::RemovePublicKeyFromStore, nullptr};
    switch (kind) {
        case TokenChange::Kind::PrivateKey: return kPrivateKey;
        case TokenChange::Kind::PublicKey: return kPublicKey;
        case TokenChange::Kind::Certificate: break;
    }
    return kCertificate;
}

std::optional<TokenChange::Kind> KindNamed(const std::string& name) {
    for (const auto kind :
         {TokenChange::Kind::Certificate, TokenChange::Kind::PrivateKey, TokenChange::Kind::PublicKey}) {
        if (name == Operations(kind).name) {
            return kind;
        }
    }
    return std::nullopt;
}

// Category and id of a label "<category>_<id>"; nothing for another text.
std::optional<std::pair<std::string, std::string>> LabelParts(const std::string& label) {
    const auto separator = label.find('_');
    if (separator == std::string::npos || separator == 0 || separator + 1 == label.size() ||
        label.find_first_not_of("0123456789_") != std::string::npos ||
        label.find('_', separator + 1) != std::string::npos) {
        return std::nullopt;
    }
    return std::make_pair(label.substr(0, separator), label.substr(separator + 1));
}

using ara::per::KvsType;
using ara::per::detail::StoreCodec;

// A value as a record holds it: a text as JSON text, a removal as null, any
// other value tagged as the key-value file tags it.
nlohmann::json Recorded(const KvsType& value) {
    if (value.GetStatus() != 0) {
        return nullptr;
    }
    return value.GetType() == KvsType::Type::kString ? nlohmann::json(value.GetString())
                                                     : StoreCodec::EncodeValue(value);
}

// Throws for a value that is none of Recorded's forms.
KvsType FromRecorded(const nlohmann::json& recorded) {
    if (recorded.is_null()) {
        return KvsType();
    }
    return recorded.is_string() ? KvsType(recorded.get<std::string>())
                                : StoreCodec::DecodeValue(recorded, "a token change record");
}

// How a recovery line names what became of a value.
std::string ValueOutcome(const KvsType& value) {
    switch (value.GetType()) {
        case KvsType::Type::kNotFound: return " is removed";
        case KvsType::Type::kString: return " is stored as " + value.GetString();
        case KvsType::Type::kBoolean: return std::string(" is stored as ") + (value.GetBool() ? "true" : "false");
        default: return " is stored as " + std::to_string(value.GetUInt());
    }
}

// The lines of a change that fails.
ara::log::RepeatedTry::Lines ChangeLogger() {
    return ara::log::RepeatedTry::Lines(ara::log::CreateLogger("TCHG", "Token change recovery"));
}

}  // namespace

std::string TokenChange::StagingLabel(const std::string& label) {
    const auto parts = LabelParts(label);
    return parts && parts->second.size() == 2 ? parts->first + "_1" + parts->second : std::string();
}

bool TokenChange::IsStagingLabel(const std::string& label) { return !StagedFor(label).empty(); }

std::string TokenChange::StagedFor(const std::string& staging_label) {
    const auto parts = LabelParts(staging_label);
    if (!parts || parts->first != "5" || parts->second.size() != 3 || parts->second[0] != '1') {
        return {};
    }
    const char kind = parts->second[1];
    const std::string slot(1, parts->second[2]);
    switch (kind) {
        case '1': return "PE root CA slot " + slot;
        case '2': return "V2G root CA slot " + slot;
        case '3':
        case '4':
        case '5':
        case '6': return "contract slot " + slot;
        case '7': return "vehicle certificate";
        default: return {};
    }
}

TokenChange::TokenChange(Wrapper& wrapper, std::shared_ptr<TokenChangeRecords> records, std::string name)
    : m_wrapper(&wrapper), m_records(std::move(records)), m_name(std::move(name)) {}

TokenChange& TokenChange::Remove(Kind kind, const std::string& label, std::uint8_t code) {
    m_steps.push_back({kind, label, false, code, code});
    return *this;
}

TokenChange& TokenChange::Promote(Kind kind, const std::string& label, std::uint8_t removal_code, std::uint8_t code) {
    m_steps.push_back({kind, label, true, removal_code, code});
    return *this;
}

TokenChange& TokenChange::SetValue(const std::string& key, const KvsType& value) {
    m_values.emplace_back(key, value);
    return *this;
}

bool TokenChange::Record() {
    // The staged objects must outlast a power loss before a record promises
    // them; the wrapper made each only once it read back whole from its file,
    // which a full disk may have lost unseen by the token.
    return platform::SoftHsmTokenStore::Sync() && (!m_records || m_records->StoreTokenChange(m_name, Serialised()));
}

TokenChange::Outcome TokenChange::Complete(std::uint8_t& failed_code) {
    // With no old object to remove, nothing the token held is lost whatever
    // happens: the change can still go back when the token refuses a step.
    const bool replaces = HasOldObject();
    auto refused = CarryOut(0, false);
    // A change whose every step the token made is on the disk as the steps
    // say: each removal it made is gone from its files, each copy read back
    // whole from its file. After a refused step its view may not be its
    // files, which OnDisk reads again.
    const bool read_again = refused.has_value();
    if (refused && refused->first == 0) {
        failed_code = refused->second;
        return Stopped(false);
    }
    if (refused) {
        // Part of the old objects may be gone: the change can only go forward.
        refused = CarryOut(refused->first, true);
        if (refused) {
            failed_code = refused->second;
            if (!replaces && !m_values_tried && Undo()) {
                return Outcome::NotBegun;
            }
            return !m_values_stored && refused->first == m_steps.size() + LastPromotion() ? ValuesRefused()
                                                                                            : Stopped(true);
        }
    }
    if (!m_values_stored && !StoreValues(nullptr)) {
        failed_code = m_steps.empty() ? 0 : m_steps.back().code;
        return ValuesRefused();
    }
    if (!Synced() || (read_again && !OnDisk())) {
        // Done, but not on the disk: the record stays for the next start.
        failed_code = m_steps.empty() ? 0 : m_steps.back().code;
        return Outcome::Unfinished;
    }
    RemoveRecord();
    return Outcome::Done;
}

std::optional<std::pair<std::size_t, std::uint8_t>> TokenChange::CarryOut(std::size_t from, bool again) {
    const std::size_t count = m_steps.size();
    for (std::size_t index = from; index < 2 * count; ++index) {
        const Step& step = m_steps[index % count];
        // The last promotion waits for the values: once it is made, no staged
        // object is left to tell a change that is complete but for them.
        if (index == count + LastPromotion() && !m_values_stored && !StoreValues(nullptr)) {
            return std::make_pair(index, step.code);
        }
        if (index < count ? !RemoveFromToken(*m_wrapper, step.kind, step.label) : !Promoted(step, again)) {
            return std::make_pair(index, index < count ? step.removal_code : step.code);
        }
    }
    return std::nullopt;
}

bool TokenChange::Promoted(const Step& step, bool again) {
    if (!step.promote) {
        return true;
    }
    const std::string staged = StagingLabel(step.label);
    if (!again) {
        return Relabel(step.kind, staged, step.label);
    }
    // A refused relabelling may have left a copy under the final label, or
    // may have been done after all: done only with the final object there.
    const auto staged_there = Presence(step.kind, staged);
    if (!staged_there) {
        return false;
    }
    if (!*staged_there) {
        return Presence(step.kind, step.label).value_or(false);
    }
    return RemoveFromToken(*m_wrapper, step.kind, step.label) && Relabel(step.kind, staged, step.label);
}

bool TokenChange::HasOldObject() const {
    for (const auto& step : m_steps) {
        if (Presence(step.kind, step.label).value_or(true)) {
            return true;
        }
    }
    return false;
}

bool TokenChange::Undo() {
    // Every object of the change is new, the old state an empty one: what
    // was promoted goes first, then what is still staged. The record is
    // replaced by that removal before anything goes, so that an undoing the
    // token or a power loss cuts short is finished later; a record of the
    // change itself would complete the change instead, or find a promotion
    // neither staged nor there.
    TokenChange undoing(*m_wrapper, m_records, m_name);
    for (const bool staged : {false, true}) {
        for (const auto& step : m_steps) {
            if (step.promote) {
                undoing.Remove(step.kind, staged ? StagingLabel(step.label) : step.label);
            }
        }
    }
    if (m_records && !m_records->StoreTokenChange(m_name, undoing.Serialised())) {
        return false;
    }
    ChangeLogger().LogError() << "Token change of " << m_name
                              << ": the token refuses a step; nothing old was removed, so the change is undone";
    auto refused = undoing.CarryOut(0, false);
    if (refused) {
        refused = undoing.CarryOut(refused->first, true);
    }
    if (refused) {
        undoing.Stopped(true);
    } else {
        undoing.Drop();
    }
    return true;
}

bool TokenChange::StoreValues(const ara::log::RepeatedTry::Lines* recovery) {
    m_values_tried = true;
    for (const auto& [key, value] : m_values) {
        if (!m_records) {
            break;
        }
        if (!m_records->StoreTokenChangeValue(key, value)) {
            return false;
        }
        if (recovery != nullptr) {
            recovery->LogWarn() << "Token change of " << m_name << " was interrupted: " << key << ValueOutcome(value);
        }
    }
    m_values_stored = true;
    return true;
}

TokenChange::Outcome TokenChange::ValuesRefused() const {
    ChangeLogger().LogError() << "Token change of " << m_name
                              << ": the store refuses its values; the change stays recorded and is completed before "
                                 "its objects change next, or at the next start";
    return Outcome::Unfinished;
}

std::size_t TokenChange::LastPromotion() const {
    for (std::size_t index = m_steps.size(); index > 0; --index) {
        if (m_steps[index - 1].promote) {
            return index - 1;
        }
    }
    return m_steps.size();
}

bool TokenChange::Drop() { return Synced() && RemoveRecord(); }

bool TokenChange::OnDisk() const {
    if (m_steps.empty()) {
        return true;
    }
    const std::string stays = "; the change stays recorded and is completed before its objects change next, or at "
                              "the next start";
    if (!m_wrapper->ReadTokenAgain()) {
        ChangeLogger().LogError() << "Token change of " << m_name << ": the token cannot be read again" << stays;
        return false;
    }
    // Each label with whether it must hold its object; one that cannot be
    // searched is as it must not be.
    std::vector<std::tuple<Kind, std::string, bool>> expected;
    for (const auto& step : m_steps) {
        expected.emplace_back(step.kind, step.label, step.promote);
        if (step.promote) {
            expected.emplace_back(step.kind, StagingLabel(step.label), false);
        }
    }
    for (const auto& [kind, label, held] : expected) {
        if (Presence(kind, label).value_or(!held) != held) {
            ChangeLogger().LogError() << "Token change of " << m_name << ": the token's files "
                                      << (held ? "do not hold the " : "still hold the ") << Operations(kind).name
                                      << " " << label << stays;
            return false;
        }
    }
    return true;
}

bool TokenChange::Synced() const {
    // What the change did to the token must outlast a power loss before its record goes.
    if (platform::SoftHsmTokenStore::Sync()) {
        return true;
    }
    ChangeLogger().LogError() << "Token change of " << m_name
                              << ": the token cannot be synced; the change stays recorded and is completed "
                                 "before its objects change next, or at the next start";
    return false;
}

TokenChange::Outcome TokenChange::Stopped(bool begun) {
    if (!begun) {
        RemoveRecord();
        return Outcome::NotBegun;
    }
    ChangeLogger().LogError() << "Token change of " << m_name
                              << ": the token refuses a step; the change stays recorded and is completed before its "
                                 "objects change next, or at the next start";
    return Outcome::Unfinished;
}

bool TokenChange::RemoveRecord() {
    if (!m_records || m_records->RemoveTokenChange(m_name)) {
        return true;
    }
    ChangeLogger().LogError() << "Token change of " << m_name
                              << " has ended, but the store keeps its record: the record is carried out again "
                                 "before its objects change next";
    return false;
}

std::optional<TokenChange> TokenChange::FromRecord(Wrapper& wrapper, std::shared_ptr<TokenChangeRecords> records,
                                                   std::string name, const std::string& record) {
    const auto parsed = nlohmann::json::parse(record, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    TokenChange change(wrapper, std::move(records), std::move(name));
    try {
        const auto& steps = parsed.at("steps");
        const auto& values = parsed.at("values");
        if (!steps.is_array() || !values.is_object()) {
            return std::nullopt;
        }
        for (const auto& step : steps) {
            const auto kind = KindNamed(step.at("kind").get<std::string>());
            const std::string label = step.at("label").get<std::string>();
            const bool promote = step.at("promote").get<bool>();
            if (!kind || label.empty() || (promote && StagingLabel(label).empty())) {
                return std::nullopt;
            }
            change.m_steps.push_back({*kind, label, promote, 0, 0});
        }
        for (const auto& [key, value] : values.items()) {
            change.m_values.emplace_back(key, FromRecorded(value));
        }
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    } catch (const ara::per::Exception&) {
        return std::nullopt;
    }
    return change;
}

bool TokenChange::CompleteInterrupted(ara::log::Logger& logger) {
    // A try that repeats one which failed says again what it found, lower.
    const ara::log::RepeatedTry::Lines said(logger);
    const std::string prefix = "Token change of " + m_name + " was interrupted: ";
    const auto unknown = [&](Kind kind, const std::string& label) {
        said.LogWarn() << prefix << "the token cannot be searched for the " << Operations(kind).name << " " << label
                         << "; the change stays recorded";
        return false;
    };
    // Which promotions are still to be made; a begun change keeps a staged
    // object until its last promotion, and stores its values before that.
    std::vector<bool> staged_there;
    for (const auto& step : m_steps) {
        const auto there = step.promote ? Presence(step.kind, StagingLabel(step.label)) : std::optional(false);
        if (!there) {
            return unknown(step.kind, StagingLabel(step.label));
        }
        staged_there.push_back(*there);
    }
    if (HasPromotions() && std::find(staged_there.begin(), staged_there.end(), true) == staged_there.end()) {
        // Either complete but for its record, or never begun (its first
        // removal refused, its staged objects removed, its record kept):
        // either way nothing is left to do but to make sure that what an
        // earlier try did is on the disk before the record goes.
        said.LogWarn() << prefix << "no staged object is left, so nothing remains to be done";
        if (!platform::SoftHsmTokenStore::Sync()) {
            said.LogWarn() << prefix << "the token cannot be synced; the change stays recorded";
            return false;
        }
        return Completed(logger, prefix);
    }
    for (std::size_t index = 0; index < m_steps.size(); ++index) {
        const Step& step = m_steps[index];
        if (!step.promote || staged_there[index]) {
            continue;
        }
        // Promoted before, which counts only with the final object there.
        const auto final_there = Presence(step.kind, step.label);
        if (!final_there) {
            return unknown(step.kind, step.label);
        }
        if (!*final_there) {
            said.LogError() << prefix << "the " << Operations(step.kind).name << " " << step.label
                              << " is neither staged nor there; the change stays recorded";
            return false;
        }
    }
    for (const auto& step : m_steps) {
        if (step.promote) {
            continue;
        }
        const auto present = Presence(step.kind, step.label);
        if (!present) {
            return unknown(step.kind, step.label);
        }
        if (!*present) {
            continue;
        }
        if (!RemoveFromToken(*m_wrapper, step.kind, step.label)) {
            said.LogWarn() << prefix << "the token keeps the " << Operations(step.kind).name << " " << step.label
                             << "; the change stays recorded";
            return false;
        }
        logger.LogWarn() << prefix << "the " << Operations(step.kind).name << " " << step.label << " is removed";
    }
    for (std::size_t index = 0; index < m_steps.size(); ++index) {
        const Step& step = m_steps[index];
        if (index == LastPromotion() && !StoreValues(&said)) {
            said.LogWarn() << prefix << "the store refuses its values; the change stays recorded";
            return false;
        }
        if (!step.promote || !staged_there[index]) {
            continue;
        }
        const std::string staged = StagingLabel(step.label);
        if (!RemoveFromToken(*m_wrapper, step.kind, step.label) || !Relabel(step.kind, staged, step.label)) {
            said.LogWarn() << prefix << "the staged " << Operations(step.kind).name << " " << staged
                             << " cannot become " << step.label << "; the change stays recorded";
            return false;
        }
        logger.LogWarn() << prefix << "the staged " << Operations(step.kind).name << " " << staged << " becomes "
                         << step.label;
    }
    if (!m_values_stored && !StoreValues(&said)) {
        said.LogWarn() << prefix << "the store refuses its values; the change stays recorded";
        return false;
    }
    // What the recovery did must outlast a power loss before the record goes.
    if (!platform::SoftHsmTokenStore::Sync()) {
        said.LogWarn() << prefix << "the token cannot be synced; the change stays recorded";
        return false;
    }
    return OnDisk() && Completed(logger, prefix);
}

bool TokenChange::Completed(ara::log::Logger& logger, const std::string& prefix) {
    // A record the store keeps is tried again: the change is not complete.
    if (!RemoveRecord()) {
        return false;
    }
    logger.LogWarn() << prefix << "it is complete";
    return true;
}

bool TokenChange::HasPromotions() const {
    for (const auto& step : m_steps) {
        if (step.promote) {
            return true;
        }
    }
    return false;
}

bool TokenChange::Names(Kind kind, const std::string& label) const {
    for (const auto& step : m_steps) {
        if (step.kind == kind && (step.label == label || (step.promote && StagingLabel(step.label) == label))) {
            return true;
        }
    }
    return false;
}

bool TokenChange::NamesAny(const std::vector<std::pair<Kind, std::string>>& objects) const {
    return std::any_of(objects.begin(), objects.end(),
                       [&](const auto& object) { return Names(object.first, object.second); });
}

std::string TokenChange::Serialised() const {
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& step : m_steps) {
        steps.push_back({{"kind", Operations(step.kind).name}, {"label", step.label}, {"promote", step.promote}});
    }
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : m_values) {
        values[key] = Recorded(value);
    }
    return nlohmann::json{{"steps", steps}, {"values", values}}.dump();
}

std::optional<bool> TokenChange::Presence(Kind kind, const std::string& label) const {
    return (m_wrapper->*Operations(kind).presence)(label);
}

bool TokenChange::RemoveFromToken(Wrapper& wrapper, Kind kind, const std::string& label) {
    return (wrapper.*Operations(kind).remove)(label);
}

const char* TokenChange::KindName(Kind kind) { return Operations(kind).name; }

bool TokenChange::Relabel(Kind kind, const std::string& label, const std::string& new_label) {
    const auto relabel = Operations(kind).relabel;
    return relabel != nullptr && (m_wrapper->*relabel)(label, new_label);
}

}  // namespace pnc::pnc_common
