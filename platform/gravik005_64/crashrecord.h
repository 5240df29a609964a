#pragma once
// The crash record of the desktop program on this platform: a line on standard error that names
// the program and what went wrong, then an abnormal end (SIGABRT), so that the exit status and
// a core dump show the crash.

namespace didodave {

// Ends the process after a call of a pure virtual function, naming programName (UTF-8).
[[noreturn]] void raisePureVirtualException(const char* programName) noexcept;

} // namespace didodave
