#pragma once

#include <string>
#include <vector>

#include "platform/pkcs11/Session.h"

namespace pnc::provisioning {

// Every object of a token as a user wants to see it, the initial trust
// anchor included: the label in the system's "<category>_<id>" form (which
// pkcs11-tool shows blank, as the stored label is binary), the class, and for
// private and secret keys whether they are sensitive and extractable. One
// line per object, ordered by label. Throws on a token error.
class TokenListing {
public:
    static std::vector<std::string> Lines(Botan::PKCS11::Session& session);
};

}  // namespace pnc::provisioning
