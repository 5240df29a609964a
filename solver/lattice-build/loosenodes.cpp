// Loose nodes: nodes held by too few solid springs (intact springs that cross no joint), as in
// thin slivers between joints.  Every node's solid count is kept for the force-displacement
// step; when the model asks for it, the loose nodes and the springs that end at them are
// removed and the rest renumbered.
//
// A removal pass decides first, then compacts the node array and the spring list each in one
// sweep, renumbering spring ends through a flat old-to-new table: linear in nodes plus springs.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <vector>

#include <mpi.h>

namespace voduzavavedur {

namespace {

using latticeconstants::kNeighbourConstant;
constexpr std::int64_t kPollInterval = 10000;
constexpr int kMaxRemovalPasses = 5;

void say(kavoro::IKernelOutput* output, const char* text) {
    if (output != nullptr) output->progress(kavoro::IKernelOutput::ProgressBegin, QString::fromLatin1(text));
}

// True when the user asked to stop.
bool cancelled() {
    LatticeInterface* facade = LatticeInterface::me_;
    return facade != nullptr && !facade->checkGuiEvents();
}

bool isSolid(const SpringML& spring) { return !spring.broken() && spring.joint() == nullptr; }

} // namespace

void Lattice::updateSolidCounts() {
    say(output_, "Checking for loose nodes: Updating solid count ...");
    Node* const* node = nodes_.constData();
    const NodeArray::Position n = nodes_.size();
    for (NodeArray::Position i = 0; i < n; ++i)
        if (node[i] != nullptr) node[i]->setIntactSpringCount(0);
    // One sequential sweep: a plain increment per spring end costs less than the atomic
    // adds and the thread hand-over a parallel pass would need for this one-off count.
    const SpringList::Position m = springs_.size();
    SpringML* const* spring = springs_.constData();
    for (SpringList::Position i = 0; i < m; ++i) {
        const SpringML* s = spring[i];
        // Ghost copies of other processes' springs are counted by their owners.
        if (s == nullptr || springs_.isGhost(i) || !isSolid(*s)) continue;
        Node* a = node[s->end1()];
        Node* b = node[s->end2()];
        a->setIntactSpringCount(a->intactSpringCount() + 1);
        b->setIntactSpringCount(b->intactSpringCount() + 1);
    }
}

bool Lattice::removeLooseNodesPass(int criterion, double& removedNodes, double& removedSprings, double& ownNodes,
                                   double& ownSprings) {
    say(output_, "Checking for loose nodes: Deleting loose nodes ...");
    const NodeArray::Position n = nodes_.size();
    std::vector<Node*>& nodes = nodes_.elements();
    const IMPIDomain* domain = LatticeInterface::ownBoxSetUpDomain();
    std::vector<char> counted;
    if (domain != nullptr) {
        counted.resize(static_cast<std::size_t>(n), 0);
        for (NodeArray::Position i = 0; i < n; ++i)
            counted[static_cast<std::size_t>(i)] =
                nodes[static_cast<std::size_t>(i)] != nullptr &&
                distributedCountingRank(*domain, nodes[static_cast<std::size_t>(i)]->position()) == domain->rank();
    }

    // Decide before changing anything, so that a cancel leaves the lattice as it was.
    std::vector<std::int64_t> newIndex(static_cast<std::size_t>(n));
    std::int64_t kept = 0;
    for (NodeArray::Position i = 0; i < n; ++i) {
        if (i % kPollInterval == 0 && i > 0 && cancelled()) throw kavoro::Exception(QStringLiteral("Cancel by user"));
        const Node* node = nodes[static_cast<std::size_t>(i)];
        // Ghost copies of other processes' nodes are judged by their owners.
        const bool loose = node != nullptr && !nodes_.isGhost(i) && node->intactSpringCount() <= criterion;
        newIndex[static_cast<std::size_t>(i)] = loose ? -1 : kept++;
    }
    if (kept == n) return false;

    for (NodeArray::Position i = 0; i < n; ++i) {
        const std::int64_t to = newIndex[static_cast<std::size_t>(i)];
        Node*& node = nodes[static_cast<std::size_t>(i)];
        if (to < 0) {
            delete node;
            removedNodes += 1.0;
            if (domain != nullptr && counted[static_cast<std::size_t>(i)]) ownNodes += 1.0;
        } else {
            nodes[static_cast<std::size_t>(to)] = node;
        }
    }
    nodes.resize(static_cast<std::size_t>(kept));
    nodes_.firstChangeHook();

    say(output_, "Checking for loose nodes: Deleting springs with loose nodes ...");
    // The node array has changed already: a cancel is noted and raised only once every spring
    // refers to the new numbering.
    bool cancelSeen = false;
    QList<SpringML*>& springs = springs_.elements();
    const qsizetype m = springs.size();
    SpringML** spring = springs.data();
    qsizetype w = 0;
    for (qsizetype i = 0; i < m; ++i) {
        if (i % kPollInterval == 0 && i > 0 && !cancelSeen && cancelled()) cancelSeen = true;
        SpringML* s = spring[i];
        const std::int64_t a = newIndex[static_cast<std::size_t>(s->end1())];
        const std::int64_t b = newIndex[static_cast<std::size_t>(s->end2())];
        if (a < 0 || b < 0) {
            if (domain != nullptr && counted[static_cast<std::size_t>(s->end1())]) ownSprings += 1.0;
            delete s;
            removedSprings += 1.0;
            continue;
        }
        s->setEnd1(a);
        s->setEnd2(b);
        spring[w++] = s;
    }
    springs.resize(w);
    springs_.firstChangeHook();
    springCount_ = static_cast<int>(w);
    if (!springsById_.isEmpty()) rebuildSpringIdTable();
    // Cached J-integral neighbourhoods hold old node numbers and perhaps deleted springs.
    dropJIntegralNeighbourhoods();
    if (cancelSeen) throw kavoro::Exception(QStringLiteral("Cancel by user"));
    return true;
}

void Lattice::deleteLooseNodes(Global& global, bool remove) {
    updateSolidCounts();
    if (!remove) return;

    const int criterion = global.getLooseNodeCriterion();
    double nodeCount = double(nodes_.size());
    double springCount = double(springs_.size());
    double removedNodes = 0.0;
    double removedSprings = 0.0;
    double ownNodes = 0.0;
    double ownSprings = 0.0;
    int passes = 1;
    bool removed = removeLooseNodesPass(criterion, removedNodes, removedSprings, ownNodes, ownSprings);
    // The counts are not taken again between passes, so a second pass finds nothing new
    // unless the first was stopped short; the bound keeps the loop finite all the same.
    while (removed && passes < kMaxRemovalPasses) {
        removed = removeLooseNodesPass(criterion, removedNodes, removedSprings, ownNodes, ownSprings);
        ++passes;
    }
    if (const IMPIDomain* domain = LatticeInterface::ownBoxSetUpDomain()) {
        // A process that set up its own part also removed nodes at the far edge of its part,
        // which the cut to its box drops: the report gives the whole model's figures.
        double mine[3] = {ownNodes, ownSprings, double(passes)};
        double whole[3] = {0.0, 0.0, 0.0};
        didodave::checkMpi(MPI_Allreduce(mine, whole, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
                           QStringLiteral("counting the loose nodes"));
        didodave::checkMpi(MPI_Allreduce(&mine[2], &whole[2], 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD),
                           "MPI_Allreduce", QStringLiteral("counting the loose nodes"));
        removedNodes = whole[0];
        removedSprings = whole[1];
        passes = static_cast<int>(whole[2]);
        nodeCount = double(domain->getRealNodeCount());
        springCount = double(domain->getRealSpringCount());
    }

    if ((removedNodes > 0.0 || removedSprings > 0.0) && output_ != nullptr) {
        const QStringList lines{
            QStringLiteral("Nodes and springs deleted from lattice!\n"),
            QStringLiteral("Loose node criterion = %1\n").arg(criterion),
            QStringLiteral("%1 nodes were deleted, %2% of the total nodes")
                .arg(removedNodes, 0, 'g', 6)
                .arg(nodeCount > 0.0 ? removedNodes / nodeCount * 100.0 : 0.0, 0, 'g', 6),
            QStringLiteral("%1 springs were deleted, %2% of the total springs")
                .arg(removedSprings, 0, 'g', 6)
                .arg(springCount > 0.0 ? removedSprings / springCount * 100.0 : 0.0, 0, 'g', 6),
            QStringLiteral("Function used to remove nodes and springs was called %1 times").arg(passes),
            QStringLiteral("\nTo reduce the number of nodes and springs deleted you may consider:"),
            QStringLiteral("\t a) Use a finer resolution"),
            QStringLiteral("\t b) Simplify the DFN (reduce the number of joints or the spacing)")};
        output_->information(lines.join(QLatin1Char('\n')));
    }
    springs_.firstChangeHook();

    say(output_, "Checking for loose nodes: Rebuilding cell space...");
    nodeBucket_->emptyCells();
    const NodeArray::Position n = nodes_.size();
    for (NodeArray::Position i = 0; i < n; ++i)
        nodeBucket_->addItem(static_cast<std::int32_t>(i), nodes_[i]->position());
    springCells_.clear();
    springCells_.build(springs_, *nodeBucket_, nodes_,
                       global.getResolution() * global.values().latticeConstants[kNeighbourConstant], true);
}

} // namespace voduzavavedur
