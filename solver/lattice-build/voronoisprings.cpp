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
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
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
    // Under a decomposition each process tessellates the nodes it made (makeLatticeArray) and
    // joins those whose cells see every node that shapes them, under the whole model's ids.
    IMPIDomain* domain = facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : nullptr;
    auto* rectangular = dynamic_cast<didodave::MPIDomainSimple*>(domain);
    if (domain != nullptr) {
        QString refusal;
        if (rectangular == nullptr)
            refusal = QStringLiteral("The Voronoi springs can be distributed only over a rectangular decomposition");
        for (NodeArray::Position i = 0; i < nodes_.size() && refusal.isEmpty(); ++i)
            if (domain->getNodeGlobalID(i) < 0)
                refusal = QStringLiteral("Nodes that were made by one process alone cannot be joined by Voronoi "
                                         "springs over the processes of an MPI domain");
        refusal = didodave::firstFailure(refusal, QStringLiteral("checking the nodes of the Voronoi cells"));
        if (!refusal.isEmpty()) throw kavoro::Exception(refusal);
    }

    if (output_ != nullptr)
        output_->progress(kavoro::IKernelOutput::ProgressBegin,
                          QStringLiteral("Making lattice array: Adding Voronoi cells and springs .. "));

    const DriverValues& v = global.values();
    const DVect& lo = v.latticeBoxMin;
    const DVect& hi = v.latticeBoxMax;
    const std::int64_t n = nodes_.size();
    // The container's blocks are those of the whole model's tessellation, so that a cell here
    // is cut by the same nodes in the same order.
    const kavoro::IVect blocks = voronoicells::blockCounts(lo, hi, domain != nullptr ? domain->getRealNodeCount() : n);
    kavoro::Cube<double> complete;
    std::vector<std::int32_t> madeFrom;  // per node, the springs it made (decomposed build only)
    if (domain != nullptr) {
        complete = distributedBuildBox(*domain, distributedBuildMargin(global) - distributedVoronoiReach(global));
        // A node that the container leaves out (beyond the lattice box) makes no spring.
        madeFrom.assign(static_cast<std::size_t>(n), -1);
        for (std::int64_t i = 0; i < n; ++i)
            if (complete.contains(nodes_[i]->position())) madeFrom[static_cast<std::size_t>(i)] = 0;
    }
    const SpringList::Position firstNew = springs_.size();
    QString failure;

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
        try {
            if (loop.start()) {
                do {
                    const std::int64_t a = loop.pid();
                    const Node* nodeA = nodes_[a];
                    if (domain != nullptr && madeFrom[static_cast<std::size_t>(a)] < 0) continue;
                    if (!cells.compute_cell(cell, loop)) continue;
                    ++computed;
                    const int p = static_cast<int>(std::floor(double(computed) / double(n) * 100.0));
                    if (p > reported) {
                        if (facade != nullptr && !facade->checkGuiEvents())
                            throw kavoro::Exception(QStringLiteral("Cancel by user!"));
                        if (output_ != nullptr) output_->progress(p - reported, QString());
                        reported = p;
                    }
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
                        if (domain != nullptr) ++madeFrom[static_cast<std::size_t>(a)];
                    }
                } while (loop.inc());
            }
        } catch (const kavoro::Exception& e) {
            if (domain == nullptr) throw;
            failure = e.message();
        }
    }

    if (domain != nullptr) numberDistributedSprings(*domain, firstNew, madeFrom, failure, 0);
    // Under a decomposition a node's new global id is its old one less the outside nodes of
    // the whole model below it.
    std::vector<qint64> newGlobal;
    if (domain != nullptr) {
        std::vector<std::int32_t> outside(static_cast<std::size_t>(n), 0);
        for (std::int64_t i = 0; i < n; ++i)
            outside[static_cast<std::size_t>(i)] = (nodes_[i]->flags() & kOutsideModelBox) != 0;
        const std::vector<std::uint16_t> removed =
            wholeModelCounts(*domain, outside, QStringLiteral("nodes outside the model box"));
        std::int64_t below = 0;
        std::size_t next = 0;
        newGlobal.resize(static_cast<std::size_t>(n), -1);
        for (std::int64_t i = 0; i < n; ++i) {
            const auto id = static_cast<std::size_t>(domain->getNodeGlobalID(i));
            for (; next < id; ++next) below += removed[next];
            newGlobal[static_cast<std::size_t>(i)] = static_cast<qint64>(id) - below;
        }
        std::int64_t total = 0;
        for (std::uint16_t r : removed) total += r;
        domain->setRealNodeCount(domain->getRealNodeCount() - total);
        rectangular->replaceIds(didodave::IdKind::Node, {}, {});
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
        if (domain != nullptr) domain->setNodeGlobalID(nodes_.size(), newGlobal[i]);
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
    buildSpringCells(domain, global.getResolution() * v.latticeConstants[kSpringDistanceConstant]);

    if (output_ != nullptr) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
}

} // namespace voduzavavedur
