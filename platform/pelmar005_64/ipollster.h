#pragma once
// The poll an engine makes during long work, so that the program that loaded it can serve
// its own requests and ask the engine to stop.

namespace kavoro {

class IPollster {
public:
    // Serves the loading program; unless skipQuitCheck, raises when the program asked the
    // engine to quit.
    virtual void poll(bool skipQuitCheck) = 0;

protected:
    virtual ~IPollster() = default;
};

} // namespace kavoro
