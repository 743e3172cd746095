#pragma once

#include <memory>
#include <string>

#include "zorn_model/plug_and_charge_certificate_administration/SwitchElement.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// A mode that only the system sets (its "type" says which).
class SwitchIndicationObject : public SwitchElement {
public:
    SwitchIndicationObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name);

    // An empty URI becomes the resource path, "/" and the Uuid's text.
    static std::shared_ptr<SwitchIndicationObject> Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                        const ara::rest::Uri& uri);
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
