// Listing, relabelling and destroying token objects by label, by class, or
// all but the initial trust anchor's (which a search by class alone never
// yields).
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"

namespace pnc::pnc_common {

namespace {

// Removals by label or by class follow one path: a public method takes m_mutex_operation, an inner
// method searches the token for handles, and DestroyEach destroys them one after the other. If the
// token reports a failure, the connection is rebuilt and the same search runs again; when it finds
// nothing, the removal still counts as done. std::mutex is not recursive, so the inner methods
// don't lock and must run with the mutex already held. Relabelling uses the same path after making
// a copy, and listing only searches and reads. A failed search or removal shows in the log and the
// return value, not as an exception.
const char* Outcome(bool ok) { return ok ? "SUCCESSFULLY" : "FAILED"; }

}  // namespace

// Stops at the first handle the token refuses, so later ones stay untried. With three handles and
// a failure on the second, destroyed grows by one and the result is false. An empty list gives
// true, which is why removing something that is not there succeeds in the callers. The count is
// added to, not reset, so callers start it at zero.
bool CCryptoLibraryWrapperBotan_new_NUVA::DestroyEach(const std::vector<unsigned long>& handles,
                                                      std::size_t& destroyed) const {
    for (const auto handle : handles) {
        try {
            Botan::PKCS11::Object(*m_tee_connection->m_session, handle).destroy();
        } catch (const std::exception& e) {
            m_logger.LogInfo() << "DestroyEach: the token reports a removal failed -> " << e.what();
            return false;
        }
        ++destroyed;
    }
    return true;
}

// Takes the search as a callable, not its result, because it has to run against the rebuilt
// connection; handles found before the rebuild say nothing about what the token holds now. If the
// rebuild fails the search is skipped and the answer is false. An exception from the search passes
// through to the caller's catch.
bool CCryptoLibraryWrapperBotan_new_NUVA::NoneLeftOnceReadAgain(
    const std::function<std::vector<unsigned long>()>& search) const {
    return RebuildConnection() && search().empty();
}

// Needs m_mutex_operation held by the caller. True means that no object of this class with this
// label is left, also when there was none to begin with.
bool CCryptoLibraryWrapperBotan_new_NUVA::TEE_RemoveObject_ByLabel(ObjectClass object_class,
                                                                   const std::string& label) {
    const std::string name = "TEE_RemoveObject_ByLabel";
    std::size_t removed = 0;
    bool result = false;
    // Checked here although the callers have checked too: in a list of labels, an earlier failed
    // removal may have rebuilt the connection or failed to.
    const bool ready = ConnectionReady(name);
    m_logger.LogInfo() << name << "  ---> for label =  " << label;
    if (ready) {
        try {
            bool converted = false;
            const auto label_value = Botan::PKCS11::Object::parse_key_id(label, converted);
            // A label that cannot be converted is refused before any search, and the result stays
            // false.
            if (!converted) {
                m_logger.LogInfo() << name << " ret_parse ERROR for: " << " -> label = " << label;
            } else {
                // Called before the search and the first removal, so it has taken effect even if
                // one of them throws.
                TokenObjectsChanging();
                // A removal reported failed may have been made, and one that
                // failed on the disk hides its object until the token is read
                // again: the token read again decides.
                result = DestroyEach(FindByLabel(object_class, label_value), removed) ||
                         NoneLeftOnceReadAgain([&] { return FindByLabel(object_class, label_value); });
            }
        } catch (const std::exception& e) {
            m_logger.LogInfo() << name << " specific EXCEPTION for labels: " << label << " -> " << e.what();
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION on removing the obj with label =  " << label;
        }
    }
    // Counts only removals the token confirmed. If the single matching object is reported as
    // failed but is gone after the token is read again, this logs 0 removed while the method
    // returns true.
    m_logger.LogInfo() << name << " ------- Removed " << removed << " objects - " << "with label =  " << label;
    return result;
}

// Shared body of the three single-label removals below. An empty label is refused here and never
// becomes a search value. The lock is held until the result is logged, so no other locked
// operation comes between search and removal.
bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveObjectByLabel(const std::string& operation, ObjectClass object_class,
                                                              const std::string& label) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const bool result =
        ConnectionReady(operation) && !label.empty() && TEE_RemoveObject_ByLabel(object_class, label);
    m_logger.LogInfo() << operation << " for label = " << label << " ok = " << result;
    return result;
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemovePrivateKeyFromStore(const std::string& label) {
    return RemoveObjectByLabel("RemovePrivateKeyFromStore", ObjectClass::PrivateKey, label);
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemovePublicKeyFromStore(const std::string& label) {
    return RemoveObjectByLabel("RemovePublicKeyFromStore", ObjectClass::PublicKey, label);
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveCrtX509FromStore(const std::string& label) {
    return RemoveObjectByLabel("RemoveCrtX509FromStore", ObjectClass::Certificate, label);
}

// Unlike removal by object type, this runs one search and one removal per label. An empty list is
// reported as failed, not as nothing to do.
bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveListByLabel(const std::string& operation, const std::string& list_text,
                                                            ObjectClass object_class,
                                                            const std::forward_list<std::string>& labels) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    bool result = ConnectionReady(operation) && !labels.empty();
    if (result) {
        // Every label is tried; one failed removal fails the list.
        for (const auto& label : labels) {
            // The call stands on the left of && on purpose: with result first, a failure would
            // short-circuit the remaining labels. For labels A, B and C where B fails, result goes
            // true, false, false, yet C is still removed.
            result = TEE_RemoveObject_ByLabel(object_class, label) && result;
        }
    }
    m_logger.LogInfo() << operation << list_text << Outcome(result);
    return result;
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveListOfPrivateKeyFromStore_ByLabel(
    const std::forward_list<std::string>& labels) {
    return RemoveListByLabel("RemoveListOfPrivateKeyFromStore_ByLabel", " list of labels: ", ObjectClass::PrivateKey,
                             labels);
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveListOfPublicKeyFromStore_ByLabel(
    const std::forward_list<std::string>& labels) {
    return RemoveListByLabel("RemoveListOfPublicKeyFromStore_ByLabel", " remove list of labels: ",
                             ObjectClass::PublicKey, labels);
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveListOfCrtX509FromStore_ByLabel(
    const std::forward_list<std::string>& labels) {
    return RemoveListByLabel("RemoveListOfCrtX509FromStore_ByLabel", " list of labels: ", ObjectClass::Certificate,
                             labels);
}

// Gives an object a new label by copying it under that label, making sure of the copy and only
// then destroying what carried the old one. Until that last step, a failure leaves the old object
// in place and returns false. False also comes back when the new label cannot be converted or
// nothing carries the old one.
bool CCryptoLibraryWrapperBotan_new_NUVA::RelabelObject(const std::string& operation, ObjectClass object_class,
                                                        const std::string& label, const std::string& new_label) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    bool result = false;
    if (ConnectionReady(operation)) {
        try {
            TokenObjectsChanging();
            bool converted = false;
            const auto new_value = Botan::PKCS11::Object::parse_key_id(new_label, converted);
            // Searched before the copy is made, so the list can't contain the copy, even if both
            // labels are equal. An unconvertible new label yields an empty list and skips
            // everything below.
            const auto handles = converted ? FindByLabelText(object_class, label) : std::vector<unsigned long>{};
            if (!handles.empty()) {
                // A copy, not a change of the label in place: the token may
                // rewrite an object's whole record for one attribute, and an
                // interruption there would lose the object.
                Botan::PKCS11::AttributeContainer changes;
                changes.add_binary(CKA_LABEL, new_value);
                // Must be taken before the copy, as it is the state SyncMadeSince later measures
                // the new files against.
                const auto files = platform::SoftHsmTokenStore::ObjectFiles();
                try {
                    // Only the first match is copied, while every match is destroyed below. Three
                    // objects sharing the old label therefore end as one object under the new
                    // label.
                    Botan::PKCS11::Object(*m_tee_connection->m_session, handles.front()).copy(changes);
                } catch (...) {
                    // A copy reported failed may be on the disk in part.
                    RebuildConnection();
                    // Rethrown to the outer handlers, which log it and leave result false; the
                    // destroying step is never reached.
                    throw;
                }
                // The copy must be whole on the disk before the original goes:
                // a power loss may keep the removal and lose the copy's
                // content, and a full disk loses it unseen by the token.
                if (!platform::SoftHsmTokenStore::SyncMadeSince(files)) {
                    RebuildConnection();
                    throw std::runtime_error("the copy is not whole on the disk; the original stays");
                }
                std::size_t removed = 0;
                // After a reported failure two things must hold on the token as read again:
                // nothing is left under the old label, and the copy is there under the new one.
                // The order matters, since the first check rebuilds the connection that the second
                // search uses.
                result = DestroyEach(handles, removed) ||
                         (NoneLeftOnceReadAgain([&] { return FindByLabelText(object_class, label); }) &&
                          !FindByLabelText(object_class, new_label).empty());
            }
        } catch (const std::exception& e) {
            m_logger.LogInfo() << operation << " specific EXCEPTION for label: " << label << " -> " << e.what();
        } catch (...) {
            m_logger.LogInfo() << operation << " EXCEPTION for label = " << label;
        }
    }
    m_logger.LogInfo() << operation << " for label = " << label << " new label = " << new_label << " ok = " << result;
    return result;
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RelabelPrivateKeyInStore(const std::string& label,
                                                                   const std::string& new_label) {
    return RelabelObject("RelabelPrivateKeyInStore", ObjectClass::PrivateKey, label, new_label);
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RelabelCrtX509InStore(const std::string& label,
                                                                const std::string& new_label) {
    return RelabelObject("RelabelCrtX509InStore", ObjectClass::Certificate, label, new_label);
}

// Walks all objects of the class once and compares label texts, instead of searching the token per
// label. With labels A and B and a token holding A, A and C, both A objects go and C stays. Labels
// that match nothing don't make the result false. The caller must hold the mutex.
bool CCryptoLibraryWrapperBotan_new_NUVA::TEE_RemoveObject_ByObjType(ObjectClass object_class,
                                                                     const std::forward_list<std::string>& labels,
                                                                     const std::string& type_name) {
    const std::string name = "TEE_RemoveObject_ByObjType";
    std::size_t removed = 0;
    bool result = ConnectionReady(name);
    // The objects of the class that carry one of the labels.
    const auto listed = [&] {
        std::vector<unsigned long> handles;
        for (const auto handle : FindByClass(object_class)) {
            std::string text;
            const Botan::PKCS11::Object object(*m_tee_connection->m_session, handle);
            // An object whose label can't be turned into text is logged and passed over. It is
            // neither removed nor counted as left over, so it does not make the result false.
            if (!ParseLabelAttributeFromSVtoString(object.get_attribute_value(CKA_LABEL), text)) {
                m_logger.LogInfo() << name << " WARNING - founded obj type " << type_name
                                   << " with unexpected label format!";
            } else if (std::find(labels.begin(), labels.end(), text) != labels.end()) {
                handles.push_back(handle);
            }
        }
        return handles;
    };
    if (result) {
        try {
            TokenObjectsChanging();
            result = DestroyEach(listed(), removed) || NoneLeftOnceReadAgain(listed);
        } catch (const std::exception& e) {
            m_logger.LogInfo() << name << " specific EXCEPTION for obj_type: " << type_name << " -> " << e.what();
            // Needed because result already holds true from the connection check; without it an
            // exception would be reported as success.
            result = false;
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION when removing the obj type " << type_name;
            result = false;
        }
    }
    m_logger.LogInfo() << name << " ------- Removed " << removed << " objects - " << "of type:" << type_name;
    return result;
}

// Locks once for the whole list. An empty list is refused before the token is searched.
bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveListByObjType(const std::string& operation, ObjectClass object_class,
                                                              const std::forward_list<std::string>& labels,
                                                              const std::string& type_name) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const bool result =
        ConnectionReady(operation) && !labels.empty() && TEE_RemoveObject_ByObjType(object_class, labels, type_name);
    m_logger.LogInfo() << operation << " " << Outcome(result);
    return result;
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveListOfCrtX509FromStore_ByObjType(
    const std::forward_list<std::string>& labels) {
    return RemoveListByObjType("RemoveListOfCrtX509FromStore_ByObjType", ObjectClass::Certificate, labels,
                               "certificates");
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveListOfPublicKeyFromStore_ByObjType(
    const std::forward_list<std::string>& labels) {
    return RemoveListByObjType("RemoveListOfPublicKeyFromStore_ByObjType", ObjectClass::PublicKey, labels,
                               "public keys");
}

bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveListOfPrivateKeyFromStore_ByObjType(
    const std::forward_list<std::string>& labels) {
    return RemoveListByObjType("RemoveListOfPrivateKeyFromStore_ByObjType", ObjectClass::PrivateKey, labels,
                               "private keys");
}

// Goes class by class and stops at the first that fails: if a certificate cannot be removed, the
// public and private keys are not touched. The one-argument overload does the work for a class and
// leaves the locking to this one.
bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveAllInstalledObjectsExceptORTA() {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    if (!ConnectionReady("RemoveAllInstalledObjectsExceptORTA")) {
        return false;
    }
    return RemoveAllInstalledObjectsExceptORTA(ObjectClass::Certificate) &&
           RemoveAllInstalledObjectsExceptORTA(ObjectClass::PublicKey) &&
           RemoveAllInstalledObjectsExceptORTA(ObjectClass::PrivateKey);
}

// Relies on FindByClass leaving out the initial trust anchor's objects: that protects them from
// removal, and it lets an empty second search mean that the class is done. Call it with the mutex
// held.
bool CCryptoLibraryWrapperBotan_new_NUVA::RemoveAllInstalledObjectsExceptORTA(ObjectClass object_class) {
    const std::string name = "RemoveAllInstalledObjectsExceptORTA";
    const char* type_name = ObjectClassName(object_class);
    if (!ConnectionReady(name)) {
        return false;
    }
    std::size_t found = 0;
    std::size_t removed = 0;
    bool result = true;
    try {
        TokenObjectsChanging();
        const auto handles = FindByClass(object_class);
        // Kept apart from removed so the log shows how far a failed run came, such as 2 from total
        // 5 when the third removal is refused.
        found = handles.size();
        result = DestroyEach(handles, removed) || NoneLeftOnceReadAgain([&] { return FindByClass(object_class); });
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION when remove obj type: " << type_name;
        result = false;
    }
    m_logger.LogInfo() << name << "Removed  " << removed << " from total " << found << type_name << " founded";
    return result;
}

// Returns how many such objects were found, not how many were confirmed as removed: with five
// objects, two of them unlabelled and one of those throwing on destroy, the result is 2. Zero also
// comes back when the connection is not ready or the search throws, so it does not prove that the
// token has none.
std::size_t CCryptoLibraryWrapperBotan_new_NUVA::RemoveObjectsWithoutLabel() {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "RemoveObjectsWithoutLabel";
    if (!ConnectionReady(name)) {
        return 0;
    }
    std::size_t found = 0;
    try {
        TokenObjectsChanging();
        // Searches without a class, since an object lacking its class attribute would not match a
        // search by one.
        for (const auto handle : FindAll()) {
            const Botan::PKCS11::Object object(*m_tee_connection->m_session, handle);
            bool labelled = false;
            try {
                // The value is dropped; the read is there to throw when the class is missing. An
                // object with a label but no class thus counts as unlabelled and is destroyed.
                object.get_attribute_value(CKA_CLASS);
                labelled = !object.get_attribute_value(CKA_LABEL).empty();
            } catch (...) {
                // An attribute the object lacks: it never got its template.
            }
            if (labelled) {
                continue;
            }
            ++found;
            // Caught per object, so one reported failure does not end the sweep over the rest.
            try {
                object.destroy();
            } catch (...) {
                // A remnant without attributes is removed, but the token may
                // report the removal as failed.
            }
        }
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION";
    }
    m_logger.LogInfo() << name << " found " << found;
    return found;
}

// All or nothing: either the three lists are complete and the result is true, or they are all
// empty and it is false. Callers need the result to tell an empty token from a failed query.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetLablesForAllInstalledObjects(
    std::forward_list<std::string>& certificates, std::forward_list<std::string>& private_keys,
    std::forward_list<std::string>& public_keys) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    const std::string name = "GetLablesForAllInstalledObjects";
    m_logger.LogInfo() << name << " Init the periodically check (startup also) for all the TEE installed objects";
    certificates.clear();
    private_keys.clear();
    public_keys.clear();
    const bool result = ConnectionReady(name) &&
                        GetLablesForAllInstalledObjects(ObjectClass::Certificate, certificates) &&
                        GetLablesForAllInstalledObjects(ObjectClass::PrivateKey, private_keys) &&
                        GetLablesForAllInstalledObjects(ObjectClass::PublicKey, public_keys);
    // A later class may fail after earlier lists were filled. If the certificates were read and
    // the private keys throw, the certificates are dropped as well, so no partial inventory gets
    // out.
    if (!result) {
        certificates.clear();
        private_keys.clear();
        public_keys.clear();
    }
    // Holds pointers so the lists are not copied just for logging. After a failure the totals
    // below are therefore all 0.
    const std::pair<const char*, const std::forward_list<std::string>*> lists[] = {
        {"certificate", &certificates}, {"private key", &private_keys}, {"public key", &public_keys}};
    for (const auto& [kind, list] : lists) {
        // Counted by walking the list, as std::forward_list has no size().
        m_logger.LogInfo() << name << " TEE contain (without orta) in TOTAL " << std::distance(list->begin(), list->end())
                           << " " << kind << ": ";
        for (const auto& label : *list) {
            m_logger.LogInfo() << name << " TEE " << kind << ": " << label;
        }
    }
    return result;
}

// Adds to the list without clearing it, and may leave it half filled when a label cannot be read;
// the public overload clears it before and after failure.
bool CCryptoLibraryWrapperBotan_new_NUVA::GetLablesForAllInstalledObjects(ObjectClass object_class,
                                                                          std::forward_list<std::string>& labels) {
    const std::string name = "GetLablesForAllInstalledObjects";
    if (!ConnectionReady(name)) {
        return false;
    }
    try {
        for (const auto handle : FindByClass(object_class)) {
            // Inserting at the front gives the labels in the reverse of the search order.
            labels.push_front(LabelTextOf(handle));
        }
        return true;
    } catch (...) {
        m_logger.LogInfo() << name << " EXCEPTION when search by  obj type " << ObjectClassName(object_class);
        return false;
    }
}

// With remove set, destroys all that FindByClass yields for the class; otherwise only logs handles
// and labels, and changes nothing. In report mode the result stays true unless the connection is
// not ready or a search or label read throws. Runs under the caller's lock.
bool CCryptoLibraryWrapperBotan_new_NUVA::TEE_RemoveReportInstalledObjectsType(bool remove, ObjectClass object_class) {
    const std::string name = "TEE_RemoveReportInstalledObjectsType";
    const char* type_name = ObjectClassName(object_class);
    m_logger.LogInfo() << name << " ------- " << type_name << " - [start query] - for "
                       << (remove ? "REMOVE operation" : "REPORT operation");
    bool result = ConnectionReady(name);
    if (result) {
        try {
            if (remove) {
                TokenObjectsChanging();
                std::size_t removed = 0;
                result = DestroyEach(FindByClass(object_class), removed) ||
                         NoneLeftOnceReadAgain([&] { return FindByClass(object_class); });
            } else {
                for (const auto handle : FindByClass(object_class)) {
                    m_logger.LogInfo() << name << ": Handled obj type: " << type_name << " handle: " << handle
                                       << " label: " << LabelTextOf(handle);
                }
            }
        } catch (...) {
            m_logger.LogInfo() << name << " EXCEPTION for an obj type: " << type_name;
            result = false;
        }
    }
    m_logger.LogInfo() << name << " ------- " << type_name << " - [end query]";
    return result;
}

// The parameter binds to a temporary such as a literal; a named bool has to be passed with
// std::move.
void CCryptoLibraryWrapperBotan_new_NUVA::TEE_RemoveReportAllInstalledObjects(bool&& remove) {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    TEE_RemoveReportAllInstalledObjects_int(remove);
}

// Body without locking, so that methods already holding the mutex can use it; calling the public
// variant from them would lock it twice.
void CCryptoLibraryWrapperBotan_new_NUVA::TEE_RemoveReportAllInstalledObjects_int(bool remove) {
    const std::string name = "TEE_RemoveReportAllInstalledObjects";
    m_logger.LogInfo() << name << " ##################################### START";
    // The chain ends at the first class that fails, in report mode too, so the classes after it
    // are missing from the log.
    const bool result = ConnectionReady(name) &&
                        TEE_RemoveReportInstalledObjectsType(remove, ObjectClass::Certificate) &&
                        TEE_RemoveReportInstalledObjectsType(remove, ObjectClass::PublicKey) &&
                        TEE_RemoveReportInstalledObjectsType(remove, ObjectClass::PrivateKey);
    m_logger.LogInfo() << name << " #####################################  END - global result: " << Outcome(result);
}

// Not a dry run: it passes true, so it removes the certificates, public keys and private keys that
// the class search yields.
void CCryptoLibraryWrapperBotan_new_NUVA::Test() {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    if (ConnectionReady("Test")) {
        TEE_RemoveReportAllInstalledObjects_int(true);
    }
}

// Ignores the result of each count, so a class that cannot be searched does not keep the others
// from being logged.
void CCryptoLibraryWrapperBotan_new_NUVA::DumpTotalNrOfObjectsByType() {
    std::lock_guard<std::mutex> lock(m_mutex_operation);
    if (!ConnectionReady("DumpTotalNrOfObjectsByType")) {
        return;
    }
    DumpTotalNrOfObjectsByType(ObjectClass::Certificate);
    DumpTotalNrOfObjectsByType(ObjectClass::PublicKey);
    DumpTotalNrOfObjectsByType(ObjectClass::PrivateKey);
}

// Counts by running a full search and taking the size of its result, so the total leaves out what
// FindByClass leaves out. A failed search logs an exception line in place of a total.
bool CCryptoLibraryWrapperBotan_new_NUVA::DumpTotalNrOfObjectsByType(ObjectClass object_class) {
    const std::string name = "DumpTotalNrOfObjectsByType";
    const char* type_name = ObjectClassName(object_class);
    if (!ConnectionReady(name)) {
        return false;
    }
    try {
        m_logger.LogInfo() << name << " TEE_DEBUG Total of " << type_name << " = " << FindByClass(object_class).size();
        return true;
    } catch (...) {
        m_logger.LogInfo() << name << " TEE_DEBUG EXCEPTION for obj type: " << type_name;
        return false;
    }
}

}  // namespace pnc::pnc_common
