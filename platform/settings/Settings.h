#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pnc::platform {

// Every PNC_* setting of the process with its default, read from the
// environment on each call so that tests can change them with setenv.
class Settings {
public:
    static std::string DataDir();
    static std::string EtcDir();
    // Joins a file name to EtcDir().
    static std::string EtcFile(const std::string& name);
    static std::string RuntimeDir();
    static std::string Pkcs11Module();
    // Empty: the first initialised token.
    static std::string TokenLabel();
    static std::string EcuIdFile();
    // Empty: the level the application asks for itself.
    static std::string LogLevel();
    // PNC_FAILED_ELEMENTS_KEPT: how many elements of failed creations a zorn
    // resource keeps, 5 unless set. A value that is no whole number from 0 to
    // 1000 gives 5 and a reason in `error`.
    static std::size_t FailedElementsKept(std::string& error);
#ifdef PNC_FAULT_POINTS
    // The test settings of the fault points (platform/faults), which only
    // the builds that run the tests have.
    // PNC_TEST_EXIT_AFTER_WRITE and PNC_TEST_EXIT_AFTER_RECOVERY_WRITE:
    // nothing when unset or not a positive number.
    static std::optional<unsigned long> TestExitAfterWrite();
    static std::optional<unsigned long> TestExitAfterRecoveryWrite();
    // PNC_TEST_FAIL_FOLDER_SYNC: true when it is "1".
    static bool TestFailFolderSync();
    // PNC_TEST_SLOW_STORE_SYNC: the milliseconds a store's syncs take
    // longer; nothing when unset or not a positive number.
    static std::optional<unsigned long> TestSlowStoreSync();
    // PNC_TEST_FAIL_TOKEN_SYNC and PNC_TEST_LOSE_UNSYNCED_OBJECTS: true when
    // they are "1".
    static bool TestFailTokenSync();
    static bool TestLoseUnsyncedObjects();
    // PNC_TEST_REFUSE_TOKEN_REMOVAL (nothing when unset or not a positive
    // number) and PNC_TEST_FAIL_STORE_REMOVAL (true when it is "1").
    static std::optional<unsigned long> TestRefuseTokenRemoval();
    static bool TestFailStoreRemoval();
    // PNC_TEST_FAIL_ACCEPT: the errors, by name and separated by commas, that
    // the REST servers' first accepts fail with; empty when unset.
    static std::string TestFailAccept();
#endif

    // The user PIN from PNC_TOKEN_PIN_FILE (preferred) or PNC_TOKEN_PIN.
    // Gives nothing and a reason in `error` when neither is set, the file
    // cannot be read, is no regular file of at most 64 KiB or is readable by
    // group or others. The caller owns the
    // secret and should wipe it after use.
    static std::optional<std::string> TokenPin(std::string& error);
    // Where TokenPin reads the PIN, for a line that names what to change:
    // "the file <PNC_TOKEN_PIN_FILE>", "PNC_TOKEN_PIN", or empty when neither
    // is set.
    static std::string TokenPinSource();
    // When PNC_TOKEN_PIN_FILE and PNC_TOKEN_PIN are both set, which one
    // TokenPin reads, as a line for the log; empty otherwise.
    static std::string TokenPinChoice();
    // The secret a REST client presents, from the file PNC_REST_SECRET_FILE
    // names (mode 0600). Gives nothing and a reason naming the setting in
    // `error` when it is not set, the file cannot be read, is no regular file
    // of at most 64 KiB, is readable by group or others, is empty, or holds
    // what the header cannot carry as it stands (anything but printable ASCII
    // without blanks or '%', or longer than a head line). Never logged.
    static std::optional<std::string> RestSecret(std::string& error);

private:
    static std::string Get(const char* name, const std::string& fallback);
    // The file's text without its trailing line ends; nothing and the reason
    // ("cannot be read", ...) in `problem` when it cannot be read, is no
    // regular file of a PIN's or secret's size, or group or others may access it.
    static std::optional<std::string> ReadPrivateFile(const std::string& file, std::string& problem);
};

}  // namespace pnc::platform
