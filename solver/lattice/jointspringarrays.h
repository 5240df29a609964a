#pragma once
// The arrays the force-displacement step reads for the joint springs of the common case, in a
// step of joint springs alone.
//
// For each position of the lattice's spring list the arrays hold either the number of a row
// (the rock spring's cross-section and lattice stiffness for the spring's pair of end materials
// and resolution factors) or kGeneral: the spring takes the checks of the plain joint visit
// (no joint, inactive, on a removed core's boundary, of a sub-lattice, with a spring model, a
// fluid joint, a fixed normal, a flat joint, multipliers not drawn, or between two anisotropic
// materials).  What the plain visit otherwise works out spring by spring from the end nodes'
// materials and resolution factors and from the spring's own links, a visit from a row reads
// from the row, and it takes the end nodes from the force gather's incidence list, which holds
// them for every spring already.  The joint's values and state, the spring's live state and the
// nodes' motion and removed-core flags are read live by every visit.
//
// A spring given a row is marked (SpringML::jointRowCurrent), and every write of a spring
// field the row or the checks depend on clears the mark (ends, broken state, face area,
// contact point, spring model, joint record, flat joint, fixed normal, fluid joint,
// multipliers); a visit checks the mark, the spring's general-way flags and ends and, on any
// difference, leaves the spring to the plain visit's checks from then on, so a change made
// between steps never reaches a step through a stale row.  Those checks are made only while
// something may have changed, as for the other arrays: a step that checked every spring vouches
// for them until a spring write that may take a spring off its row (Spring::noteRowStateWrite).
// The end nodes' materials and resolution factors are not checked spring by spring: a write of
// one (Node::keyWrites) or a reported change of the node array rebuilds the arrays before the
// next step, as do a change of the material tables or the record base, a spring list or node
// array of another length, a reported change of the spring list, a rebuilt list of ends or
// many dropped springs.

#include "lattice/rowarrays.h"

#include <cstdint>

namespace voduzavavedur {

class Global;
class Lattice;
struct SpringMechRecord;

// What the plain joint visit works out from a spring's end nodes' materials and resolution
// factors, formed as it forms them.
struct JointSpringRow {
    double area = 0.0;             // m2, the rock spring's cross-section
    double normalStiffness = 0.0;  // N/m, its lattice stiffness
};

class JointSpringArrays : public rowbuild::RowArrays<JointSpringRow> {
public:
    using Row = JointSpringRow;

    // Makes the arrays ready for a step of lattice under global's tables: rebuilds them when
    // they are missing or stale (see above).  base is the step's record base (stiffness factor
    // and area scale); ends holds end 1 and end 2 of every spring position, current for the
    // step (the force gather's incidence list), and stays the arrays' end indices during it;
    // endsBuild counts the builds of that list.  Springs whose variability multipliers were
    // never drawn get them drawn here, as their first visit would.
    void prepare(Lattice& lattice, const Global& global, const SpringMechRecord& base, const std::uint32_t* ends,
                 std::uint64_t endsBuild);

    // Number of spring positions with a row.
    qsizetype jointCount() const { return rowedCount(); }

private:
    void build(Lattice& lattice, const Global& global, const SpringMechRecord& base);
};

} // namespace voduzavavedur
