#pragma once
// What every kind of joint insertion shares while it runs: the search for the springs a joint
// surface may cut, through the spring cell space, and the joint-contact marks on the end nodes
// of the springs a joint cuts.
//
// Cost: a search visits only the cells within reach of the joint's plane inside the joint's
// box, so it grows with the joint's area, never with the lattice.  The marks of one joint are
// cleared by walking the nodes the previous joint marked; the whole node array is swept once
// per insertion pass.

#include "ostrel005_64/vect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voduzavavedur {

class LatticeCellSpace;
class Node;
class NodeArray;
class SpringData;

// Finds the springs that may cross a planar joint.  It relies on every spring being filed in
// the cell of its midpoint and on the cell grid covering every midpoint: what the spring
// builders guarantee for the lattice's spring cell space, and what the search makes sure of
// for a list of springs it files itself.  Refers to the cell space and the nodes, owns neither.
class JointSpringSearch {
public:
    // Over the springs filed in the lattice's spring cell space.
    JointSpringSearch(const LatticeCellSpace& cells, const NodeArray& nodes) : lattice_(&cells), nodes_(nodes) {}
    // Over springs alone (the sub-lattice springs of a zone), filed here by their midpoints in
    // cubic cells of edge cellSize (m) laid over the box of the midpoints; a cell size that is
    // not positive becomes the longest spring's length.  End-node indices outside nodes throw
    // kavoro::Exception.
    JointSpringSearch(const std::vector<SpringData*>& springs, double cellSize, const NodeArray& nodes);

    // How far (m) a spring's midpoint can lie from a point where the spring meets a surface:
    // half the longest spring filed.  Computed on first use.
    double reach() const;
    // Replaces out by every spring filed in a cell that could hold the midpoint of a spring
    // crossing the plane (point, normal) inside the box [lo, hi], in no particular order.
    // Empty for a zero normal or an empty cell space.
    void collectNearPlane(const kavoro::DVect& point, const kavoro::DVect& normal, const kavoro::DVect& lo,
                          const kavoro::DVect& hi, std::vector<SpringData*>& out) const;
    // The same over the whole cell grid: the springs that may cross an unbounded plane.
    void collectNearPlane(const kavoro::DVect& point, const kavoro::DVect& normal, std::vector<SpringData*>& out) const;
    // Replaces out by every spring filed in a cell that the box [lo, hi] touches, in no
    // particular order: a superset of the springs whose midpoint lies in the box.
    void collectInBox(const kavoro::DVect& lo, const kavoro::DVect& hi, std::vector<SpringData*>& out) const;

    // Sorts springs into the order of the spring list (by id, as the builders number them).
    static void sortInListOrder(std::vector<SpringData*>& springs);
    // The midpoint of a spring's two end nodes.
    kavoro::DVect midpoint(const SpringData& spring) const;
    const NodeArray& nodes() const { return nodes_; }
    // The cell grid: number of cells (0 for none), cell edge (m), lower corner and cells along
    // an axis.
    std::int32_t cellCount() const;
    double cellSize() const;
    kavoro::DVect origin() const;
    std::int32_t cellsAlong(std::size_t axis) const;

private:
    // Appends the springs filed in the cell of that index to out.
    void appendCell(std::int32_t index, std::vector<SpringData*>& out) const;

    const LatticeCellSpace* lattice_ = nullptr;   // the lattice's cells, or null for own cells
    std::vector<std::vector<SpringData*>> own_;   // cell (i, j, k) at i + nx (j + ny k)
    double ownSize_ = 0.0;
    kavoro::DVect ownOrigin_;
    std::int32_t ownCount_[3] = {0, 0, 0};
    const NodeArray& nodes_;
    mutable double reach_ = -1.0;  // not computed while negative
};

// The joint-contact mark (node flag bit 26) of the joint being inserted.  After startJoint
// exactly the nodes marked since then carry it, as if every node had been cleared; the marks
// of the last joint stay on the nodes when the pass ends.
class JointContactMarks {
public:
    // Marks nothing from now on (a pass whose joints take no node ratio): startJoint and mark
    // do nothing and no node is swept.
    void switchOff() { off_ = true; }
    // Clears the marks of the previous joint; the first call of a pass sweeps every node.
    void startJoint(NodeArray& nodes);
    // Marks node; a node is counted once however many cut springs end at it.
    void mark(Node& node);
    // Distinct nodes marked since startJoint.
    int count() const { return static_cast<int>(marked_.size()); }
    // Those nodes.
    const std::vector<Node*>& marked() const { return marked_; }

private:
    std::vector<Node*> marked_;  // borrowed: the lattice owns its nodes
    bool swept_ = false;
    bool off_ = false;
};

} // namespace voduzavavedur
