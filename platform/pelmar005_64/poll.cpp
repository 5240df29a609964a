/*
 * Asks check_ until it first refuses or interrupt() is called.
 */
#include "poll.h"

namespace kavoro {

bool Poll::poll() {
    if (isInterrupted()) return false;
    if (check_ && !check_()) {
        interrupt();
        return false;
    }
    return true;
}

} // namespace kavoro
