/*
 * Collapses the optional field lookup into a plain bool, so absent and false look alike.
 */
#include "clients/PrivacyGroupObject.h"

#include "platform/zorn/common/rest/ogm/Scalar.h"

namespace zorn::client::privacysetup {

bool PrivacyGroupObject::GetLocationData() const {
    return GetFieldValue<ara::rest::ogm::Bool>(kLocationData).value_or(false);
}

}  // namespace zorn::client::privacysetup
