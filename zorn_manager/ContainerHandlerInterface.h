#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/RootcaBrantContainerProcessingStatus.h"

namespace pnc::pnc_service::pnc_service_container_handler {

// What a root CA container holds, in this order: the signer chain ("x5c",
// signer first), the V2G and the PE root CA certificates (DER octets each;
// one that does not decode stays as an empty entry), the signature octets
// (r || s), the status, the signing input (the first two parts as received,
// joined by ".") and the container id ("cid"). Everything but the status is
// empty unless the status is E_RBC_PS_Ok.
using RootCaContainerData =
    std::tuple<std::vector<std::string>, std::vector<std::string>, std::vector<std::string>, std::string,
               pnc_utilities::ROOTCA_BRANT_CONTAINER_PROCESSING_STATUS, std::string, std::string>;

// The Brant container codec as the zorn manager uses it: reads root CA
// containers and writes the parts of the vehicle CSR container. A container
// is three URL-safe Base64 parts (header JSON, payload, signature) joined by
// ".". Octets travel in std::string. Nothing here throws.
class ContainerHandlerInterface {
public:
    virtual ~ContainerHandlerInterface() = default;

    // Splits, decodes and checks a root CA container; every refusal is a
    // status and a log line.
    virtual RootCaContainerData ExtractData(const std::string& container) = 0;
    // The first two parts of a vehicle CSR container: the header
    // {"alg":..,"ecuid":..,"x5c":[..]} made from the first "alg" and "ecuid"
    // values and every "x5c" value (other keys are left out), ".", the
    // payload octets (the DER request). Both URL-safe with "=" padding.
    // Empty text when "alg" or "ecuid" has no value.
    virtual std::string CreateVehicleCSR_HeaderPayload(const std::map<std::string, std::vector<std::string>>& header,
                                                       const std::string& payload) = 0;
    // The third part: the signature octets, URL-safe with "=" padding.
    virtual std::string CreateVehicleCSR_Signature(const std::string& signature) = 0;
    // One "x5c" value: the certificate's DER octets in standard Base64.
    virtual std::string Base64EncodeCertificates(const std::string& certificate) = 0;
};

}  // namespace pnc::pnc_service::pnc_service_container_handler
