/*
 * Keeps a fixed table of files to unlink, which the signal handler walks without locks or
 * allocation. A place goes from empty through writing to noted in add() and back in forget(), and
 * the handler acts on noted places alone.
 */
#include "pelmar005_64/temporaryfiles.h"

#include <QFile>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kavoro::temporaryfiles {

namespace {

constexpr std::size_t kPlaces = 8;

// One noted file.  A place is claimed by a compare-and-swap of state from empty to writing,
// filled, and published as noted; the signal handler only reads places that are noted.
struct Place {
    enum State : int { Empty = 0, Writing = 1, Noted = 2 };
    std::atomic<int> state{Empty};
    int folder = AT_FDCWD;
    char path[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

std::array<Place, kPlaces> places;

} // namespace

bool add(int folderDescriptor, const QByteArray& name) {
    // The size must stay below PATH_MAX because the terminating zero is copied too; a zero inside
    // the name would cut the path short.
    if (name.isEmpty() || name.size() >= PATH_MAX || name.contains('\0')) return false;
    for (Place& place : places) {
        int expected = Place::Empty;
        if (!place.state.compare_exchange_strong(expected, Place::Writing)) continue;
        place.folder = folderDescriptor;
        std::memcpy(place.path, name.constData(), static_cast<std::size_t>(name.size()) + 1);
        // The release store pairs with the handler's acquire load, so whoever sees Noted also sees
        // the folder and path written above.
        place.state.store(Place::Noted, std::memory_order_release);
        return true;
    }
    return false;
}

void forget(int folderDescriptor, const QByteArray& name) {
    for (Place& place : places) {
        if (place.state.load(std::memory_order_acquire) != Place::Noted || place.folder != folderDescriptor ||
            name != place.path)
            continue;
        int expected = Place::Noted;
        // The swap takes the place out of the handler's sight before its path is cleared; when two
        // calls forget the same file, one wins.
        if (place.state.compare_exchange_strong(expected, Place::Writing)) {
            place.path[0] = '\0';
            place.folder = AT_FDCWD;
            place.state.store(Place::Empty, std::memory_order_release);
        }
    }
}

bool add(const QString& path) { return add(AT_FDCWD, QFile::encodeName(path)); }

void forget(const QString& path) { forget(AT_FDCWD, QFile::encodeName(path)); }

void removeAllFromSignalHandler() {
    for (Place& place : places)
        if (place.state.load(std::memory_order_acquire) == Place::Noted) ::unlinkat(place.folder, place.path, 0);
}

} // namespace kavoro::temporaryfiles
