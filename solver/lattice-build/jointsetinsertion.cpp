#include "lattice-build/jointsetinsertion.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"
#include "geometry/surfaceset.h"
#include "geometry/util.h"
#include "lattice-build/jointpass.h"
#include "lattice-build/statisticaljoints.h"
#include "lattice-build/triangulatedjoints.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "sublattice/sblattice.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <mpi.h>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

int worldRank() {
    int initialised = 0;
    MPI_Initialized(&initialised);
    if (!initialised) return 0;
    int finalised = 0;
    MPI_Finalized(&finalised);
    if (finalised) return 0;
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

// The elements of a set that the progress percentage counts.
int elementCount(const JointSet* set) {
    if (auto* stat = dynamic_cast<const JointSetStat*>(set))
        return static_cast<int>(stat->singleJoints.size()) + stat->number;
    if (auto* dfn = dynamic_cast<const JointSetDFN*>(set)) return static_cast<int>(dfn->triangles.size());
    if (auto* fracman = dynamic_cast<const JointSetFracman*>(set)) return static_cast<int>(fracman->fractures.size());
    if (auto* rect = dynamic_cast<const JointSetRect*>(set)) return static_cast<int>(rect->fractures.size());
    if (auto* dxf = dynamic_cast<const JointSetDXF*>(set)) return dxf->faces.count();
    return 0;
}

// The inside test of a closed surface (Util::IsInVolume) for many points, without scanning
// every facet per point.  Points are taken column by column of a grid over x and y; a ray
// from a point of a column along x, y or z can only meet facets whose bounds overlap the
// column's x or y range, so each column tests its points against just those facets, kept in
// their original order (the crossings are counted as over the whole list).
class ColumnVolumeTest {
public:
    ColumnVolumeTest(const SurfaceSet& surface, double cellSize) : surface_(surface) {
        const DVect lo = surface.box.lower();
        const DVect size = surface.box.upper() - lo;
        // At most 256 columns a side: the slab lists then hold each facet a bounded number of times.
        cell_ = std::max({cellSize, size.x() / 256.0, size.y() / 256.0, 1e-9});
        n_[0] = static_cast<int>(size.x() / cell_) + 1;
        n_[1] = static_cast<int>(size.y() / cell_) + 1;
        for (int a = 0; a < 2; ++a) {
            slabs_[a].assign(static_cast<std::size_t>(n_[a]), {});
            for (int f = 0; f < surface.facets.size(); ++f) {
                const kavoro::DCube& b = surface.facets[f].bounds;
                // Widened by a little so that rounding in the slab index of a point cannot
                // leave out a facet whose bounds touch the point.
                const int from = slabOf(a, b[2 * a] - kSlack * cell_);
                const int to = slabOf(a, b[2 * a + 1] + kSlack * cell_);
                for (int k = from; k <= to; ++k) slabs_[a][static_cast<std::size_t>(k)].push_back(f);
            }
        }
    }
    // The column of point p, as an index.
    int columnOf(const DVect& p) const { return slabOf(0, p.x()) + n_[0] * slabOf(1, p.y()); }
    // Makes column the one the next calls of inside refer to.
    void selectColumn(int column) {
        const auto& xs = slabs_[0][static_cast<std::size_t>(column % n_[0])];
        const auto& ys = slabs_[1][static_cast<std::size_t>(column / n_[0])];
        facets_.clear();
        // The union of two ascending index lists, ascending.
        std::size_t i = 0, j = 0;
        while (i < xs.size() || j < ys.size()) {
            int f;
            if (j == ys.size() || (i < xs.size() && xs[i] < ys[j])) f = xs[i++];
            else if (i == xs.size() || ys[j] < xs[i]) f = ys[j++];
            else {
                f = xs[i++];
                ++j;
            }
            facets_.append(surface_.facets[f]);
        }
    }
    // Util::IsInVolume of p over the whole surface, for a point of the selected column.
    bool inside(const DVect& p) const { return Util::IsInVolume(surface_.box, facets_, p); }

private:
    static constexpr double kSlack = 1e-6;
    int slabOf(int axis, double v) const {
        const double f = std::floor((v - surface_.box.lower()[static_cast<std::size_t>(axis)]) / cell_);
        if (!(f > 0.0)) return 0;
        if (f >= double(n_[axis] - 1)) return n_[axis] - 1;
        return static_cast<int>(f);
    }

    const SurfaceSet& surface_;
    double cell_ = 1.0;
    std::array<int, 2> n_{};
    std::array<std::vector<std::vector<int>>, 2> slabs_;  // facet indices by x slab and by y slab
    QList<StlFacet> facets_;                               // those of the selected column
};

// Takes the joint record off every jointed spring whose midpoint lies inside a CAD layer of
// type "Exclude Joint"; what the insertion wrote besides the record stays on the spring.
// Only the springs filed in the cells of a layer's box are looked at.
void removeExcludedJoints(JointPass& pass, SpringList* springs, const std::vector<SpringData*>* subLatticeSprings) {
    ModelData& model = pass.model;
    if (!model.useCadLayers || model.cadLayers.isEmpty()) return;
    const NodeArray& nodes = pass.nodes;
    std::vector<SpringData*>& found = pass.candidates;
    for (const CADLayer* layer : model.cadLayers) {
        if (layer->type != CADLayer::LayerExcludeJoint) continue;
        SurfaceSet facets;
        const int count = model.dxfData != nullptr ? DXFData::layerExtent(facets, layer->name, *model.dxfData) : 0;
        if (count == 0) {
            if (worldRank() == 0)
                qDebug().noquote() << QStringLiteral("Exclude Joint layer '%1' does not have facets!").arg(layer->name);
            continue;
        }
        if (pass.search.cellCount() > 0) {
            pass.search.collectInBox(facets.box.lower(), facets.box.upper(), found);
        } else if (springs != nullptr) {
            found.assign(springs->begin(), springs->end());
        } else if (subLatticeSprings != nullptr) {
            found = *subLatticeSprings;
        } else {
            found.clear();
        }
        // The jointed springs whose midpoint lies in the layer's box, grouped by column.
        ColumnVolumeTest volume(facets, pass.search.cellCount() > 0 ? pass.search.cellSize() : 0.0);
        std::vector<std::pair<int, SpringData*>> inBox;
        for (SpringData* spring : found) {
            if (spring->joint() == nullptr) continue;
            const std::int64_t e1 = spring->end1();
            const std::int64_t e2 = spring->end2();
            if (e1 < 0 || e1 >= nodes.size() || e2 < 0 || e2 >= nodes.size())
                throw kavoro::Exception(QStringLiteral("invalid vector<T> subscript"));
            const DVect midpoint = (nodes[e1]->position() + nodes[e2]->position()) * 0.5;
            if (facets.box.contains(midpoint)) inBox.emplace_back(volume.columnOf(midpoint), spring);
        }
        std::sort(inBox.begin(), inBox.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        int selected = -1;
        for (const auto& [column, spring] : inBox) {
            if (column != selected) {
                volume.selectColumn(column);
                selected = column;
            }
            if (volume.inside(pass.search.midpoint(*spring))) spring->clearJointRecord();
        }
    }
}

} // namespace

void addDXFJointSets(Lattice& lattice, ModelData& model, const Global& global, const LatticeCellSpace& cells,
                     NodeArray& nodes, bool reportingRequested, bool noNodeRatio) {
    JointPass pass(lattice, model, global, cells, nodes);
    TriangleJointInserter(pass).addDXFJointSets(reportingRequested, noNodeRatio);
}

namespace {

// The first joint number of the DXF joint layers' records in the sub-lattice.
constexpr std::uint32_t kLayerJointIds = std::uint32_t(1) << 31;

// Every joint set of the model's list into the springs of pass: springs is the lattice's
// spring list for the lattice build, null for the sub-lattice (whose springs are
// subLatticeSprings).
void insertJointSets(JointPass& pass, SpringList* springs, const std::vector<SpringData*>* subLatticeSprings) {
    ModelData& model = pass.model;
    const bool latticeBuild = springs != nullptr;
    const bool reporting = latticeBuild && worldRank() == 0;
    const bool noNodeRatio = !latticeBuild;
    // The sets themselves stay the description's; the list is copied because the area-ratio
    // sets replace the description's list at the end.
    const std::vector<JointSet*> sets = model.jointSets;
    if (sets.empty()) return;

    pass.sets = &sets;
    if (reporting) pass.progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Adding joints sets..."));
    int total = 0;
    for (const JointSet* set : sets) total += elementCount(set);

    TriangleJointInserter triangles(pass);
    StatisticalJointInserter statistical(pass, latticeBuild, reporting, sets);
    std::vector<JointSetStat> generated;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        JointSet* set = sets[i];
        const int setIndex = static_cast<int>(i);
        if (reporting)
            pass.progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Processing joint set %1 ...").arg(i + 1));
        if (auto* stat = dynamic_cast<JointSetStat*>(set)) {
            const int itemId = stat->itemId;
            statistical.addStatisticalJointSet(*stat, total, setIndex, generated, itemId);
        } else if (auto* dfn = dynamic_cast<JointSetDFN*>(set)) {
            triangles.addDFNJointSet(*dfn, total, setIndex, reporting, noNodeRatio);
        } else if (auto* fracman = dynamic_cast<JointSetFracman*>(set)) {
            triangles.addFracmanJointSet(*fracman, total, setIndex, reporting, noNodeRatio);
        } else if (auto* rect = dynamic_cast<JointSetRect*>(set)) {
            triangles.addRectJointSet(*rect, total, setIndex, reporting, noNodeRatio);
        } else if (auto* dxf = dynamic_cast<JointSetDXF*>(set)) {
            triangles.addTriangleJointSet(*dxf, total, setIndex, reporting, noNodeRatio);
        }
    }

    if (latticeBuild) {
        // The description's statistical sets become the joints actually placed.
        if (LatticeInterface* facade = LatticeInterface::me_) facade->generateAreaRatioJoints(&model, generated);
        else model.replaceStatJointSets(generated);
    }
    removeExcludedJoints(pass, springs, subLatticeSprings);
    if (reporting) pass.progress(kavoro::IKernelOutput::ProgressEnd, QString());
}

} // namespace

