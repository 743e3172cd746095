#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/zorn/common/BaseType.h"
#include "platform/zorn/common/ChangeObserver.h"
#include "platform/zorn/common/ChildList.h"
#include "platform/zorn/common/rest/Uri.h"
#include "platform/zorn/common/rest/Uuid.h"

namespace zorn {

// An object of the model with an identity (Uuid, Uri, name), an optional
// description (its spec), children, and the callbacks that follow its life.
// Objects are shared: create them with std::make_shared or
// ara::rest::MakeSharedPointer, since the library hands them to callbacks and
// to their children as shared pointers.
//
// Field writes made here reach the subscribers of a served object. No lock of
// the model is held while a callback runs.
class BaseXObject : public BaseType, public std::enable_shared_from_this<BaseXObject> {
public:
    // Post-add, post-update, post-remove: the object after the change is in
    // the model.
    using ObjectCallback = std::function<void(std::shared_ptr<BaseXObject>)>;
    // Before the program changes a field's value; false keeps the old value.
    using PrePropertyChangeCallback =
        std::function<bool(std::shared_ptr<BaseXObject>, const std::string& field, const ara::rest::ogm::Value& value)>;
    // After a field's value changed (or was written with the force flag).
    using PostPropertyChangeCallback = std::function<void(std::shared_ptr<BaseXObject>, const std::string& field)>;

    BaseXObject(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);
    ~BaseXObject() override;

    const ara::rest::Uuid& GetUuid() const { return m_uuid; }
    const ara::rest::Uri& GetUri() const { return m_uri; }
    std::string GetName() const;
    void SetName(const std::string& name);

    // The description the object is served by (the parsed JSON service or
    // resource description); empty when it has none.
    void SetSpec(std::shared_ptr<const ara::rest::ogm::Object> spec);
    std::shared_ptr<const ara::rest::ogm::Object> GetSpec() const;

    // Adds a field holding the kind's starting value (""/false/0/{}/[]);
    // false when the field is there already.
    bool AddField(const std::string& name, FieldType type);
    // False when there was no such field.
    bool RemoveField(const std::string& name);
    // Adds the field when missing, else changes its value. True when a changed
    // value was stored. The post-property-change callback runs for a changed
    // value, and with `force` also for an equal one. During a client update,
    // a write on the thread that runs it goes into the update (Transaction),
    // also when it equals the stored value, and wins over the update's body.
    bool SetFieldValue(const std::string& name, const ara::rest::ogm::Value& value, bool force = false);
    bool SetFieldValue(const std::string& name, const std::string& value, bool force = false);
    bool SetFieldValue(const std::string& name, const char* value, bool force = false);
    bool SetFieldValue(const std::string& name, bool value, bool force = false);
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    bool SetFieldValue(const std::string& name, T value, bool force = false) {
        return SetFieldValue(name, ara::rest::ogm::Int(static_cast<std::int64_t>(value)), force);
    }

    void SetPostAddCallback(ObjectCallback callback);
    ObjectCallback GetPostAddCallback() const;
    void SetPostUpdateCallback(ObjectCallback callback);
    ObjectCallback GetPostUpdateCallback() const;
    void SetPostRemoveCallback(ObjectCallback callback);
    ObjectCallback GetPostRemoveCallback() const;
    void SetPrePropertyChangeCallback(PrePropertyChangeCallback callback);
    PrePropertyChangeCallback GetPrePropertyChangeCallback() const;
    void SetPostPropertyChangeCallback(PostPropertyChangeCallback callback);
    PostPropertyChangeCallback GetPostPropertyChangeCallback() const;

    // The object this one was added to; empty when none.
    std::shared_ptr<BaseXObject> GetParent() const;
    bool IsDeleted() const;
    void SetDeleted(bool deleted);
    bool IsNew() const;
    void SetNew(bool isNew);

    // Number of children.
    std::size_t GetSize() const { return m_children.Size(); }
    // Search of the children and their children; empty when nothing matches.
    std::shared_ptr<BaseXObject> FindByUuidRecursive(const ara::rest::Uuid& uuid) const;
    // Matches the path of the text (a relative path or an absolute URI; the
    // host is not compared) with the paths of the objects' URIs.
    std::shared_ptr<BaseXObject> FindByUriRecursive(const std::string& uri) const;
    std::shared_ptr<BaseXObject> FindByNameRecursive(const std::string& name) const;

    // Installs the observer that hears of this object's changes and those of
    // the objects below it (a server does this for its services).
    void SetChangeObserver(std::weak_ptr<ChangeObserver> observer);

protected:
    enum class PostEvent { kAdd, kUpdate, kRemove };

    // Adds a child and makes this object its parent.
    bool AttachChild(const std::shared_ptr<BaseXObject>& child);
    // Removes a child, tells the observers, forgets the parent; the removed
    // child, empty when there was none.
    std::shared_ptr<BaseXObject> DetachChild(const ara::rest::Uuid& uuid);
    bool DetachChild(const std::shared_ptr<BaseXObject>& child);
    std::vector<std::shared_ptr<BaseXObject>> GetChildren() const { return m_children.GetAll(); }
    template <class Child>
    std::vector<std::shared_ptr<Child>> GetChildrenOf() const {
        return m_children.GetAllOf<Child>();
    }
    ChildList& Children() { return m_children; }

    // Tells the nearest change observer up the tree.
    void Publish(ChangeObserver::Change change);
    void RunPostPropertyChange(const std::vector<std::string>& fields);
    // The object's own callback for the event, then the container's (object
    // level before container level).
    static void RunPostCallbacks(PostEvent event, const std::shared_ptr<BaseXObject>& object,
                                 const BaseXObject* container);

    void AppendIdentity(ara::rest::ogm::Object& graph) const override;

private:
    ObjectCallback GetPostCallback(PostEvent event) const;
    std::shared_ptr<ChangeObserver> GetChangeObserver() const;
    void SetParent(const std::shared_ptr<BaseXObject>& parent);
    template <class Match>
    std::shared_ptr<BaseXObject> FindRecursive(const Match& match) const;

    const ara::rest::Uuid m_uuid;
    const ara::rest::Uri m_uri;
    mutable std::mutex m_mutex;
    std::string m_name;
    std::shared_ptr<const ara::rest::ogm::Object> m_spec;
    ObjectCallback m_postAdd;
    ObjectCallback m_postUpdate;
    ObjectCallback m_postRemove;
    PrePropertyChangeCallback m_prePropertyChange;
    PostPropertyChangeCallback m_postPropertyChange;
    std::weak_ptr<BaseXObject> m_parent;
    std::weak_ptr<ChangeObserver> m_observer;
    bool m_deleted = false;
    bool m_new = false;
    ChildList m_children;
};

}  // namespace zorn
