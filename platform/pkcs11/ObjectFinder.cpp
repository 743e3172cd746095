/*
 * Runs one object search as C_FindObjectsInit, repeated C_FindObjects and C_FindObjectsFinal.
 * m_searching tells whether the search is still open, so that finish() and the destructor together
 * end it once. PKCS#11 allows a session one active search at a time, so a finder must be finished
 * or destroyed before the next one starts on the same session.
 */
#include "platform/pkcs11/ObjectFinder.h"

#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"

namespace Botan::PKCS11 {

namespace {
constexpr CK_BYTE kTrustAnchorCategory = 1;
}

ObjectFinder::ObjectFinder(Session& session, AttributeContainer& search_template)
    : m_session(session), m_hide_trust_anchor(!search_template.contains(CKA_LABEL)) {
    PKCS11_ReturnError::check(m_session.module().functions()->C_FindObjectsInit(
                                  m_session.handle(), search_template.data(), search_template.count()),
                              "C_FindObjectsInit");
    m_searching = true;
}

// Ends a search that an exception left open. The result code is dropped, as a destructor must not
// throw.
ObjectFinder::~ObjectFinder() {
    if (m_searching) {
        m_session.module().functions()->C_FindObjectsFinal(m_session.handle());
    }
}

std::vector<CK_OBJECT_HANDLE> ObjectFinder::find(std::size_t max_objects) {
    std::vector<CK_OBJECT_HANDLE> found;
    while (found.size() < max_objects) {
        // Hidden objects take no place in the result: with a limit of 2 and a first batch of one
        // hidden and one visible object, the next round asks for 1 more.
        std::vector<CK_OBJECT_HANDLE> batch(max_objects - found.size());
        CK_ULONG count = 0;
        PKCS11_ReturnError::check(m_session.module().functions()->C_FindObjects(m_session.handle(), batch.data(),
                                                                                batch.size(), &count),
                                  "C_FindObjects");
        // Only an empty batch marks the end of the search; a batch that is merely short leads to
        // another round.
        if (count == 0) {
            break;
        }
        for (CK_ULONG i = 0; i < count; ++i) {
            if (!m_hide_trust_anchor || !IsTrustAnchorObject(batch[i])) {
                found.push_back(batch[i]);
            }
        }
    }
    return found;
}

void ObjectFinder::finish() {
    if (m_searching) {
        // Cleared before the call, so that the destructor does not end the search a second time
        // when this call fails and the check throws.
        m_searching = false;
        PKCS11_ReturnError::check(m_session.module().functions()->C_FindObjectsFinal(m_session.handle()),
                                  "C_FindObjectsFinal");
    }
}

bool ObjectFinder::IsTrustAnchorObject(CK_OBJECT_HANDLE handle) const {
    try {
        const auto label = Object(m_session, handle).get_attribute_value(CKA_LABEL);
        return !label.empty() && label[0] == kTrustAnchorCategory;
    } catch (const PKCS11_ReturnError&) {
        // The remnant of an interrupted creation has no label to read; it
        // must not end every search it turns up in.
        return false;
    }
}

}  // namespace Botan::PKCS11
