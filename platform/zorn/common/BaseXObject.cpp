/*
 * Gives an object with fields an identity, a place in a tree and callbacks. A field write that
 * reaches the model is published when it changed something, then followed by the
 * post-property-change callback; a write into a running client update leaves both to the commit.
 * Publishing climbs the parent links to the nearest observer, so attaching and detaching must keep
 * those links in step with the child list. Callbacks, parents and observers are copied out under
 * m_mutex and used after it is released, which lets a callback call back into the object.
 */
#include "platform/zorn/common/BaseXObject.h"

#include "platform/zorn/common/detail/Values.h"

namespace zorn {

using ara::rest::ogm::Object;
using ara::rest::ogm::Value;

// The Uuid and Uri are const from here on, so they are read without the lock; the name can change
// and is copied out under it.
BaseXObject::BaseXObject(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : m_uuid(uuid), m_uri(std::move(uri)), m_name(std::move(name)) {}

BaseXObject::~BaseXObject() = default;

std::string BaseXObject::GetName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_name;
}

void BaseXObject::SetName(const std::string& name) {
    {
        // The inner block frees m_mutex before Publish, which locks it again to find the observer
        // and would otherwise deadlock. Setting the same name publishes nothing.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_name == name) {
            return;
        }
        m_name = name;
    }
    Publish(ChangeObserver::Change::kUpdated);
}

void BaseXObject::SetSpec(std::shared_ptr<const Object> spec) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_spec = std::move(spec);
}

std::shared_ptr<const Object> BaseXObject::GetSpec() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spec;
}

bool BaseXObject::AddField(const std::string& name, FieldType type) {
    if (HasField(name)) {
        return false;
    }
    // Goes to WriteField directly, so adding a field runs neither property callback. The default
    // value is a temporary that lives until the call has returned.
    if (WriteField(name, *detail::DefaultValueOf(type), false) == WriteTarget::kModel) {
        Publish(ChangeObserver::Change::kUpdated);
    }
    return true;
}

bool BaseXObject::RemoveField(const std::string& name) {
    WriteTarget target = WriteTarget::kModel;
    const bool removed = EraseField(name, target);
    // A removal inside a client update is not in the model yet, so nothing is published here. As
    // with AddField, no property callback runs.
    if (removed && target == WriteTarget::kModel) {
        Publish(ChangeObserver::Change::kUpdated);
    }
    return removed;
}

// The comparison uses GetFieldCopy, so within an update it is made against the pending value.
// Forcing an equal value, say 5 over 5, skips the pre-change callback and Publish, yet writes,
// runs the post-change callback outside an update, and returns false.
bool BaseXObject::SetFieldValue(const std::string& name, const Value& value, bool force) {
    const auto current = GetFieldCopy(name);
    const bool changed = !current || !current->Equals(value);
    // During a client update even an equal write is kept: the body, applied
    // at commit, may carry another value, and the program's write wins.
    if (!changed && !force && !RunsTransaction()) {
        return false;
    }
    if (changed) {
        // The callback is asked before anything is written, so a refusal needs no undoing.
        // shared_from_this throws for an object that no shared pointer owns, but is reached just
        // when a callback is set.
        const auto pre = GetPrePropertyChangeCallback();
        if (pre && !pre(shared_from_this(), name, value)) {
            return false;
        }
    }
    if (WriteField(name, value, force) == WriteTarget::kTransaction) {
        // The update's commit publishes the change and runs the callback.
        return changed;
    }
    if (changed) {
        Publish(ChangeObserver::Change::kUpdated);
    }
    RunPostPropertyChange({name});
    return changed;
}

bool BaseXObject::SetFieldValue(const std::string& name, const std::string& value, bool force) {
    return SetFieldValue(name, ara::rest::ogm::String(value), force);
}

