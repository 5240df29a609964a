#pragma once
// A pause for a thread that polls a flag another thread sets: it frees the core's resources
// for its sibling thread and saves power, where a plain busy loop would not.

#if !(defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
#include <thread>
#endif

namespace kavoro {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#else
    std::this_thread::yield();
#endif
}

} // namespace kavoro
