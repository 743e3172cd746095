// Linked into every test program of the ThreadSanitizer build.
//
// Botan makes its pool of locked memory on first use, as a function-local
// static. The library is not instrumented, so a second thread that finds the
// pool made reads the static's guard unseen, and its first use of the pool
// looks like a race with the pool's construction (the pool's mutex, its
// pages) on the thread that came first. The pool is made here, on the main
// thread before any test starts a thread, which orders it before every use.
// Programs that do not link Botan have nothing to make.
#include <dlfcn.h>

namespace {

const bool kBotanPoolMade = [] {
    using Instance = void* (*)();
    const char* const name = "_ZN5Botan15mlock_allocator8instanceEv";  // Botan::mlock_allocator::instance()
    if (const auto instance = reinterpret_cast<Instance>(::dlsym(RTLD_DEFAULT, name))) {
        instance();
    }
    return true;
}();

}  // namespace
