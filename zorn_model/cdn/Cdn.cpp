/*
 * Fills the service element at "/cdn" from the shared description texts: the "description" field
 * and the spec, both set once at construction.
 */
#include "zorn_model/cdn/Cdn.h"

#include "zorn_model/descriptions/DescriptionTexts.h"

namespace zorn::server::cdn {

Cdn::Cdn() : zorn::ServerService(ara::rest::Uuid(), ara::rest::Uri::Builder("/cdn").ToUri(), "cdn") {
    const auto& texts = zorn::server::DescriptionTexts::Cdn();
    SetFieldValue("description", texts.ServiceDescription());
    SetSpec(texts.ServiceSpec());
}

}  // namespace zorn::server::cdn
