// Hydraulic connection of nodes to perforation clusters across broken springs.  Each node keeps
// the cluster it is connected to and its distance from it in broken-spring steps (0: not
// connected).  A broken spring, or a permeable joint, connects its two end nodes, so the
// shorter distance and its cluster spread across it, and the spring's fluid joint is given the
// cluster of its end nodes.
//
// The lattice's spring loop on several threads notes the updates of its visits and makes
// them after the loop in spring order (replayVisitMemberships), so that the links spread as on
// one thread; a loop on one thread, and the passes outside the loops, update at once.  The
// sub-lattice's visits carry no lattice spring and update no link, so no two updates run at
// the same time.  Every store is still made under the node's lock.

#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "mpi/fjointcommghost.h"
#include "mpi/idomainintercomm.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/timer.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

// A cluster whose perforations are all plugged by balls takes no more fluid: it no longer
// connects anything, although the nodes keep their link to it.
bool isClosed(const Clust& cluster) {
    return cluster.ballsPlugged > 0 && cluster.ballsPlugged == cluster.perforationCount();
}

// A node's cluster link counts only while that cluster takes fluid.
bool linkCounts(const ICluster* link) {
    if (link == nullptr) return false;
    const auto* cluster = static_cast<const Clust*>(link);
    return cluster->isActive() && !isClosed(*cluster);
}

std::uint64_t clusterId(const ICluster* cluster) {
    return cluster != nullptr ? static_cast<std::uint64_t>(cluster->getId()) : 0;
}

void storePathIndex(Node& node, int index) {
    SpinLockGuard guard(node.lockWord());
    node.setPathIndex(index);
}

void storeLink(Node& node, ICluster* cluster) {
    SpinLockGuard guard(node.lockWord());
    node.setConnectivityPath(cluster, clusterId(cluster));
}

} // namespace

void Lattice::spreadClusterLinks(Node& n1, Node& n2) {
    // Qualified calls: the node type is known here, no dispatch is needed.
    const int i1 = n1.Node::getPathIndex();
    const int i2 = n2.Node::getPathIndex();
    ICluster* c1 = n1.Node::getConnectivityPath();
    ICluster* c2 = n2.Node::getConnectivityPath();
    const int e1 = linkCounts(c1) ? i1 : 0;
    const int e2 = linkCounts(c2) ? i2 : 0;

    int new1 = i1;
    int new2 = i2;
    if (e1 > 0 && e2 < 1) {
        new2 = e1 + 1;
    } else if (e1 > 0 && e2 + 1 < e1) {
        new1 = e2 + 1;
    } else if (e1 > 0 && e1 + 1 < e2) {
        new2 = e1 + 1;
    } else if (e1 <= 0 && e2 > 0) {
        new1 = e2 + 1;
    }
    if (new1 != i1) storePathIndex(n1, new1);
    if (new2 != i2) storePathIndex(n2, new2);
    if (new1 != i1 || new2 != i2) {
        // The node farther from the cluster follows the nearer one's cluster.
        if (new2 < new1)
            storeLink(n1, c2);
        else
            storeLink(n2, c1);
    }
}

void Lattice::updateClusterMembership(SpringML& spring) {
    Node& n1 = *nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
    Node& n2 = *nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
    spreadClusterLinks(n1, n2);

    FJoint* fluid = spring.fjoint();
    if (fluid == nullptr) return;
    ICluster* current = fluid->cluster;
    ICluster* l1 = n1.Node::getConnectivityPath();
    ICluster* l2 = n2.Node::getConnectivityPath();
    if (current != nullptr && (current == l1 || current == l2)) return;
    if (l1 != nullptr && l2 != nullptr) {
        const bool active1 = l1->isActive();
        const bool active2 = l2->isActive();
        // An active cluster is preferred to an inactive one, then the nearer one.
        if (!active1 && active2) fluid->setCluster(l2);
        if ((active2 || !active1) && n2.Node::getPathIndex() < n1.Node::getPathIndex())
            fluid->setCluster(l2);
        else
            fluid->setCluster(l1);
    } else if (l1 != nullptr) {
        fluid->setCluster(l1);
    } else if (l2 != nullptr) {
        fluid->setCluster(l2);
    }
}

void Lattice::clusterMembershipAtVisit(const SpringMechRecord& record, SpringML& spring) {
    if (notesVisitMemberships_ && record.position >= 0) {
        visitMemberships_[static_cast<std::size_t>(record.threadIndex)].push_back(
            {record.position, &spring, VisitNote::Links});
        return;
    }
    updateClusterMembership(spring);
}

void Lattice::crackAreaAtVisit(const SpringMechRecord& record, SpringML& spring) {
    if (notesVisitMemberships_ && record.position >= 0) {
        // Only the spring's own flags are read here; whether it has a cluster waits for the links.
        if (!crackAreaTallyDone(spring))
            visitMemberships_[static_cast<std::size_t>(record.threadIndex)].push_back(
                {record.position, &spring, VisitNote::FractureArea});
        return;
    }
    tallyCrackArea(spring);
}

