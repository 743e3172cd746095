// A deployment may hand the token PIN over once: pnc-app reads it at start
// and keeps it, so that the PIN file removed after the start costs no
// credential change. Contracts into an occupied and an empty slot are
// installed with the file gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/zorn_manager/PowerLossRig.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::test {
namespace {

TEST(TokenPinProcess, ThePinFileRemovedAfterTheStartCostsNoChange) {
    PowerLossRig rig;
    rig.SeedCaptureCredentials();
    rig.SeedContract(4);
    auto app = rig.Start();
    const std::string pinFile = rig.token.PinFile();
    const std::string away = pinFile + ".away";
    ASSERT_EQ(std::rename(pinFile.c_str(), away.c_str()), 0);

    std::vector<std::string> states;
    for (const char* slot : {"4", "5"}) {
        const auto answer = rig.Request(*app, "POST", "/PlugAndChargeCertificateAdministration/pncContracts",
                                        {{"name", slot},
                                         {"contractCertificateRef",
                                          rig.Upload(*app, PowerLossRig::CaptureInstallationResponse())}});
        states.push_back(answer.body.value("contractCertificateState", ""));
    }

    EXPECT_EQ(states, (std::vector<std::string>{"present", "present"}));
    EXPECT_EQ(app->Count("cannot be read"), 0u) << "the PIN file was read again";
    const std::string capture = PowerLossRig::kCaptureEmaid;
    EXPECT_EQ(rig.ShownContracts(*app, {"4 present " + capture, "5 present " + capture}),
              (std::vector<std::string>{"4 present " + capture, "5 present " + capture}));
    ASSERT_EQ(std::rename(away.c_str(), pinFile.c_str()), 0);
    PowerLossRig::End(*app);
    rig.ExpectNothingLeftOver("after both installations");
}

}  // namespace
}  // namespace pnc::test
