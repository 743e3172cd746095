// Records of token changes whose parts have the wrong shape cannot be
// carried out: the start's recovery removes each, as a record that is no
// JSON at all, and keeps what the token holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "app/Persistence.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "crypto/TokenChangeRecovery.h"
#include "platform/log/CaptureSink.h"
#include "tests/common/ReadFile.h"
#include "tests/common/TemporaryDataDir.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::pnc_common {
namespace {

// Slot 3 is seeded because its contract certificate, 5_53, is the object the broken records
// mention.
TEST(UnreadableTokenChange, ARecordWithValuesOrStepsOfTheWrongShapeIsRemovedAndTheTokenKeepsItsObjects) {
    provisioning::FreshToken token;
    test::TemporaryDataDir data;
    ara::log::CaptureSink capture;
    const auto wrapper = std::make_shared<CCryptoLibraryWrapperBotan_new_NUVA>();
    const auto records = std::make_shared<pnc_service::pnc_service_persistence::Persistence>();
    records->InitComponentsFactory();
    token.SeedContract(3);
    // A well-formed step that names a certificate the token does hold. If recovery carried it out
    // in spite of the wrong shape around it, 5_53 would be gone and the check on the token below
    // would fail.
    const std::string removal = R"({"kind":"certificate","label":"5_53","promote":false})";
    // Each record parses as JSON and has both members, with just one of the two in the wrong
    // shape. The first text is the name the record is stored under, which the log message has to
    // repeat.
    const std::pair<const char*, std::string> unreadable[] = {
        {"values a text", R"({"steps":[],"values":"scalar"})"},
        {"values a list", R"({"steps":[],"values":["5_53"]})"},
        {"steps an object", R"({"steps":{"one":)" + removal + R"(},"values":{}})"},
        {"steps a text", R"({"steps":"5_53","values":{}})"},
    };
    for (const auto& [name, record] : unreadable) {
        ASSERT_TRUE(records->StoreTokenChange(name, record)) << name;
    }

    // One run meets all four records, so it must carry on after each unreadable one.
    TokenChangeRecovery::Run(wrapper, records);
    EXPECT_TRUE(records->TokenChanges().value().empty());
    for (const auto& [name, record] : unreadable) {
        EXPECT_TRUE(capture.Contains(std::string("Token change of ") + name +
                                     " was interrupted, but its record cannot be read: the record is removed"))
            << record;
    }
    EXPECT_TRUE(token.Contains("5_53", Botan::PKCS11::ObjectClass::Certificate));
    // The stored file is read directly, so an entry written under an empty key would show up here.
    const auto stored = nlohmann::json::parse(test::ReadFile(data.Path() / "Key_Value_Port.json"))["entries"];
    EXPECT_FALSE(stored.contains("")) << "no entry without a key";
}

}  // namespace
}  // namespace pnc::pnc_common
