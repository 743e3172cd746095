#pragma once

#include <p11-kit/pkcs11.h>

#include <botan/secmem.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pkcs11/AttributeContainer.h"
#include "platform/pkcs11/Session.h"

namespace Botan::PKCS11 {

// A token object by handle within a session; the session must outlive it.
// The object itself lives in the token: destroying this C++ object leaves
// it alone.
class Object {
public:
    Object(Session& session, CK_OBJECT_HANDLE handle);

    // Creates an object from the template; throws when the token refuses.
    static Object create(Session& session, AttributeContainer& attributes);
    // A new object with this object's attributes and the template's changes
    // (a new label, say); throws when the token refuses. Unlike a change of
    // the object itself, the original stays whole until it is destroyed.
    Object copy(AttributeContainer& changes) const;

    // The stored label value of a label text "<category>_<id>": one
    // category octet, then the id as four octets, least significant first.
    // `ok` is false (and nothing is returned) for an empty text, a text
    // without an underscore or with a character other than a letter, a
    // digit or an underscore, a part without leading digits, or a number
    // beyond 2147483647.
    static std::vector<uint8_t> parse_key_id(const std::string& label, bool& ok);

    // Throws when the attribute cannot be read (also when it is sensitive).
    secure_vector<uint8_t> get_attribute_value(CK_ATTRIBUTE_TYPE type) const;
    void destroy() const;

    CK_OBJECT_HANDLE handle() const { return m_handle; }
    Session& session() const { return m_session; }
    Module& module() const { return m_session.module(); }

private:
    Session& m_session;
    CK_OBJECT_HANDLE m_handle;
};

}  // namespace Botan::PKCS11
