/*
 * Prints the program name, or nothing for null, flushes the message and aborts the process.
 */
#include "crashrecord.h"

#include <cstdio>
#include <cstdlib>

namespace didodave {

void raisePureVirtualException(const char* programName) noexcept {
    std::fprintf(stderr, "%s: pure virtual function call\n", programName != nullptr ? programName : "");
    std::fflush(stderr);
    std::abort();
}

} // namespace didodave
