#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/per/KvsType.h"
#include "platform/per/detail/StoreFile.h"

namespace ara::per {

// One key-value storage instance, kept in `<PNC_DATA_DIR>/<instance>.json`.
//
// Every change is written through at once and atomically (see StoreFile), so
// nothing stored is lost when the process is killed or the power fails; the
// values in memory change only after the file has been replaced. Keys live
// only inside the file and never name a file. A value holds at most 64 KiB,
// a storage file at most 1 MiB. Safe to use from several threads.
class KeyValueStorage {
public:
    static constexpr std::size_t kMaxValueBytes = 64 * 1024;
    static constexpr std::size_t kMaxStoreBytes = 1024 * 1024;

    // Opens the instance (an empty storage when its file does not exist yet).
    // Throws ExceptionLogicError for an instance name that is not letters,
    // digits, '_' or '-'; ExceptionStorageLocationNotFound when the data folder
    // does not exist; ExceptionPhysicalStorageError when the file cannot be
    // read, is corrupt or not a storage file (it is then left as it is);
    // ExceptionStorageInUse (a physical storage error) when another process
    // has the instance open.
    explicit KeyValueStorage(const std::string& instance);

    std::vector<std::string> GetAllKeys() const;
    bool HasKey(const std::string& key) const;
    // A value whose status is not 0 when the key is absent.
    KvsType GetValue(const std::string& key) const;

    // Creates or replaces the key. Throws ExceptionLogicError for a key that
    // is not UTF-8, an absent value or one beyond the limits, and
    // ExceptionPhysicalStorageError when the write fails; either way nothing
    // changed. When only the final folder sync fails the value is stored (it
    // may not survive a power loss): a warning, not a failure, and false for
    // a caller that must know it is durable.
    bool SetValue(const std::string& key, const KvsType& value);
    // Creates or replaces every key of `values` in one write-through: all of
    // them or, failing as SetValue fails, none.
    bool SetValues(const std::vector<std::pair<std::string, KvsType>>& values);
    // Nothing happens for an absent key. Failures as SetValue.
    void RemoveKey(const std::string& key);

    // Writes the whole storage to its medium once more. Throws
    // ExceptionPhysicalStorageError when that fails, the folder sync
    // included.
    void SyncToStorage();

private:
    // Throws ExceptionLogicError for what SetValue refuses.
    static void CheckEntry(const std::string& key, const KvsType& value);
    // Writes `next` through and keeps it; false when only the folder sync failed.
    bool Commit(std::map<std::string, KvsType> next);
    // Commit for a change of values, which a failed folder sync does not fail
    // (a warning, and false).
    bool CommitChange(std::map<std::string, KvsType> next);
    std::string NotSynced() const;

    mutable std::mutex m_mutex;
    detail::StoreFile m_file;
    std::map<std::string, KvsType> m_values;
};

}  // namespace ara::per