// Without this overload a string literal would pick the bool one, since a pointer converts to bool
// by a standard conversion and that beats building a std::string. A null pointer is stored as "".
bool BaseXObject::SetFieldValue(const std::string& name, const char* value, bool force) {
    return SetFieldValue(name, ara::rest::ogm::String(value != nullptr ? value : ""), force);
}

bool BaseXObject::SetFieldValue(const std::string& name, bool value, bool force) {
    return SetFieldValue(name, ara::rest::ogm::Bool(value), force);
}

// The getter returns a copy, so the caller runs it without the lock and a callback may replace
// itself. A copy taken earlier can still run after the setter has returned.
#define ZORN_CALLBACK_ACCESSORS(Name, Type, member)              \
    void BaseXObject::Set##Name##Callback(Type callback) {       \
        std::lock_guard<std::mutex> lock(m_mutex);               \
        member = std::move(callback);                            \
    }                                                            \
    BaseXObject::Type BaseXObject::Get##Name##Callback() const { \
        std::lock_guard<std::mutex> lock(m_mutex);               \
        return member;                                           \
    }

ZORN_CALLBACK_ACCESSORS(PostAdd, ObjectCallback, m_postAdd)
ZORN_CALLBACK_ACCESSORS(PostUpdate, ObjectCallback, m_postUpdate)
ZORN_CALLBACK_ACCESSORS(PostRemove, ObjectCallback, m_postRemove)
ZORN_CALLBACK_ACCESSORS(PrePropertyChange, PrePropertyChangeCallback, m_prePropertyChange)
ZORN_CALLBACK_ACCESSORS(PostPropertyChange, PostPropertyChangeCallback, m_postPropertyChange)

#undef ZORN_CALLBACK_ACCESSORS

std::shared_ptr<BaseXObject> BaseXObject::GetParent() const {
    // The link upwards is weak because parents share ownership of their children; a strong one
    // would form a cycle that is never freed. A parent that is gone yields an empty pointer.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parent.lock();
}

void BaseXObject::SetParent(const std::shared_ptr<BaseXObject>& parent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parent = parent;
}

bool BaseXObject::IsDeleted() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deleted;
}

void BaseXObject::SetDeleted(bool deleted) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deleted = deleted;
}

bool BaseXObject::IsNew() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_new;
}

void BaseXObject::SetNew(bool isNew) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_new = isNew;
}

// Depth first: a child is tested before its own descendants, and its whole subtree before the next
// sibling. The first match in that order wins when names repeat. The object the search starts from
// is not tested.
template <class Match>
std::shared_ptr<BaseXObject> BaseXObject::FindRecursive(const Match& match) const {
    for (const auto& child : m_children.GetAll()) {
        if (match(*child)) {
            return child;
        }
        if (auto found = child->FindRecursive(match)) {
            return found;
        }
    }
    return nullptr;
}

std::shared_ptr<BaseXObject> BaseXObject::FindByUuidRecursive(const ara::rest::Uuid& uuid) const {
    return FindRecursive([&](const BaseXObject& object) { return object.GetUuid() == uuid; });
}

std::shared_ptr<BaseXObject> BaseXObject::FindByUriRecursive(const std::string& uri) const {
    std::string path;
    try {
        path = ara::rest::Uri::Builder(uri).ToUri().GetPath();
    } catch (const std::invalid_argument&) {
        // Text that does not parse as a URI matches nothing, so callers need not handle an
        // exception.
        return nullptr;
    }
    return FindRecursive([&](const BaseXObject& object) { return object.GetUri().GetPath() == path; });
}

std::shared_ptr<BaseXObject> BaseXObject::FindByNameRecursive(const std::string& name) const {
    return FindRecursive([&](const BaseXObject& object) { return object.GetName() == name; });
}

