// The sixteen data-identifier interfaces: their application error, their
// error hooks, and their agreement with what pnc-someip knows of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "generated/diag/d_0801/DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetime.h"
#include "generated/diag/d_0802/DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetime.h"
#include "generated/diag/d_0803/DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetime.h"
#include "generated/diag/d_0804/DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetime.h"
#include "generated/diag/d_0805/DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetime.h"
#include "generated/diag/d_0806/DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetime.h"
#include "generated/diag/d_0807/DataIdentifier_PncCauseFailureCommunicationErrorRevocationContract.h"
#include "generated/diag/d_0808/DataIdentifier_PncCauseFailureInstallationContract.h"
#include "generated/diag/d_0809/DataIdentifier_PncCauseFailureInstallationRootCertificateContainer.h"
#include "generated/diag/d_080a/DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates.h"
#include "generated/diag/d_080b/DataIdentifier_PncCauseFailureInstallationVehicleCertificate.h"
#include "generated/diag/d_080c/DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificate.h"
#include "generated/diag/d_080d/DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificate.h"
#include "generated/diag/d_080e/DataIdentifier_PncCauseFailureInstallationContractLifetime.h"
#include "generated/diag/d_15f0/DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush.h"
#include "generated/diag/d_15f1/DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetime.h"
#include "platform/com/serialization/Serializer.h"
#include "tests/generated/ToolSchemaCheck.h"
#include "tests/platform/com/Bytes.h"

