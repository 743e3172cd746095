#pragma once

#include <memory>
#include <string>

#include "tests/common/Journal.h"
#include "zorn_manager/ZornMngrIntf_FRH.h"
#include "zorn_manager/ZornMngrIntf_GEN.h"

namespace pnc::test {

// Stands for the zorn manager as the general and factory reset handlers see
// it: gives the server it is built with and notes "save <key> <value>" and
// "reset vehicle road".
class ServerManager : public pnc_zorn::mngr::ZornMngrIntf_GEN, public pnc_zorn::mngr::ZornMngrIntf_FRH {
public:
    ServerManager(std::shared_ptr<ZornServer> server, std::shared_ptr<Journal> journal)
        : m_server(std::move(server)), m_journal(std::move(journal)) {}

    bool SaveData(std::string key, std::string value) override {
        m_journal->Add("save " + key + " " + value);
        return true;
    }
    std::shared_ptr<ZornServer> GetZornServer() override { return m_server; }
    void ResetVehicleCertificateRoad() override { m_journal->Add("reset vehicle road"); }

private:
    std::shared_ptr<ZornServer> m_server;
    std::shared_ptr<Journal> m_journal;
};

}  // namespace pnc::test
