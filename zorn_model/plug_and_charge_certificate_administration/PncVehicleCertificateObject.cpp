/*
 * Creates vehicle certificate elements, taking the element description and the path from the
 * constants of their resource.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PncVehicleCertificateObject.h"

#include "zorn_model/descriptions/DescriptionTexts.h"
#include "zorn_model/plug_and_charge_certificate_administration/PncVehicleCertificates.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The arguments reach the base in the order Uuid, URI, name, not in the order of this constructor.
// The description is looked up by the resource's kName, so a rename there must match the
// description's entry.
PncVehicleCertificateObject::PncVehicleCertificateObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name)
    : DescribedElement(
          uuid, std::move(uri), std::move(name),
          DescriptionTexts::PlugAndChargeCertificateAdministration().Elements(PncVehicleCertificates::kName)) {}

std::shared_ptr<PncVehicleCertificateObject> PncVehicleCertificateObject::Make(const std::string& name,
                                                                               const ara::rest::Uuid& uuid,
                                                                               const ara::rest::Uri& uri) {
    // Passing the resource's kPath keeps the elements under the path the resource itself is
    // started with.
    return MakeIn<PncVehicleCertificateObject>(PncVehicleCertificates::kPath, name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