bool BaseXObject::AttachChild(const std::shared_ptr<BaseXObject>& child) {
    // Adding comes first, so a refused child keeps its parent and deleted flag. An accepted one is
    // marked as not deleted, which lets a detached object be attached again. Nothing is published
    // here.
    if (!m_children.Add(child)) {
        return false;
    }
    child->SetParent(weak_from_this().lock());
    child->SetDeleted(false);
    return true;
}

std::shared_ptr<BaseXObject> BaseXObject::DetachChild(const ara::rest::Uuid& uuid) {
    auto child = m_children.Remove(uuid);
    if (child) {
        // Must come before the parent is cleared, since Publish finds observers further up through
        // that link. During the call the child is already out of the list, but its parent and
        // deleted flag are still the old ones.
        child->Publish(ChangeObserver::Change::kRemoved);
        child->SetParent(nullptr);
        child->SetDeleted(true);
    }
    return child;
}

// Follows the same order as the overload above; when the list does not hold the child, its parent
// and flag stay untouched.
bool BaseXObject::DetachChild(const std::shared_ptr<BaseXObject>& child) {
    if (!m_children.Remove(child)) {
        return false;
    }
    child->Publish(ChangeObserver::Change::kRemoved);
    child->SetParent(nullptr);
    child->SetDeleted(true);
    return true;
}

void BaseXObject::Publish(ChangeObserver::Change change) {
    // An object without a shared owner, for instance one still in its constructor, gets an empty
    // pointer here and publishes nothing.
    const auto self = weak_from_this().lock();
    if (!self) {
        return;
    }
    // Stops at the first live observer, so one on a grandparent hears nothing if the parent has
    // its own. An expired observer counts as none and the climb goes on. The observer is given the
    // object that changed, not the level where it was found.
    for (std::shared_ptr<BaseXObject> level = self; level; level = level->GetParent()) {
        if (const auto observer = level->GetChangeObserver()) {
            observer->OnChange(self, change);
            return;
        }
    }
}

// Held weakly, so whoever installs the observer must keep it alive.
void BaseXObject::SetChangeObserver(std::weak_ptr<ChangeObserver> observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

std::shared_ptr<ChangeObserver> BaseXObject::GetChangeObserver() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_observer.lock();
}

void BaseXObject::RunPostPropertyChange(const std::vector<std::string>& fields) {
    const auto callback = GetPostPropertyChangeCallback();
    if (!callback || fields.empty()) {
        return;
    }
    // Taken after the early return, so an object without a shared owner gets by as long as no
    // callback is set. The callback was copied once, so replacing it during the loop takes effect
    // from the next run.
    const auto self = shared_from_this();
    for (const auto& field : fields) {
        callback(self, field);
    }
}

BaseXObject::ObjectCallback BaseXObject::GetPostCallback(PostEvent event) const {
    switch (event) {
        case PostEvent::kAdd:
            return GetPostAddCallback();
        case PostEvent::kUpdate:
            return GetPostUpdateCallback();
        case PostEvent::kRemove:
            return GetPostRemoveCallback();
    }
    // Becomes an empty function, which RunPostCallbacks tests for and skips.
    return nullptr;
}

void BaseXObject::RunPostCallbacks(PostEvent event, const std::shared_ptr<BaseXObject>& object,
                                   const BaseXObject* container) {
    if (const auto own = object->GetPostCallback(event)) {
        own(object);
    }
    if (container != nullptr) {
        // Looked up after the object's own callback has run, so that one can still change what the
        // container does. The container's callback receives the object, not the container.
        if (const auto containerLevel = container->GetPostCallback(event)) {
            containerLevel(object);
        }
    }
}

// GetName locks this class's m_mutex, which is separate from the one guarding the fields in
// BaseType.
void BaseXObject::AppendIdentity(Object& graph) const {
    graph.Set("id", ara::rest::ogm::String(m_uuid.ToString()));
    graph.Set("uri", ara::rest::ogm::String(m_uri.ToString()));
    graph.Set("name", ara::rest::ogm::String(GetName()));
}

}  // namespace zorn
