/*
 * Makes or repairs a token folder, seeds objects into its token, and reads it for listings. Run
 * and Seed change the folder itself: they take the holds first and then work through a logged-in
 * session. List and VehicleCertificate go through ReadCopy instead, which opens a temporary copy
 * of the token folder and takes no hold. The test PKI in m_pki is filled by EnsurePki during Run,
 * so Run has to come before Seed on the same object. The module finds its token through
 * SOFTHSM2_CONF, which is therefore set before a session is opened.
 */
#include "tools/pnc-provision/Provisioner.h"

#include <sys/stat.h>

#include <botan/system_rng.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/pkcs11/SoftHsmConfiguration.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"
#include "tools/pnc-provision/CreatedOrKept.h"
#include "tools/pnc-provision/CurrentVehicleCertificate.h"
#include "tools/pnc-provision/HalfMadeTokenFolders.h"
#include "tools/pnc-provision/ProvisionedFile.h"
#include "tools/pnc-provision/ProvisioningFolderHold.h"
#include "tools/pnc-provision/TokenInitializer.h"
#include "tools/pnc-provision/TokenLabels.h"
#include "tools/pnc-provision/TokenFolderCopy.h"
#include "tools/pnc-provision/TokenListing.h"
#include "tools/pnc-provision/TokenSeeder.h"
#include "tools/pnc-provision/TokenWriter.h"
#include "tools/pnc-provision/TrustAnchorObjects.h"
#include "tools/pnc-provision/VehicleKeyReplacement.h"

