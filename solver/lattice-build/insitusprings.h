#pragma once
// The initial force that an in-situ stress field puts on a spring before the first step: the
// traction on a Voronoi spring's facet, or the uniaxial-strain normal force of an area-free
// lattice spring, with the stress taken at the spring's mid elevation.  A seam's field marks
// the springs it sets, so that the model's field applied afterwards leaves them alone.  A
// sub-lattice spring also takes the load of the pore pressure that a depletion took from its
// end nodes (NodeSB::depletionPressure).

#include "lattice/insitustress.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur {

class Node;
class SpringData;
struct MaterialRecord;

// What every spring of one application reads besides its own nodes.
struct InSituSpringContext {
    const std::vector<MaterialRecord>* materials = nullptr;  // borrowed; by node material index
    double resolution = 0.0;          // m, the lattice node spacing
    double normalStiffnessConstant = 1.42;  // lattice constant 5
};

// Sets the force of spring, with end nodes n1 and n2, from field taken at its mid elevation
// less referenceZ (m), and shares it over the flat-joint contacts.  Leaves the spring alone
// when it crosses an open joint (aperture above 0) or when neither end node lies in seam
// layer; otherwise marks it with the seam-stress flag.
void applySeamStressToSpring(SpringData& spring, const Node& n1, const Node& n2, const InSituSpringContext& context,
                             double referenceZ, std::int32_t layer, const InSituStress& field);

// Counts the spring at both end nodes (their spring count), then sets its force from field
// unless a seam set it already or it crosses an open joint.
void applyModelStressToSpring(SpringData& spring, Node& n1, Node& n2, const InSituSpringContext& context,
                              const InSituStress& field);
// The same without counting: for a spring loaded again, which its end nodes counted before.
void loadModelStressOnSpring(SpringData& spring, const Node& n1, const Node& n2, const InSituSpringContext& context,
                             const InSituStress& field);

} // namespace voduzavavedur
