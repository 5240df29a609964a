// Springs by shared Voronoi faces: one tessellation of all nodes in the lattice box joins
// every two nodes whose cells touch, each spring carrying the area and centroid of the shared
// face.  Nodes outside the model box only shape the boundary cells and are removed afterwards.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/voronoicells.h"
#include "lattice/ispringmodel.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <voro++.hh>

#include <algorithm>
#include <cmath>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

constexpr int kSpringDistanceConstant = 14;
// Springs a node makes on average (about fourteen faces, each pair once).
constexpr double kSpringsPerNode = 7.5;

} // namespace

void Lattice::addVoronoiSprings(Global& global, const ModelData& model) {
    LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->mpiOn())
        throw kavoro::Exception(
            QStringLiteral("The Voronoi springs cannot yet be distributed over the processes of an MPI domain"));

    if (output_ != nullptr)
        output_->progress(kavoro::IKernelOutput::ProgressBegin,
                          QStringLiteral("Making lattice array: Adding Voronoi cells and springs .. "));

    const DriverValues& v = global.values();
    const DVect& lo = v.latticeBoxMin;
    const DVect& hi = v.latticeBoxMax;
    const std::int64_t n = nodes_.size();
    const kavoro::IVect blocks = voronoicells::blockCounts(lo, hi, n);

    springCounter_ = 0;
    ISpringModel* springModel = facade != nullptr ? facade->springModel(model.springModel) : nullptr;

    {
        voro::container cells(lo.x(), hi.x(), lo.y(), hi.y(), lo.z(), hi.z(), blocks[0], blocks[1], blocks[2], false,
                              false, false, voronoicells::kInitialBlockMemory);
        // Particles outside the box are dropped by the container itself.  The cells are taken
        // in the order of the nodes, so that the springs follow the node numbering.
        voro::particle_order order;
        for (std::int64_t i = 0; i < n; ++i) {
            const DVect& p = nodes_[i]->position();
            cells.put(order, static_cast<int>(i), p.x(), p.y(), p.z());
        }
        springs_.reserve(springs_.size() + static_cast<SpringList::Position>(double(n) * kSpringsPerNode));

        voro::voronoicell_neighbor cell;
        voro::c_loop_order loop(cells, order);
        voronoicells::CellFaces faces;
        std::int64_t computed = 0;
        int reported = 0;
        if (loop.start()) {
            do {
                if (!cells.compute_cell(cell, loop)) continue;
                ++computed;
                const int p = static_cast<int>(std::floor(double(computed) / double(n) * 100.0));
                if (p > reported) {
                    if (facade != nullptr && !facade->checkGuiEvents())
                        throw kavoro::Exception(QStringLiteral("Cancel by user!"));
                    if (output_ != nullptr) output_->progress(p - reported, QString());
                    reported = p;
                }
                const std::int64_t a = loop.pid();
                const Node* nodeA = nodes_[a];
                const bool outsideA = (nodeA->flags() & kOutsideModelBox) != 0;
                faces.read(cell);
                for (std::size_t f = 0; f < faces.size(); ++f) {
                    const std::int64_t b = faces.neighbour(f);
                    if (b <= a) continue;  // walls are negative; a lower neighbour made the spring
                    if (outsideA || (nodes_[b]->flags() & kOutsideModelBox) != 0) continue;
                    auto* spring = new SpringML;
                    spring->setId(static_cast<std::uint32_t>(springCounter_));
                    spring->setEnd1(a);
                    spring->setEnd2(b);
                    spring->setFaceArea(faces.area(f));
                    spring->setContactPoint(nodeA->position() + faces.centroid(f));
                    spring->setSpringModel(springModel);
                    if (springModel != nullptr) spring->setSpringModelData(springModel->createSpringData());
                    ++springCounter_;
                    springs_.append(spring);
                }
            } while (loop.inc());
        }
    }

    // The outside nodes go; the others close up in their old order.
    std::vector<Node*> old;
    old.swap(nodes_.elements());
    std::vector<std::int64_t> newIndex(old.size(), -1);
    nodes_.reserve(static_cast<NodeArray::Position>(old.size()));
    for (std::size_t i = 0; i < old.size(); ++i) {
        if ((old[i]->flags() & kOutsideModelBox) != 0) {
            delete old[i];
            continue;
        }
        newIndex[i] = nodes_.size();
        nodes_.append(old[i]);
    }
    nodes_.elements().shrink_to_fit();
    nodes_.firstChangeHook();
    for (SpringML* spring : springs_) {
        spring->setEnd1(newIndex[static_cast<std::size_t>(spring->end1())]);
        spring->setEnd2(newIndex[static_cast<std::size_t>(spring->end2())]);
    }
    springs_.firstChangeHook();
    springCount_ = static_cast<int>(springs_.size());

    const double spacing = std::min(global.getResolution(), 3.0 * model.smallestResolution(model.useFieldUnits));
    nodeBucket_ = std::make_unique<NodeBucket>();
    nodeBucket_->setUp(spacing * spacing * spacing, v.modelBoxMin, v.modelBoxMax);
    const auto kept = nodes_.size();
    for (NodeArray::Position i = 0; i < kept; ++i)
        nodeBucket_->addItem(static_cast<std::int32_t>(i), nodes_[i]->position());
    springCells_.clear();
    springCells_.build(springs_, *nodeBucket_, nodes_,
                       global.getResolution() * v.latticeConstants[kSpringDistanceConstant], true);

    if (output_ != nullptr) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
}

} // namespace voduzavavedur
