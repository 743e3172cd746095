/*
 * Creates root CA container elements, using two constants of their resource: the name selects the
 * element description, and the path goes to the shared creation helper.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PncRootCaCertificateContainerObject.h"

#include "zorn_model/descriptions/DescriptionTexts.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncRootCaCertificateContainers.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The base takes the Uuid before the URI, the reverse of this constructor. The resource's header
// is needed only for its constants, so it is included here and the element's header stays
// independent of it.
PncRootCaCertificateContainerObject::PncRootCaCertificateContainerObject(ara::rest::Uri uri, ara::rest::Uuid uuid,
                                                                         std::string name)
    : DescribedElement(
          uuid, std::move(uri), std::move(name),
          DescriptionTexts::PlugAndChargeCertificateAdministration().Elements(PncRootCaCertificateContainers::kName)) {}

std::shared_ptr<PncRootCaCertificateContainerObject> PncRootCaCertificateContainerObject::Make(
    const std::string& name, const ara::rest::Uuid& uuid, const ara::rest::Uri& uri) {
    return MakeIn<PncRootCaCertificateContainerObject>(PncRootCaCertificateContainers::kPath, name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
