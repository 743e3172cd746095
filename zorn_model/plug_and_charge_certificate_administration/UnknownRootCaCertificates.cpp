/*
 * Sets up the collection of unknown root CA certificates under kPath and supplies its element
 * factory, which forwards to UnknownRootCaCertificateObject::Make and returns the result as a
 * zorn::ServerElement.
 */
#include "zorn_model/plug_and_charge_certificate_administration/UnknownRootCaCertificates.h"

#include "zorn_model/plug_and_charge_certificate_administration/UnknownRootCaCertificateObject.h"

namespace zorn::server::plug_and_charge_certificate_administration {

UnknownRootCaCertificates::UnknownRootCaCertificates()
    : DescribedResource(kPath, DescriptionTexts::PlugAndChargeCertificateAdministration()) {}

std::shared_ptr<zorn::ServerElement> UnknownRootCaCertificates::MakeElement(const ara::rest::Uuid& uuid,
                                                                            const ara::rest::Uri& uri,
                                                                            std::string name) {
    // Name moves from last to first position to match Make's parameter order.
    return UnknownRootCaCertificateObject::Make(name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration
