#pragma once
// The state one joint-insertion pass shares between the kinds of joint set it inserts: the
// lattice and model it works on, the spring search, the joint-contact marks and the values of
// the model description that every kind reads.  A pass lives for one call of the insertion
// driver (or of the DXF joint layers) and is used on one thread only.

#include "lattice-build/jointsearch.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class IMPIDomain;
class JointProp;

class Global;
class JointSet;
class JointSetStat;
class Lattice;
class LatticeCellSpace;
class LatticeInterface;
class ModelData;
class NodeArray;
class SBLattice;
class SpringData;

struct JointPass {
    // A pass over the springs filed in cells, whose end nodes are nodes; global supplies the
    // model box and the resolution, its output sink receives the progress reports.
    JointPass(Lattice& lattice, ModelData& model, const Global& global, const LatticeCellSpace& cells, NodeArray& nodes);
    // A pass over the springs of a sub-lattice zone (search), whose end nodes are the
    // sub-lattice's nodes: the joint records are those subLattice keeps, one per joint and
    // shared by every zone, and no joint-contact marks are made.
    JointPass(SBLattice& subLattice, ModelData& model, const Global& global, JointSpringSearch search,
              NodeArray& nodes);

    // The record of a new joint (the arguments of Lattice::createJointProp): a new record of
    // the lattice, or for a sub-lattice pass the sub-lattice's record of that joint number and
    // id, given these values.
    JointProp* makeJointRecord(const kavoro::DVect& normal, double frictionAngle, double cohesion,
                               double tensileStrength, int setIndex, const JointSetStat& set,
                               const std::string& jointSetName, std::uint32_t jointId) const;

    // A record that hands set's stiffness and dilation values to Lattice::createJointProp,
    // which reads them from a statistical record.
    static JointSetStat stiffnessCarrier(const JointSet& set);
    // The progress sink, or null; reports go nowhere without one.
    void progress(int value, const QString& text) const;
    // Polls the facade for a cancel request: false when the user cancelled.
    static bool checkGuiEvents();
    // True when this process counts the node at position towards the whole model's figures
    // (the box of domain holds it), while it sets up its own part of a decomposed model.
    static bool countedHere(const IMPIDomain& domain, const kavoro::DVect& position);
    // Gives joint the item id of the joint set at setIndex of sets (0 without sets or outside
    // them).
    void tagJointSet(JointProp& joint, int setIndex) const;

    Lattice& lattice;
    ModelData& model;
    const Global& global;
    NodeArray& nodes;
    JointSpringSearch search;
    JointContactMarks marks;
    SBLattice* subLattice = nullptr;    // the sub-lattice of a sub-lattice pass (borrowed), else null
    // Added to the joint number of every record of a sub-lattice pass (see insertSubLatticeJoints).
    std::uint32_t jointIdOffset = 0;
    std::vector<SpringData*> candidates;  // scratch buffer of the search, reused by every joint
    bool fieldUnits = false;
    double angleTolerance = 0.0;        // rad: joints closer in angle replace each other
    double nodeRatioFactor = 1.0;       // 0.85 with Voronoi springs
    kavoro::IKernelOutput* output = nullptr;  // not owned
    // The model's joint sets as the pass inserts them, by set index; null for the DXF joint
    // layers.  Not owned.
    const std::vector<JointSet*>* sets = nullptr;
};

} // namespace voduzavavedur
