#include "purecall.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace {

std::atomic<kavoro::PureCallHandler> installed{nullptr};

} // namespace

kavoro::PureCallHandler kavoro::setPureCallHandler(PureCallHandler handler) noexcept {
    return installed.exchange(handler);
}

// The slot of every pure virtual function in a vtable points here.  The base library is loaded
// before the C++ runtime, so this definition is the one every module of the process reaches.
extern "C" void __cxa_pure_virtual() {
    if (const kavoro::PureCallHandler handler = installed.load()) handler();
    std::fputs("pure virtual method called\n", stderr);
    std::terminate();
}
