/*
 * Builds a throwaway token by running the Provisioner on a subfolder of a temporary directory, and
 * redirects three environment variables to it for the life of the object. The later calls change
 * that token through two helpers: WithWriter opens a session and hands out a TokenWriter, and
 * WithSeeder adds a TokenSeeder over the test PKI on top of it. None of them goes through
 * Provisioner::Hold. Cleanup is shared by the destructor and the failing constructor, and works
 * from what SaveAndSet recorded.
 */
#include "tools/pnc-provision/FreshToken.h"

#include <stdlib.h>

#include <botan/ec_group.h>
#include <botan/system_rng.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "tools/pnc-provision/TokenLabels.h"
#include "tools/pnc-provision/TokenSeeder.h"
#include "tools/pnc-provision/TokenSession.h"
#include "tools/pnc-provision/TokenWriter.h"

namespace pnc::provisioning {

using Botan::PKCS11::ObjectClass;

namespace {

// The session is a local, so it ends when the action returns, and the writer given to the action
// must not be kept beyond that. The action's result is passed on by value, which is how Contains
// and Remove get their answers out.
template <typename Action>
auto WithWriter(const ProvisioningFolder& folder, Action action) {
    TokenSession session(Provisioner::kTokenLabel, folder.ReadPin());
    return action(TokenWriter(session.Get()));
}

// The fixture's seeding does not report what it did.
template <typename Action>
void WithSeeder(const ProvisioningFolder& folder, const TestPki& pki, Action action) {
    WithWriter(folder, [&](const TokenWriter& writer) {
        std::ostringstream ignored;
        action(TokenSeeder(writer, pki), ignored);
    });
}

}  // namespace

// m_directory is declared before m_provisioner, so the folder exists by the time its path is
// handed on.
FreshToken::FreshToken() : m_directory(MakeTemporaryDirectory()), m_provisioner(m_directory + "/token") {
    try {
        std::ostringstream ignored;
        // Saved before Run, because Run sets SOFTHSM2_CONF itself and the caller's value would be
        // lost.
        SaveAndSet(m_conf, m_provisioner.Folder().ConfigPath());
        m_provisioner.Run(ignored);
        SaveAndSet(m_pin_file, m_provisioner.Folder().PinPath());
        SaveAndSet(m_token_label, Provisioner::kTokenLabel);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the variables and
        // the folder are put right here.
        RestoreAndRemove();
        throw;
    }
}

FreshToken::~FreshToken() { RestoreAndRemove(); }

void FreshToken::RestoreAndRemove() {
    for (SavedVariable* saved : {&m_conf, &m_pin_file, &m_token_label}) {
        // A constructor that failed in Run has saved only SOFTHSM2_CONF; the other two variables
        // were not touched and are left as they are.
        if (!saved->was_set) {
            continue;
        }
        if (saved->value) {
            ::setenv(saved->name, saved->value->c_str(), 1);
        } else {
            ::unsetenv(saved->name);
        }
        saved->was_set = false;
    }
    // Takes the error code form so that a failed removal does not throw out of the destructor or
    // replace the exception being rethrown by the constructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

std::string FreshToken::MakeTemporaryDirectory() {
    // mkdtemp overwrites the six X characters in place, so the path has to be a writable string of
    // its own.
    std::string path = (std::filesystem::temp_directory_path() / "pnc-token-XXXXXX").string();
    if (::mkdtemp(path.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    }
    return path;
}

void FreshToken::SaveAndSet(SavedVariable& saved, const std::string& value) {
    const char* previous = std::getenv(saved.name);
    // Copied before setenv, which may invalidate the pointer from getenv. An unset variable
    // becomes nullopt and is unset again later, while one set to an empty text gets that empty
    // text back.
    saved.value = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
    saved.was_set = true;
    ::setenv(saved.name, value.c_str(), 1);
}

std::string FreshToken::Pin() const {
    const auto pin = m_provisioner.Folder().ReadPin();
    return std::string(pin.begin(), pin.end());
}

void FreshToken::SeedRootCertificate(bool v2g, int slot_index, const Botan::X509_Certificate& certificate) const {
    WithSeeder(m_provisioner.Folder(), Pki(), [&](const TokenSeeder& seeder, std::ostream& report) {
        seeder.SeedRootCertificate(v2g, slot_index, certificate, report);
    });
}

void FreshToken::SeedContract(int slot_index) const {
    WithSeeder(m_provisioner.Folder(), Pki(),
               [&](const TokenSeeder& seeder, std::ostream& report) { seeder.SeedContract(slot_index, report); });
}

void FreshToken::SeedVehicle(int set_digit) const {
    WithSeeder(m_provisioner.Folder(), Pki(),
               [&](const TokenSeeder& seeder, std::ostream& report) { seeder.SeedVehicle(set_digit, report); });
}

// Calls the seeder directly, whereas Provisioner::Seed first stages the key in a
// VehicleKeyReplacement.
void FreshToken::SeedVehicleKey(const Botan::ECDSA_PrivateKey& key) const {
    WithSeeder(m_provisioner.Folder(), Pki(),
               [&](const TokenSeeder& seeder, std::ostream& report) { seeder.SeedVehicleKey(key, report); });
}

// Both halves are written in one session under the same digit: set 1 gives 5_81 and 5_91. From
// then on CurrentVehicleCertificate takes the other set as current, unless a public key 5_90 is
// there too, which it probes first.
Botan::ECDSA_PrivateKey FreshToken::SeedTemporaryKeyPair(int set_digit) const {
    Botan::System_RNG rng;
    Botan::ECDSA_PrivateKey key(rng, Botan::EC_Group("secp256r1"));
    WithWriter(m_provisioner.Folder(), [&](const TokenWriter& writer) {
        writer.AddPrivateKey(TokenLabels::VehicleElement(8, set_digit), key);
        writer.AddPublicKey(TokenLabels::VehicleElement(9, set_digit), key);
    });
    return key;
}

void FreshToken::AddCertificate(const std::string& label, const Botan::X509_Certificate& certificate,
                                const std::string& emaid) const {
    WithWriter(m_provisioner.Folder(),
               [&](const TokenWriter& writer) { writer.AddCertificate(label, certificate, emaid); });
}

void FreshToken::AddUndeletableCertificate(const std::string& label,
                                           const Botan::X509_Certificate& certificate) const {
    WithWriter(m_provisioner.Folder(),
               [&](const TokenWriter& writer) { writer.AddCertificate(label, certificate, "", false); });
}

void FreshToken::AddPrivateKey(const std::string& label, const Botan::ECDSA_PrivateKey& key) const {
    WithWriter(m_provisioner.Folder(), [&](const TokenWriter& writer) { writer.AddPrivateKey(label, key); });
}

void FreshToken::AddPublicKey(const std::string& label, const Botan::EC_PublicKey& key) const {
    WithWriter(m_provisioner.Folder(), [&](const TokenWriter& writer) { writer.AddPublicKey(label, key); });
}

bool FreshToken::Contains(const std::string& label, ObjectClass object_class) const {
    return WithWriter(m_provisioner.Folder(),
                      [&](const TokenWriter& writer) { return writer.Contains(label, object_class); });
}

std::size_t FreshToken::Remove(const std::string& label, ObjectClass object_class) const {
    return WithWriter(m_provisioner.Folder(),
                      [&](const TokenWriter& writer) { return writer.Remove(label, object_class); });
}

// Covers the four labels CurrentVehicleCertificate probes, so once they are gone its Read falls
// back to 5_70 and throws.
void FreshToken::RemoveVehicle() const {
    WithWriter(m_provisioner.Folder(), [](const TokenWriter& writer) {
        for (const char* label : {"5_70", "5_71", "5_170", "5_171"}) {
            writer.Remove(label, ObjectClass::Certificate);
        }
        for (const char* label : {"5_80", "5_81"}) {
            writer.Remove(label, ObjectClass::PrivateKey);
        }
        for (const char* label : {"5_90", "5_91"}) {
            writer.Remove(label, ObjectClass::PublicKey);
        }
    });
}

}  // namespace pnc::provisioning
