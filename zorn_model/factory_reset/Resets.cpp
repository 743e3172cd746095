/*
 * Ties the resets resource to its path and description and makes its elements.
 */
#include "zorn_model/factory_reset/Resets.h"

#include "zorn_model/factory_reset/ResetObject.h"

namespace zorn::server::factory_reset {

Resets::Resets() : DescribedResource(kPath, DescriptionTexts::FactoryReset()) {}

std::shared_ptr<zorn::ServerElement> Resets::MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                         std::string name) {
    // Make takes the name first, unlike this method, so the arguments change places.
    return ResetObject::Make(name, uuid, uri);
}

}  // namespace zorn::server::factory_reset