namespace pnc::provisioning {

namespace {

// One line per file: a mended one was left empty or cut short by an earlier run.
void Report(ProvisioningFolder::Outcome outcome, const std::string& path, const char* note, std::ostream& report) {
    switch (outcome) {
        case ProvisioningFolder::Outcome::kept: report << "kept " << path << note << '\n'; return;
        case ProvisioningFolder::Outcome::created: report << "created " << path << note << '\n'; return;
        case ProvisioningFolder::Outcome::mended:
            report << "mended " << path << note << " (it was empty or cut short: written anew)\n";
            return;
    }
}

}  // namespace

// The same label is used to initialise the token and to open each session, so the two cannot drift
// apart.
const std::string Provisioner::kTokenLabel = "pnc";

Provisioner::Provisioner(const std::string& directory) : m_folder(directory) {}

// The order matters: the folder is checked before it is created, held before its files are
// touched, and its configuration, PIN and token directory are settled before the token is
// initialised. Each step keeps what it finds intact, so a repeated run finishes what an earlier
// one left undone.
void Provisioner::Run(std::ostream& report) {
    m_folder.RefuseDataFolder();
    const bool created = m_folder.EnsureDirectory();
    // Lives until Run returns, so it outlasts the session opened in the inner block below.
    const auto hold = Hold(report);
    // Named only once held and no copy: a refused folder gets no "kept" line before its refusal.
    report << CreatedOrKept(created) << m_folder.Directory() << '\n';
    // Comes after Hold, since an unfinished write could otherwise belong to another run still at
    // work.
    for (const auto& removed : m_folder.RemoveUnfinishedWrites()) {
        report << "mended " << removed << " (removed: the unfinished write of a run that was cut short)\n";
    }
    Report(m_folder.EnsureConfig(), m_folder.ConfigPath(), "", report);
    Report(m_folder.EnsurePin(), m_folder.PinPath(), " (mode 0600)", report);
    Report(m_folder.EnsureRestSecret(), m_folder.RestSecretPath(), " (mode 0600)", report);
    ::setenv("SOFTHSM2_CONF", m_folder.ConfigPath().c_str(), 1);
    const auto pin = m_folder.ReadPin();
    for (const auto& removed : HalfMadeTokenFolders::Remove(m_folder.TokenDirectory())) {
        report << "mended " << m_folder.TokenDirectory() << " (removed " << removed
               << ", a token folder whose initialisation was cut short)\n";
    }
    // Said once the PIN opened the token: a PIN that does not open it is
    // refused before a word of keeping the token or its PKI.
    std::ostringstream token_line;
    TokenInitializer::EnsureToken(kTokenLabel, m_folder, token_line);
    {
        const auto session = OpenSession(pin);
        report << token_line.str();
        // Has to precede the trust anchors and the seeder, which both take their certificates from
        // m_pki.
        EnsurePki(report);
        const TokenWriter writer(session->Get());
        RemoveObjectsWithoutLabel(writer, report);
        TrustAnchorObjects(writer, m_pki, m_folder.PkiDirectory()).Ensure(report);
        CompleteVehicleKeyReplacement(TokenSeeder(writer, m_pki), report);
    }
    // Placed after the block so that the session is closed and the token's files are as this run
    // leaves them; the earlier mending in Hold came before a new token was made.
    platform::SoftHsmTokenStore::Mend(hold.token);
}

void Provisioner::Seed(const std::vector<SeedItem>& items, const Botan::ECDSA_PrivateKey* vehicle_key,
                       std::ostream& report) const {
    // With nothing to do, no hold is taken and no session opened.
    if (items.empty() && vehicle_key == nullptr) {
        return;
    }
    const auto hold = Hold(report);
    const auto session = OpenSession(m_folder.ReadPin());
    const TokenWriter writer(session->Get());
    const TokenSeeder seeder(writer, m_pki);
    for (const auto& item : items) {
        seeder.Seed(item, report);
    }
    // Follows the items, so the given key has the last word on 5_70 and 5_80.
    if (vehicle_key != nullptr) {
        const VehicleKeyReplacement replacement(m_folder);
        // Staging before touching the token is what lets the next Run finish the replacement if
        // this process ends between the two steps.
        replacement.Stage(*vehicle_key, seeder.VehicleCertificateFor(*vehicle_key));
        replacement.CarryOut(seeder, report);
    }
}

void Provisioner::EnsurePki(std::ostream& report) {
    const std::string directory = m_folder.PkiDirectory();
    Botan::System_RNG rng;
    // Only a folder made just now gets a whole new PKI. One that was already there, even if a cut
    // run left it partly filled, is loaded and its gaps are completed, so existing keys are not
    // thrown away wholesale.
    if (ProvisionedFile::MakeFolder(directory)) {
        m_pki = TestPki::Generate(rng);
        m_pki.Save(directory);
        report << "created " << directory << " (test PKI: keys as PEM, certificates as DER)\n";
        return;
    }
    std::vector<TestPki::Reissued> issued;
    m_pki = TestPki::LoadCompleting(directory, rng, issued);
    for (const auto& [role, reason] : issued) {
        const std::string files = directory + '/' + PkiRoleName(role) + ".der and .key.pem";
        // An empty reason means the role had no files yet; otherwise the text says why the old
        // ones were replaced. A missing CpoSubCa1 is reported as created, with cpo-sub-ca-1.der
        // and .key.pem.
        if (reason.empty()) {
            report << "created " << files << " (a role this folder lacked)\n";
        } else {
            report << "mended " << files << " (made anew: " << reason << ")\n";
        }
    }
    report << "kept " << directory << '\n';
}

void Provisioner::List(std::ostream& listing) const {
    ReadCopy([&](Botan::PKCS11::Session& session) {
        for (const auto& line : TokenListing::Lines(session)) {
            listing << line << '\n';
        }
    });
}

Botan::X509_Certificate Provisioner::VehicleCertificate() const {
    // Carries the certificate out of the callback. ReadCopy either runs the callback or throws, so
    // the optional is filled when it is dereferenced.
    std::optional<Botan::X509_Certificate> certificate;
    ReadCopy([&](Botan::PKCS11::Session& session) { certificate = CurrentVehicleCertificate::Read(session); });
    return *certificate;
}

// The folder hold is taken first and the token lock second; both move into the result and last as
// long as the caller keeps it.
Provisioner::Holds Provisioner::Hold(std::ostream& report) const {
    ProvisioningFolderHold folder(m_folder.Directory(), report);
    m_folder.RefuseCopy();
    // The lock is taken on this directory, so it has to exist first, also on the very first run.
    ProvisionedFile::MakeFolder(m_folder.TokenDirectory());
    platform::SoftHsmTokenLock token(m_folder.TokenDirectory());
    if (token.InUse()) {
        throw std::runtime_error(token.InUseText() + "; stop pnc-app first");
    }
    // A lock can end in three ways: in use by another process, which is refused above; held, when
    // mending may change the files; or not obtainable, when the work goes on without mending and
    // the report says why.
    if (token.Held()) {
        platform::SoftHsmTokenStore::Mend(token);
    } else {
        report << "not held for this process alone: the token folder " << token.Folder() << " (" << token.Problem()
               << ")\n";
    }
    return Holds{std::move(folder), std::move(token)};
}

void Provisioner::ReadCopy(const std::function<void(Botan::PKCS11::Session&)>& read) const {
    m_folder.RefuseDataFolder();
    struct stat info {};
    if (::stat(m_folder.ConfigPath().c_str(), &info) != 0) {
        throw std::runtime_error(m_folder.Directory() + " is no token folder: it has no softhsm2.conf");
    }
    ::setenv("SOFTHSM2_CONF", m_folder.ConfigPath().c_str(), 1);
    // Taken from the configuration file rather than from m_folder, so the copy is made of the
    // directory the module itself would use.
    const auto tokens = platform::SoftHsmConfiguration::TokenDirectoryIn(m_folder.ConfigPath());
    if (!tokens) {
        throw std::runtime_error(m_folder.ConfigPath() + " names no token folder (directories.tokendir)");
    }
    // Declared before the session, so it is destroyed after it and the copied files outlive the
    // login.
    const TokenFolderCopy copy(*tokens);
    ::setenv("SOFTHSM2_CONF", copy.ConfigPath().c_str(), 1);
    std::unique_ptr<TokenSession> session;
    try {
        // SOFTHSM2_CONF points at the copy only for this call. Both the failing and the normal
        // path set it back to the real configuration, since the copy's path must not stay in the
        // environment once the copy is gone.
        session = OpenSession(m_folder.ReadPin());
    } catch (...) {
        ::setenv("SOFTHSM2_CONF", m_folder.ConfigPath().c_str(), 1);
        throw;
    }
    // The module read its configuration as it started.
    ::setenv("SOFTHSM2_CONF", m_folder.ConfigPath().c_str(), 1);
    read(session->Get());
}

std::unique_ptr<TokenSession> Provisioner::OpenSession(const Botan::secure_vector<uint8_t>& pin) const {
    try {
        return std::make_unique<TokenSession>(kTokenLabel, pin);
    } catch (const Botan::PKCS11::PKCS11_ReturnError& error) {
        const CK_RV refused = error.get_return_value();
        // Only these three codes mean that the PIN itself did not fit and get the advice below.
        // Others, such as CKR_PIN_LOCKED, are rethrown unchanged with their return value.
        if (refused == CKR_PIN_INCORRECT || refused == CKR_PIN_INVALID || refused == CKR_PIN_LEN_RANGE) {
            throw std::runtime_error("the PIN in " + m_folder.PinPath() + " does not open the token in " +
                                     m_folder.TokenDirectory() + ": put the token's PIN back into " +
                                     m_folder.PinPath() + ", or remove " + m_folder.TokenDirectory() +
                                     " to make a new token with this PIN (the credentials of the old one are lost)");
        }
        throw;
    }
}

void Provisioner::CompleteVehicleKeyReplacement(const TokenSeeder& seeder, std::ostream& report) const {
    const VehicleKeyReplacement replacement(m_folder);
    if (!replacement.Staged()) {
        return;
    }
    // The seeder's own lines are collected and dropped; a single line takes their place, written
    // only after CarryOut has returned without throwing.
    std::ostringstream objects;
    replacement.CarryOut(seeder, objects);
    report << "mended seed objects " << TokenLabels::VehicleElement(7, 0) << " and " << TokenLabels::VehicleElement(8, 0)
           << " (a vehicle key replacement cut short: carried out from " << replacement.Path() << ")\n";
}

void Provisioner::RemoveObjectsWithoutLabel(const TokenWriter& writer, std::ostream& report) {
    const std::size_t removed = writer.RemoveObjectsWithoutLabel();
    // One and several differ only in wording; a count of zero leaves the report untouched.
    if (removed == 1) {
        report << "mended token \"" << kTokenLabel
               << "\" (removed 1 object without a label, left by an object creation cut short)\n";
    } else if (removed > 1) {
        report << "mended token \"" << kTokenLabel << "\" (removed " << removed
               << " objects without a label, left by object creations cut short)\n";
    }
}

}  // namespace pnc::provisioning
