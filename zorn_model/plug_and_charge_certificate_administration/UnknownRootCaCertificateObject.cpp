/*
 * Builds one element of the unknown root CA certificate collection. Make passes the collection's
 * path to MakeIn, and the constructor picks the element's description by the collection's name, so
 * both depend on the constants in UnknownRootCaCertificates.
 */
#include "zorn_model/plug_and_charge_certificate_administration/UnknownRootCaCertificateObject.h"

#include "zorn_model/descriptions/DescriptionTexts.h"
#include "zorn_model/plug_and_charge_certificate_administration/UnknownRootCaCertificates.h"

namespace zorn::server::plug_and_charge_certificate_administration {

UnknownRootCaCertificateObject::UnknownRootCaCertificateObject(ara::rest::Uri uri, ara::rest::Uuid uuid,
                                                               std::string name)
    : DescribedElement(
          uuid, std::move(uri), std::move(name),
          DescriptionTexts::PlugAndChargeCertificateAdministration().Elements(UnknownRootCaCertificates::kName)) {}

std::shared_ptr<UnknownRootCaCertificateObject> UnknownRootCaCertificateObject::Make(const std::string& name,
                                                                                     const ara::rest::Uuid& uuid,
                                                                                     const ara::rest::Uri& uri) {
    // With an empty uri, the element's URI is
    // "/PlugAndChargeCertificateAdministration/unknownRootCaCertificates/" followed by the text of
    // uuid.
    return MakeIn<UnknownRootCaCertificateObject>(UnknownRootCaCertificates::kPath, name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
