/*
 * Passes a service's path and name to the library base, then fills its description field and spec
 * from the parsed texts.
 */
#include "zorn_model/described/DescribedService.h"

namespace zorn::server {

DescribedService::DescribedService(const std::string& path, std::string name, const DescriptionTexts& texts)
    : zorn::ServerService(ara::rest::Uuid(), ara::rest::Uri::Builder(path).ToUri(), std::move(name)) {
    SetFieldValue("description", texts.ServiceDescription(), false);
    SetSpec(texts.ServiceSpec());
}

}  // namespace zorn::server
