/*
 * Keeps an object's fields and lays the pending writes of a client update over them.
 * BeginTransaction binds the update to the calling thread: on that thread reads ask the
 * transaction first and field writes and erasures land in it, while other threads still work on
 * m_fields. CommitTransaction folds the request body and the pending writes into m_fields and ends
 * the update; AbortTransaction just drops it. One mutex guards the fields, the transaction pointer
 * and the pre-commit callback.
 */
#include "platform/zorn/common/BaseType.h"

#include <algorithm>
#include <thread>

#include "platform/zorn/common/detail/Values.h"

namespace zorn {

using ara::rest::ogm::Object;
using ara::rest::ogm::Value;

// Reads m_transaction, so the caller must hold m_mutex. Code that already holds it must call this
// and not RunsTransaction, which would lock the same non-recursive mutex again.
bool BaseType::OwnsTransactionLocked() const {
    return m_transaction && m_transaction->GetOwner() == std::this_thread::get_id();
}

bool BaseType::HasField(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (OwnsTransactionLocked()) {
        if (m_transaction->HasField(name)) {
            return true;
        }
        // A pending removal hides the stored field, which stays in m_fields until the commit.
        if (m_transaction->RemovesField(name)) {
            return false;
        }
    }
    return m_fields.HasField(name);
}

std::unique_ptr<Value> BaseType::GetFieldCopy(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (OwnsTransactionLocked()) {
        if (auto pending = m_transaction->GetFieldCopy(name)) {
            return pending;
        }
        if (m_transaction->RemovesField(name)) {
            return nullptr;
        }
    }
    // The pointer leads into m_fields, so the value is cloned before the lock is released and
    // another thread can change it.
    const auto* field = m_fields.GetField(name);
    return field != nullptr ? field->GetValue().Clone() : nullptr;
}

std::string BaseType::GetFieldText(const std::string& name) const {
    const auto value = GetFieldCopy(name);
    return value ? detail::TextOf(*value) : std::string();
}

Object BaseType::ToOGM() const {
    Object graph;
    // Called before m_mutex is taken, so an override may take locks of its own without nesting
    // them in this one. It also puts the identity ahead of the fields.
    AppendIdentity(graph);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& field : m_fields.GetFields()) {
        if (!OwnsTransactionLocked() || !m_transaction->RemovesField(field.GetName())) {
            graph.Set(field.GetName(), field.GetValue());
        }
    }
    if (OwnsTransactionLocked()) {
        // Pending values go over the stored ones: with a stored as 1 and pending as 2, the
        // updating thread sees 2 and other threads see 1.
        for (const auto& field : m_transaction->m_set.GetFields()) {
            graph.Set(field.GetName(), field.GetValue());
        }
    }
    return graph;
}

void BaseType::AppendIdentity(Object& /*graph*/) const {}

std::shared_ptr<Transaction> BaseType::GetLatestActiveTransaction() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transaction;
}

void BaseType::SetPreTransactionCommitCallback(PreTransactionCommitCallback callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preCommit = std::move(callback);
}

BaseType::PreTransactionCommitCallback BaseType::GetPreTransactionCommitCallback() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_preCommit;
}

bool BaseType::RunsTransaction() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return OwnsTransactionLocked();
}

// The result tells the caller whether the change is already in the model or waits for the commit.
// The force flag is kept just by the transaction; for a direct write the caller has to act on it.
BaseType::WriteTarget BaseType::WriteField(const std::string& name, const Value& value, bool force) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (OwnsTransactionLocked()) {
        m_transaction->Set(name, value, force);
        return WriteTarget::kTransaction;
    }
    m_fields.Set(name, value);
    return WriteTarget::kModel;
}

bool BaseType::EraseField(const std::string& name, WriteTarget& target) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (OwnsTransactionLocked()) {
        // A stored field already marked for removal counts as absent, so erasing it twice in one
        // update returns true, then false.
        const bool present =
            m_transaction->HasField(name) || (m_fields.HasField(name) && !m_transaction->RemovesField(name));
        target = WriteTarget::kTransaction;
        if (present) {
            m_transaction->Remove(name);
        }
        return present;
    }
    target = WriteTarget::kModel;
    return m_fields.Remove(name);
}

// Writes straight to the model, past any transaction, and leaves fields that the argument does not
// name as they are, unlike ReplaceFields.
void BaseType::MergeFields(const Object& fields) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& field : fields.GetFields()) {
        m_fields.Set(field.GetName(), field.GetValue());
    }
}

bool BaseType::ReplaceFields(const Object& fields) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fields.Equals(fields)) {
        return false;
    }
    m_fields = fields;
    return true;
}

std::shared_ptr<Transaction> BaseType::BeginTransaction() {
    auto transaction = std::make_shared<Transaction>(std::this_thread::get_id());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transaction = transaction;
    return transaction;
}

// Pending writes never touched m_fields, so dropping the transaction is the whole rollback.
void BaseType::AbortTransaction() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transaction.reset();
}

// Works on a copy, so that m_fields still holds the old values for the last comparison. Example:
// stored a=1 and b=2, the body sets a=5, the program sets a=1 and removes b. Both writes of a are
// noted as one entry, which the final filter drops because a is 1 again; b has no value afterwards
// and stays, so changed is {b}.
BaseType::CommitResult BaseType::CommitTransaction(const Object& body) {
    CommitResult result;
    const auto note = [&result](const std::string& name) {
        if (std::find(result.changed.begin(), result.changed.end(), name) == result.changed.end()) {
            result.changed.push_back(name);
        }
    };
    const auto apply = [&](Object& fields, const std::string& name, const Value& value) {
        const auto* current = fields.GetField(name);
        if (current == nullptr || !current->GetValue().Equals(value)) {
            fields.Set(name, value);
            note(name);
        }
    };

    std::lock_guard<std::mutex> lock(m_mutex);
    Object fields = m_fields;
    for (const auto& field : body.GetFields()) {
        apply(fields, field.GetName(), field.GetValue());
    }
    if (m_transaction) {
        // The program may hold the transaction too, hence its own lock, taken after the object's.
        // This guard must end before m_transaction is reset, which may destroy the mutex.
        std::lock_guard<std::mutex> transactionLock(m_transaction->m_mutex);
        for (const auto& field : m_transaction->m_set.GetFields()) {
            apply(fields, field.GetName(), field.GetValue());
        }
        // Removals come last, so they also win over a value from the body. A name that is not
        // there counts as no change.
        for (const auto& name : m_transaction->m_removed) {
            if (fields.Remove(name)) {
                note(name);
            }
        }
        // Forced names are reported apart from changed ones, whether or not their value differs.
        result.forced.assign(m_transaction->m_forced.begin(), m_transaction->m_forced.end());
    }
    // A body field that the program's writes set back to the stored value is
    // no change.
    result.changed.erase(std::remove_if(result.changed.begin(), result.changed.end(),
                                        [&](const std::string& name) {
                                            const auto* before = m_fields.GetField(name);
                                            const auto* after = fields.GetField(name);
                                            return before != nullptr && after != nullptr &&
                                                   before->GetValue().Equals(after->GetValue());
                                        }),
                         result.changed.end());
    m_fields = std::move(fields);
    m_transaction.reset();
    return result;
}

}  // namespace zorn
