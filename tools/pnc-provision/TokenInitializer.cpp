#include "tools/pnc-provision/TokenInitializer.h"

#include <stdexcept>

#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/Session.h"
#include "platform/pkcs11/Slot.h"
#include "tools/pnc-provision/ProvisioningFolder.h"

namespace pnc::provisioning {

using namespace Botan::PKCS11;

bool TokenInitializer::EnsureToken(const std::string& token_label, const Botan::secure_vector<uint8_t>& user_pin) {
    try {
        Module module("");
        if (Slot::get_slot_with_token_label(module, token_label)) {
            return false;
        }
        const auto free_slot = Slot::get_uninitialised_slot(module);
        if (!free_slot) {
            throw std::runtime_error("no free slot to initialise");
        }
        const auto so_pin = ProvisioningFolder::RandomDigits();
        Slot(module, *free_slot).initialize(token_label, so_pin);
        // SoftHSM2 moves a freshly initialised token to a slot of its own.
        const auto initialised = Slot::get_slot_with_token_label(module, token_label);
        if (!initialised) {
            throw std::runtime_error("the initialised token is not listed");
        }
        Slot slot(module, *initialised);
        Session session(slot, false);
        session.login(UserType::SO, so_pin);
        session.init_pin(user_pin);
        return true;
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot open or initialise the token \"" + token_label + "\": " + e.what());
    }
}

}  // namespace pnc::provisioning
