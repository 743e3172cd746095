#pragma once

#include <memory>
#include <string>

#include "zorn_model/described/DescribedElement.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// One contract of the vehicle, named by its contract slot (0 to 9).
// A client's DELETE removes it only while no contract is installed in its
// slot: an installed contract is revoked by the state "deleteContract".
class PncContractObject : public DescribedElement {
public:
    PncContractObject(ara::rest::Uri uri, ara::rest::Uuid uuid, std::string name);

    // An empty URI becomes the resource path, "/" and the Uuid's text.
    static std::shared_ptr<PncContractObject> Make(const std::string& name, const ara::rest::Uuid& uuid,
                                                   const ara::rest::Uri& uri);

    bool SetContractCertificateState(const std::string& value) {
        return SetEnumerated("contractCertificateState", value);
    }
    std::string GetContractCertificateState() const { return GetProperty("contractCertificateState"); }
    void RemoveContractCertificateState() { RemoveProperty("contractCertificateState"); }
    bool SetContractCertificateRef(const std::shared_ptr<zorn::BaseXObject>& referenced) {
        return SetReference("contractCertificateRef", referenced);
    }
    std::string GetContractCertificateRef() const { return GetProperty("contractCertificateRef"); }
    void RemoveContractCertificateRef() { RemoveProperty("contractCertificateRef"); }
    bool SetContractId(const std::string& value) { return SetText("contractId", value); }
    std::string GetContractId() const { return GetProperty("contractId"); }
    void RemoveContractId() { RemoveProperty("contractId"); }
    bool SetContractName(const std::string& value) { return SetText("contractName", value); }
    std::string GetContractName() const { return GetProperty("contractName"); }
    void RemoveContractName() { RemoveProperty("contractName"); }
    bool SetStartDate(const zorn::format::DateTime& value) { return SetDateTime("startDate", value); }
    std::string GetStartDate() const { return GetProperty("startDate"); }
    void RemoveStartDate() { RemoveProperty("startDate"); }
    bool SetExpirationDate(const zorn::format::DateTime& value) { return SetDateTime("expirationDate", value); }
    std::string GetExpirationDate() const { return GetProperty("expirationDate"); }
    void RemoveExpirationDate() { RemoveProperty("expirationDate"); }
};

}  // namespace zorn::server::plug_and_charge_certificate_administration
