#pragma once
// The arrays the force-displacement step reads for the flat-joint springs of the common case.
//
// For each position of the lattice's spring list the arrays hold either the number of a row of
// constants (cross-section, stiffness, tensile force and shear factor of the spring's pair of
// end materials and resolution factors) and the spring's flat joint, or kGeneral: the spring
// takes the visit of the spring loop (no flat joint, broken, unbreakable, crossing a joint, a
// facet, a spring model or a fluid joint, a fixed normal, multipliers not drawn, inactive, on a
// removed core's boundary, of a sub-lattice, or between two anisotropic materials).  A row
// follows from the end nodes' materials and resolution factors and the step's table of material
// pairs alone, so springs alike in these share it.  The end node indices are those of the force
// gather's incidence list, which holds them for every spring already.
//
// A spring given a row is marked (SpringML::flatJointRowCurrent), and every write of a spring
// field the row or the visit's checks depend on clears the mark (ends, broken state, face area,
// contact point, spring model, joint record, flat joint, fixed normal, fluid joint,
// multipliers); a visit checks the mark, the spring's general-way and unbreakable flags and
// ends and, on any difference, leaves the spring to the visit of the spring loop from then on,
// so a change made between steps never reaches a step through a stale row.  Those checks are
// made only while something may have changed, as for the intact-rock arrays: a step that
// checked every spring vouches for them until a spring write that may take a spring off its row
// (Spring::noteRowStateWrite), and the steps between read nothing of a spring with a row but
// its live state, taking its flat joint from the arrays.  The end nodes' removed-core flags and
// the ring's size are checked by every visit.  The ring itself (its size, broken contacts,
// forces, arms) and the nodes' velocities, spins and intact-spring counts are read live by
// every visit; the ends' positions only by the steps that form the spans' geometry anew (see
// keptGeometry).
// The end nodes' materials and resolution factors are not checked spring by spring: a write of
// one (Node::keyWrites) or a reported change of the node array rebuilds the arrays before the
// next step, as do a change of the material-pair table or the record base, a spring list or
// node array of another length, a reported change of the spring list, a rebuilt list of ends or
// many dropped springs.
//
// The spring objects stay the owners of every value: the arrays only cache what the tables and
// the nodes give, and the address of each spring's flat joint, which the spring's mark vouches
// for (a spring given another flat joint loses its mark).

#include "lattice/latticecontainers.h"
#include "lattice/rowarrays.h"
#include "ostrel005_64/vect.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur {

class FlatJoint;
class Global;
class Lattice;
struct SpringMechRecord;

// What a visit of a flat-joint spring needs beyond the spring's, the ring's and the nodes'
// live values, each formed as the plain set-up forms it.
struct FlatJointRow {
    double area = 0.0;                  // m2, cross-section
    double normalStiffness = 0.0;       // N/m
    double tensileStrengthForce = 0.0;  // N
    double shearFactor = 0.0;           // a contact's shear over tensile strength
};

// The span of a flat-joint spring as its plain set-up and its visit from the arrays read it:
// its ends' relative velocity, its length and its unit vector from end 2 towards end 1.
struct FlatJointSpan {
    kavoro::DVect dv;      // m/s, end 1 minus end 2
    double length = 0.0;   // m
    kavoro::DVect normal;  // zero for coincident ends
};

class FlatJointArrays : public rowbuild::RowArrays<FlatJointRow> {
public:
    using Row = FlatJointRow;

    // Makes the arrays ready for a step of lattice under global's tables, with lattice's table
    // of material pairs made for the step: rebuilds them when they are missing or stale (see
    // above).  base is the step's record base (stiffness factor and area scale); ends holds
    // end 1 and end 2 of every spring position, current for the step (the force gather's
    // incidence list), and stays the arrays' end indices during it; endsBuild counts the builds
    // of that list.  Springs whose variability multipliers were never drawn get them drawn
    // here, as their first visit would.  A step that checks the springs (checksSprings) checks
    // the mark, the general-way and unbreakable flags and the ends of each spring with a row.
    // The step keeps its spans' geometry for the next (see geometryKept).
    void prepare(Lattice& lattice, const Global& global, const SpringMechRecord& base, const std::uint32_t* ends,
                 std::uint64_t endsBuild);

    // Per spring position: the flat joint of a spring given a row (null for the others).
    FlatJoint* const* flatJoints() const { return flats_.data(); }
    // Number of spring positions with a row.
    qsizetype flatJointCount() const { return rowedCount(); }

    // The steps of a run leave the nodes' positions where they are, so the length and unit
    // vector of a span, its root and quotients, are those of the step before.  Each flat joint
    // with a row keeps its span's geometry as the step that formed it found the ends
    // (FlatJoint::spanGeometry): read by the step prepared when it holds for every spring with
    // a row (geometryKept), which then reads only its ends' velocities; else formed and written
    // by it (formsGeometry), and kept for the steps after it once its loop went through every
    // position (noteGeometryFormed).  It holds while no node position was written (Node::
    // settlePositionWrites gives the same epoch) and the rows were not built again.
    bool geometryKept() const { return geometryKept_; }
    bool formsGeometry() const { return formsGeometry_; }
    void noteGeometryFormed() {
        if (!formsGeometry_) return;
        geometryEpoch_ = stepEpoch_;
        geometryBuild_ = buildCount();
    }

private:
    void build(Lattice& lattice, const Global& global, const SpringMechRecord& base);

    std::vector<FlatJoint*> flats_;
    std::uint64_t stepEpoch_ = 0;      // the position epoch of the step prepared
    std::uint64_t geometryEpoch_ = 0;  // that of the geometry formed, 0 for none
    int geometryBuild_ = -1;           // the build it was formed for
    bool geometryKept_ = false;        // the step prepared reads it
    bool formsGeometry_ = false;       // the step prepared forms and writes it
};

} // namespace voduzavavedur