void Lattice::stimulatedAreaAtVisit(const SpringMechRecord& record, SpringML& spring) {
    if (notesVisitMemberships_ && record.position >= 0) {
        // Whether the crack is connected waits for the links, like the fracture-area tally;
        // only broken or slipped springs have an area to add.
        if (spring.broken() || spring.hasFlag(springflags::kJointSlipped))
            visitMemberships_[static_cast<std::size_t>(record.threadIndex)].push_back(
                {record.position, &spring, VisitNote::StimulatedArea});
        return;
    }
    accumulateStimulatedAreaForces(spring);
}

void Lattice::replayVisitMemberships() {
    notesVisitMemberships_ = false;
    std::size_t count = 0;
    for (const std::vector<VisitMembership>& list : visitMemberships_) count += list.size();
    std::vector<VisitMembership>& all = visitMembershipOrder_;
    all.clear();
    all.reserve(count);
    for (std::vector<VisitMembership>& list : visitMemberships_) {
        all.insert(all.end(), list.begin(), list.end());
        list.clear();
    }
    // Over several processes every process takes part, with notes or without.
    if (linksAcrossProcesses()) {
        replayAcrossProcesses(all);
        return;
    }
    if (all.empty()) return;
    // A visit makes its links before its tallies; two notes of one kind at one position are
    // the same update of the same spring, so their order does not matter.
    std::sort(all.begin(), all.end(), [](const VisitMembership& a, const VisitMembership& b) {
        return a.position != b.position ? a.position < b.position : a.note < b.note;
    });
    for (const VisitMembership& note : all) makeNote(note);
}

bool Lattice::linksAcrossProcesses() {
    // A lattice cut to the process's box, with the exchange of its ghost nodes; a process that
    // holds a whole lattice spreads its links by itself.
    const IMPIDomain* domain = LatticeInterface::activeDomain();
    return domain != nullptr && domain->getLocalNodeCount() > 0 &&
           LatticeInterface::me_->MPIDomainCommunicator() != nullptr;
}

void Lattice::makeNote(const VisitMembership& note) {
    switch (note.note) {
    case VisitNote::Links: updateClusterMembership(*note.spring); break;
    case VisitNote::StimulatedArea: accumulateStimulatedAreaForces(*note.spring); break;
    case VisitNote::FractureArea: tallyCrackArea(*note.spring); break;
    }
}

Lattice::LinkState Lattice::linkStateOf(const Node& node) {
    return {node.Node::getPathIndex(), node.Node::getConnectivityPath(), node.connectivityPathId()};
}

