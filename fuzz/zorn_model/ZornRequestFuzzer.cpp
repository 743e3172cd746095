// Feeds a client's POST body to the zorn model as a server hands it on: the
// body is read by the serializer its Content-Type names (JSON, or the cdn's
// custom serializer), then checked by the described element's update checks
// or the described resource's creation checks, and the accepted change is
// made. Byte 0 picks the Content-Type, byte 1 the element or resource, byte 2
// the Authorization the client presents, the rest is the body. Every request
// must end in an answer; an exception, which the server would answer with
// 500, is a finding too. A JSON body must hold no more members than the
// count that the server's member cap uses.
//
// The same request is then sent as a client sends it to the server serving
// the model, through its secret check, body reading, JSON caps and routing
// (with caps small enough for the inputs to reach them): without the secret
// it must be answered 401, over a JSON cap 413 or 400, and otherwise as the
// model answered it directly.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "fuzz/QuietLogs.h"
#include "tests/platform/zorn/support/RawHttpClient.h"
#include "platform/zorn/ProjectNeeds.h"
#include "platform/zorn/server/ServerReply.h"
#include "platform/zorn/server/ServerRequest.h"
#include "platform/zorn/server/routing/Codec.h"
#include "platform/zorn/server/routing/ServiceDescription.h"
#include "platform/zorn/common/rest/Uuid.h"
#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "platform/zorn/common/rest/serialize/SerializerRegistry.h"
#include "zorn_model/ZornServer.h"
#include "zorn_model/cdn/CdnServer.h"
#include "zorn_model/cdn/CustomSerializer.h"

