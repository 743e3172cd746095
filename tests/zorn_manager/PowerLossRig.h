#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/AppProcess.h"
#include "tests/common/JsonRequest.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/tools/pnc-someip/Tool_process.h"
#include "tests/zorn_manager/HeldCredentials.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::test {

// The real pnc-app, ended at chosen moments of a credential change and started
// again over what the end left: a fresh token and data folder outlive every
// process of a test, and pnc-someip serves authentic time inside the
// validity of the test PKI and of the EVerest capture, and the VIN that a
// vehicle certificate request carries. The checks read the
// token (HeldCredentials) once no process runs.
class PowerLossRig : public HeldCredentials {
public:
    enum class Outcome { Old, New, Neither };
    // The eMAID of the EVerest capture's contract.
    static constexpr const char* kCaptureEmaid = "UKSWI123456789A";
    // The outcomes of the runs of one change kind, in order.
    struct Tally {
        std::vector<Outcome> outcomes;
        std::size_t Count(Outcome outcome) const;
        std::string Summary() const;
    };

    PowerLossRig();

    // Starts pnc-app and waits until both servers serve and authentic time
    // has reached it. With `exitAfterWrite` the process ends right after that
    // write of its first credential change (PNC_TEST_EXIT_AFTER_WRITE).
    std::unique_ptr<AppProcess> Start(std::optional<unsigned> exitAfterWrite = std::nullopt) const;

    // The "cdn" location of the uploaded bytes.
    std::string Upload(const AppProcess& app, const std::string& bytes) const;
    // `path` of the main server, or an absolute URI.
    JsonAnswer Request(const AppProcess& app, const std::string& method, const std::string& path,
                       const nlohmann::json& body = nullptr) const;
    // The elements of a resource of PlugAndChargeCertificateAdministration.
    nlohmann::json Elements(const AppProcess& app, const std::string& resource) const;

    // Lays out the old state with `prepare`, then runs `change` on processes
    // that end after their first, second, ... write until one completes the
    // change; after each run (and `between`, when given) a fresh process
    // starts over what it left and `judge` names the outcome (its checks fail
    // the test as well). Every outcome must be the complete old or the
    // complete new credential, with no staged or unlabelled object and no
    // change record left.
    Tally EveryKillPoint(const std::function<void()>& prepare, const std::function<void(AppProcess&)>& change,
                         const std::function<Outcome(AppProcess&)>& judge,
                         const std::function<void()>& between = {}) const;
    // As EveryKillPoint, and each restart after an end of the change is
    // itself ended after the first, second, ... write of its recovery
    // (PNC_TEST_EXIT_AFTER_RECOVERY_WRITE), each time over what the change's
    // end left; a process then starts over what that left and ends once its
    // recovery is over, and `held` names what the token holds. The last run
    // after each end of the change is the restart whose recovery ran whole,
    // which `judge` names.
    Tally EveryKillPointTwice(const std::function<void()>& prepare, const std::function<void(AppProcess&)>& change,
                              const std::function<Outcome(AppProcess&)>& judge,
                              const std::function<Outcome()>& held) const;
    // Expects no staged and no unlabelled token object and no change record
    // in the key-value store; no process may run.
    void ExpectNothingLeftOver(const std::string& context) const;

    // The EVerest capture's installation response.
    static std::string CaptureInstallationResponse();
    // The capture's OEM key as the vehicle key (label set 0) and its V2G root
    // in V2G slot 1, so that the capture installs.
    void SeedCaptureCredentials() const;
    // Contract slot `slot` with the test PKI's contract, whatever it held.
    void SeedContract(int slot) const;

    // The contract elements the process shows, as "slot state emaid" sorted,
    // once they are `expected` (authentic time brings those of the installed
    // contracts) or a while has passed.
    std::vector<std::string> ShownContracts(AppProcess& app, const std::vector<std::string>& expected) const;
    // The process ends here; the token is read by the checks from now on.
    static void End(AppProcess& app);
    // What a replacement of the contract in `slot` left, seen by a process
    // started after it, which this ends: the complete old (`old_emaid`) or
    // the complete new (`new_emaid`) contract, shown by the elements as the
    // token holds it.
    Outcome ReplacedContract(AppProcess& app, int slot, const std::string& old_emaid,
                             const std::string& new_emaid) const;

    // The key-value store's entries by key, each as its file tags it
    // ({"type": "u8", "value": 0}), read after the process has ended.
    nlohmann::json Stored() const;
    // The keys of the change records the key-value store holds; the file is
    // replaced whole at each write, so that it may be read while the process
    // runs.
    std::vector<std::string> Records() const;
    // Sets (or with nothing, removes) a text of the key-value store while no
    // process runs.
    void Store(const std::string& key, const std::optional<std::string>& text) const;

    provisioning::FreshToken token;
    AppFolders folders;
    pnc_common::OpensslCli openssl;

private:
    // Starts pnc-app with the test setting at `write` when there is one.
    std::unique_ptr<AppProcess> Launch(const char* setting = nullptr, unsigned write = 0) const;
    // Waits until both servers serve and authentic time has reached it.
    void AwaitServing(AppProcess& app) const;
    // Runs `change` on a process that ends after that write; whether it
    // ended there rather than completing the change.
    bool EndedAfter(unsigned write, const std::function<void(AppProcess&)>& change) const;
    // Judges a process started over what a run left, and what the run left.
    void Judge(AppProcess& app, const std::function<Outcome(AppProcess&)>& judge, const std::string& context,
               Tally& tally) const;

    someip_tool_test::Tool_process m_authentic_time;
    someip_tool_test::Tool_process m_immobilizer;
};

}  // namespace pnc::test
