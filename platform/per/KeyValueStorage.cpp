/*
 * Holds the whole storage in memory as a map and mirrors it to one file. Readers answer from the
 * map; a change builds a modified copy, which Commit encodes, writes and only then puts in place
 * of the map. One mutex covers map and file, and the private commit methods expect their caller to
 * hold it.
 */
#include "platform/per/KeyValueStorage.h"

#include <algorithm>
#include <cctype>

#include "platform/faults/RemovalFaultPoint.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/log/Logging.h"
#include "platform/per/ExceptionLogicError.h"
#include "platform/per/ExceptionPhysicalStorageError.h"
#include "platform/per/detail/StoreCodec.h"
#include "platform/per/detail/Utf8.h"
#include "platform/settings/Settings.h"

namespace ara::per {
namespace {

// The instance name becomes a file name, so it may not reach outside the folder.
const std::string& CheckedInstance(const std::string& instance) {
    // Dots and slashes fail this test, so "../x" is refused. The character is taken as unsigned
    // because std::isalnum is undefined for negative values.
    const bool plain = !instance.empty() && std::all_of(instance.begin(), instance.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_' || c == '-';
    });
    if (!plain) {
        throw ExceptionLogicError("a storage instance is named by letters, digits, '_' and '-' only");
    }
    return instance;
}

}  // namespace

// StoreFile takes the lock in its constructor, so the content read below cannot be changed by
// another process that honours the lock.
KeyValueStorage::KeyValueStorage(const std::string& instance)
    : m_file(pnc::platform::Settings::DataDir(), CheckedInstance(instance) + ".json") {
    if (const auto content = m_file.Read(kMaxStoreBytes)) {
        m_values = detail::StoreCodec::Decode(*content, m_file.Path());
    }
}

std::vector<std::string> KeyValueStorage::GetAllKeys() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> keys;
    keys.reserve(m_values.size());
    for (const auto& entry : m_values) {
        keys.push_back(entry.first);
    }
    return keys;
}

bool KeyValueStorage::HasKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values.count(key) != 0;
}

KvsType KeyValueStorage::GetValue(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto entry = m_values.find(key);
    // The value is copied while the lock is held, so a later change does not reach the caller's
    // copy.
    return entry == m_values.end() ? KvsType() : entry->second;
}

bool KeyValueStorage::SetValue(const std::string& key, const KvsType& value) { return SetValues({{key, value}}); }

bool KeyValueStorage::SetValues(const std::vector<std::pair<std::string, KvsType>>& values) {
    // Everything is checked before the map is copied, so one bad entry refuses the whole set.
    for (const auto& [key, value] : values) {
        CheckEntry(key, value);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto next = m_values;
    for (const auto& [key, value] : values) {
        // When a key occurs twice in `values`, the later entry wins.
        next[key] = value;
    }
    return CommitChange(std::move(next));
}

void KeyValueStorage::CheckEntry(const std::string& key, const KvsType& value) {
    if (!detail::IsValidUtf8(key)) {
        throw ExceptionLogicError("a key must be UTF-8 text");
    }
    if (value.GetStatus() != 0) {
        throw ExceptionLogicError("no value to store");
    }
    // The type is tested first because GetString throws for other types. Exactly 65536 bytes still
    // pass; 65537 do not.
    if (value.GetType() == KvsType::Type::kString && value.GetString().size() > kMaxValueBytes) {
        throw ExceptionLogicError("a value may hold at most 64 KiB");
    }
}

void KeyValueStorage::RemoveKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_values.count(key) == 0) {
        return;
    }
    if (pnc::platform::RemovalFaultPoint::FailsStoreRemoval()) {
        throw ExceptionPhysicalStorageError("the removal of " + key + " fails (test setting)");
    }
    auto next = m_values;
    next.erase(key);
    // The result is dropped: after a failed folder sync the key is gone from file and map, and the
    // warning is already logged.
    CommitChange(std::move(next));
}

void KeyValueStorage::SyncToStorage() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Commit(m_values)) {
        throw ExceptionPhysicalStorageError(NotSynced());
    }
}

bool KeyValueStorage::Commit(std::map<std::string, KvsType> next) {
    const std::string content = detail::StoreCodec::Encode(next);
    // The limit applies to the encoded text, so key names, JSON syntax and the growth of Base64 (3
    // bytes become 4 characters) count too.
    if (content.size() > kMaxStoreBytes) {
        throw ExceptionLogicError("a storage may hold at most 1 MiB");
    }
    if (pnc::platform::WriteFaultPoint::Refuses()) {
        throw ExceptionPhysicalStorageError("the write of " + m_file.Path() + " is refused: the power is cut (test)");
    }
    // A throw from here leaves m_values as it was. A false result does not: the file is already
    // replaced, so the map must follow it.
    const bool durable = m_file.Write(content);
    pnc::platform::WriteFaultPoint::WriteDone();
    m_values = std::move(next);
    return durable;
}

std::string KeyValueStorage::NotSynced() const {
    return "stored, but the folder of " + m_file.Path() +
           " could not be synced: the change may not survive a power loss";
}

bool KeyValueStorage::CommitChange(std::map<std::string, KvsType> next) {
    // The new file is in place: the value is stored, and a caller told
    // otherwise would act on a store that does not hold what it believes.
    if (!Commit(std::move(next))) {
        ara::log::CreateLogger("KVSF", "Key-value storage files").LogWarn() << NotSynced();
        return false;
    }
    return true;
}

}  // namespace ara::per
