/*
 * Reads the program's settings from PNC_ environment variables, with built-in defaults for some.
 * Lookups go through Get at the time of the call, so nothing is cached and a later change of the
 * environment is seen. Secrets kept in files pass through ReadPrivateFile, which TokenPin and
 * RestSecret share. Functions that can fail explain themselves through their reference parameter
 * and leave it alone on success.
 */
#include "platform/settings/Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

#include "platform/settings/RegularFile.h"

namespace pnc::platform {
namespace {

#ifdef PNC_FAULT_POINTS
// A whole number from 1 to 999999999; nothing for any other text.
std::optional<unsigned long> PositiveCount(const std::string& text) {
    // Nine digits fit even a 32-bit unsigned long, so stoul cannot overflow: "007" gives 7, while
    // "0" and "1e3" give nothing.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9) {
        return std::nullopt;
    }
    const unsigned long count = std::stoul(text);
    return count == 0 ? std::nullopt : std::optional<unsigned long>(count);
}
#endif

// A PIN or secret file is short; one far larger is no such file.
constexpr std::size_t kMaxPrivateFileBytes = 64 * 1024;
// The secret travels in one line of a request head, "Authorization: Bearer
// <secret>" and its line end, which servers bound to 8 KiB.
constexpr std::size_t kMaxHeadLineBytes = 8 * 1024;
// sizeof counts the closing zero byte, hence the - 1: the fixed text has 24 bytes, leaving 8192 -
// 24 = 8168 for the secret.
constexpr std::size_t kMaxRestSecretBytes = kMaxHeadLineBytes - (sizeof "Authorization: Bearer \r\n" - 1);

// Whether an Authorization header carries the secret as it stands: HTTP
// trims blanks around a header value and percent-decodes it, so a secret
// with blanks, tabs, '%' or bytes outside printable ASCII would arrive changed.
bool PresentableInHeader(const std::string& secret) {
    // Bytes from 0x80 up fail whether char is signed (below ' ') or unsigned (above '~').
    return secret.size() <= kMaxRestSecretBytes && std::all_of(secret.begin(), secret.end(), [](char byte) {
               return byte > ' ' && byte <= '~' && byte != '%';
           });
}

// Why a secret cannot be presented, as the end of a line naming its file; empty when it can.
std::string WhyNotPresentable(const std::string& secret) {
    // Checked first, since all_of holds for an empty secret and would let it through.
    if (secret.empty()) {
        return "is empty";
    }
    if (!PresentableInHeader(secret)) {
        return "holds a secret that \"Authorization: Bearer <secret>\" cannot carry as it stands: it must be "
               "printable ASCII without blanks or '%', at most " + std::to_string(kMaxRestSecretBytes) + " bytes";
    }
    return "";
}

}  // namespace

// A variable set to nothing counts as unset, so it cannot be used to blank out a default.
std::string Settings::Get(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? std::string(value) : fallback;
}

std::string Settings::DataDir() { return Get("PNC_DATA_DIR", "/var/lib/pnc"); }

std::string Settings::EtcDir() { return Get("PNC_ETC_DIR", "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/"); }

// Adds the slash only when it is missing: PNC_ETC_DIR=/tmp/etc and "a.json" give /tmp/etc/a.json.
std::string Settings::EtcFile(const std::string& name) {
    std::string dir = EtcDir();
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    return dir + name;
}

// Follows PNC_DATA_DIR unless set itself: with /tmp/x there, this is /tmp/x/run.
std::string Settings::RuntimeDir() { return Get("PNC_RUNTIME_DIR", DataDir() + "/run"); }

std::string Settings::Pkcs11Module() { return Get("PNC_PKCS11_MODULE", "/usr/lib/softhsm/libsofthsm2.so"); }

std::string Settings::TokenLabel() { return Get("PNC_TOKEN_LABEL", ""); }

std::string Settings::EcuIdFile() { return Get("PNC_ECU_ID_FILE", "/data/tamsk_ids/morva_string.bin"); }

std::string Settings::LogLevel() { return Get("PNC_LOG_LEVEL", ""); }

