/*
 * Compares the generated Immobilizer interface with the description of that service in pnc-someip.
 * One test encodes filled-in structs and requires the bytes the tool makes from equivalent text;
 * the other compares field ids and checks that the getters define no application errors. Both
 * start from the same ToolDescription().
 */
#include <gtest/gtest.h>

#include <vector>

#include "generated/immobilizer/Immobilizer.h"
#include "tests/generated/ToolSchemaCheck.h"

namespace {

using namespace orvel::services::immobilizer;
using namespace orvel::services::immobilizer::datatypes;
using namespace pnc::generated_test;

const pnc::someip_tool::Service_description& ToolDescription() {
    return pnc::generated_test::ToolDescription("Immobilizer", Immobilizer::service_name);
}

TEST(ImmobilizerAgainstTool, EveryTypeEncodesAsTheToolEncodesIt) {
    DT_info_struct full;
    full.valueId0 = 1;
    full.valueId1 = 2;
    full.valueId2 = 3;
    full.isLocked = true;
    full.valueId4 = 5;
    full.vehicleIdentificationNumber = "WVWZZZ1JZ3W386752";
    // Sets a single member, and sets it to false: a false value must still be encoded, unlike the
    // members left unset.
    DT_info_struct some;
    some.isLocked = false;
    DT_notifications_struct notification;
    notification.notificationType = DT_Immobilizer_notifications_type{7};
    // Four different bytes, so a difference in byte order changes the encoding.
    notification.notificationValue = 0x01020304;
    DT_notifications_struct value;
    value.notificationValue = 9;
    ExpectEncodesAsTool(
        ToolDescription(),
        {Case("DT_info_struct",
              "valueId0=1,valueId1=2,valueId2=3,isLocked=true,valueId4=5,vehicleIdentificationNumber=WVWZZZ1JZ3W386752",
              full),
         Case("DT_info_struct", "isLocked=false", some),
         Case("DT_notifications_struct", "notificationType=7,notificationValue=0x01020304", notification),
         Case("DT_notifications_struct", "notificationValue=9", value)});
}

TEST(ImmobilizerAgainstTool, EveryFieldHasTheToolsIdsAndNoApplicationErrors) {
    // Vector equality also compares order and length, so the fields must be listed in the order
    // ToolFieldIds returns them.
    EXPECT_EQ((std::vector<Field_ids>{IdsOf<Immobilizer::info>("info", "DT_info_struct"),
                                      IdsOf<Immobilizer::notifications>("notifications", "DT_notifications_struct")}),
              ToolFieldIds(ToolDescription()));
    ExpectNoApplicationErrors(&Immobilizer::info::Get::GetApplicationErrorExceptionPtr);
    ExpectNoApplicationErrors(&Immobilizer::notifications::Get::GetApplicationErrorExceptionPtr);
}

}  // namespace
