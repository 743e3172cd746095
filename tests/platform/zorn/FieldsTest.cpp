/*
 * Checks the fields of server elements: how they are set, read, added and removed, which callbacks
 * a change runs, and how a resource finds the elements it holds. Most tests work on a lone element
 * from MakeElement, without a server. A date value is tied to an element through its change
 * callback, so that each change to the date writes a field of the element.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"
#include "platform/zorn/format/DateTime.h"
#include "platform/zorn/server/ServerResource.h"

namespace {

using ara::rest::ogm::Array;
using ara::rest::ogm::Bool;
using ara::rest::ogm::Int;
using ara::rest::ogm::Object;
using ara::rest::ogm::String;
using zorn::BaseXObject;
using zorn::FieldType;

// The random uuid is also the last part of the URI, so two elements differ in both, while all of
// them share the name "element".
std::shared_ptr<zorn::ServerElement> MakeElement() {
    const auto uuid = ara::rest::Uuid::MakeV4();
    return std::make_shared<zorn::ServerElement>(uuid, ara::rest::Uri::Builder("/s/r/" + uuid.ToString()).ToUri(),
                                                 "element");
}

TEST(Fields, SetFieldValueReportsChangesAndRunsThePostChangeCallback) {
    const auto element = MakeElement();
    std::vector<std::string> changed;
    element->SetPostPropertyChangeCallback(
        [&](std::shared_ptr<BaseXObject>, const std::string& field) { changed.push_back(field); });

    // The result tells whether the value changed, not whether the callback ran. Setting "open"
    // again does neither, but with true as the third argument it runs the callback and still
    // returns false. Hence "state" is listed three times: for the first "open", the forced one and
    // "closed".
    EXPECT_TRUE(element->SetFieldValue("state", "open"));
    EXPECT_FALSE(element->SetFieldValue("state", std::string("open")));
    EXPECT_FALSE(element->SetFieldValue("state", "open", true));
    EXPECT_TRUE(element->SetFieldValue("state", "closed"));
    EXPECT_TRUE(element->SetFieldValue("count", 7));
    EXPECT_TRUE(element->SetFieldValue("flag", true));
    EXPECT_EQ(changed, (std::vector<std::string>{"state", "state", "state", "count", "flag"}));

    // A callback that returns false vetoes the change before it is made, so a field that did not
    // exist is not created either.
    element->SetPrePropertyChangeCallback([](std::shared_ptr<BaseXObject>, const std::string& field,
                                             const ara::rest::ogm::Value&) { return field != "locked"; });
    EXPECT_FALSE(element->SetFieldValue("locked", "x"));
    EXPECT_FALSE(element->HasField("locked"));
}

TEST(Fields, TypedAndTextReads) {
    const auto element = MakeElement();
    element->SetFieldValue("text", "a b");
    element->SetFieldValue("flag", false);
    element->SetFieldValue("number", -12);
    Array list;
    list.Append(String("x"));
    element->SetFieldValue("list", list);
    Object reference;
    reference.Set("uri", String("/cdn/certificates/1"));
    element->SetFieldValue("ref", reference);

    // Strings read as text come without quotes, while arrays and objects come as compact JSON. A
    // missing field gives an empty text rather than an error.
    EXPECT_EQ(element->GetFieldText("text"), "a b");
    EXPECT_EQ(element->GetFieldText("flag"), "false");
    EXPECT_EQ(element->GetFieldText("number"), "-12");
    EXPECT_EQ(element->GetFieldText("list"), R"(["x"])");
    EXPECT_EQ(element->GetFieldText("ref"), R"({"uri":"/cdn/certificates/1"})");
    EXPECT_EQ(element->GetFieldText("missing"), "");
    // A field that holds false must be told from one that is missing: the first compares equal to
    // false, the second gives an empty result, as does a read with the wrong type.
    EXPECT_EQ(element->GetFieldValue<Bool>("flag"), false);
    EXPECT_EQ(element->GetFieldValue<Int>("number"), -12);
    EXPECT_FALSE(element->GetFieldValue<Int>("text"));
    EXPECT_FALSE(element->GetFieldValue<Bool>("missing"));

    const Object graph = element->ToOGM();
    ASSERT_GE(graph.Size(), 3u);
    // The element's own id, uri and name lead, and the fields follow, beginning with "text", the
    // first one set.
    EXPECT_EQ(graph.GetFields()[0].GetName(), "id");
    EXPECT_EQ(graph.GetFields()[1].GetName(), "uri");
    EXPECT_EQ(graph.GetFields()[2].GetName(), "name");
    EXPECT_EQ(graph.GetFields()[3].GetName(), "text");
    EXPECT_EQ(ara::rest::ogm::Cast<String>(&graph.GetField("id")->GetValue())->GetValue(),
              element->GetUuid().ToString());
}

TEST(Fields, AddAndRemoveFields) {
    const auto element = MakeElement();
    struct Case {
        const char* name;
        FieldType type;
        const char* text;
    };
    // A new field starts with the empty value of its type, shown here as text. Adding the same
    // name again is refused and leaves that value as it was.
    for (const auto& c :
         {Case{"s", FieldType::kString, ""}, Case{"b", FieldType::kBool, "false"}, Case{"i", FieldType::kInt, "0"},
          Case{"o", FieldType::kObject, "{}"}, Case{"a", FieldType::kArray, "[]"}}) {
        EXPECT_TRUE(element->AddField(c.name, c.type)) << c.name;
        EXPECT_FALSE(element->AddField(c.name, c.type)) << c.name;
        EXPECT_EQ(element->GetFieldText(c.name), c.text) << c.name;
    }
    EXPECT_TRUE(element->RemoveField("s"));
    EXPECT_FALSE(element->RemoveField("s"));
    EXPECT_FALSE(element->HasField("s"));
}

TEST(Fields, DateTimeValueTellsItsListenerOfEveryChange) {
    const auto element = MakeElement();
    zorn::format::DateTime startDate;
    EXPECT_FALSE(startDate.GetPostValueChangeCallback());
    // The callback refers to `element` by reference, so the element has to outlive both this date
    // and the copy made of it below.
    startDate.SetPostValueChangeCallback([&](const std::string& text) { element->SetFieldValue("startDate", text); });

    // Only the year is given; month and day stand at 1, the time at midnight and the offset at
    // zero.
    startDate.SetYear(2030);
    EXPECT_EQ(element->GetFieldText("startDate"), "2030-01-01T00:00:00.000+00:00");
    startDate.SetValue("2031-02-03T04:05:06.789+01:00");
    EXPECT_EQ(element->GetFieldText("startDate"), "2031-02-03T04:05:06.789+01:00");
    // A text that cannot be parsed throws before the callback runs, so the field keeps its last
    // good value.
    EXPECT_THROW(startDate.SetValue("bad"), std::invalid_argument);
    EXPECT_EQ(element->GetFieldText("startDate"), "2031-02-03T04:05:06.789+01:00");

    element->RemoveField("startDate");
    // The year is 2031 already, so nothing changes and the callback does not run; otherwise it
    // would create the removed field anew.
    startDate.SetYear(2031);
    EXPECT_FALSE(element->HasField("startDate"));

    zorn::format::DateTime copy;
    // Assignment takes the callback along with the value, so a change to the copy writes the same
    // element. The new offset replaces the old one without converting the time: 04:05:06.789
    // stays.
    copy = startDate;
    ASSERT_TRUE(copy.GetPostValueChangeCallback());
    copy.SetOffset("+02:00");
    EXPECT_EQ(element->GetFieldText("startDate"), "2031-02-03T04:05:06.789+02:00");
}

TEST(Fields, ElementsAreFoundByUuidUriAndName) {
    const auto resource = std::make_shared<zorn::ServerResource>(ara::rest::Uuid::MakeV5("/s/r"),
                                                                 ara::rest::Uri::Builder("/s/r").ToUri(), "r");
    const auto element = MakeElement();
    ASSERT_TRUE(resource->Add(element));
    // Neither the same element nor another one with its uuid can be added, even when the URI and
    // name differ.
    EXPECT_FALSE(resource->Add(element));
    EXPECT_FALSE(resource->Add(std::make_shared<zorn::ServerElement>(
        element->GetUuid(), ara::rest::Uri::Builder("/s/r/other").ToUri(), "copy")));
    EXPECT_EQ(element->GetParent(), resource);
    EXPECT_EQ(resource->FindByUriRecursive(element->GetUri().ToString()), element);
    // An absolute URI finds the element by its path, though this resource was made with a path
    // alone. Text that is no URI finds nothing and does not throw.
    EXPECT_EQ(resource->FindByUriRecursive("http://127.0.0.1:8300" + element->GetUri().ToString()), element);
    EXPECT_EQ(resource->FindByUriRecursive("not a uri"), nullptr);
    EXPECT_EQ(resource->FindByUuidRecursive(element->GetUuid()), element);
    EXPECT_EQ(resource->FindByNameRecursive("element"), element);
    // Removal marks the element as deleted and clears its parent, while the test's own pointer
    // keeps it alive to be asked. A second removal finds nothing and returns false.
    EXPECT_TRUE(resource->Remove(element->GetUuid()));
    EXPECT_FALSE(resource->Remove(element->GetUuid()));
    EXPECT_TRUE(element->IsDeleted());
    EXPECT_EQ(element->GetParent(), nullptr);
    EXPECT_EQ(resource->FindByUriRecursive(element->GetUri().ToString()), nullptr);
}

}  // namespace
