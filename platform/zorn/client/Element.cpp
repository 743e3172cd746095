/*
 * Passes everything on to XObject; an element adds no state of its own.
 */
#include "platform/zorn/client/Element.h"

namespace zorn {

Element::Element(std::shared_ptr<ara::rest::Client> client, ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : XObject(std::move(client), uuid, std::move(uri), std::move(name)) {}

}  // namespace zorn
