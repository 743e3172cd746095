/*
 * Compares the generated adapter with the description that a separate tool holds of the same
 * service. One test encodes sample structs and has the tool encode the same values written as
 * text; the other compares field ids and checks the error hooks. Both get the description through
 * one local helper, so they test against the same schema.
 */
#include <gtest/gtest.h>

#include <vector>

#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapter.h"
#include "tests/generated/ToolSchemaCheck.h"

namespace {

using namespace orvel::services::plugandchargetreladapter;
using namespace orvel::services::plugandchargetreladapter::datatypes;
using namespace pnc::generated_test;
using Adapter = PlugAndChargeTrelAdapter;

// The qualified name picks the shared lookup, which takes two arguments, rather than this
// function. A reference is returned, so the description must outlive the tests' use of it.
const pnc::someip_tool::Service_description& ToolDescription() {
    return pnc::generated_test::ToolDescription("PlugAndChargeTrelAdapter", Adapter::service_name);
}

TEST(PlugAndChargeTrelAdapterAgainstTool, EveryTypeEncodesAsTheToolEncodesIt) {
    DT_provideEvseids_struct evse;
    evse.id = IdOf(0x0A);
    evse.evseId = Bytes{0x44, 0x45, 0x2A};
    // Leaves id unset and evseId present but empty; the text form says the same with "evseId=" and
    // no id entry.
    DT_provideEvseids_struct evseOnly;
    evseOnly.evseId = Bytes{};
    DT_reportUnknownRootCertificates_struct report;
    report.id = IdOf(0x0B);
    report.responseCode = DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode{1};
    DT_reportUnknownRootCertificates_struct reportCode;
    reportCode.responseCode = DT_PlugAndChargeTrelAdapter_reportUnknownRootCertificates_responseCode{0};
    DT_signChallenges_struct signature;
    signature.id = IdOf(0x0C);
    signature.data = Bytes{0x01, 0x02, 0x03};
    signature.errorCode = DT_PlugAndChargeTrelAdapter_signChallenges_errorCode{0};
    // Has an errorCode but no data, so the encoding must leave the unset member out altogether.
    DT_signChallenges_struct refused;
    refused.id = IdOf(0x0C);
    refused.errorCode = DT_PlugAndChargeTrelAdapter_signChallenges_errorCode{1};
    ExpectEncodesAsTool(ToolDescription(),
                        {Case("DT_provideEvseids_struct", "id=0a,evseId=44452a", evse),
                         Case("DT_provideEvseids_struct", "evseId=", evseOnly),
                         Case("DT_reportUnknownRootCertificates_struct", "id=0b,responseCode=1", report),
                         Case("DT_reportUnknownRootCertificates_struct", "responseCode=0", reportCode),
                         Case("DT_signChallenges_struct", "id=0c,data=010203,errorCode=0", signature),
                         Case("DT_signChallenges_struct", "id=0c,errorCode=1", refused)});
}

TEST(PlugAndChargeTrelAdapterAgainstTool, EveryFieldHasTheToolsIdsAndNoApplicationErrors) {
    // Vector equality also checks number and order, so a field that only one side has fails the
    // test.
    EXPECT_EQ((std::vector<Field_ids>{
                  IdsOf<Adapter::provideEvseids>("provideEvseids", "DT_provideEvseids_struct"),
                  IdsOf<Adapter::reportUnknownRootCertificates>("reportUnknownRootCertificates",
                                                                "DT_reportUnknownRootCertificates_struct"),
                  IdsOf<Adapter::signChallenges>("signChallenges", "DT_signChallenges_struct")}),
              ToolFieldIds(ToolDescription()));
    // The braced list needs one common pointer type, so this compiles only while the hooks share a
    // signature.
    for (const auto hook : {&Adapter::provideEvseids::Get::GetApplicationErrorExceptionPtr,
                            &Adapter::reportUnknownRootCertificates::Get::GetApplicationErrorExceptionPtr,
                            &Adapter::reportUnknownRootCertificates::Set::GetApplicationErrorExceptionPtr,
                            &Adapter::signChallenges::Get::GetApplicationErrorExceptionPtr,
                            &Adapter::signChallenges::Set::GetApplicationErrorExceptionPtr}) {
        ExpectNoApplicationErrors(hook);
    }
}

}  // namespace
