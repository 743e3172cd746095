/*
 * Checks the JSON description texts of the two services for consistency and against fixed
 * expectations. Each test parses a service text into an ordered_json tree, which keeps object keys
 * in the order they were written, and walks down from "resources". The first test holds the
 * per-resource texts, descriptions and names against that tree, the second counts the enumeration
 * values of the properties, and the third reads the HTTP methods offered by the endpoints. No
 * server is started, so a failure here points at the texts themselves.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "zorn_model/descriptions/DescriptionTexts.h"

namespace {

using nlohmann::ordered_json;
using zorn::server::DescriptionTexts;

// The texts are read back with nlohmann, not with the library that made them.
ordered_json Parse(const std::string& text) { return ordered_json::parse(text); }

// Returns a reference into the caller's tree, so the parsed service must stay alive as long as the
// result is used. at() throws on a missing key, so a renamed resource or property ends the test
// with an exception instead of comparing against null.
const ordered_json& Property(const ordered_json& service, const std::string& resource, const std::string& property) {
    return service.at("resources").at(resource).at("model").at("properties").at(property);
}

TEST(DescriptionsTest, ResourceTextsAreTheEntriesOfTheServiceText) {
    // The list holds pointers because an initializer list cannot hold references.
    for (const DescriptionTexts* texts :
         {&DescriptionTexts::PlugAndChargeCertificateAdministration(), &DescriptionTexts::FactoryReset()}) {
        const auto service = Parse(texts->ServiceText());
        // dump() without arguments writes no whitespace and the tree keeps the key order, so a
        // stray space, a line break or a key given twice in the text would make the two differ.
        EXPECT_EQ(texts->ServiceText(), service.dump()) << "compact, one line";
        EXPECT_EQ(texts->ServiceDescription(), service.at("description"));
        std::vector<std::string> names;
        for (const auto& [name, entry] : service.at("resources").items()) {
            names.push_back(name);
            const auto own = Parse(texts->ResourceText(name));
            // The text of one resource is an object with a single key, the resource's name. Sizes
            // are compared before the values: the loop below walks only the keys of the service's
            // entry, so an extra key in the resource's own text would otherwise go unnoticed.
            ASSERT_EQ(own.size(), 1u) << name;
            ASSERT_EQ(own.at(name).size(), entry.size()) << name;
            for (const auto& [key, value] : entry.items()) {
                EXPECT_EQ(own.at(name).at(key), value) << name << "." << key;
            }
            EXPECT_EQ(texts->ResourceDescription(name), entry.at("description")) << name;
            EXPECT_EQ(entry.at("systemTriggeredEvents"), ordered_json::parse(R"(["resource","element"])")) << name;
        }
        // The names were collected in the order of the text, so this checks the order of
        // ResourceNames() as well as its content.
        EXPECT_EQ(names, texts->ResourceNames());
    }
    // The loop above only shows that the texts agree with each other. These literals pin the
    // actual names and their order.
    EXPECT_EQ(
        DescriptionTexts::PlugAndChargeCertificateAdministration().ResourceNames(),
        (std::vector<std::string>{"pncVehicleCertificates", "switchControls", "pncRootCaCertificateContainers",
                                  "switchIndications", "unknownRootCaCertificates", "pncStatus", "pncContracts"}));
    EXPECT_EQ(DescriptionTexts::FactoryReset().ResourceNames(), std::vector<std::string>{"resets"});
}

TEST(DescriptionsTest, EnumerationsHaveTheirCountsAndNoValueTwice) {
    const auto pnc = Parse(DescriptionTexts::PlugAndChargeCertificateAdministration().ServiceText());
    const auto reset = Parse(DescriptionTexts::FactoryReset().ServiceText());
    struct Enumeration {
        // Refers into `pnc` or `reset`, which both live until the end of the test; nothing is
        // copied here.
        const ordered_json& values;
        std::size_t count;
    };
    // A property holding a single value has its "enum" directly below it. For
    // switchValueConfiguration, which holds a list, the allowed values sit one level deeper, under
    // "items".
    const Enumeration enumerations[] = {
        {Property(pnc, "pncContracts", "contractCertificateState").at("enum"), 10},
        {Property(pnc, "pncRootCaCertificateContainers", "rootCertificateContainerStatus").at("enum"), 6},
        {Property(pnc, "pncVehicleCertificates", "pncVehicleCertificateState").at("enum"), 22},
        {Property(pnc, "unknownRootCaCertificates", "reportingState").at("enum"), 4},
        {Property(pnc, "unknownRootCaCertificates", "rootCaTypeInformation").at("enum"), 2},
        {Property(pnc, "switchControls", "switchValue").at("enum"), 7},
        {Property(pnc, "switchControls", "switchValueConfiguration").at("items").at("enum"), 7},
        {Property(pnc, "switchControls", "type").at("enum"), 2},
        {Property(pnc, "switchIndications", "switchValue").at("enum"), 3},
        {Property(pnc, "switchIndications", "switchValueConfiguration").at("items").at("enum"), 3},
        {Property(pnc, "pncStatus", "hardwareType").at("enum"), 3},
        {Property(reset, "resets", "restrictionReason").at("enum"), 5},
        {Property(reset, "resets", "category").at("enum"), 71},
    };
    for (const auto& enumeration : enumerations) {
        // The conversion throws if a value is not a string, so this also checks the type of the
        // entries.
        const auto values = enumeration.values.get<std::vector<std::string>>();
        EXPECT_EQ(values.size(), enumeration.count) << enumeration.values.dump();
        // A set drops repeated values: "a", "b", "a" would give a set of 2 against a list of 3 and
        // fail.
        EXPECT_EQ(std::set<std::string>(values.begin(), values.end()).size(), values.size())
            << enumeration.values.dump();
    }
    const auto categories = Property(reset, "resets", "category").at("enum").get<std::vector<std::string>>();
    // The count of 71 would not notice one category replaced by another, so this one is looked up
    // by name.
    EXPECT_NE(std::find(categories.begin(), categories.end(), "eCharging"), categories.end());
}

TEST(DescriptionsTest, EndpointsOfferWhatClientsMayDo) {
    const auto pnc = Parse(DescriptionTexts::PlugAndChargeCertificateAdministration().ServiceText());
    // Collects the method names in the order of the text, which is why the expected lists below
    // read "post" before "get". `level` is "resource" for the collection and "element" for a
    // single entry.
    const auto endpoints = [&pnc](const std::string& resource, const std::string& level) {
        std::vector<std::string> methods;
        for (const auto& [method, _] : pnc.at("resources").at(resource).at("endpoints").at(level).items()) {
            methods.push_back(method);
        }
        return methods;
    };
    using Methods = std::vector<std::string>;
    EXPECT_EQ(endpoints("pncContracts", "resource"), (Methods{"post", "get"}));
    EXPECT_EQ(endpoints("pncContracts", "element"), (Methods{"post", "get", "delete"}));
    // Creating a contract needs the certificate reference and nothing else; the server turns this
    // list into its 409 answers about missing parameters.
    EXPECT_EQ(pnc.at("resources")
                  .at("pncContracts")
                  .at("endpoints")
                  .at("resource")
                  .at("post")
                  .at("parameters")
                  .at("required"),
              ordered_json::parse(R"(["contractCertificateRef"])"));
    EXPECT_EQ(endpoints("pncRootCaCertificateContainers", "resource"), (Methods{"post", "get"}));
    // These elements can only be read. For the root certificate containers this holds for the
    // element alone: the resource itself takes a POST, as checked above.
    for (const char* readOnly : {"pncRootCaCertificateContainers", "switchIndications", "pncStatus"}) {
        EXPECT_EQ(endpoints(readOnly, "element"), Methods{"get"}) << readOnly;
    }
    for (const char* updatable : {"pncVehicleCertificates", "switchControls", "unknownRootCaCertificates"}) {
        EXPECT_EQ(endpoints(updatable, "element"), (Methods{"post", "get"})) << updatable;
    }
}

}  // namespace
