#pragma once
// The parallel containers of the sub-lattice grid: its zones by index and a list of
// sub-lattice springs.  Neither owns its elements (the grid owns zones, zones own springs).

#include "lattice/latticelist.h"
#include "lattice/multicontainer.h"

#include <cstdint>
#include <stdexcept>

namespace voduzavavedur {

namespace sublattice {
// Elements per chunk of the per-thread collectors.
inline constexpr std::uint64_t kCollectorChunk = 1000;
// The failure of an index outside a sub-lattice container.
[[noreturn]] inline void badIndex() { throw std::out_of_range("invalid vector<T> subscript"); }
} // namespace sublattice

class SpringSB;
class ZoneSB;

// The zones of a grid; a zone's index is its position.
class ZoneVector final : public MultiContainer<ZoneSB*, LatticeVector<ZoneSB*>> {
public:
    ZoneVector() = default;
    // Releases the vector, not the zones.
    ~ZoneVector() override = default;

    // Runs body(vector, position, first, second) once per zone, one zone at a time per
    // thread, for zone passes whose cost varies too much between zones for chunks of several.
    // Failures are rethrown as runParallel does.
    template <class Body, class A, class B>
    void forEachZone(Body&& body, A first, B second, bool parallelAllowed = true,
                     kavoro::ThreadPool* pool = kavoro::ThreadPool::global_) {
        const std::uint64_t previous = chunkSize();
        // With a chunk size of 1 every chunk holds exactly one zone.
        setChunkSize(1);
        try {
            runParallel([&](MultiContainer& c, Position begin, Position end, int, int) {
                auto& zones = static_cast<ZoneVector&>(c);
                for (Position p = begin; p < end; ++p) body(zones, p, first, second);
            }, parallelAllowed, pool);
        } catch (...) {
            setChunkSize(previous);
            throw;
        }
        setChunkSize(previous);
    }
};

// Sub-lattice springs in insertion order.
class SpringVectorSB final : public MultiContainer<SpringSB*, LatticeVector<SpringSB*>> {
public:
    SpringVectorSB() = default;
    // Releases the vector, not the springs.
    ~SpringVectorSB() override = default;
};

} // namespace voduzavavedur
