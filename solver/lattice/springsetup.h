#pragma once
// The part of a spring visit's set-up that comes from the end nodes' materials, shared by the
// lattice's own set-up (Lattice::setUpSpring) and the sub-lattice's spring update, whose nodes
// belong to another container but whose materials index the same parameter rows.

#include <vector>

namespace voduzavavedur {

class LatticeMaterialParameters;
class Node;
class SpringData;
struct MaterialRecord;
struct SpringMechRecord;

// Fills area, stiffness, strengths (with the anisotropy correction where both materials carry
// it), thermal expansion, strength ratio and shear modulus of record for spring between n1 and
// n2, from rows (the per-material parameter rows), materials, constants (the 17 lattice
// constants) and resolution (m).  record.length, record.normal, halfStiffnessFactor and
// areaScale must be set first.
void setUpSpringMaterial(const LatticeMaterialParameters& rows, SpringMechRecord& record, const SpringData& spring,
                         const Node& n1, const Node& n2, const std::vector<MaterialRecord>& materials,
                         const double* constants, double resolution);

// The normal stiffness (N/m) setUpSpringMaterial gives spring of length (m) before the
// anisotropy correction: mean Young's-modulus slot x face area / length x the bulk stiffness
// constant for an intact facet that crosses no joint, the lattice form otherwise.
double springNormalStiffness(const LatticeMaterialParameters& rows, const SpringData& spring, const Node& n1,
                             const Node& n2, const std::vector<MaterialRecord>& materials, const double* constants,
                             double halfStiffnessFactor, double length);

} // namespace voduzavavedur