int addJointSets(Lattice& lattice, ModelData& model, const Global& global, SpringList* springs,
                 const std::vector<SpringData*>* subLatticeSprings, const LatticeCellSpace& cells, NodeArray& nodes) {
    JointPass pass(lattice, model, global, cells, nodes);
    insertJointSets(pass, springs, subLatticeSprings);
    return 0;
}

void insertSubLatticeJoints(SBLattice& subLattice, ModelData& model, const Global& global,
                            const std::vector<SpringData*>& springs, NodeArray& nodes, double cellSize) {
    // A zone without springs here (in a decomposed model, one outside this process's box) still
    // makes the records of every joint, as the zone's processes do: every process keeps the
    // same records for the model-state file.
    const JointSpringSearch search(springs, cellSize, nodes);
    {
        // The layers number their joints from 0 with set index 0, as the first joint set of
        // the list numbers its own; the sub-lattice keeps one record per set index and joint
        // number for all its zones, so there the layers' joints take the numbers from 2^31 on.
        JointPass layers(subLattice, model, global, search, nodes);
        layers.jointIdOffset = kLayerJointIds;
        TriangleJointInserter(layers).addDXFJointSets(false, true);
    }
    JointPass sets(subLattice, model, global, search, nodes);
    insertJointSets(sets, nullptr, &springs);
}

void insertModelJoints(Lattice& lattice, ModelData& model, const Global& global) {
    addDXFJointSets(lattice, model, global, lattice.springCells(), lattice.getNodes(), true, false);
    addJointSets(lattice, model, global, &lattice.getSprings(), nullptr, lattice.springCells(), lattice.getNodes());
}

} // namespace voduzavavedur
