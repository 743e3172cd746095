/*
 * Sets up a resource from its path and its service's description: identity first, then the
 * description field and spec, then the callbacks.
 */
#include "zorn_model/described/DescribedResource.h"

namespace zorn::server {
namespace {

// A path without a slash comes back whole, because npos + 1 wraps to 0; "/a/b" gives "b".
std::string LastSegment(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

DescribedResource::DescribedResource(const std::string& path, const DescriptionTexts& texts)
    : zorn::ServerResource(ara::rest::Uuid::MakeV5(path), ara::rest::Uri::Builder(path).ToUri(), LastSegment(path)) {
    const std::string name = LastSegment(path);
    SetFieldValue("description", texts.ResourceDescription(name), false);
    SetSpec(texts.ResourceSpec(name));
    const auto elements = texts.Elements(name);
    if (elements->OffersCreation()) {
        // The callback captures its own shared pointer, which keeps the checks alive as long as it
        // exists.
        SetPreAddCallback([elements](std::shared_ptr<BaseXObject>, const ara::rest::ogm::Object& body,
                                     ServerReply& reply) { return elements->Creation().AdmitCreation(body, reply); });
    }
    SetPreGetCallback([](std::shared_ptr<BaseXObject>, ServerReply&) { return true; });
}

}  // namespace zorn::server
