#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/zorn/client/Element.h"
#include "platform/zorn/client/XObject.h"
#include "platform/zorn/common/rest/ogm/Array.h"

namespace zorn {

// The client's copy of a resource of a consumed service: the elements the
// server lists, made through MakeElement. Elements that appear run the
// post-add callbacks (element, then resource), elements that leave the
// post-remove callbacks, changed elements the post-update callbacks, on the
// thread that learned of the change (Refresh's caller or the subscription's
// stream).
class Resource : public XObject {
public:
    Resource(std::shared_ptr<ara::rest::Client> client, ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);

    // Reads the resource from the server and brings the elements up to date,
    // but for an element whose stream told its state after the read began:
    // that state may be newer than the read's answer. False (and a log line)
    // when the server could not be read.
    bool Refresh();
    // The elements in the server's order; with `refresh`, after a Refresh.
    std::vector<std::shared_ptr<Element>> GetElements(bool refresh = false);
    // Drops the local copy of the element (post-remove callbacks); false when
    // there is none.
    bool Remove(const ara::rest::Uuid& uuid) { return ForgetChild(uuid); }

    // The factory of the resource's elements; the default makes a plain
    // Element. The URI is the one the server gives.
    virtual std::shared_ptr<Element> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                 std::string name);

protected:
    void OnStreamEvent(const std::string& type, const ara::rest::ogm::Object& data) override;

private:
    // Brings the listed elements in; with `complete`, elements not listed
    // leave. `readBegun` is where the plain read that listed them began
    // (XObject::ReadBegins), and none for the resource's stream. Post-update
    // runs for changed elements, or for every listed one that the stream
    // listed.
    void Synchronise(const ara::rest::ogm::Array& elements, bool complete, std::optional<std::uint64_t> readBegun);

    std::mutex m_syncMutex;
};

}  // namespace zorn
