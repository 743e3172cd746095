#pragma once

#include <string>

namespace pnc::test {

// Fails a chosen call that SoftHSM2 or the key-value store makes on its
// files, in the C library's place, as a medium that fails there does: the
// library above sees the call fail and reacts as it does on such a medium.
// A test program that links this library gets its remove, open, fflush,
// fclose, fsync, fdatasync, syncfs, write and rename ahead of the C
// library's, also for a
// PKCS#11 module it loads later; until Fail nothing is failed, at the cost
// of one atomic load a call.
class SystemCallFaults {
public:
    enum class Call {
        // remove() of a token object file (<uuid>.object, not token.object):
        // it fails and the file stays.
        kObjectRemoval,
        // remove() of a token object file whose lock file (<uuid>.lock) is
        // gone: the object file goes, and SoftHSM2's removal of the lock
        // file fails after it.
        kLockLoss,
        // open() that would create a token object file: it fails, as a
        // full disk or inode table makes it fail.
        kObjectCreation,
        // fflush() or fclose() of a token object file with output pending:
        // the output is lost and the call fails, as a full disk makes the
        // write fail that the C library makes there on SoftHSM2's behalf.
        // Counted by object file: the one chosen loses every write.
        kObjectWrite,
        // fsync(), fdatasync() or syncfs() of a file or folder in the folder.
        kSync,
        // write() to a file in the folder.
        kWrite,
        // rename() of a file in the folder.
        kRename,
    };

    // Counts the calls of the kind on files in `folder` (or the folder
    // itself) from 1 on and fails the one numbered `nth` with `error`; with
    // `later_ones` every one after it as well.
    static void Fail(Call call, int error, const std::string& folder, unsigned long nth, bool later_ones);
    // Nothing fails any more.
    static void Stop();
    // The calls (object files, for kObjectWrite) counted since Fail.
    static unsigned long Counted();
    // The kind in words ("a token object removal").
    static const char* Name(Call call);
};

}  // namespace pnc::test
