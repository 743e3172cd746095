/*
 * Sets the calling thread's name through pthreads.
 */
#include "platform/exec/ThreadName.h"

#include <pthread.h>

namespace pnc::platform {

void NameThisThread(const std::string& name) {
    // Linux takes 16 bytes including the terminator and refuses a longer name outright.
    constexpr std::size_t kMostCharacters = 15;
    ::pthread_setname_np(::pthread_self(), name.substr(0, kMostCharacters).c_str());
}

}  // namespace pnc::platform
