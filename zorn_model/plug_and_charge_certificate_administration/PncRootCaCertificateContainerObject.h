/*
 * Gives typed access to the properties of a root CA container element. Its accessors pass a fixed
 * field name to helpers of the base, and the class has no data members, so the values are held
 * behind those helpers. Setter, getter and remover of a property must use the same field name, or
 * they would work on different properties.
 */
#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedElement.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// One installed root CA container.
class PncRootCaCertificateContainerObject : public DescribedElement {
public:
    PncRootCaCertificateContainerObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name);

    // An empty URI becomes the resource path, "/" and the Uuid's text.
    static std::shared_ptr<PncRootCaCertificateContainerObject> Make(const std::string& name,
                                                                     const ara::rest::Uuid& uuid,
                                                                     const ara::rest::Uri& uri);

    // Uses the enumerated helper, not the plain text one that the id uses: a status is one of a
    // set of values.
    bool SetRootCertificateContainerStatus(const std::string& value) {
        return SetEnumerated("rootCertificateContainerStatus", value);
    }
    std::string GetRootCertificateContainerStatus() const { return GetProperty("rootCertificateContainerStatus"); }
    void RemoveRootCertificateContainerStatus() { RemoveProperty("rootCertificateContainerStatus"); }
    bool SetRootCertificateContainerId(const std::string& value) {
        return SetText("rootCertificateContainerId", value);
    }
    std::string GetRootCertificateContainerId() const { return GetProperty("rootCertificateContainerId"); }
    void RemoveRootCertificateContainerId() { RemoveProperty("rootCertificateContainerId"); }
    // Takes a pointer to the common base, so the compiler does not check which kind of element is
    // referenced.
    bool SetRootCertificateContainerRef(const std::shared_ptr<zorn::BaseXObject>& referenced) {
        return SetReference("rootCertificateContainerRef", referenced);
    }
    // Gives the property as text, not the referenced element; this class keeps no pointer from
    // which to return it.
    std::string GetRootCertificateContainerRef() const { return GetProperty("rootCertificateContainerRef"); }
    void RemoveRootCertificateContainerRef() { RemoveProperty("rootCertificateContainerRef"); }
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
