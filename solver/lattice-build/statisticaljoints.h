#pragma once
// Statistical joint sets: joints generated from a set's orientation, spacing, shape and size
// distributions and stacked along its mean normal, or the set's explicitly placed single
// joints.  A joint is a rectangle, a disc of random radius placed until it reaches the area
// ratio of the springs its plane crosses, or (disc radius 0) the whole plane.  Every joint
// placed in the lattice build is recorded as a one-joint set for the model description.
//
// Random draws come from the process-wide generator in a fixed order (orientation, area
// ratio, the draws inside the joint, spacing), so a seed reproduces the joints.
//
// Cost per joint: the springs filed within reach of the joint's rectangle or plane, found
// through the spring cell space; a disc attempt visits only the plane's crossing springs
// within reach of the disc, through a grid over the plane built once per joint.

#include "facade/distribution.h"
#include "ostrel005_64/vect.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur {

struct JointPass;
class JointProp;
class JointSet;
class JointSetStat;
class SpringData;

class StatisticalJointInserter {
public:
    // Inserts into the lattice of pass (which must outlive the inserter).  latticeBuild is
    // false for the sub-lattice build: joints get node ratio -1 and only discs placed by the
    // placement loop are recorded.  reporting sends the percentage of totalJoints.  modelSets
    // is the model's joint-set list, by which a joint record's set index finds its set.
    StatisticalJointInserter(JointPass& pass, bool latticeBuild, bool reporting,
                             const std::vector<JointSet*>& modelSets);

    // Inserts the set's generated joints, or, when it has single joints, each single joint as
    // a set of its own (a single joint with a zero mean aperture takes the set's, and the
    // set's seam filter is appended to its own).  Placed joints are appended to generated.
    // jointIndex numbers the joint of a one-joint set.  Throws kavoro::Exception "Cancel by
    // user" when the facade reports a cancel (every 100th joint and every single joint).
    void addStatisticalJointSet(JointSetStat& set, int totalJoints, int setIndex, std::vector<JointSetStat>& generated,
                                int jointIndex);
    // One rectangle (length along strike, width down the dip, m) centred on centre in the
    // plane of normal, drawn at dip and dipDirection (degrees).
    void insertRectangularJoint(const kavoro::DVect& centre, const kavoro::DVect& normal, double length, double width,
                                JointProp* joint, std::vector<JointSetStat>& generated, const JointSetStat& set,
                                double dip, double dipDirection);
    // One disc joint of the plane (centre, normal): discs of radii drawn from radius, the first
    // at centre, the others at random points of the plane, until they joint the area ratio of
    // the plane's crossing springs (at most 500 discs); radius mean 0 joints the whole plane.
    void insertDiskJoint(const kavoro::DVect& centre, const kavoro::DVect& normal, const Distribution& radius,
                         double areaRatio, JointProp* joint, std::vector<JointSetStat>& generated,
                         const JointSetStat& set, double dip, double dipDirection);
    // True when point passes set's seam filter: inside a listed seam, or with excludeSeams
    // outside all of them; always true without listed seams.
    bool passesSeamFilter(const kavoro::DVect& point, const JointSetStat& set) const;
    // Appends to generated the one-joint record of a joint placed at centre (m; stored in
    // feet with field units) with the drawn dip and dip direction (degrees).
    static void recordGeneratedJoint(const kavoro::DVect& centre, std::vector<JointSetStat>& generated,
                                     const JointSetStat& set, bool fieldUnits, double dip, double dipDirection);

private:
    // A spring whose end nodes lie on opposite sides of the disc plane.
    struct Candidate {
        SpringData* spring;
        kavoro::DVect midpoint;
    };

    // Springs within reach of the rectangle or plane whose end nodes lie strictly on opposite
    // sides of the plane (centre, normal) and whose midpoint passes the seam filter, in the
    // order of the spring list; the box bounds the search (the whole grid for a plane).
    void collectPlaneCrossings(const kavoro::DVect& centre, const kavoro::DVect& normal, const kavoro::DVect* lo,
                               const kavoro::DVect* hi, const JointSetStat& set);
    // Marks both end nodes of a spring the joint cuts and counts it.
    void countCut(SpringData& spring);
    // Sets the joint's node ratio from the cut springs and marked nodes.  A process that set
    // up its own part of a decomposed model takes the counts of the whole model (each node and
    // spring counted by the process whose box holds it, or its first end) and, in
    // candidatesAnywhere, whether any process has disc candidates.  Collective then.
    void setNodeRatio(JointProp* joint, bool* candidatesAnywhere = nullptr) const;
    // The aperture of a new jointed spring (m).
    double drawAperture(const JointSetStat& set) const;
    // Gives joint to spring with a drawn aperture and the set's stiffnesses and options.  A
    // process that sets up its own part of a decomposed model, for a set whose apertures are
    // drawn at random, keeps the spring for placePending instead.
    void putJoint(SpringData& spring, JointProp* joint, const JointSetStat& set);
    // Gives the kept springs their joint, with the apertures the whole model draws for them: one
    // draw for each spring the joint takes on any process, in the order of the springs' ids, as
    // one process draws them along its spring list.  Collective while springs are kept so.
    void placePending(JointProp* joint, const JointSetStat& set);
    // Gives joint to spring with aperture (m) and the set's stiffnesses and options.
    void giveJoint(SpringData& spring, JointProp* joint, const JointSetStat& set, double aperture) const;
    // True when the planes of the two joints are at least the angle tolerance apart.
    bool farApart(const JointProp& a, const JointProp& b) const;
    // Mean aperture of the set a joint record came from, by its set index.
    double meanApertureOfSet(const JointProp& joint) const;
    // Files the disc candidates in a grid over the plane for the placement attempts.
    void buildPlaneGrid(const kavoro::DVect& normal);
    // Replaces hits by the indices, ascending, of the candidates filed within reach of point.
    void candidatesNear(const kavoro::DVect& point, double reach, std::vector<std::int32_t>& hits) const;

    JointPass& pass_;
    bool latticeBuild_;
    bool reporting_;
    const std::vector<JointSet*>& modelSets_;
    int cutSprings_ = 0;
    int ownCutSprings_ = 0;                // of cutSprings_, those this process counts
    std::vector<SpringData*> pending_;       // springs putJoint kept for placePending, list order
    std::vector<SpringData*> crossing_;      // springs of the current joint's plane, list order
    std::vector<Candidate> candidates_;    // disc candidates of the current joint, list order
    // The plane grid: axes, origin, cell size and, per cell, its candidates (cellStart_ into
    // cellItems_), rebuilt per disc joint in the same storage.
    kavoro::DVect axisU_, axisV_;
    double gridU0_ = 0.0, gridV0_ = 0.0, gridCell_ = 1.0;
    std::int32_t gridNu_ = 0, gridNv_ = 0;
    std::vector<std::int32_t> cellStart_;
    std::vector<std::int32_t> cellItems_;
    double largestFactorSum_ = 0.0;        // largest sum of the two end nodes' resolution factors
    mutable std::vector<std::int32_t> hits_;
};

} // namespace voduzavavedur
