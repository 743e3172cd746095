#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/zorn/format/DateTime.h"
#include "platform/zorn/server/ServerElement.h"
#include "zorn_model/descriptions/ElementDescription.h"

namespace zorn::server {

// Base of the generated element classes: the setter kinds that check a value
// against the element's description before it reaches the library, and the
// client-update check. Each generated accessor is a one-liner over one of the
// kinds below.
//
// It answers every GET and, where the description offers an element update,
// checks a client's update by the update's parameters (ParameterChecks).
//
// Setters return what zorn::BaseXObject::SetFieldValue returns: true when a
// changed value was stored. A refused value throws std::domain_error ("Unsupported
// type: " and the value, or "Value out of range") and leaves the field as it was.
class DescribedElement : public zorn::ServerElement {
public:
    // The graph with each present date-time field showing its value as last set.
    ara::rest::ogm::Object ToOGM() const override;

protected:
    DescribedElement(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name,
                     std::shared_ptr<const ElementDescription> description);

    // The element factory of every generated class: an empty URI becomes the
    // resource path, "/" and the Uuid's text.
    template <class Element>
    static std::shared_ptr<Element> MakeIn(const std::string& resourcePath, const std::string& name,
                                           const ara::rest::Uuid& uuid, const ara::rest::Uri& uri) {
        return std::make_shared<Element>(
            uri.IsEmpty() ? ara::rest::Uri::Builder(resourcePath + "/" + uuid.ToString()).ToUri() : uri, uuid, name);
    }

    // A value of the property's enumeration; force flag false.
    bool SetEnumerated(const std::string& property, const std::string& value);
    // Items of the property's item enumeration, checked in order; the field
    // becomes an array of them (empty vector: empty array), replaced whole.
    bool SetEnumeratedTexts(const std::string& property, const std::vector<std::string>& values);
    // The next three force the post-property-change callback exactly when this
    // call added the field.
    bool SetText(const std::string& property, const std::string& value);
    // Within the property's minimum and maximum.
    bool SetInteger(const std::string& property, std::int64_t value);
    bool SetBoolean(const std::string& property, bool value);
    // The referenced element's object graph; an empty object without one.
    bool SetReference(const std::string& property, const std::shared_ptr<zorn::BaseXObject>& referenced);
    // Keeps the value, which ToOGM shows from then on, and sets the field to
    // its text.
    bool SetDateTime(const std::string& property, const zorn::format::DateTime& value);
    // "" when the field is absent.
    std::string GetProperty(const std::string& property) const;
    // Removes the field when present.
    void RemoveProperty(const std::string& property);

private:
    std::shared_ptr<const ElementDescription> m_description;
    // Guards the date-time values: setters write them on handler threads while
    // a request thread serialises the element. The keys, one per date-time
    // property of the description, are fixed at construction.
    mutable std::mutex m_dateTimesMutex;
    std::map<std::string, zorn::format::DateTime> m_dateTimes;
};

}  // namespace zorn::server
