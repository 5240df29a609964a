/*
 * Keeps paths in a fixed static table, so that a signal handler can read them without locks or
 * allocation. add takes a place from Empty through Writing to Noted, and forget takes it back the
 * same way; removeAllFromSignalHandler acts on Noted places and leaves the table unchanged.
 */
#include "kernel/temporaryfiles.h"

#include <QFile>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace voduzavavedur::temporaryfiles {

namespace {

constexpr std::size_t kPlaces = 8;

// One noted path.  A place is claimed by a compare-and-swap of state from empty to writing,
// filled, and published as noted; the signal handler only reads places that are noted.
struct Place {
    enum State : int { Empty = 0, Writing = 1, Noted = 2 };
    std::atomic<int> state{Empty};
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

std::array<Place, kPlaces> places;

} // namespace

bool add(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    // The terminating zero must fit as well, so PATH_MAX - 1 bytes is the longest path. An
    // embedded zero would make unlink see a shorter, different path.
    if (bytes.isEmpty() || bytes.size() >= PATH_MAX || bytes.contains('\0')) return false;
    for (Place& place : places) {
        int expected = Place::Empty;
        if (!place.state.compare_exchange_strong(expected, Place::Writing)) continue;
        std::memcpy(place.path, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
        // The release store pairs with the acquire loads: whoever sees Noted also sees the
        // complete path.
        place.state.store(Place::Noted, std::memory_order_release);
        return true;
    }
    return false;
}

void forget(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    for (Place& place : places) {
        // The loop goes on after a match, so a path noted twice is cleared from both places.
        if (place.state.load(std::memory_order_acquire) != Place::Noted || bytes != place.path) continue;
        int expected = Place::Noted;
        if (place.state.compare_exchange_strong(expected, Place::Writing)) {
            place.path[0] = '\0';
            place.state.store(Place::Empty, std::memory_order_release);
        }
    }
}

void removeAllFromSignalHandler() {
    for (Place& place : places)
        if (place.state.load(std::memory_order_acquire) == Place::Noted) ::unlink(place.path);
}

} // namespace voduzavavedur::temporaryfiles
