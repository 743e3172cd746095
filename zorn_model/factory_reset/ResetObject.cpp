/*
 * Creates reset elements that are checked against the shared factory reset description.
 */
#include "zorn_model/factory_reset/ResetObject.h"

#include "zorn_model/descriptions/DescriptionTexts.h"
#include "zorn_model/factory_reset/Resets.h"

namespace zorn::server::factory_reset {

// Elements throws std::out_of_range when the description lacks this resource, so construction
// fails instead of giving an element without a description.
ResetObject::ResetObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name)
    : DescribedElement(uuid, std::move(uri), std::move(name),
                       DescriptionTexts::FactoryReset().Elements(Resets::kName)) {}

std::shared_ptr<ResetObject> ResetObject::Make(const std::string& name, const ara::rest::Uuid& uuid,
                                               const ara::rest::Uri& uri) {
    return MakeIn<ResetObject>(Resets::kPath, name, uuid, uri);
}

}  // namespace zorn::server::factory_reset
