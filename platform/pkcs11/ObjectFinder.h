#pragma once

#include <p11-kit/pkcs11.h>

#include <cstddef>
#include <vector>

#include "platform/pkcs11/AttributeContainer.h"
#include "platform/pkcs11/Session.h"

namespace Botan::PKCS11 {

// One object search on a session, started by the constructor and ended by
// finish() or the destructor. A search without a label in its template never
// yields objects of the initial trust anchor (labels of category 1), as the
// platform token guarantees; a search by label finds them.
class ObjectFinder {
public:
    ObjectFinder(Session& session, AttributeContainer& search_template);
    ~ObjectFinder();
    // A copy would end the search while the original still runs it.
    ObjectFinder(const ObjectFinder&) = delete;
    ObjectFinder& operator=(const ObjectFinder&) = delete;

    // Up to `max_objects` handles; throws on a token error.
    std::vector<CK_OBJECT_HANDLE> find(std::size_t max_objects = 100);
    void finish();

private:
    bool IsTrustAnchorObject(CK_OBJECT_HANDLE handle) const;

    Session& m_session;
    bool m_hide_trust_anchor;
    bool m_searching = false;
};

}  // namespace Botan::PKCS11
