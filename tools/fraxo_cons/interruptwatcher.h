#pragma once
// Turns SIGINT and SIGTERM into a call on the event loop.  The signal handler only writes one
// byte to a socket pair (the one thing it may safely do); a socket notifier reads it on the
// main thread, where the kernel's cancel flag may be set.  The solver processes events at its
// cancellation points, so a run stops at the next of them.
//
// A wait that never reaches the event loop would keep the byte unread and the signal without
// effect: a second SIGINT or SIGTERM that comes while the first is still unread ends the
// program at once with status 130, writing nothing more.  Every signal first removes the
// temporary files the kernel noted (kernel/temporaryfiles.h).

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace fraxocons {

class InterruptWatcher : public QObject {
public:
    // Installs the handlers; onInterrupt runs on the event loop once per signal received.
    explicit InterruptWatcher(std::function<void(int signal)> onInterrupt);
    // Restores the default handlers and closes the socket pair.
    ~InterruptWatcher() override;

    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // True when the handlers are in place.
    bool isActive() const { return notifier_ != nullptr; }

private:
    void readSignal();

    std::function<void(int)> onInterrupt_;
    QSocketNotifier* notifier_ = nullptr;   // a child of this object
};

} // namespace fraxocons
