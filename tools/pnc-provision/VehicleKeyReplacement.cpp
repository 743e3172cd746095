#include "tools/pnc-provision/VehicleKeyReplacement.h"

#include <botan/data_src.h>
#include <botan/pkcs8.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/pkcs11/SoftHsmTokenStore.h"
#include "platform/settings/RegularFile.h"
#include "tools/pnc-provision/ProvisionedFile.h"

namespace pnc::provisioning {
namespace {

// A key and a certificate in PEM: a few KiB.
constexpr std::size_t kMostPemBytes = 64 * 1024;

}  // namespace

VehicleKeyReplacement::VehicleKeyReplacement(const ProvisioningFolder& folder) : m_folder(folder) {}

std::string VehicleKeyReplacement::Path() const { return m_folder.Directory() + "/vehicle-key-replacement.pem"; }

void VehicleKeyReplacement::Stage(const Botan::ECDSA_PrivateKey& key,
                                  const Botan::X509_Certificate& certificate) const {
    ProvisionedFile::Write(Path(), Botan::PKCS8::PEM_encode(key) + certificate.PEM_encode(), 0600);
}

bool VehicleKeyReplacement::Staged() const {
    std::error_code error;
    return std::filesystem::exists(Path(), error);
}

void VehicleKeyReplacement::CarryOut(const TokenSeeder& seeder, std::ostream& report) const {
    std::unique_ptr<Botan::ECDSA_PrivateKey> key;
    std::unique_ptr<Botan::X509_Certificate> certificate;
    try {
        platform::RegularFile file = platform::RegularFile::Read(Path(), kMostPemBytes);
        if (!file.IsRead()) {
            throw std::runtime_error(file.Problem());
        }
        // The key's block, then the certificate's.
        Botan::DataSource_Memory source(file.Text());
        std::unique_ptr<Botan::Private_Key> loaded = Botan::PKCS8::load_key(source);
        key.reset(dynamic_cast<Botan::ECDSA_PrivateKey*>(loaded.get()));
        if (!key) {
            throw std::runtime_error("the key is no ECDSA key");
        }
        loaded.release();
        certificate = std::make_unique<Botan::X509_Certificate>(source);
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read " + Path() + ", a vehicle key replacement that an earlier run staged: " +
                                 e.what());
    }
    seeder.ReplaceVehicleKey(*key, *certificate, report);
    if (!platform::SoftHsmTokenStore::Sync()) {
        throw std::runtime_error("cannot sync the token folder " + m_folder.TokenDirectory() +
                                 "; the vehicle key replacement stays staged in " + Path() + " for the next run");
    }
    ProvisionedFile::Remove(Path());
}

}  // namespace pnc::provisioning
