/*
 * Makes the element read only at construction: the two callbacks answer false whatever property
 * change or transaction they are given, so the refusal depends on no state and holds from the
 * start.
 */
#include "clients/StoredUserPrivacyGroupObject.h"

namespace zorn::client::privacysetup {

StoredUserPrivacyGroupObject::StoredUserPrivacyGroupObject(const ara::rest::Uri& uri, const ara::rest::Uuid& id,
                                                           std::string name)
    : PrivacysetupElement(uri, id, std::move(name)) {
    SetPrePropertyChangeCallback(
        [](std::shared_ptr<zorn::BaseXObject>, const std::string&, const ara::rest::ogm::Value&) { return false; });
    SetPreTransactionCommitCallback([](std::shared_ptr<zorn::Transaction>) { return false; });
}

}  // namespace zorn::client::privacysetup
