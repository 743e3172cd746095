/*
 * Holds the generated AuthenticTime interface against the schema built into pnc-someip: the same
 * record values must encode to the same octets with the same tags, and the field ids must agree.
 */
#include <gtest/gtest.h>

#include <vector>

#include "generated/authentictime/AuthenticTime.h"
#include "tests/generated/ToolSchemaCheck.h"

namespace {

using namespace orvel::services::authentictime;
using namespace orvel::services::authentictime::datatypes;
using namespace pnc::generated_test;

const pnc::someip_tool::Service_description& ToolDescription() {
    return pnc::generated_test::ToolDescription("AuthenticTime", AuthenticTime::service_name);
}

TEST(AuthenticTimeAgainstTool, EveryTypeEncodesAsTheToolEncodesIt) {
    DT_times_struct full;
    full.m0 = 1;
    full.year = 2023;
    full.month = 1;
    full.day = 2;
    full.hour = 3;
    full.minute = 4;
    full.second = 5;
    full.m7 = 6;
    full.m8 = 7;
    full.m9 = 4;
    // Only two members are set, and the text names the same two, so both encoders must treat unset
    // members alike. 0xFFFFFFFF is the largest 32-bit value.
    DT_times_struct some;
    some.year = 1970;
    some.m9 = 0xFFFFFFFF;
    ExpectEncodesAsTool(ToolDescription(),
                        {Case("DT_times_struct", "m0=1,year=2023,month=1,day=2,hour=3,minute=4,second=5,m7=6,m8=7,m9=4",
                              full),
                         Case("DT_times_struct", "year=1970,m9=0xffffffff", some)});
}

TEST(AuthenticTimeAgainstTool, TheFieldHasTheToolsIdsAndNoApplicationErrors) {
    // Comparing whole vectors also fails if the tool knows a second field.
    EXPECT_EQ(std::vector<Field_ids>{IdsOf<AuthenticTime::times>("times", "DT_times_struct")},
              ToolFieldIds(ToolDescription()));
    ExpectNoApplicationErrors(&AuthenticTime::times::Get::GetApplicationErrorExceptionPtr);
}

}  // namespace
