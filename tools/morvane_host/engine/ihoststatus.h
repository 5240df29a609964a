#pragma once
// How the engine's run ended, for the console program that loaded it.

namespace morvanehost {

class IHostStatus {
public:
    // 0 while input ran without an unexpected error; 1 after one; 2 after an interrupt.
    virtual int exitCode() const = 0;

protected:
    virtual ~IHostStatus() = default;
};

} // namespace morvanehost
