#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/zorn/common/rest/ogm/Object.h"

namespace zorn {

class BaseType;

// A client's update of a server element while it is in progress. Field writes
// made on the thread that runs the update (its pre-update callbacks) go here
// instead of into the element; at commit the update's body is applied first
// and these writes over it, so a program's write wins over the client's.
// Reads on that thread see these writes first.
class Transaction {
public:
    explicit Transaction(std::thread::id owner) : m_owner(owner) {}

    // True when the change in progress sets the field.
    bool HasField(const std::string& name) const;
    // True when the change in progress removes the field.
    bool RemovesField(const std::string& name) const;
    // The value the change sets; nullptr when it does not set the field.
    std::unique_ptr<ara::rest::ogm::Value> GetFieldCopy(const std::string& name) const;
    // "" when the change does not set the field.
    std::string GetFieldText(const std::string& name) const;
    // The thread that runs the update.
    std::thread::id GetOwner() const { return m_owner; }

private:
    friend class BaseType;

    void Set(const std::string& name, const ara::rest::ogm::Value& value, bool force);
    void Remove(const std::string& name);

    const std::thread::id m_owner;
    mutable std::mutex m_mutex;
    ara::rest::ogm::Object m_set;
    std::set<std::string> m_removed;
    std::set<std::string> m_forced;
};

}  // namespace zorn
