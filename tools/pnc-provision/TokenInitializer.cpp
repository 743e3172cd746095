/*
 * Brings a token with the given label to the state where its user PIN is set, and picks up a run
 * that was cut short. EnsureToken decides from three facts: whether the token is listed, whether
 * its user PIN flag is set, and whether an SO PIN file is kept. Initialise writes that file before
 * it touches the token, SetUserPin reads it back to log in, and EnsureToken removes it last.
 */
#include "tools/pnc-provision/TokenInitializer.h"

#include <filesystem>
#include <stdexcept>

#include "platform/faults/WriteFaultPoint.h"
#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/Session.h"
#include "platform/pkcs11/Slot.h"
#include "tools/pnc-provision/ProvisionedFile.h"

namespace pnc::provisioning {

using namespace Botan::PKCS11;

namespace {

void SetUserPin(Module& module, CK_SLOT_ID slot_id, const ProvisioningFolder& folder) {
    Slot slot(module, slot_id);
    // Opened read-write (`false` is for read-only): C_InitPIN needs a read-write session with the
    // security officer logged in.
    Session session(slot, false);
    session.login(UserType::SO, folder.ReadSoPin());
    session.init_pin(folder.ReadPin());
    platform::WriteFaultPoint::WriteDone();
}

CK_SLOT_ID Initialise(Module& module, const std::string& token_label, const ProvisioningFolder& folder) {
    const auto free_slot = Slot::get_uninitialised_slot(module);
    if (!free_slot) {
        throw std::runtime_error("no free slot to initialise");
    }
    // The PIN is on disk before the token takes it. In the other order, a cut between the two
    // steps would leave a token whose SO PIN nobody knows.
    const auto so_pin = ProvisioningFolder::RandomDigits();
    ProvisionedFile::Write(folder.SoPinPath(), std::string(so_pin.begin(), so_pin.end()), 0600);
    Slot(module, *free_slot).initialize(token_label, so_pin);
    platform::WriteFaultPoint::WriteDone();
    // SoftHSM2 moves a freshly initialised token to a slot of its own.
    const auto initialised = Slot::get_slot_with_token_label(module, token_label);
    if (!initialised) {
        throw std::runtime_error("the initialised token is not listed");
    }
    return *initialised;
}

}  // namespace

void TokenInitializer::EnsureToken(const std::string& token_label, const ProvisioningFolder& folder,
                                   std::ostream& report) {
    const std::string name = "token \"" + token_label + "\"";
    try {
        Module module("");
        const auto kept = Slot::get_slot_with_token_label(module, token_label);
        const bool so_pin_kept = std::filesystem::exists(folder.SoPinPath());
        if (!kept) {
            // Initialise returns the slot where the token is now listed, which may differ from the
            // free slot it started from; the user PIN must be set there.
            SetUserPin(module, Initialise(module, token_label, folder), folder);
            ProvisionedFile::Remove(folder.SoPinPath());
            report << "created " << name << '\n';
            return;
        }
        const bool user_pin_set = (Slot(module, *kept).get_token_info().flags & CKF_USER_PIN_INITIALIZED) != 0;
        // Nothing is left to do only when the PIN is set and no SO PIN file remains. A set PIN
        // with a file left means that the earlier run ended just before the removal.
        if (user_pin_set && !so_pin_kept) {
            report << "kept " << name << '\n';
            return;
        }
        if (!user_pin_set && !so_pin_kept) {
            throw std::runtime_error("it has no user PIN, and no SO PIN is kept to set one (" + folder.SoPinPath() +
                                     "); remove " + folder.TokenDirectory() + " to make a new token");
        }
        if (!user_pin_set) {
            SetUserPin(module, *kept, folder);
        }
        // Reached only with the user PIN set, by this run or an earlier one. If SetUserPin throws,
        // the file stays for the next run.
        ProvisionedFile::Remove(folder.SoPinPath());
        report << "mended " << name
               << (user_pin_set ? " (its user PIN was set; the SO PIN kept for it is removed)"
                                : " (its initialisation was cut short before its user PIN: set with the SO PIN kept "
                                  "for it, which is removed)")
               << '\n';
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot open or initialise the " + name + ": " + e.what());
    }
}

}  // namespace pnc::provisioning
