#pragma once
// What a call of a pure virtual function reaches.  The base library stands in for the C++
// runtime's own entry for such calls, which prints a line and terminates, so that a program
// can install a handler of its own before anything else runs.

namespace kavoro {

using PureCallHandler = void (*)();

// Installs handler for every later pure virtual call of the process and returns the one it
// replaces; null gives back the runtime's line and terminate.  A handler must not return.
PureCallHandler setPureCallHandler(PureCallHandler handler) noexcept;

} // namespace kavoro
