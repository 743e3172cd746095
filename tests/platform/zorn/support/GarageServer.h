#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/zorn/server/Server.h"

#include "tests/platform/zorn/support/TestHttpClient.h"

namespace zorn::test {

// The test service "garage" (tests/data/zorn/garage_service.json) on a zorn
// server whose configuration "garage_conf.json" the test writes into its
// scratch PNC_ETC_DIR:
//   /garage/doors  doors that clients create, read, update and delete; the
//                  doors check updates as a generated model does ("state" a
//                  string of its enumeration, only "state" and "label"), the
//                  resource checks creations ("label" required, a string);
//   /garage/lamps  read only; elements added by the program;
//   /garage/blobs  binary objects: a POST with Content-Type
//                  "application/x-garage-blob" stores the body as it is, a
//                  GET with that Accept gives it back.
class GarageServer {
public:
    static constexpr const char* kBlobType = "application/x-garage-blob";

    GarageServer();
    ~GarageServer();

    zorn::Server& Server() { return *m_server; }
    std::shared_ptr<zorn::ServerService> Service() const { return m_service; }
    std::shared_ptr<zorn::ServerResource> Doors() const { return m_doors; }
    std::shared_ptr<zorn::ServerResource> Lamps() const { return m_lamps; }
    std::shared_ptr<zorn::ServerResource> Blobs() const { return m_blobs; }

    // A door made by the program with a fixed URI (as handlers make theirs).
    std::shared_ptr<zorn::ServerElement> AddDoor(const std::string& name, const std::string& label);
    // A lamp; with a Uuid, at the URI that Uuid gives (the same lamp on a
    // restarted server).
    std::shared_ptr<zorn::ServerElement> AddLamp(const std::string& name, const std::string& color,
                                                 const ara::rest::Uuid& uuid = ara::rest::Uuid::MakeV4());
    // The bytes a blob element holds; "" for another element.
    static std::string BlobBytes(const std::shared_ptr<zorn::BaseXObject>& element);

    void Start() { m_server->Start(); }
    int Port() const;
    // A client of the running server.
    std::unique_ptr<TestHttpClient> Http() const;

private:
    std::shared_ptr<zorn::Server> m_server;
    std::shared_ptr<zorn::ServerService> m_service;
    std::shared_ptr<zorn::ServerResource> m_doors;
    std::shared_ptr<zorn::ServerResource> m_lamps;
    std::shared_ptr<zorn::ServerResource> m_blobs;
};

}  // namespace zorn::test
