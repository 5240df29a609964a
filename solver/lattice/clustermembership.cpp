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

#include "fluid/fjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <algorithm>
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

void Lattice::updateClusterMembership(SpringML& spring) {
    Node& n1 = *nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
    Node& n2 = *nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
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
    if (count == 0) return;
    std::vector<VisitMembership>& all = visitMembershipOrder_;
    all.clear();
    all.reserve(count);
    for (std::vector<VisitMembership>& list : visitMemberships_) {
        all.insert(all.end(), list.begin(), list.end());
        list.clear();
    }
    // A visit makes its links before its tallies; two notes of one kind at one position are
    // the same update of the same spring, so their order does not matter.
    std::sort(all.begin(), all.end(), [](const VisitMembership& a, const VisitMembership& b) {
        return a.position != b.position ? a.position < b.position : a.note < b.note;
    });
    for (const VisitMembership& note : all) {
        switch (note.note) {
        case VisitNote::Links: updateClusterMembership(*note.spring); break;
        case VisitNote::StimulatedArea: accumulateStimulatedAreaForces(*note.spring); break;
        case VisitNote::FractureArea: tallyCrackArea(*note.spring); break;
        }
    }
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
