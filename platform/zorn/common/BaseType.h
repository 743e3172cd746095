#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/zorn/common/Transaction.h"
#include "platform/zorn/common/rest/ogm/Object.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"

namespace zorn {

// The kind of value a field holds.
using FieldType = ara::rest::ogm::Kind;

// The typed fields of a model object. The fields are guarded by the object's
// own lock, which is never held while a callback or any other code of the
// program runs. While a client's update of the object is in progress, reads
// and writes on the thread that runs it go through its Transaction first.
class BaseType {
public:
    // Runs before a client's update is committed; false refuses the update.
    using PreTransactionCommitCallback = std::function<bool(std::shared_ptr<Transaction>)>;

    BaseType(const BaseType&) = delete;
    BaseType& operator=(const BaseType&) = delete;
    virtual ~BaseType() = default;

    bool HasField(const std::string& name) const;
    // A copy of the field's value; nullptr when the field is absent.
    std::unique_ptr<ara::rest::ogm::Value> GetFieldCopy(const std::string& name) const;
    // The field's text (see detail::TextOf); "" when the field is absent.
    std::string GetFieldText(const std::string& name) const;
    // The field's value when it is a T (ara::rest::ogm::String, Bool, Int,
    // Real); nothing when the field is absent or holds another kind.
    template <class T>
    std::optional<typename T::ValueType> GetFieldValue(const std::string& name) const {
        const auto value = GetFieldCopy(name);
        const T* typed = ara::rest::ogm::Cast<T>(value.get());
        return typed != nullptr ? std::optional<typename T::ValueType>(typed->GetValue()) : std::nullopt;
    }

    // The object graph the library serialises: identity (id, uri, name) first,
    // then the fields in their order.
    virtual ara::rest::ogm::Object ToOGM() const;

    // The client update in progress on this object; empty when there is none.
    std::shared_ptr<Transaction> GetLatestActiveTransaction() const;

    void SetPreTransactionCommitCallback(PreTransactionCommitCallback callback);
    PreTransactionCommitCallback GetPreTransactionCommitCallback() const;

protected:
    BaseType() = default;

    enum class WriteTarget { kModel, kTransaction };
    // True on the thread that runs the client update in progress.
    bool RunsTransaction() const;
    // Where a write went: into the model, or into the transaction of the
    // update that the calling thread runs.
    WriteTarget WriteField(const std::string& name, const ara::rest::ogm::Value& value, bool force);
    // False when the field was absent.
    bool EraseField(const std::string& name, WriteTarget& target);
    // Sets every given field in the model (creation from a request body).
    void MergeFields(const ara::rest::ogm::Object& fields);
    // Makes the model's fields exactly the given ones; true when that changed
    // something (a client copy following its server).
    bool ReplaceFields(const ara::rest::ogm::Object& fields);

    // The calling thread becomes the one that runs a client update.
    std::shared_ptr<Transaction> BeginTransaction();
    void AbortTransaction();
    struct CommitResult {
        std::vector<std::string> changed;
        std::vector<std::string> forced;
    };
    // Applies the body's fields, then the transaction's writes over them.
    CommitResult CommitTransaction(const ara::rest::ogm::Object& body);

    // Adds the identity fields to ToOGM's graph.
    virtual void AppendIdentity(ara::rest::ogm::Object& graph) const;

private:
    bool OwnsTransactionLocked() const;

    mutable std::mutex m_mutex;
    ara::rest::ogm::Object m_fields;
    std::shared_ptr<Transaction> m_transaction;
    PreTransactionCommitCallback m_preCommit;
};

}  // namespace zorn