namespace {

using namespace orvel::services::diag;
using Bytes = std::vector<std::uint8_t>;

// Typed fixture: each TYPED_TEST body below is compiled once per type in AllInterfaces. The
// helpers derive the expected names from Interface::service_name, so the tests need no table of
// names per interface.
template <typename Interface>
class DataIdentifierInterface : public ::testing::Test {
protected:
    // "orvel::services::diag::d_0801::DataIdentifier_..." gives "d_0801" and "DataIdentifier_...".
    static std::string Namespace() {
        // The prefix is 23 characters long. For
        // "orvel::services::diag::d_0801::DataIdentifier_..." the next "::" is found at 29, and 29
        // - 23 = 6 is the length of "d_0801".
        const std::string name = Interface::service_name;
        const std::string prefix = "orvel::services::diag::";
        // rfind with position 0 can match only at the very start, so 0 means "begins with the
        // prefix". It has to be EXPECT_EQ, because ASSERT_EQ returns without a value and does not
        // compile in a function returning a string.
        EXPECT_EQ(name.rfind(prefix, 0), 0u);
        return name.substr(prefix.size(), name.find("::", prefix.size()) - prefix.size());
    }
    static std::string Name() {
        const std::string name = Interface::service_name;
        return name.substr(name.rfind("::") + 2);
    }
    // Takes the error by its common base, so one helper serves the error class of each interface.
    // The writer is fresh on each call, so the hex holds the bytes of this one error and nothing
    // else.
    static std::string Serialized(const UDSServiceFailedBase& error) {
        rin::com::someip::serialization::Serializer writer;
        error.serialize(writer);
        return pnc::test_service::ToHex(writer.Bytes());
    }
};

using AllInterfaces = ::testing::Types<
    d_0801::DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetime,
    d_0802::DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetime,
    d_0803::DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetime,
    d_0804::DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetime,
    d_0805::DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetime,
    d_0806::DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetime,
    d_0807::DataIdentifier_PncCauseFailureCommunicationErrorRevocationContract,
    d_0808::DataIdentifier_PncCauseFailureInstallationContract,
    d_0809::DataIdentifier_PncCauseFailureInstallationRootCertificateContainer,
    d_080a::DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates,
    d_080b::DataIdentifier_PncCauseFailureInstallationVehicleCertificate,
    d_080c::DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificate,
    d_080d::DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificate,
    d_080e::DataIdentifier_PncCauseFailureInstallationContractLifetime,
    d_15f0::DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush,
    d_15f1::DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetime>;
// Has to stand before the first TYPED_TEST of the suite. Adding an interface to the list above
// puts it through all the typed tests.
TYPED_TEST_SUITE(DataIdentifierInterface, AllInterfaces);

TYPED_TEST(DataIdentifierInterface, UDSServiceFailedCarriesTheResponseCodeAsItsOnlyByte) {
    using UDSServiceFailed = typename TypeParam::UDSServiceFailed;
    // Two bytes go in and one comes back out: 0x31 is kept as the response code, and the trailing
    // 0x22 is ignored rather than refused.
    const UDSServiceFailed received(Bytes{0x31, 0x22});
    EXPECT_EQ(this->Serialized(received), "31");
    // The 2 is the application error code, not the response code. It also ends the what() text,
    // which therefore stays the same for 0x31 and for 0x7F.
    EXPECT_EQ(received.error(), 2);
    EXPECT_EQ(std::string(received.what()), this->Name() + "::UDSServiceFailed::2");
    EXPECT_EQ(std::string(UDSServiceFailed(0x7F).what()), this->Name() + "::UDSServiceFailed::2");
    try {
        // The constructor has to throw here, as there is no first byte to read. Without the
        // failure on the next line, a constructor that accepts an empty payload would pass
        // unnoticed.
        UDSServiceFailed empty{Bytes{}};
        ADD_FAILURE() << "an empty payload made an error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "Read beyond the end of the data buffer");
    }
}

TYPED_TEST(DataIdentifierInterface, OnlyReadsErrorCode2BecomesUDSServiceFailed) {
    using UDSServiceFailed = typename TypeParam::UDSServiceFailed;
    const std::exception_ptr error = TypeParam::Read::GetApplicationErrorExceptionPtr(2, {0x78});
    // Must stop the test on null, since std::rethrow_exception has undefined behaviour for a null
    // pointer.
    ASSERT_NE(error, nullptr);
    try {
        // This call never returns normally, so no failure line is needed after it. An exception of
        // another type gets past the catch and fails the test.
        std::rethrow_exception(error);
    } catch (const UDSServiceFailed& failed) {
        EXPECT_EQ(this->Serialized(failed), "78");
    }
    // The direct neighbours of 2 and both ends of the uint8_t range. The code is cast to int in
    // the message because a uint8_t would be streamed as a character.
    for (const std::uint8_t code : {0, 1, 3, 255}) {
        EXPECT_EQ(TypeParam::Read::GetApplicationErrorExceptionPtr(code, {0x78}), nullptr) << int(code);
    }
    // A known code with an empty payload throws out of the call itself; the exception is not
    // handed back inside the pointer.
    EXPECT_THROW(TypeParam::Read::GetApplicationErrorExceptionPtr(2, {}), std::out_of_range);
    pnc::generated_test::ExpectNoApplicationErrors(&TypeParam::Cancel::GetApplicationErrorExceptionPtr);
}

TYPED_TEST(DataIdentifierInterface, MethodsAndRecordAreThoseThePeerToolKnows) {
    const std::string ns = this->Namespace();
    // substr(2) drops "d_", so the namespace "d_0801" looks up the tool's service "DID_0801".
    const auto& tool =
        pnc::generated_test::ToolDescription("DID_" + ns.substr(2), TypeParam::service_name);
    const auto* cancel = tool.Method("Cancel");
    const auto* read = tool.Method("Read");
    // Both pointers are dereferenced below, so a method the tool does not know has to end the test
    // here.
    ASSERT_TRUE(cancel && read);
    EXPECT_EQ(cancel->id, TypeParam::Cancel::method_id);
    EXPECT_EQ(cancel->arguments, std::vector<std::string>{"map"});
    EXPECT_TRUE(cancel->output.empty());
    EXPECT_EQ(read->id, TypeParam::Read::method_id);
    EXPECT_EQ(read->arguments, std::vector<std::string>{"map"});

    using Record = typename TypeParam::Read::Output;
    const auto& members = tool.records.at(read->output).members;
    // The tool's type name is derived from the size of the generated member: one byte gives "u8",
    // any other size is taken as "u16".
    const std::string width = sizeof(typename Record::MemberType) == 1 ? "u8" : "u16";
    // An ASSERT because the loop runs to the tool's member count and uses it to index
    // record.members.
    ASSERT_EQ(members.size(), Record::kMemberCount);
    std::string text;
    Record record;
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].type, width) << members[i].name;
        // Gives neighbouring members different values, so members in a different order show up.
        // Member 0 becomes 257 and member 1 becomes 514 in a 16-bit record; the cast keeps the low
        // byte in an 8-bit one, which gives 1 and 2.
        record.members[i] = static_cast<typename Record::MemberType>(0x0101 * (i + 1));
        // Prints the stored member rather than the product, so that the text carries the value
        // after the cast. For two 16-bit members the text has the form "a=257,b=514".
        text += (i ? "," : "") + members[i].name + "=" + std::to_string(record.members[i]);
    }
    rin::com::someip::serialization::Serializer writer;
    writer.Write(record);
    // The same values are encoded twice, by the generated record through Serializer and by the
    // tool from the text. Comparing hex strings makes a mismatch readable byte by byte.
    EXPECT_EQ(pnc::test_service::ToHex(writer.Bytes()),
              pnc::test_service::ToHex(pnc::someip_tool::Value_codec(tool).EncodeValue(read->output, {text})));
}

}  // namespace
