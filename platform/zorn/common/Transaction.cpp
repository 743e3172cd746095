/*
 * Buffers field writes as two records, values to set and names to remove, behind one mutex. Set
 * and Remove each update both records, so the last call for a name decides and no name is in both.
 * Readers get clones or text, never a reference into the buffer.
 */
#include "platform/zorn/common/Transaction.h"

#include "platform/zorn/common/detail/Values.h"

namespace zorn {

bool Transaction::HasField(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set.HasField(name);
}

bool Transaction::RemovesField(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_removed.count(name) != 0;
}

std::unique_ptr<ara::rest::ogm::Value> Transaction::GetFieldCopy(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto* field = m_set.GetField(name);
    return field != nullptr ? field->GetValue().Clone() : nullptr;
}

std::string Transaction::GetFieldText(const std::string& name) const {
    // GetFieldCopy takes the mutex, which is not recursive, so locking here as well would
    // deadlock.
    const auto value = GetFieldCopy(name);
    return value ? detail::TextOf(*value) : std::string();
}

void Transaction::Set(const std::string& name, const ara::rest::ogm::Value& value, bool force) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Cancels an earlier Remove of the same name.
    m_removed.erase(name);
    m_set.Set(name, value);
    if (force) {
        m_forced.insert(name);
    }
}

void Transaction::Remove(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set.Remove(name);
    m_removed.insert(name);
}

}  // namespace zorn
