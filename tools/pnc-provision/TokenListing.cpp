/*
 * Lists the objects of a token as sorted text lines. Lines first collects all handles through
 * AllObjects, then reads each object's label, class and, for secret material, its protection
 * flags. The finished lines are sorted by the numbers that OrderOf reads back from their text, so
 * the label must stay at the start of the line.
 */
#include "tools/pnc-provision/TokenListing.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <utility>

#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "tools/pnc-provision/TokenLabels.h"

namespace pnc::provisioning {
namespace {

constexpr CK_ULONG kBatch = 100;

// Every handle of the session's token: a search without template, straight
// through the function list, since the layer's own searches keep the trust
// anchor out of sight.
std::vector<CK_OBJECT_HANDLE> AllObjects(Botan::PKCS11::Session& session) {
    const auto functions = session.module().functions();
    Botan::PKCS11::PKCS11_ReturnError::check(functions->C_FindObjectsInit(session.handle(), nullptr, 0),
                                             "C_FindObjectsInit");
    std::vector<CK_OBJECT_HANDLE> handles;
    CK_ULONG count = 0;
    // A full batch means that more may follow, a short one ends the search. 250 objects come as
    // 100, 100 and 50; exactly 200 take a third call that finds none.
    do {
        std::vector<CK_OBJECT_HANDLE> batch(kBatch);
        const CK_RV found = functions->C_FindObjects(session.handle(), batch.data(), kBatch, &count);
        // The search is ended before check throws, since a session allows one active search at a
        // time and a later one would otherwise be refused.
        if (found != CKR_OK) {
            functions->C_FindObjectsFinal(session.handle());
            Botan::PKCS11::PKCS11_ReturnError::check(found, "C_FindObjects");
        }
        handles.insert(handles.end(), batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(count));
    } while (count == kBatch);
    Botan::PKCS11::PKCS11_ReturnError::check(functions->C_FindObjectsFinal(session.handle()), "C_FindObjectsFinal");
    return handles;
}

CK_ULONG ClassOf(const Botan::PKCS11::Object& object) {
    const auto value = object.get_attribute_value(CKA_CLASS);
    CK_ULONG object_class = 0;
    // Bounded by both sizes, so that neither a short nor a long value is overrun; bytes not
    // supplied stay zero.
    std::copy_n(value.begin(), std::min(value.size(), sizeof object_class), reinterpret_cast<uint8_t*>(&object_class));
    return object_class;
}

std::string ClassName(CK_ULONG object_class) {
    switch (object_class) {
        case CKO_CERTIFICATE: return "certificate";
        case CKO_PRIVATE_KEY: return "private-key";
        case CKO_PUBLIC_KEY: return "public-key";
        case CKO_SECRET_KEY: return "secret-key";
        case CKO_DATA: return "data";
        default: return "class-" + std::to_string(object_class);
    }
}

std::string Flag(const Botan::PKCS11::Object& object, CK_ATTRIBUTE_TYPE type, const char* name) {
    const auto value = object.get_attribute_value(type);
    // An attribute that comes back empty is shown as "no".
    return std::string(" ") + name + "=" + (!value.empty() && value[0] == CK_TRUE ? "yes" : "no");
}

// "<category>_<id>" labels by their numbers, any other label after them.
std::pair<unsigned long, unsigned long> OrderOf(const std::string& line) {
    unsigned long category = 0;
    unsigned long id = 0;
    char underscore = 0;
    // "5_21 certificate" gives {5, 21}. A hex label such as "0x05" also converts three items (0,
    // 'x', 5), so the separator has to be checked as well; "empty" converts none.
    if (std::sscanf(line.c_str(), "%lu%c%lu", &category, &underscore, &id) == 3 && underscore == '_') {
        return {category, id};
    }
    return {ULONG_MAX, ULONG_MAX};
}

}  // namespace

std::vector<std::string> TokenListing::Lines(Botan::PKCS11::Session& session) {
    std::vector<std::string> lines;
    for (const CK_OBJECT_HANDLE handle : AllObjects(session)) {
        const Botan::PKCS11::Object object(session, handle);
        const CK_ULONG object_class = ClassOf(object);
        std::string line = TokenLabels::FromStored(object.get_attribute_value(CKA_LABEL)) + " " + ClassName(object_class);
        // Only these classes carry the two flags, so they are not asked of certificates, public
        // keys or data.
        if (object_class == CKO_PRIVATE_KEY || object_class == CKO_SECRET_KEY) {
            line += Flag(object, CKA_SENSITIVE, "sensitive") + Flag(object, CKA_EXTRACTABLE, "extractable");
        }
        lines.push_back(std::move(line));
    }
    // Comparing numbers puts 1_9 before 1_10, which plain text order would not. The line itself
    // breaks ties, so that objects sharing a label, and labels without numbers, still come in a
    // fixed order.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return std::make_tuple(OrderOf(a), a) < std::make_tuple(OrderOf(b), b);
    });
    return lines;
}

}  // namespace pnc::provisioning
