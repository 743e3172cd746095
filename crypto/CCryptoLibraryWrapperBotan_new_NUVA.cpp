// Construction, the token connection and the searches every operation uses.
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"

#include <limits>
#include <stdexcept>

#include "platform/log/Logging.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/ObjectFinder.h"
#include "platform/settings/Settings.h"

namespace pnc::pnc_common {

namespace {

// Upper bound for one search: a token with 130 matching objects yields 100 handles, so a full
// result doesn't prove that nothing else matches.
constexpr std::size_t kMaxHandles = 100;

ara::log::Logger& WrapperLogger() {
    return ara::log::CreateLogger("2RYP", "Crypto lib wrapper new- based on Botan NUVA library");
}

// Collects the matches in one go and ends the search before returning. PKCS#11 allows one active
// search per session, so the next search on this session depends on finish() having run.
std::vector<unsigned long> FindHandles(Botan::PKCS11::Session& session, Botan::PKCS11::AttributeContainer& search) {
    Botan::PKCS11::ObjectFinder finder(session, search);
    auto handles = finder.find(kMaxHandles);
    finder.finish();
    return handles;
}

// Picks the first slot in the list, whatever else it holds. The exception for an empty list is
// thrown while the constructor of TEEConnection is at Step::Token, so it ends up there as a
// failure of that step.
CK_SLOT_ID FirstSlot(const std::vector<unsigned long>& slots, const Botan::PKCS11::Module& module) {
    if (slots.empty()) {
        const std::string label = platform::Settings::TokenLabel();
        throw std::out_of_range("no initialised token" + (label.empty() ? "" : " labelled \"" + label + "\"") +
                                " in PKCS#11 module " + module.path());
    }
    return slots.at(0);
}

}  // namespace

// Builds the connection in dependency order: module, slot, session, login, certificate store.
// Nothing is thrown to the caller, who has to look at m_ok before using any member.
CCryptoLibraryWrapperBotan_new_NUVA::TEEConnection::TEEConnection(TokenPin& pin) {
    using Step = TokenConnectionFailure::Step;
    // Moved forward just before each stage, so the handlers below know which one threw. If login
    // throws, step is Login, while module, slot and session are already set and the certificate
    // store is still null.
    Step step = Step::Module;
    try {
        m_module = std::make_unique<Botan::PKCS11::Module>("");
        step = Step::Token;
        m_slots = Botan::PKCS11::Slot::get_available_slots(*m_module, true);
        m_slot = std::make_unique<Botan::PKCS11::Slot>(*m_module, FirstSlot(m_slots, *m_module));
        step = Step::Session;
        // The false asks for a read-write session, which creating, relabelling and destroying
        // token objects needs.
        m_session = std::make_unique<Botan::PKCS11::Session>(*m_slot, false);
        step = Step::Login;
        m_session->login(Botan::PKCS11::UserType::User, pin.Get());
        step = Step::CertificateStore;
        m_certificate_store = std::make_unique<Botan::PKCS11::PKCS11_Certificate_Store>(*m_session, *m_module);
    } catch (const std::exception& e) {
        m_ok = false;
        m_failure = TokenConnectionFailure(step, e, platform::Settings::Pkcs11Module());
    } catch (...) {
        m_ok = false;
        m_failure = TokenConnectionFailure(step);
    }
    m_ok = m_ok && m_module && m_session && m_certificate_store;
}

// Opens no connection; the first Connect_tee does. The lambda keeps this object's address, which
// stays right because the class can't be copied.
CCryptoLibraryWrapperBotan_new_NUVA::CCryptoLibraryWrapperBotan_new_NUVA()
    : ConnectionReady([this](const std::string& operation) { return IsConnectionReady(operation); }),
      m_logger(WrapperLogger()),
      m_oid_domain_component("0.9.2342.19200300.100.1.25"),
      m_label_suffix_0("0"),
      m_label_suffix_1("1") {}

CCryptoLibraryWrapperBotan_new_NUVA::~CCryptoLibraryWrapperBotan_new_NUVA() = default;

bool CCryptoLibraryWrapperBotan_new_NUVA::Connect_tee() const {
    std::lock_guard<std::mutex> operation(m_mutex_operation);
    return Build_tee_connection();
}

// Shares one connection among all users by counting them. The first call opens it and sets the
// count to 1; a second call finds it open, skips the login and makes the count 2. A failed opening
// leaves the count as it was.
bool CCryptoLibraryWrapperBotan_new_NUVA::Build_tee_connection() const {
    std::lock_guard<std::mutex> connection(m_mutex_connection);
    // After the token refused the PIN, every further login would count against its retry counter.
    if (!m_tee_connected && !m_pin_refused) {
        OpenNewConnection();
    }
    // The count is 16 bits wide: one more use than it can hold is refused.
    if (m_tee_connected && m_connection_users < std::numeric_limits<std::uint16_t>::max()) {
        ++m_connection_users;
        return true;
    }
    if (m_tee_connected) {
        // Its caller still disconnects; that disconnect must not end a real use.
        ++m_refused_connects;
    }
    m_logger.LogInfo() << "Build_tee_connection" << " FAILED";
    return false;
}

void CCryptoLibraryWrapperBotan_new_NUVA::Disconnect_tee() {
    std::lock_guard<std::mutex> operation(m_mutex_operation);
    Destroy_tee_connection();
}

bool CCryptoLibraryWrapperBotan_new_NUVA::ReadTokenAgain() {
    std::lock_guard<std::mutex> operation(m_mutex_operation);
    return RebuildConnection();
}

// Leaves the user count alone, so disconnects still owed by current users keep matching their
// connects. It needs an open connection to replace, and the caller must already hold the operation
// lock.
bool CCryptoLibraryWrapperBotan_new_NUVA::RebuildConnection() const {
    std::lock_guard<std::mutex> connection(m_mutex_connection);
    if (!m_tee_connected || m_pin_refused) {
        return false;
    }
    OpenNewConnection();
    // A library that someone else initialised was not finalised when the old connection went, so
    // it may still hold its earlier view of the token. The result is false here although the new
    // connection is open and stays in use.
    if (m_tee_connected && !m_tee_connection->m_module->initialised_here()) {
        m_logger.LogWarn() << "Build_tee_connection: the PKCS#11 module stays loaded by another user; the token's "
                              "objects are not read again";
        return false;
    }
    return m_tee_connected;
}

void CCryptoLibraryWrapperBotan_new_NUVA::OpenNewConnection() const {
    // A new connection's handles are its own. The old connection goes first,
    // so that the library is finalised and reads the token's files when it is
    // initialised again.
    m_token_objects.Clear();
    // The explicit reset matters: with the assignment alone, the new connection would be
    // constructed before the old one was destroyed.
    m_tee_connection.reset();
    m_tee_connection = std::make_unique<TEEConnection>(m_pin);
    m_tee_connected = m_tee_connection->m_ok;
    ReportConnectionOutcome(*m_tee_connection);
}

// Settles refused connects before real ones. With 65535 users and one refused connect, the next
// disconnect takes the refused count from 1 to 0 and the users stay at 65535; the one after that
// makes them 65534.
void CCryptoLibraryWrapperBotan_new_NUVA::Destroy_tee_connection() {
    std::lock_guard<std::mutex> connection(m_mutex_connection);
    if (m_refused_connects > 0) {
        --m_refused_connects;
    } else if (m_connection_users > 0) {
        --m_connection_users;
    }
    // Also reached by a disconnect without a matching connect: the count stays at 0 instead of
    // wrapping round, and clearing again does no harm.
    if (m_connection_users == 0) {
        m_token_objects.Clear();
        m_tee_connection.reset();
        m_tee_connected = false;
    }
}

void CCryptoLibraryWrapperBotan_new_NUVA::ReportConnectionOutcome(const TEEConnection& connection) const {
    if (connection.m_ok) {
        // Forgetting the last line lets the same cause be logged again if it returns after a
        // working connection.
        m_reported_failure.clear();
        return;
    }
    const TokenConnectionFailure& failure = connection.m_failure;
    // A failure without a setting is logged at info level every time and changes neither the
    // refused-PIN flag nor the remembered line.
    const std::string setting = failure.Setting();
    if (setting.empty()) {
        m_logger.LogInfo() << "Build_tee_connection: " << failure.Reason();
        return;
    }
    m_pin_refused = failure.PinRefused();
    // Every use of the token meets the same cause again: one line says it until it changes.
    std::string line = failure.Reason();
    if (m_pin_refused) {
        line += " (the token refused the user PIN; no further login until the process restarts)";
    }
    line += "; check " + setting;
    if (m_pin_refused) {
        // Both settings may be set, or a start script may name a PIN file: say which one the token refused.
        line += " (the PIN came from " + platform::Settings::TokenPinSource() + ")";
    }
    if (line != m_reported_failure) {
        m_logger.LogError() << "Build_tee_connection: " << line;
        m_reported_failure = line;
    }
}

// Reads only the flag and makes no token call. It takes the connection lock itself, so code
// already holding that lock would deadlock by calling it, directly or through ConnectionReady.
bool CCryptoLibraryWrapperBotan_new_NUVA::IsConnectionReady(const std::string& operation) const {
    std::lock_guard<std::mutex> connection(m_mutex_connection);
    if (!m_tee_connected) {
        m_logger.LogInfo() << "CCryptoLibraryWrapperBotan_new_NUVA::" << operation
                           << " TEE_CONN_ERROR: Lib not ready to use!";
    }
    return m_tee_connected;
}

// Like the other searches, it uses the session without checking that there is one, so the caller
// must have found the connection ready and must keep the operation lock meanwhile.
std::vector<unsigned long> CCryptoLibraryWrapperBotan_new_NUVA::FindByClass(ObjectClass object_class) const {
    Botan::PKCS11::AttributeContainer search(object_class);
    return FindHandles(*m_tee_connection->m_session, search);
}

// An empty template sets no condition, so objects of all classes share the one limit of 100
// handles.
std::vector<unsigned long> CCryptoLibraryWrapperBotan_new_NUVA::FindAll() const {
    Botan::PKCS11::AttributeContainer search;
    return FindHandles(*m_tee_connection->m_session, search);
}

std::vector<unsigned long> CCryptoLibraryWrapperBotan_new_NUVA::FindByLabel(
    ObjectClass object_class, const std::vector<uint8_t>& label_value) const {
    Botan::PKCS11::AttributeContainer search(object_class);
    search.add_binary(CKA_LABEL, label_value);
    return FindHandles(*m_tee_connection->m_session, search);
}

// An empty result has two meanings here: no object carries the label, or the text could not be
// converted and no search was made.
std::vector<unsigned long> CCryptoLibraryWrapperBotan_new_NUVA::FindByLabelText(ObjectClass object_class,
                                                                               const std::string& label) const {
    bool converted = false;
    const auto label_value = Botan::PKCS11::Object::parse_key_id(label, converted);
    return converted ? FindByLabel(object_class, label_value) : std::vector<unsigned long>{};
}

// Cached objects could otherwise outlive the token objects they were read from. Clearing before
// the change rather than after also covers a change that fails halfway.
void CCryptoLibraryWrapperBotan_new_NUVA::TokenObjectsChanging() const { m_token_objects.Clear(); }

std::string CCryptoLibraryWrapperBotan_new_NUVA::LabelTextOf(unsigned long handle) const {
    std::string text;
    ParseLabelAttributeFromSVtoString(
        Botan::PKCS11::Object(*m_tee_connection->m_session, handle).get_attribute_value(CKA_LABEL), text);
    return text;
}

const char* CCryptoLibraryWrapperBotan_new_NUVA::OutcomeText(bool ok) {
    return ok ? "SUCCESSFULLY!" : "FAILLED!";
}

const char* CCryptoLibraryWrapperBotan_new_NUVA::ObjectClassName(ObjectClass object_class) {
    switch (object_class) {
        case ObjectClass::Certificate: return "Certificate";
        case ObjectClass::PublicKey: return "PublicKey";
        case ObjectClass::PrivateKey: return "PrivateKey";
        default: return "Error Unknow ObjectClass type";
    }
}

}  // namespace pnc::pnc_common
