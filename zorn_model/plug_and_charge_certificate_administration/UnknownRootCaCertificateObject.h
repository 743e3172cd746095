/*
 * Gives typed access to properties that the base class holds under string keys. Setters pick the
 * base call that fits the kind of value and pass its bool result on unchanged, while getters
 * return text whatever the kind. The class adds no data members of its own.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zorn_model/described/DescribedElement.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// A root CA certificate that a charge point presented and no installed root validates.
class UnknownRootCaCertificateObject : public DescribedElement {
public:
    UnknownRootCaCertificateObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name);

    // An empty URI becomes the resource path, "/" and the Uuid's text.
    static std::shared_ptr<UnknownRootCaCertificateObject> Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                                const ara::rest::Uri& uri);

    // The set, get and remove methods of a property must spell the key identically, since the
    // compiler can't catch a mismatch between string literals.
    bool SetEvseid(const std::string& value) { return SetText("evseid", value); }
    std::string GetEvseid() const { return GetProperty("evseid"); }
    void RemoveEvseid() { RemoveProperty("evseid"); }
    // Goes through SetEnumerated rather than SetText, although the parameter is a plain string
    // too.
    bool SetReportingState(const std::string& value) { return SetEnumerated("reportingState", value); }
    std::string GetReportingState() const { return GetProperty("reportingState"); }
    void RemoveReportingState() { RemoveProperty("reportingState"); }
    bool SetRootCaTypeInformation(const std::string& value) { return SetEnumerated("rootCaTypeInformation", value); }
    std::string GetRootCaTypeInformation() const { return GetProperty("rootCaTypeInformation"); }
    void RemoveRootCaTypeInformation() { RemoveProperty("rootCaTypeInformation"); }
    // Takes an integer, but GetTimestamp returns a string, so a caller that needs the number must
    // convert it.
    bool SetTimestamp(std::int64_t value) { return SetInteger("timestamp", value); }
    std::string GetTimestamp() const { return GetProperty("timestamp"); }
    void RemoveTimestamp() { RemoveProperty("timestamp"); }
    // Takes the referenced object itself, whereas the getter returns a string and not the object.
    bool SetUnknownRootCaCertificateRef(const std::shared_ptr<zorn::BaseXObject>& referenced) {
        return SetReference("unknownRootCaCertificateRef", referenced);
    }
    std::string GetUnknownRootCaCertificateRef() const { return GetProperty("unknownRootCaCertificateRef"); }
    void RemoveUnknownRootCaCertificateRef() { RemoveProperty("unknownRootCaCertificateRef"); }
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
