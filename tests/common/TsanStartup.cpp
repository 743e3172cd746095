// Linked into every test program of the ThreadSanitizer build.
//
// Botan makes its pool of locked memory and its system random number
// generator (with the descriptor of /dev/urandom) on first use, as
// function-local statics. The library is not instrumented, so a second thread
// that finds them made reads the static's guard unseen, and its first use
// looks like a race with the construction (the pool's mutex, its pages; the
// generator's descriptor) on the thread that came first. Both are made here,
// on the main thread before any test starts a thread, which orders them before
// every use. Programs that do not link Botan have nothing to make.
#include <dlfcn.h>

namespace {

const bool kBotanStaticsMade = [] {
    using Instance = void* (*)();
    const char* const names[] = {
        "_ZN5Botan15mlock_allocator8instanceEv",  // Botan::mlock_allocator::instance()
        "_ZN5Botan10system_rngEv",                // Botan::system_rng()
    };
    for (const char* name : names) {
        if (const auto instance = reinterpret_cast<Instance>(::dlsym(RTLD_DEFAULT, name))) {
            instance();
        }
    }
    return true;
}();

}  // namespace
