// The list of recent breaks (latency list): its block of the model-state file, the last
// section of the lattice block but one.
//
// Block: int32 count, then per entry the spring id (int64) and the break time (double), raw
// little-endian, oldest first.  A restore finds each spring through the spring id table; an
// entry whose spring is not there is dropped, since the latency test reads the position of
// every listed spring.

#include "lattice/lattice.h"

#include "facade/archive.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"

namespace voduzavavedur {

namespace {

constexpr std::uint64_t kEntryBytes = 16;

} // namespace

int Lattice::packForArchive(Archive& ar) {
    std::int32_t count = static_cast<std::int32_t>(latencyList_.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (const LatencyEntry& entry : latencyList_) {
            std::int64_t id = entry.spring != nullptr ? static_cast<std::int64_t>(entry.spring->id()) : -1;
            double time = entry.time;
            Archive::archiveInt64(ar, id);
            Archive::archiveDouble(ar, time);
        }
        return count;
    }
    if (count < 0)
        throw kavoro::Exception(QStringLiteral("Unable to restore the model state: the latency list count %1 is out "
                                               "of range; the file is damaged."),
                                count);
    ar.requireAvailable(static_cast<std::uint64_t>(count), kEntryBytes, "the latency list count");
    latencyList_.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        std::int64_t id = 0;
        double time = 0.0;
        Archive::archiveInt64(ar, id);
        Archive::archiveDouble(ar, time);
        SpringML* spring = springsById_.value(static_cast<std::uint64_t>(id), nullptr);
        if (spring != nullptr) latencyList_.append(LatencyEntry{time, spring});
    }
    return static_cast<int>(latencyList_.size());
}

} // namespace voduzavavedur
