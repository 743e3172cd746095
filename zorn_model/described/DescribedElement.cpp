/*
 * Keeps an element's properties as typed fields that follow a shared description. A setter checks
 * a restricted value first, then adds the field, then sets it, so a refused value throws before
 * the field is touched. Date-times are also kept in m_dateTimes under a mutex, and ToOGM puts
 * their current text into the graph. The description must not be null, since the constructor reads
 * it at once.
 */
#include "zorn_model/described/DescribedElement.h"

#include <algorithm>
#include <stdexcept>

#include "platform/zorn/common/rest/ogm/Array.h"
#include "platform/zorn/common/rest/ogm/Scalar.h"

namespace zorn::server {

using ara::rest::ogm::Object;

namespace {

void CheckEnumerated(const std::vector<std::string>& allowed, const std::string& value) {
    // The match is exact, including case; an empty list refuses every value.
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
        throw std::domain_error("Unsupported type: " + value);
    }
}

}  // namespace

DescribedElement::DescribedElement(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name,
                                   std::shared_ptr<const ElementDescription> description)
    : zorn::ServerElement(uuid, std::move(uri), std::move(name)), m_description(std::move(description)) {
    // Each date-time property gets its entry here, because SetDateTime looks it up with at(),
    // which throws for a property that has none.
    for (const auto& property : m_description->DateTimeProperties()) {
        m_dateTimes.emplace(property, zorn::format::DateTime(1970, 1, 1, 0, 0, 0, 0, "+00:00"));
    }
    if (m_description->OffersUpdate()) {
        // The callback holds the description rather than the element, so it keeps the description
        // alive without making the element own itself.
        SetPreUpdateCallback(
            [description = m_description](std::shared_ptr<BaseXObject>, const Object& body, ServerReply& reply) {
                return description->Update().AdmitUpdate(body, reply);
            });
    }
    SetPreGetCallback([](std::shared_ptr<BaseXObject>, ServerReply&) { return true; });
}

bool DescribedElement::SetEnumerated(const std::string& property, const std::string& value) {
    CheckEnumerated(m_description->Enumeration(property), value);
    AddField(property, FieldType::kString);
    return SetFieldValue(property, value, false);
}

bool DescribedElement::SetEnumeratedTexts(const std::string& property, const std::vector<std::string>& values) {
    const auto& allowed = m_description->Enumeration(property);
    ara::rest::ogm::Array array;
    for (const auto& value : values) {
        // One unsupported value throws and leaves the whole field as it was; an empty list passes
        // and sets an empty array.
        CheckEnumerated(allowed, value);
        array.Append(ara::rest::ogm::String(value));
    }
    AddField(property, FieldType::kArray);
    return SetFieldValue(property, array, false);
}

bool DescribedElement::SetText(const std::string& property, const std::string& value) {
    const bool added = AddField(property, FieldType::kString);
    return SetFieldValue(property, value, added);
}

bool DescribedElement::SetInteger(const std::string& property, std::int64_t value) {
    const auto [minimum, maximum] = m_description->Range(property);
    // Both bounds are allowed: a range of 0 to 100 takes 0 and 100 and refuses -1 and 101.
    if (value < minimum || value > maximum) {
        throw std::domain_error("Value out of range");
    }
    const bool added = AddField(property, FieldType::kInt);
    return SetFieldValue(property, ara::rest::ogm::Int(value), added);
}

bool DescribedElement::SetBoolean(const std::string& property, bool value) {
    const bool added = AddField(property, FieldType::kBool);
    return SetFieldValue(property, value, added);
}

bool DescribedElement::SetReference(const std::string& property, const std::shared_ptr<zorn::BaseXObject>& referenced) {
    AddField(property, FieldType::kObject);
    // A null reference does not remove the field but sets it to an empty object.
    return SetFieldValue(property, referenced ? referenced->ToOGM() : Object(), false);
}

bool DescribedElement::SetDateTime(const std::string& property, const zorn::format::DateTime& value) {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_dateTimesMutex);
        auto& kept = m_dateTimes.at(property);
        kept = value;
        if (!kept.GetPostValueChangeCallback()) {
            // The element owns the date-time and so this callback; a shared pointer here would be
            // a cycle that keeps the element alive forever. It is set here and not in the
            // constructor, where weak_from_this is still empty. Once the element is gone, the
            // callback does nothing.
            kept.SetPostValueChangeCallback([element = weak_from_this(), property](const std::string& newText) {
                if (const auto self = element.lock()) {
                    self->AddField(property, FieldType::kString);
                    self->SetFieldValue(property, newText, false);
                }
            });
        }
        // The text is taken out so that the field is set after the lock is released; ToOGM takes
        // the same mutex, which is not recursive.
        text = kept.GetValue();
    }
    AddField(property, FieldType::kString);
    return SetFieldValue(property, text, false);
}

std::string DescribedElement::GetProperty(const std::string& property) const { return GetFieldText(property); }

void DescribedElement::RemoveProperty(const std::string& property) { RemoveField(property); }

Object DescribedElement::ToOGM() const {
    Object graph = zorn::ServerElement::ToOGM();
    if (m_dateTimes.empty()) {
        return graph;
    }
    std::lock_guard<std::mutex> lock(m_dateTimesMutex);
    for (const auto& [property, value] : m_dateTimes) {
        // A date-time that was never set or was removed still has its entry in m_dateTimes;
        // without this check it would appear in the graph, at first as 1970-01-01.
        if (graph.HasField(property)) {
            graph.Set(property, ara::rest::ogm::String(value.GetValue()));
        }
    }
    return graph;
}

}  // namespace zorn::server
