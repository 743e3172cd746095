/*
 * Tests the generated-style accessors of the elements without a server or any HTTP. A table drives
 * most setters with good and bad values, comparing the exception text and then the value left
 * behind. The other tests cover when a setter reports a change through its return value and its
 * callback, and how Make chooses the element's URI.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/zorn/format/DateTime.h"
#include "zorn_model/ZornServer.h"

namespace {

using ara::rest::Uri;
using ara::rest::Uuid;

// One row of the table: `act` runs first, then `observe` reads the state back as text. `observe`
// also runs after an exception, which shows whether a refused value left the old one untouched.
struct SetterCase {
    std::string what;
    std::function<void()> act;
    std::string thrown;  // the std::domain_error's text; "-" when nothing is thrown
    std::function<std::string()> observe;
    std::string observed;
};

// The rows share the elements made here and run in order, so a row may depend on what earlier rows
// stored. Moving or removing a row can change the expected values of those after it.
TEST(SettersTest, SettersCheckTheirValuesAgainstTheDescription) {
    const Uri none;
    const auto contract = ZornServer::PncContractObject::Make("0", Uuid::MakeV4(), none);
    const auto status = ZornServer::PncStatusObject::Make("PncStatusObject", Uuid::MakeV4(), none);
    const auto control = ZornServer::SwitchControlObject::Make("activationState", Uuid::MakeV4(), none);
    const auto indication = ZornServer::SwitchIndicationObject::Make("availabilityState", Uuid::MakeV4(), none);
    const auto reset = ZornServer::ResetObject::Make("ResetObject", Uuid::MakeV4(), none);
    const auto unknown = ZornServer::UnknownRootCaCertificateObject::Make("0", Uuid::MakeV4(), none);
    // Gives the indication a valid configuration beforehand, so that the row with "bogus" has an
    // earlier value to preserve.
    indication->SetSwitchValueConfiguration({"none", "private"});

    // The lambdas capture by reference and run only in the loop below. Bounds are tested on both
    // sides: 1 and 5 are accepted, 0 and 6 refused. The timestamp has the range of a signed 32-bit
    // number: -2147483648 is stored, then 2147483648, one above the maximum of 2147483647, throws,
    // and the getter still returns -2147483648 from the row before.
    const SetterCase cases[] = {
        {"empty contract state", [&] { contract->SetContractCertificateState(""); },
         "Unsupported type: ", [&] { return std::to_string(contract->HasField("contractCertificateState")); }, "0"},
        {"contract state of the list", [&] { contract->SetContractCertificateState("present"); }, "-",
         [&] { return contract->GetContractCertificateState(); }, "present"},
        {"PE roots 0", [&] { status->SetNumberSupportedPeRootCertificates(0); }, "Value out of range",
         [&] { return status->GetNumberSupportedPeRootCertificates(); }, ""},
        {"PE roots 6", [&] { status->SetNumberSupportedPeRootCertificates(6); }, "Value out of range",
         [&] { return status->GetNumberSupportedPeRootCertificates(); }, ""},
        {"PE roots 1", [&] { status->SetNumberSupportedPeRootCertificates(1); }, "-",
         [&] { return status->GetNumberSupportedPeRootCertificates(); }, "1"},
        {"PE roots 5", [&] { status->SetNumberSupportedPeRootCertificates(5); }, "-",
         [&] { return status->GetNumberSupportedPeRootCertificates(); }, "5"},
        {"timestamp at its minimum", [&] { unknown->SetTimestamp(-2147483648LL); }, "-",
         [&] { return unknown->GetTimestamp(); }, "-2147483648"},
        {"timestamp past its maximum", [&] { unknown->SetTimestamp(2147483648LL); }, "Value out of range",
         [&] { return unknown->GetTimestamp(); }, "-2147483648"},
        {"empty switch configuration", [&] { control->SetSwitchValueConfiguration({}); }, "-",
         [&] { return control->GetSwitchValueConfiguration(); }, "[]"},
        {"switch configuration in its order",
         [&] {
             // The getter returns the list as JSON text in the order given; it is neither sorted
             // nor brought into the order of the description.
             control->SetSwitchValueConfiguration({"deactivatedByUser", "activated"});
         },
         "-", [&] { return control->GetSwitchValueConfiguration(); }, R"(["deactivatedByUser","activated"])"},
        {"bogus in an indication's configuration",
         [&] {
             // "none" is valid and comes first, yet the stored list stays as it was: one bad entry
             // refuses the whole list, and nothing is written in part.
             indication->SetSwitchValueConfiguration({"none", "bogus"});
         },
         "Unsupported type: bogus", [&] { return indication->GetSwitchValueConfiguration(); }, R"(["none","private"])"},
        {"a control value on an indication", [&] { indication->SetSwitchValue("activated"); },
         "Unsupported type: activated", [&] { return indication->GetSwitchValue(); }, ""},
        {"unset getter", [] {}, "-", [&] { return control->GetSwitchValue(); }, ""},
        {"boolean", [&] { reset->SetIsFactoryDefault(true); }, "-", [&] { return reset->GetIsFactoryDefault(); },
         "true"},
        {"RemoveLastReset without the field", [&] { reset->RemoveLastReset(); }, "-",
         [&] { return std::to_string(reset->HasField("lastReset")); }, "0"},
        {"category", [&] { reset->SetCategory("eCharging"); }, "-", [&] { return reset->GetCategory(); }, "eCharging"},
        {"plain text, no format check", [&] { status->SetOemRootCertificateSubjectKeyIdentifier("not hex"); }, "-",
         [&] { return status->GetOemRootCertificateSubjectKeyIdentifier(); }, "not hex"},
        {"date-time", [&] { reset->SetLastReset(zorn::format::DateTime(2026, 12, 14, 8, 10, 33, 123000, "+00:00")); },
         "-", [&] { return reset->GetLastReset(); }, "2026-12-14T08:10:33.123+00:00"},
        {"remover", [&] { reset->RemoveLastReset(); }, "-",
         [&] { return std::to_string(reset->HasField("lastReset")); }, "0"},
    };
    for (const auto& setterCase : cases) {
        // Stays "-" when nothing is thrown, which cannot be confused with an exception whose text
        // is empty.
        std::string thrown = "-";
        try {
            // Only std::domain_error counts as a refusal. Another kind of exception leaves the
            // loop and fails the test.
            setterCase.act();
        } catch (const std::domain_error& error) {
            thrown = error.what();
        }
        EXPECT_EQ(thrown, setterCase.thrown) << setterCase.what;
        EXPECT_EQ(setterCase.observe(), setterCase.observed) << setterCase.what;
    }
}

TEST(SettersTest, PlainSettersForceTheChangeCallbackOnlyWhenTheyAddTheField) {
    const auto contract = ZornServer::PncContractObject::Make("0", Uuid::MakeV4(), Uri());
    int changes = 0;
    // The callback counts calls only; which property changed does not matter here.
    contract->SetPostPropertyChangeCallback(
        [&changes](std::shared_ptr<zorn::BaseXObject>, const std::string&) { ++changes; });
    // An unset text reads as "", so storing "" changes no value and the setter returns false. The
    // field is new in the graph, though, so the callback is called all the same.
    EXPECT_FALSE(contract->SetContractName("")) << "added, but the value did not change";
    EXPECT_EQ(changes, 1);
    // The field exists now and the value is equal, so there is neither a change nor a callback,
    // and the count stays at 1.
    EXPECT_FALSE(contract->SetContractName(""));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(contract->SetContractName("Home"));
    EXPECT_EQ(changes, 2);
}

TEST(SettersTest, MakeGivesTheElementItsUri) {
    const auto uuid = Uuid::MakeV4();
    // An empty Uri makes Make build the path from service, resource and UUID. The name is not part
    // of it: the contract below is named "7", and its path ends in the UUID.
    EXPECT_EQ(ZornServer::ResetObject::Make("ResetObject", uuid, Uri())->GetUri().ToString(),
              "/FactoryReset/resets/" + uuid.ToString());
    EXPECT_EQ(ZornServer::PncContractObject::Make("7", uuid, Uri())->GetUri().ToString(),
              "/PlugAndChargeCertificateAdministration/pncContracts/" + uuid.ToString());
    // A Uri that is given is taken as it is, even when it lies outside the paths of the service.
    const auto given = Uri::Builder("/elsewhere/x").ToUri();
    const auto element = ZornServer::SwitchControlObject::Make("activationState", uuid, given);
    EXPECT_EQ(element->GetUri(), given);
    EXPECT_EQ(element->GetUuid(), uuid);
    EXPECT_EQ(element->GetName(), "activationState");

    ZornServer::PncContracts contracts;
    // MakeElement takes UUID, URI and name, while Make takes the name first. It works on a
    // resource that belongs to no server.
    const auto made = contracts.MakeElement(uuid, given, "5");
    // MakeElement returns a base pointer; the cast shows that the resource creates its own kind of
    // element. It is an ASSERT because `made` is dereferenced next.
    ASSERT_NE(std::dynamic_pointer_cast<ZornServer::PncContractObject>(made), nullptr);
    EXPECT_EQ(made->GetUri(), given);
}

}  // namespace
