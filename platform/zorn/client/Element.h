#pragma once

#include <memory>
#include <string>

#include "platform/zorn/client/XObject.h"

namespace zorn {

// The client's copy of an element of a consumed service. Its fields follow
// the server through its resource's Refresh and its own subscription; typed
// reads go through GetFieldValue (e.g. GetFieldValue<ara::rest::ogm::Bool>).
class Element : public XObject {
public:
    Element(std::shared_ptr<ara::rest::Client> client, ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);
};

}  // namespace zorn
