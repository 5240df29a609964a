#pragma once
// Inserting the joints of a model description into a lattice whose springs exist: first the
// joints of the DXF joint layers, then every joint set of the model's list in list order
// (statistical, DFN, FRACMAN, rectangular and DXF sets), then the area-ratio joint sets are
// handed back to the description and joints are taken off the springs inside "Exclude Joint"
// layers.  Candidate springs always come from the spring cell space, which must hold every
// spring of the lattice (the spring builders file them).

#include <vector>

namespace voduzavavedur {

class Global;
class Lattice;
class LatticeCellSpace;
class ModelData;
class NodeArray;
class SBLattice;
class SpringList;
class SpringData;

// The joints of model's DXF joint layers and joint sets, inserted into lattice's springs for
// the main lattice build, in the order the model initialisation runs them.  global supplies the
// model box, the resolution and the progress sink.  Failures of the kinds (a joint layer
// without facets, a cancel, a refused joint record) propagate; joints inserted stay.
void insertModelJoints(Lattice& lattice, ModelData& model, const Global& global);

// The joints of every CAD layer of type "Joint" (when the model uses CAD layers).
// reportingRequested asks for progress (sent only with an MPI domain); noNodeRatio leaves the
// node ratio of the joint records at 1.0 (the sub-lattice build).
void addDXFJointSets(Lattice& lattice, ModelData& model, const Global& global, const LatticeCellSpace& cells,
                     NodeArray& nodes, bool reportingRequested, bool noNodeRatio);

// Every joint set of model's list into the springs filed in cells.  springs is the lattice's
// spring list for the lattice build, null for the sub-lattice build (whose springs are
// subLatticeSprings): then no progress is reported, no area-ratio sets are generated and the
// joint records keep node ratio 1.0 (-1 for statistical joints).  Returns 0.
int addJointSets(Lattice& lattice, ModelData& model, const Global& global, SpringList* springs,
                 const std::vector<SpringData*>* subLatticeSprings, const LatticeCellSpace& cells, NodeArray& nodes);

// The joints of the DXF joint layers, then of every joint set of model's list, inserted by
// geometry into springs of the sub-lattice (the springs of a zone being switched on and those
// of the active zones around it that end at its nodes), whose end nodes are nodes, searched in
// cells of edge cellSize (m) over them: as addDXFJointSets and addJointSets insert them for
// the sub-lattice build (no progress, no area-ratio sets, node ratio 1.0, -1 for statistical
// joints), with the records subLattice keeps, one per joint for every zone (the layers' joints
// numbered from 2^31 on there, apart from the first joint set's).  Failures of the
// kinds the lattice build meets propagate; joints inserted stay.
void insertSubLatticeJoints(SBLattice& subLattice, ModelData& model, const Global& global,
                            const std::vector<SpringData*>& springs, NodeArray& nodes, double cellSize);

} // namespace voduzavavedur
