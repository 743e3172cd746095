/*
 * Binds the service to its path, name and shared description texts.
 */
#include "zorn_model/factory_reset/FactoryReset.h"

namespace zorn::server::factory_reset {

FactoryReset::FactoryReset() : DescribedService(kPath, "FactoryReset", DescriptionTexts::FactoryReset()) {}

}  // namespace zorn::server::factory_reset
