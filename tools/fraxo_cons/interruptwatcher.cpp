#include "interruptwatcher.h"

#include "pelmar005_64/temporaryfiles.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fraxocons {

namespace {

int signalPipe[2] = {-1, -1};
// Set by a signal, cleared when the event loop reads it.
std::atomic<int> untakenSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used inside a signal handler");

void onSignal(int signal) {
    // The launcher of an MPI job follows its SIGTERM with SIGKILL a moment later, and a second
    // signal ends the program here: the program's temporary files go at once.  A process still
    // writing or reading them then fails that step and stops as interrupted.
    kavoro::temporaryfiles::removeAllFromSignalHandler();
    if (untakenSignal.exchange(1) != 0) {
        static const char text[] = "*** Interrupted again before the first interrupt could be taken: the program "
                                   "ends at once.\n";
        [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(130);
    }
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing can be done about a full pipe here; the signals already written are enough.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void installHandler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

InterruptWatcher::InterruptWatcher(std::function<void(int)> onInterrupt) : onInterrupt_(std::move(onInterrupt)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    for (int fd : signalPipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InterruptWatcher::readSignal);
    installHandler(SIGINT, onSignal);
    installHandler(SIGTERM, onSignal);
}

InterruptWatcher::~InterruptWatcher() {
    if (!notifier_) return;
    installHandler(SIGINT, SIG_DFL);
    installHandler(SIGTERM, SIG_DFL);
    delete notifier_;
    for (int& fd : signalPipe) {
        ::close(fd);
        fd = -1;
    }
}

void InterruptWatcher::readSignal() {
    untakenSignal.store(0);
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) onInterrupt_(byte);
}

} // namespace fraxocons
