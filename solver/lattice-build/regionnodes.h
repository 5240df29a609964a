#pragma once
// What a fill of a seam or a finer resolution domain with brick replicas needs besides its
// shape: the replica scale, the values every new node carries and the records it answers to.

#include <cstdint>

namespace voduzavavedur {

class Seam;
struct ResolutionSpecification;

struct RegionFill {
    // Layer values from this one on belong to resolution domains.
    static constexpr std::int32_t kDomainLayerBase = 1000000;

    double scale = 1.0;              // m per brick unit: region resolution / brick spacing 0.2
    std::int32_t regionIndex = -1;   // the seam's index, or kDomainLayerBase + the domain's index
    double resolutionFactor = 1.0;   // region resolution / model resolution
    int material = 0;                // material index of the new nodes
    // The domain whose own exclusion region must not veto its nodes; null for seams.
    const ResolutionSpecification* domain = nullptr;
    // The seam whose top elevation follows its nodes; null for domains.  Not owned.
    Seam* seam = nullptr;
};

} // namespace voduzavavedur
