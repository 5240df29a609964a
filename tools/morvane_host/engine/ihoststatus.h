#pragma once
// What the engine and the console program that loads it tell each other beyond the engine
// interfaces: how the run ended, and whether typed input has ended.

namespace morvanehost {

class IHostStatus {
public:
    // 0 while input ran without an unexpected error; 1 after one; 2 after an interrupt.
    virtual int exitCode() const = 0;

protected:
    virtual ~IHostStatus() = default;
};

// A console that can tell when its typed input has ended, so that the engine stops before it
// would take the end for an empty line.
class IInputEnd {
public:
    // True when no further line will come; may wait until one does.
    virtual bool inputEnded() = 0;

protected:
    virtual ~IInputEnd() = default;
};

} // namespace morvanehost
