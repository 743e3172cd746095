#include <gtest/gtest.h>

#include <atomic>
#include <forward_list>
#include <string>
#include <thread>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {
namespace {

using provisioning::FreshToken;

// Users on several threads connect, work and disconnect at the same time, as
// the store refreshes and the handler's actions do; every use must find the
// token usable and the last one must close it.
TEST(WrapperConcurrencyTest, ConcurrentUsersShareOneCountedConnection) {
    FreshToken token;
    token.SeedContract(0);
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
    std::atomic<int> failures{0};
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t) {
        users.emplace_back([&wrapper, &failures] {
            for (int i = 0; i < 20; ++i) {
                if (!wrapper.Connect_tee()) {
                    ++failures;
                }
                std::forward_list<std::string> certificates, private_keys, public_keys;
                if (!wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_60") ||
                    !wrapper.GetLablesForAllInstalledObjects(certificates, private_keys, public_keys)) {
                    ++failures;
                }
                std::string crt = "5_7", key = "5_8", temp_crt = "5_7", temp_key = "5_8", temp_pub = "5_9";
                wrapper.GetVehicleElementsLabelsSuffixIdx(crt, key, temp_crt, temp_key, temp_pub);
                if (crt != "5_70" || temp_pub != "5_91") {
                    ++failures;
                }
                wrapper.Disconnect_tee();
            }
        });
    }
    for (auto& user : users) {
        user.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(wrapper.CheckIfPrivateKeyPresentInStore_ByLabel("5_60")) << "the last user closed the connection";
}

}  // namespace
}  // namespace pnc::pnc_common
