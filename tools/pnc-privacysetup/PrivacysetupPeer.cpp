/*
 * Builds a small zorn web service with a list of privacy groups that both clients and the owning
 * program can change. The constructor wires server, service and resources together and adds the
 * first group, so the content is complete before Start() opens it to clients. Client updates pass
 * through a check attached to each group, while the program's own methods set fields directly.
 * Methods on the "first" group look it up afresh each time.
 */
#include "tools/pnc-privacysetup/PrivacysetupPeer.h"

#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/common/rest/serialize/JSONSerializer.h"
#include "tools/pnc-privacysetup/ServiceDescriptionText.h"

namespace pnc::privacysetup_peer {
namespace {

using ara::rest::ogm::Object;

constexpr const char* kServicePath = "/privacysetup";
constexpr const char* kGroupsPath = "/privacysetup/privacyGroups";

ara::rest::Uri UriOf(const std::string& path) { return ara::rest::Uri::Builder(path).ToUri(); }

// The identifier is derived from the path by name-based hashing, so a resource has the same UUID
// in each run.
std::shared_ptr<zorn::ServerResource> MakeResource(const std::string& name) {
    const std::string path = std::string(kServicePath) + "/" + name;
    return std::make_shared<zorn::ServerResource>(ara::rest::Uuid::MakeV5(path), UriOf(path), name);
}

// A client may change "locationData" of a group, to a boolean, and nothing
// else; refusals are answered as a generated model answers them.
bool CheckGroupUpdate(const Object& body, zorn::ServerReply& reply) {
    // The first unacceptable field decides the reply, which has already been sent when this
    // returns false. A body without fields passes.
    for (const auto& field : body.GetFields()) {
        const std::string& name = field.GetName();
        // These two are let through without looking at their values.
        if (name == "id" || name == "uri") {
            continue;
        }
        if (name != PrivacysetupPeer::kLocationData) {
            reply.SendError("Conflict: not allowed parameter(s) included", 409);
            return false;
        }
        if (ara::rest::ogm::Cast<ara::rest::ogm::Bool>(&field.GetValue()) == nullptr) {
            reply.SendError("Bad Message", 400);
            return false;
        }
    }
    return true;
}

}  // namespace

PrivacysetupPeer::PrivacysetupPeer(std::optional<bool> locationData)
    : m_locationData(locationData),
      m_server(std::make_shared<zorn::Server>("pnc-privacysetup", kConfigurationPath)),
      m_service(std::make_shared<zorn::ServerService>(ara::rest::Uuid(), UriOf(kServicePath), "privacysetup")),
      m_groups(MakeResource("privacyGroups")) {
    m_service->SetSpec(ara::rest::serialize::JSONSerializer().Deserialize(ServiceDescriptionText()));
    m_service->Add(m_groups);
    m_service->Add(MakeResource("privacyModes"));
    m_service->Add(MakeResource("storedUserPrivacyGroups"));
    m_service->AddVersion("1.0.0");
    m_server->Add(m_service);
    AddGroup();
}

// Stops the server even if Start() was never called or threw.
PrivacysetupPeer::~PrivacysetupPeer() { Stop(); }

void PrivacysetupPeer::Start() { m_server->Start(); }

void PrivacysetupPeer::Stop() { m_server->Stop(); }

int PrivacysetupPeer::Port() const { return m_server->GetAbsoluteUri().GetPort(); }

std::string PrivacysetupPeer::AbsoluteUri(const zorn::BaseXObject& object) const {
    return m_server->GetAbsoluteUri().ToString() + object.GetUri().ToString();
}

std::shared_ptr<zorn::ServerElement> PrivacysetupPeer::FirstGroup() const {
    const auto groups = m_groups->GetElements();
    return groups.empty() ? nullptr : groups.front();
}

std::string PrivacysetupPeer::FirstGroupUri() const {
    const auto first = FirstGroup();
    return first ? AbsoluteUri(*first) : std::string();
}

bool PrivacysetupPeer::SetLocationData(bool value) {
    const auto first = FirstGroup();
    if (!first) {
        return false;
    }
    first->SetFieldValue(kLocationData, value);
    return true;
}

std::string PrivacysetupPeer::RemoveFirstGroup() {
    const auto first = FirstGroup();
    // A false result from Remove() is reported like an empty list.
    if (!first || !m_groups->Remove(first->GetUuid())) {
        return {};
    }
    // The shared pointer keeps the element alive after its removal, so its URI can still be built.
    return AbsoluteUri(*first);
}

std::string PrivacysetupPeer::AddGroup() { return AddGroup(m_locationData); }

std::string PrivacysetupPeer::AddGroup(std::optional<bool> locationData) {
    std::string name;
    {
        // Guards only the counter, so concurrent callers get different names and therefore
        // different UUIDs and URIs. The counter never goes back: after privacyGroup1 is removed,
        // the next group is still privacyGroup2.
        std::lock_guard<std::mutex> lock(m_namingMutex);
        name = "privacyGroup" + std::to_string(++m_groupsMade);
    }
    const auto uuid = ara::rest::Uuid::MakeV5(name);
    auto group =
        std::make_shared<zorn::ServerElement>(uuid, UriOf(std::string(kGroupsPath) + "/" + uuid.ToString()), name);
    // Set before the group joins the resource, so clients cannot reach a group that lacks the
    // check.
    group->SetPreUpdateCallback([](std::shared_ptr<zorn::BaseXObject>, const Object& body, zorn::ServerReply& reply) {
        return CheckGroupUpdate(body, reply);
    });
    // Without a value the field is left out altogether, not set to false.
    if (locationData) {
        group->SetFieldValue(kLocationData, *locationData);
    }
    m_groups->Add(group);
    return AbsoluteUri(*group);
}

}  // namespace pnc::privacysetup_peer
