#pragma once

#include <string>
#include <vector>

#include "tools/pnc-provision/FreshToken.h"

namespace pnc::action_test {

// A token object as pkcs11-tool (OpenSC) lists it, its label turned into the
// system's "<category>_<id>" form.
struct ListedObject {
    std::string kind;   // "Certificate", "Private Key", "Public Key"
    std::string label;  // "5_30"
    std::string id;     // the octets of CKA_ID; empty when it has none

    bool operator==(const ListedObject& other) const {
        return kind == other.kind && label == other.label && id == other.id;
    }
};

// Every object of the token, sorted by label and kind. Throws when
// pkcs11-tool fails.
std::vector<ListedObject> Pkcs11ToolObjects(const provisioning::FreshToken& token);
// The sorted labels of the objects of one kind whose label begins with
// `prefix` ("5_" for all but the trust anchor).
std::vector<std::string> ListedLabels(const std::vector<ListedObject>& objects, const std::string& kind,
                                      const std::string& prefix = "");

}  // namespace pnc::action_test