void Lattice::replayAcrossProcesses(std::vector<VisitMembership>& notes) {
    const IMPIDomain* domain = LatticeInterface::activeDomain();
    IDomainInterComm* comm = LatticeInterface::me_->MPIDomainCommunicator();
    const qint64 own = domain->getOwnNodeCount();
    const qsizetype nodeCount = nodes_.size();
    if (own < 0 || own > nodeCount)
        throw kavoro::Exception(QStringLiteral("Lattice: %1 own nodes of %2"), own, qlonglong(nodeCount));
    // The notes in the order of the springs' global ids; a spring without one (none in a
    // decomposed lattice) keeps its place after those with one.
    for (VisitMembership& note : notes) {
        const qint64 global = domain->getSpringGlobalID(note.position);
        note.position = global >= 0 ? global : std::numeric_limits<qsizetype>::max();
    }
    std::stable_sort(notes.begin(), notes.end(), [](const VisitMembership& a, const VisitMembership& b) {
        return a.position != b.position ? a.position < b.position : a.note < b.note;
    });
    if (linkPassOf_.size() != static_cast<std::size_t>(nodeCount)) {
        linkPassOf_.assign(static_cast<std::size_t>(nodeCount), 0);
        linkStateAtStart_.assign(static_cast<std::size_t>(nodeCount), {});
        linkPass_ = 0;
    }
    // Kept from step to step, so that a step does not allocate once they have grown.
    std::vector<qint64>& touched = linkTouched_;
    const auto beginPass = [&] {
        if (++linkPass_ == 0) {
            std::fill(linkPassOf_.begin(), linkPassOf_.end(), 0);
            linkPass_ = 1;
        }
        touched.clear();
    };
    const auto touch = [&](qint64 index) {
        const auto i = static_cast<std::size_t>(index);
        if (linkPassOf_[i] == linkPass_) return;
        linkPassOf_[i] = linkPass_;
        linkStateAtStart_[i] = linkStateOf(*nodes_[index]);
        touched.push_back(index);
    };
    const auto setState = [&](qint64 index, int pathIndex, ICluster* link, std::uint64_t linkId) {
        Node& node = *nodes_[index];
        SpinLockGuard guard(node.lockWord());
        node.setPathIndex(pathIndex);
        node.setConnectivityPath(link, link != nullptr ? linkId : 0);
    };
    // What the owner's node held just before the visit at position: its last change before it
    // in ghosts, else what the ghost held when the pass began.
    std::vector<LinkChange>& ghosts = linkGhostChanges_;
    std::vector<LinkChange>& received = linkReceivedChanges_;
    ghosts.clear();
    const auto ghostBefore = [&](qint64 index, qsizetype position) {
        const auto it = std::lower_bound(ghosts.begin(), ghosts.end(), std::pair<qint64, qsizetype>(index, position),
                                         [](const LinkChange& c, const std::pair<qint64, qsizetype>& k) {
                                             return c.node != k.first ? c.node < k.first : c.position < k.second;
                                         });
        if (it != ghosts.begin() && std::prev(it)->node == index) {
            const LinkChange& c = *std::prev(it);
            ICluster* link = didodave::FJointCommGhost::clusterOfId(clusters_, c.clusterId);
            setState(index, c.pathIndex, link, static_cast<std::uint64_t>(c.clusterId));
            return;
        }
        const LinkState& s = linkStateAtStart_[static_cast<std::size_t>(index)];
        setState(index, s.pathIndex, s.link, s.linkId);
    };
    const auto endsOf = [&](const VisitMembership& note) {
        return std::pair<qint64, qint64>(note.spring->getNode1Index(), note.spring->getNode2Index());
    };
    const auto prepareGhosts = [&](const VisitMembership& note) {
        const auto [a, b] = endsOf(note);
        touch(a);
        touch(b);
        if (a >= own) ghostBefore(a, note.position);
        if (b >= own) ghostBefore(b, note.position);
    };
    // A trial pass: the links of the notes, each ghost as its owner held it; the own nodes'
    // changes, then every node as it was.
    std::vector<LinkChange>& changes = linkOwnChanges_;
    const auto trial = [&] {
        beginPass();
        changes.clear();
        for (const VisitMembership& note : notes) {
            if (note.note != VisitNote::Links) continue;
            prepareGhosts(note);
            const auto [a, b] = endsOf(note);
            const LinkState before1 = linkStateOf(*nodes_[a]), before2 = linkStateOf(*nodes_[b]);
            spreadClusterLinks(*nodes_[a], *nodes_[b]);
            for (const auto& [index, before] : {std::pair(a, before1), std::pair(b, before2)}) {
                if (index >= own) continue;
                const LinkState after = linkStateOf(*nodes_[index]);
                if (after.pathIndex == before.pathIndex && after.link == before.link) continue;
                changes.push_back({index, note.position, after.pathIndex,
                                   after.link != nullptr ? after.link->getId() : -1});
            }
        }
        for (const qint64 index : touched) {
            const LinkState& s = linkStateAtStart_[static_cast<std::size_t>(index)];
            setState(index, s.pathIndex, s.link, s.linkId);
        }
        std::stable_sort(changes.begin(), changes.end(),
                         [](const LinkChange& x, const LinkChange& y) { return x.node < y.node; });
    };
    const auto sameChanges = [](const std::vector<LinkChange>& x, const std::vector<LinkChange>& y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const LinkChange& p, const LinkChange& q) {
            return p.node == q.node && p.position == q.position && p.pathIndex == q.pathIndex &&
                   p.clusterId == q.clusterId;
        });
    };
    // Each round settles the links of the chains that cross one more box face, so the rounds
    // end; the processes run them in step, and every decision below is the same on all of them.
    // The trial passes and the exchanges of their changes have timers of their own in the
    // timing report.
    static const QString trialTimer = QStringLiteral("Cluster link trial time");
    static const QString exchangeTimer = QStringLiteral("Cluster link comm time");
    constexpr int kRoundLimit = 1 << 16;
    for (int round = 0;; ++round) {
        {
            const kavoro::TimerScope timer(trialTimer);
            trial();
        }
        const kavoro::TimerScope timer(exchangeTimer);
        const std::int64_t sent = comm != nullptr ? comm->exchangeLinkChanges(changes, received) : 0;
        // No change of a node that a neighbour holds, and none assumed: the ghosts were right.
        if (round == 0 && sent == 0) break;
        int differs = sameChanges(received, ghosts) ? 0 : 1, anyDiffers = 0;
        didodave::checkMpi(MPI_Allreduce(&differs, &anyDiffers, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD), "MPI_Allreduce",
                           QStringLiteral("settling the cluster links across the box faces"));
        ghosts.swap(received);
        if (anyDiffers == 0) break;
        if (round == kRoundLimit)
            throw kavoro::Exception(QStringLiteral("Lattice: the cluster links across the box faces do not settle"));
    }
    // For good: every note, its ghosts as their owners held them, and then each ghost as its
    // owner holds it at the end of the pass.
    beginPass();
    for (const VisitMembership& note : notes) {
        prepareGhosts(note);
        makeNote(note);
    }
    for (const qint64 index : touched)
        if (index >= own) ghostBefore(index, std::numeric_limits<qsizetype>::max());
}

void Lattice::updateClusterMembershipChunk(SpringList::Position first, SpringList::Position end) {
    for (SpringList::Position i = first; i < end; ++i) {
        SpringML* spring = springs_[i];
        if (spring->broken() ||
            (spring->joint() != nullptr && !spring->hasFlag(springflags::kImpermeableJoint)))
            updateClusterMembership(*spring);
    }
}

} // namespace voduzavavedur
