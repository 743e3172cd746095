// Feeds a client's POST body to the zorn model as a server hands it on: the
// body is read by the serializer its Content-Type names (JSON, or the cdn's
// custom serializer), then checked by the described element's update checks
// or the described resource's creation checks, and the accepted change is
// made. Byte 0 picks the Content-Type, byte 1 the element or resource, the
// rest is the body. Every request must end in an answer; an exception, which
// the server would answer with 500, is a finding too. A JSON body must hold
// no more members than the count that the server's member cap uses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/QuietLogs.h"
#include "platform/zorn/ServerReply.h"
#include "platform/zorn/ServerRequest.h"
#include "platform/zorn/detail/Codec.h"
#include "platform/zorn/rest/Uuid.h"
#include "platform/zorn/rest/ogm/Array.h"
#include "platform/zorn/rest/serialize/JSONSerializer.h"
#include "platform/zorn/rest/serialize/SerializerRegistry.h"
#include "zorn_model/ZornServer.h"
#include "zorn_model/cdn/CdnServer.h"
#include "zorn_model/cdn/CustomSerializer.h"

namespace {

const char* const kContentTypes[] = {
    "", "application/json", "Application/JSON; charset=utf-8", "application/x-pnc", "text/plain",
};

// The served model without its HTTP binding: nothing is started.
struct Model {
    Model() : zorn("pnc_zorn", "pnc_zorn_conf.json"), cdn("cdn", "cdn_conf.json") {
        zorn.InitServices();
        cdn.InitServices();
        ara::rest::serialize::SerializerRegistry::GetInstance().Register(
            std::make_shared<pnc::pnc_zorn::cdn::custom::CustomSerializer>());
    }
    ZornServer zorn;
    pnc::pnc_zorn::cdn::CdnServer cdn;
};

Model& TheModel() {
    static Model model;
    return model;
}

// A fresh element of the kind, served while the request runs.
template <class Element>
void Update(const zorn::ServerRequest& request, zorn::ServerReply& reply) {
    auto& zorn = TheModel().zorn;
    const auto element = Element::Make("1", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
    zorn.Add(element);
    element->OnPost(request, reply);
    zorn.Remove(element);
}

// A creation in the resource; what it creates goes again.
void Create(zorn::ServerResource& resource, const zorn::ServerRequest& request, zorn::ServerReply& reply) {
    resource.OnPost(request, reply);
    for (const auto& element : resource.GetElements()) {
        resource.Remove(element->GetUuid());
    }
}

// The members of every object in the value.
std::size_t Members(const ara::rest::ogm::Value& value) {
    std::size_t members = 0;
    if (const auto* object = ara::rest::ogm::Cast<ara::rest::ogm::Object>(&value)) {
        for (const auto& field : object->GetFields()) {
            members += 1 + Members(field.GetValue());
        }
    } else if (const auto* array = ara::rest::ogm::Cast<ara::rest::ogm::Array>(&value)) {
        for (std::size_t i = 0; i < array->Size(); ++i) {
            members += Members(array->At(i));
        }
    }
    return members;
}

// The server refuses a JSON body by its count of members before parsing it:
// the count must not fall short of what the parse makes.
void CheckMemberCount(const zorn::ServerRequest& request) {
    if (!zorn::detail::Codec::ReadsJson(request)) {
        return;
    }
    std::shared_ptr<ara::rest::ogm::Object> body;
    try {
        body = zorn::detail::Codec::ReadObject(request);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (Members(*body) > ara::rest::serialize::JSONSerializer::CountMembers(request.GetBody())) {
        std::abort();
    }
}

using Target = std::function<void(const zorn::ServerRequest&, zorn::ServerReply&)>;

std::vector<Target> Targets() {
    const auto create = [](auto resource) {
        return [resource](const zorn::ServerRequest& request, zorn::ServerReply& reply) {
            Create(*resource(), request, reply);
        };
    };
    return {
        Update<ZornServer::SwitchControlObject>,
        Update<ZornServer::ResetObject>,
        Update<ZornServer::PncContractObject>,
        Update<ZornServer::PncVehicleCertificateObject>,
        Update<ZornServer::UnknownRootCaCertificateObject>,
        Update<ZornServer::SwitchIndicationObject>,
        Update<ZornServer::PncStatusObject>,
        Update<ZornServer::PncRootCaCertificateContainerObject>,
        create([] { return TheModel().zorn.GetFactoryResetResets(); }),
        create([] { return TheModel().zorn.GetPlugAndChargeCertificateAdministrationPncVehicleCertificates(); }),
        create([] { return TheModel().zorn.GetPlugAndChargeCertificateAdministrationSwitchControls(); }),
        create(
            [] { return TheModel().zorn.GetPlugAndChargeCertificateAdministrationPncRootCaCertificateContainers(); }),
        create([] { return TheModel().zorn.GetPlugAndChargeCertificateAdministrationSwitchIndications(); }),
        create([] { return TheModel().zorn.GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates(); }),
        create([] { return TheModel().zorn.GetPlugAndChargeCertificateAdministrationPncStatus(); }),
        create([] { return TheModel().zorn.GetPlugAndChargeCertificateAdministrationPncContracts(); }),
        create([] { return TheModel().cdn.GetCdnCertificates(); }),
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pnc::fuzz::QuietLogs("zorn request fuzzing");
    TheModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<Target> targets = Targets();
    if (size < 2) {
        return 0;
    }
    zorn::Header header;
    const char* contentType = kContentTypes[data[0] % (sizeof(kContentTypes) / sizeof(kContentTypes[0]))];
    if (*contentType != '\0') {
        header.SetField("Content-Type", contentType);
    }
    const zorn::ServerRequest request("POST", "/", header, std::string(data + 2, data + size), {});
    CheckMemberCount(request);
    zorn::ServerReply reply;
    targets[data[1] % targets.size()](request, reply);
    if (!reply.IsSent()) {
        std::abort();  // Every request is answered.
    }
    return 0;
}
