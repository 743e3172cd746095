/*
 * Declares the collection resource for unknown root CA certificates, together with the path and
 * name constants that its element class also uses.
 */
#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedResource.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The reported unknown root CA certificates.
class UnknownRootCaCertificates : public DescribedResource {
public:
    static constexpr const char* kPath = "/PlugAndChargeCertificateAdministration/unknownRootCaCertificates";
    // Key with which UnknownRootCaCertificateObject selects its element description, so changing
    // it also changes that lookup.
    static constexpr const char* kName = "unknownRootCaCertificates";

    UnknownRootCaCertificates();

    // A UnknownRootCaCertificateObject, made by UnknownRootCaCertificateObject::Make.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
