#pragma once

#include <cstdint>

namespace pnc::platform {

// A test setting, PNC_TEST_EXIT_AFTER_WRITE=N: the process ends with
// _exit(kExitStatus) right after the Nth token write (an object created,
// copied or destroyed, a key pair generated) or key-value store
// write of the first credential change after start. Tests stop the process
// at every write step of a change in turn to see what a power loss there
// leaves; without the setting the calls cost an atomic load. Likewise
// PNC_TEST_EXIT_AFTER_RECOVERY_WRITE=N ends it after the Nth write of the
// recovery at start, which finishes what an earlier end left; its writes are
// no credential change and never count for the first setting. Tests that
// start the components again over the same token and store, rather than the
// process, cut the process's power in its place (CutNext).
// Only the builds that run the tests have it (PNC_FAULT_POINTS); in any
// other its calls do nothing.
class WriteFaultPoint {
public:
    static constexpr int kExitStatus = 86;
    enum class Scope : std::uint8_t { kChange, kRecovery };

#ifdef PNC_FAULT_POINTS
    // Brackets one credential change; nested scopes (a factory reset's
    // revocations) count as the one change that encloses them.
    class Change {
    public:
        Change();
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
    };

    // Brackets the recovery at start.
    class Recovery {
    public:
        Recovery();
        ~Recovery();
        Recovery(const Recovery&) = delete;
        Recovery& operator=(const Recovery&) = delete;
    };

    // Called right after each token or store write has completed.
    static void WriteDone();

    // The next change or recovery to begin is cut right after its `writes`th
    // write, whatever the settings say: from then on every token or store
    // write of the process is refused before it is made, as after a power
    // loss, until PowerBack.
    static void CutNext(Scope scope, unsigned long writes);
    // Ends the cut, and drops a cut still to come.
    static void PowerBack();
    // Called right before each token or store write: whether it is refused,
    // the power having been cut since the last PowerBack.
    static bool Refuses();
#else
    // A bracket that counts nothing.
    class Bracket {
    public:
        Bracket() {}
        ~Bracket() {}
        Bracket(const Bracket&) = delete;
        Bracket& operator=(const Bracket&) = delete;
    };
    using Change = Bracket;
    using Recovery = Bracket;
    static void WriteDone() {}
    static constexpr bool Refuses() { return false; }
#endif
};

}  // namespace pnc::platform