std::optional<std::string> Settings::ReadPrivateFile(const std::string& file, std::string& problem) {
    RegularFile read = RegularFile::Read(file, kMaxPrivateFileBytes);
    if (!read.IsRead()) {
        problem = read.Problem();
        return std::nullopt;
    }
    // The mode was taken from the opened file, so it belongs to the bytes just read. 0640 & 077
    // leaves 040 and is refused; 0400 passes as well as 0600.
    if ((read.Mode() & (S_IRWXG | S_IRWXO)) != 0) {
        problem = "is accessible to group or others (needs mode 0600)";
        return std::nullopt;
    }
    std::string text = read.TakeText();
    // Drops line ends only, so "1234\r\n" gives 1234 while trailing blanks stay part of the
    // secret. A file of nothing but line ends gives an empty text, not nullopt.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::size_t Settings::FailedElementsKept(std::string& error) {
    constexpr std::size_t kDefault = 5;
    constexpr std::size_t kMost = 1000;
    const std::string text = Get("PNC_FAILED_ELEMENTS_KEPT", "");
    if (text.empty()) {
        return kDefault;
    }
    std::size_t kept = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), kept);
    // from_chars accepts no leading blank or sign, "12x" stops before the end, a huge number is
    // out of range and 1001 exceeds kMost, so each of these gives 5. "0" is valid.
    if (failure != std::errc() || end != text.data() + text.size() || kept > kMost) {
        error = "PNC_FAILED_ELEMENTS_KEPT \"" + text + "\" is no whole number from 0 to " + std::to_string(kMost) +
                ", " + std::to_string(kDefault) + " are kept";
        return kDefault;
    }
    return kept;
}

#ifdef PNC_FAULT_POINTS
// Unset and malformed text both give nothing, so a mistyped count is ignored without a message.
std::optional<unsigned long> Settings::TestExitAfterWrite() { return PositiveCount(Get("PNC_TEST_EXIT_AFTER_WRITE", "")); }

std::optional<unsigned long> Settings::TestExitAfterRecoveryWrite() {
    return PositiveCount(Get("PNC_TEST_EXIT_AFTER_RECOVERY_WRITE", ""));
}

// Just the text "1" turns it on; "true" or "yes" does not.
bool Settings::TestFailFolderSync() { return Get("PNC_TEST_FAIL_FOLDER_SYNC", "") == "1"; }

std::optional<unsigned long> Settings::TestSlowStoreSync() {
    return PositiveCount(Get("PNC_TEST_SLOW_STORE_SYNC", ""));
}

bool Settings::TestFailTokenSync() { return Get("PNC_TEST_FAIL_TOKEN_SYNC", "") == "1"; }

bool Settings::TestLoseUnsyncedObjects() { return Get("PNC_TEST_LOSE_UNSYNCED_OBJECTS", "") == "1"; }

std::optional<unsigned long> Settings::TestRefuseTokenRemoval() {
    return PositiveCount(Get("PNC_TEST_REFUSE_TOKEN_REMOVAL", ""));
}

bool Settings::TestFailStoreRemoval() { return Get("PNC_TEST_FAIL_STORE_REMOVAL", "") == "1"; }

std::string Settings::TestFailAccept() { return Get("PNC_TEST_FAIL_ACCEPT", ""); }
#endif

std::optional<std::string> Settings::TokenPin(std::string& error) {
    const std::string file = Get("PNC_TOKEN_PIN_FILE", "");
    if (!file.empty()) {
        std::string problem;
        auto pin = ReadPrivateFile(file, problem);
        // A file that cannot be used is an error even when PNC_TOKEN_PIN is set: there is no
        // fallback to it.
        if (!pin) {
            error = "PIN file " + file + " " + problem;
        }
        return pin;
    }
    const std::string pin = Get("PNC_TOKEN_PIN", "");
    if (!pin.empty()) {
        return pin;
    }
    error = "no token PIN: set PNC_TOKEN_PIN_FILE or PNC_TOKEN_PIN";
    return std::nullopt;
}

// Must keep TokenPin's order, file before variable, or it would name the wrong source. The file is
// not opened here, so it may still prove unreadable.
std::string Settings::TokenPinSource() {
    const std::string file = Get("PNC_TOKEN_PIN_FILE", "");
    if (!file.empty()) {
        return "the file " + file;
    }
    return Get("PNC_TOKEN_PIN", "").empty() ? "" : "PNC_TOKEN_PIN";
}

std::string Settings::TokenPinChoice() {
    const std::string file = Get("PNC_TOKEN_PIN_FILE", "");
    if (file.empty() || Get("PNC_TOKEN_PIN", "").empty()) {
        return "";
    }
    return "the token PIN is read from PNC_TOKEN_PIN_FILE " + file + "; PNC_TOKEN_PIN is set too and not used";
}

std::optional<std::string> Settings::RestSecret(std::string& error) {
    const std::string file = Get("PNC_REST_SECRET_FILE", "");
    if (file.empty()) {
        error = "no REST client secret: set PNC_REST_SECRET_FILE";
        return std::nullopt;
    }
    std::string problem;
    std::optional<std::string> secret = ReadPrivateFile(file, problem);
    if (secret) {
        problem = WhyNotPresentable(*secret);
    }
    // By now problem holds either the read failure or the reason from WhyNotPresentable, so one
    // message serves both; it stays empty for a usable secret.
    if (!secret || !problem.empty()) {
        error = "REST client secret file " + file + " (PNC_REST_SECRET_FILE) " + problem;
        return std::nullopt;
    }
    return secret;
}

}  // namespace pnc::platform