namespace {

const char* const kContentTypes[] = {
    "", "application/json", "Application/JSON; charset=utf-8", "application/x-pnc", "text/plain",
};

const std::string kSecret = "fuzzing-secret-4711";
// The JSON caps of both servers.
constexpr std::size_t kMaxJsonBytes = 512;
constexpr std::size_t kMaxJsonMembers = 16;

// What the client presents in "Authorization".
enum class Authorization { kSecret, kNone, kWrongSecret, kCount };

// The settings of the served model in a folder of its own while it lives:
// both servers on free ports with small JSON caps, and the client secret.
struct ServedSettings {
    ServedSettings() {
        std::string made = (std::filesystem::temp_directory_path() / "zorn-request-fuzzing-XXXXXX").string();
        if (::mkdtemp(made.data()) == nullptr) {
            std::abort();
        }
        folder = made;
        const std::string caps = R"({"port":0,"maxJsonBytes":)" + std::to_string(kMaxJsonBytes) +
                                 R"(,"maxJsonMembers":)" + std::to_string(kMaxJsonMembers) + "}";
        for (const char* file : {"pnc_zorn_conf.json", "cdn_conf.json"}) {
            std::ofstream(folder / file) << caps;
        }
        const auto secret = folder / "secret";
        std::ofstream(secret) << kSecret;
        std::filesystem::permissions(secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        ::setenv("PNC_ETC_DIR", folder.c_str(), 1);
        ::setenv("PNC_REST_SECRET_FILE", secret.c_str(), 1);
    }
    ~ServedSettings() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

// The model, served: every request of the served path goes through the
// server's HTTP binding and router as a client's would.
struct Model {
    Model() : zorn("pnc_zorn", "pnc_zorn_conf.json"), cdn("cdn", "cdn_conf.json") {
        zorn.InitServices();
        cdn.InitServices();
        ara::rest::serialize::SerializerRegistry::GetInstance().Register(
            std::make_shared<pnc::pnc_zorn::cdn::custom::CustomSerializer>());
        zorn.Start(false);
        cdn.Start(false);
    }
    ServedSettings settings;
    ZornServer zorn;
    pnc::pnc_zorn::cdn::CdnServer cdn;
};

Model& TheModel() {
    static Model model;
    return model;
}

// The request as a client sends it; the status of the answer.
int Send(const zorn::Server& server, const std::string& path, const zorn::ServerRequest& request,
         Authorization authorization) {
    std::string head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (request.GetHeader().HasField("Content-Type")) {
        head += "Content-Type: " + request.GetHeader().GetField("Content-Type") + "\r\n";
    }
    if (authorization == Authorization::kSecret) {
        head += "Authorization: Bearer " + kSecret + "\r\n";
    } else if (authorization == Authorization::kWrongSecret) {
        head += "Authorization: Bearer " + kSecret + "5\r\n";
    }
    head += "Content-Length: " + std::to_string(request.GetBody().size()) + "\r\n\r\n";
    zorn::test::RawHttpClient client(server.GetAbsoluteUri().GetPort());
    // The harness's own failures say which system call failed, so that a
    // refused connection is not taken for the server's fault.
    if (!client.Connected()) {
        std::fprintf(stderr, "no connection to the served model: %s\n", std::strerror(errno));
        std::abort();
    }
    if (!client.Send(head + std::string(request.GetBody()))) {
        std::fprintf(stderr, "the request could not be sent to the served model: %s\n", std::strerror(errno));
        std::abort();
    }
    bool closed = false;
    return zorn::test::RawHttpClient::Status(client.ReadUntilClosed(closed));
}

// One kind of request: made on the model directly, and sent to the server
// serving the model; the status of the answer.
struct Target {
    std::function<void(const zorn::ServerRequest&, zorn::ServerReply&)> direct;
    std::function<int(const zorn::ServerRequest&, Authorization)> served;
    // Whether the description offers the POST: the server answers 405
    // before the model otherwise.
    bool postOffered;
};

bool Offers(const std::vector<std::string>& methods) {
    return std::find(methods.begin(), methods.end(), "POST") != methods.end();
}

// A fresh element of the kind, served while the request runs, in `resource`.
template <class Element>
Target Update(const zorn::ServerResource& resource) {
    const auto withElement = [](const auto& work) {
        auto& zorn = TheModel().zorn;
        const auto element = Element::Make("1", ara::rest::Uuid::MakeV4(), ara::rest::Uri());
        zorn.Add(element);
        work(*element);
        zorn.Remove(element);
    };
    return {[withElement](const zorn::ServerRequest& request, zorn::ServerReply& reply) {
                withElement([&](Element& element) { element.OnPost(request, reply); });
            },
            [withElement](const zorn::ServerRequest& request, Authorization authorization) {
                int status = 0;
                withElement([&](Element& element) {
                    status = Send(TheModel().zorn, element.GetUri().GetPath(), request, authorization);
                });
                return status;
            },
            Offers(zorn::detail::ServiceDescription(resource).ElementMethods())};
}

// A creation in the resource of the server; what it creates goes again.
template <class Resource>
Target Create(const zorn::Server& server, Resource resource) {
    const auto clear = [](zorn::ServerResource& created) {
        for (const auto& element : created.GetElements()) {
            created.Remove(element->GetUuid());
        }
    };
    return {[resource, clear](const zorn::ServerRequest& request, zorn::ServerReply& reply) {
                resource()->OnPost(request, reply);
                clear(*resource());
            },
            [&server, resource, clear](const zorn::ServerRequest& request, Authorization authorization) {
                const int status = Send(server, resource()->GetUri().GetPath(), request, authorization);
                clear(*resource());
                return status;
            },
            Offers(zorn::detail::ServiceDescription(*resource()).ResourceMethods())};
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

// What the server answers where the model is not reached: 401 without the
// secret, 405 for a POST the description does not offer, 413 or 400 over a
// JSON cap; 0 where the model answers.
int ServerRefusal(const Target& target, const zorn::ServerRequest& request, Authorization authorization) {
    if (authorization != Authorization::kSecret) {
        return 401;
    }
    if (!target.postOffered) {
        return 405;
    }
    if (!zorn::detail::Codec::ReadsJson(request)) {
        return 0;
    }
    if (request.GetBody().size() > kMaxJsonBytes) {
        return 413;
    }
    return ara::rest::serialize::JSONSerializer::CountMembers(request.GetBody()) > kMaxJsonMembers ? 400 : 0;
}

std::vector<Target> Targets() {
    auto& zorn = TheModel().zorn;
    auto& cdn = TheModel().cdn;
    return {
        Update<ZornServer::SwitchControlObject>(*zorn.GetPlugAndChargeCertificateAdministrationSwitchControls()),
        Update<ZornServer::ResetObject>(*zorn.GetFactoryResetResets()),
        Update<ZornServer::PncContractObject>(*zorn.GetPlugAndChargeCertificateAdministrationPncContracts()),
        Update<ZornServer::PncVehicleCertificateObject>(
            *zorn.GetPlugAndChargeCertificateAdministrationPncVehicleCertificates()),
        Update<ZornServer::UnknownRootCaCertificateObject>(
            *zorn.GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates()),
        Update<ZornServer::SwitchIndicationObject>(*zorn.GetPlugAndChargeCertificateAdministrationSwitchIndications()),
        Update<ZornServer::PncStatusObject>(*zorn.GetPlugAndChargeCertificateAdministrationPncStatus()),
        Update<ZornServer::PncRootCaCertificateContainerObject>(
            *zorn.GetPlugAndChargeCertificateAdministrationPncRootCaCertificateContainers()),
        Create(zorn, [&zorn] { return zorn.GetFactoryResetResets(); }),
        Create(zorn, [&zorn] { return zorn.GetPlugAndChargeCertificateAdministrationPncVehicleCertificates(); }),
        Create(zorn, [&zorn] { return zorn.GetPlugAndChargeCertificateAdministrationSwitchControls(); }),
        Create(zorn, [&zorn] { return zorn.GetPlugAndChargeCertificateAdministrationPncRootCaCertificateContainers(); }),
        Create(zorn, [&zorn] { return zorn.GetPlugAndChargeCertificateAdministrationSwitchIndications(); }),
        Create(zorn, [&zorn] { return zorn.GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates(); }),
        Create(zorn, [&zorn] { return zorn.GetPlugAndChargeCertificateAdministrationPncStatus(); }),
        Create(zorn, [&zorn] { return zorn.GetPlugAndChargeCertificateAdministrationPncContracts(); }),
        Create(cdn, [&cdn] { return cdn.GetCdnCertificates(); }),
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
    if (size < 3) {
        return 0;
    }
    zorn::Header header;
    const char* contentType = kContentTypes[data[0] % (sizeof(kContentTypes) / sizeof(kContentTypes[0]))];
    if (*contentType != '\0') {
        header.SetField("Content-Type", contentType);
    }
    const Target& target = targets[data[1] % targets.size()];
    const auto authorization = static_cast<Authorization>(data[2] % static_cast<int>(Authorization::kCount));
    const zorn::ServerRequest request("POST", "/", header, zorn::SharedBytes(std::string(data + 3, data + size)), {});
    CheckMemberCount(request);
    zorn::ServerReply reply;
    target.direct(request, reply);
    if (!reply.IsSent()) {
        std::abort();  // Every request is answered.
    }
    const int refusal = ServerRefusal(target, request, authorization);
    const int expected = refusal != 0 ? refusal : reply.GetHeader().GetStatus();
    const int served = target.served(request, authorization);
    if (served != expected) {
        // The server answers otherwise than its bar or its model.
        std::fprintf(stderr, "served %d where %d was due\n", served, expected);
        std::abort();
    }
    return 0;
}
