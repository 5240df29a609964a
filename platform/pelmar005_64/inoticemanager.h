#pragma once
// The engine's change notices as the loading program sees them.

namespace kavoro {

class INoticeManager {
public:
    // How often (ms) the program should ask for changes while the engine runs.
    virtual unsigned getUpdateInterval() const = 0;

protected:
    virtual ~INoticeManager() = default;
};

} // namespace kavoro
