#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace pnc::platform {

// One process's hold on SoftHSM2's token folder (directories.tokendir): an
// exclusive flock on the folder itself, so that no file in it that is
// removed or replaced ends the hold; `<folder>/pnc.lock` names the holder
// and the folder it locked while it holds it (SoftHsmTokenHolder), for
// whoever is refused.
// SoftHSM2 locks an object file only while it writes it, and each process
// keeps its own view of the token's objects: two processes that change one
// token undo each other's changes unseen. The hold ends with the object or
// with the process, however it ends.
// The lock follows the folder, SoftHSM2 its path: once the held folder is
// moved away and a copy put in its place, the holder's SoftHSM2 writes the
// copy (Displaced), and the copy, which names the holder, is refused to
// everyone else while the holder lives. A copy elsewhere (`cp -a var var2`)
// is a folder of its own: the pid file names the path the holder locked.
class SoftHsmTokenLock {
public:
    static constexpr const char* kFile = "pnc.lock";

    // Tries once, never waits. A folder that is a copy of a folder that a
    // living process holds (its pid file names them), put at the path that
    // process locked it at, is in use by that process.
    explicit SoftHsmTokenLock(std::string folder);
    ~SoftHsmTokenLock();
    // A copy would release the hold while the original still counts on it.
    SoftHsmTokenLock(const SoftHsmTokenLock&) = delete;
    SoftHsmTokenLock& operator=(const SoftHsmTokenLock&) = delete;
    SoftHsmTokenLock(SoftHsmTokenLock&& other) noexcept;
    SoftHsmTokenLock& operator=(SoftHsmTokenLock&&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Another process holds the folder.
    bool InUse() const { return m_holder.has_value(); }
    // "the token folder F is in use by process P" ("by another process" when
    // the pid file names no living process, or is gone), or "the token folder
    // F is a copy of the token folder D, which process P holds"; empty unless
    // InUse().
    std::string InUseText() const;
    // Why the folder could not be opened or locked; empty when held or in use.
    const std::string& Problem() const { return m_problem; }
    const std::string& Folder() const { return m_folder; }

    // Why this process may not change a token in a folder it holds: "the
    // token folder F no longer names the folder this process holds, which is
    // now D" once F names another folder than the one locked (the held one
    // moved away, a copy or nothing put in its place). Empty while each
    // folder this process holds is still named by its path, and in a process
    // that holds none.
    static std::string Displaced();

private:
    std::string m_folder;
    // The folder, locked.
    int m_fd = -1;
    // The pid file; -1 when it could not be opened, which costs only the holder's name.
    int m_pid_fd = -1;
    std::optional<pid_t> m_holder;
    // Where the holder holds the folder that this one is a copy of.
    std::optional<std::string> m_holder_folder;
    std::string m_problem;
};

}  // namespace pnc::platform
