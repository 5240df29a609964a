// Proppant and the second fluid along the wellbore: after each flow distribution the node
// fractions move from node to node with the node inflows (transport), then each node is
// averaged with the fluid joints of its cluster and the result written into them (mixing),
// which is how proppant enters the fracture network.  Single linear walks; no allocation
// while the clusters keep their joints.

#include "wellbore/fluidbhcontainer.h"

#include "fluid/fluidjoint.h"
#include "wellbore/clust.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

// Moves the fraction held in field (proppant concentration or mixture fraction, increments
// in increment) from u to d over dt with d's inflow q; at most half a node's content moves,
// and the head (a source at the scheduled values) never changes.
void moveFraction(FluidBHNode& u, FluidBHNode& d, bool uIsHead, double q, double dt, double FluidBHNode::*field,
                  double FluidBHNode::*increment) {
    if (q > 0.0) {
        const double v = u.lumpedVolume;
        const double cu = u.*field;
        const double a = std::min(0.5 * v * cu, q * dt * cu);
        if (!uIsHead && v > 0.0) u.*increment -= a / v;
        if (d.lumpedVolume > 0.0) d.*increment += a / d.lumpedVolume;
    } else if (q < 0.0) {
        const double v = d.lumpedVolume;
        const double cd = d.*field;
        const double a = std::max(-0.5 * v * cd, q * dt * cd);
        if (!uIsHead && u.lumpedVolume > 0.0) u.*increment -= a / u.lumpedVolume;
        if (v > 0.0) d.*increment += a / v;
    }
}

template <class Visit>
void forEachClusterJoint(const Clust& cluster, Visit&& visit) {
    for (IFJoint* joint : cluster.getFJointsInside()) visit(*static_cast<FJoint*>(joint));
    for (IFJoint* joint : cluster.getFJointsInOut()) visit(*static_cast<FJoint*>(joint));
}

} // namespace

// ---- ClusterJointSet ----

const std::vector<FJoint*>& ClusterJointSet::of(const Clust& cluster) {
    if (!matches(cluster)) rebuild(cluster);
    return joints_;
}

bool ClusterJointSet::matches(const Clust& cluster) const {
    if (cluster.getFJointsInside() != inside_ || cluster.getFJointsInOut() != inOut_) return false;
    // A joint may keep its place in the lists under a new id (the network renumbers its
    // joints when it shrinks to one process's part), and the order is by id.
    for (std::size_t i = 0; i < joints_.size(); ++i)
        if (joints_[i]->id != ids_[i]) return false;
    return true;
}

void ClusterJointSet::rebuild(const Clust& cluster) {
    inside_ = cluster.getFJointsInside();
    inOut_ = cluster.getFJointsInOut();
    // Each joint once, at its first place in the lists; then by id, ties (should ids repeat)
    // by that place.  The mixing sums over the joints in this order: a sum taken in address
    // order would differ from run to run in its last digits.
    std::vector<std::pair<FJoint*, std::size_t>> listed; // joint, place in the lists
    listed.reserve(inside_.size() + inOut_.size());
    forEachClusterJoint(cluster, [&listed](FJoint& j) { listed.emplace_back(&j, listed.size()); });
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 listed.end());
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
        return a.first->id != b.first->id ? a.first->id < b.first->id : a.second < b.second;
    });
    joints_.clear();
    ids_.clear();
    for (const auto& entry : listed) {
        joints_.push_back(entry.first);
        ids_.push_back(entry.first->id);
    }
}

// ---- FluidBorehole ----

void FluidBorehole::transportProppant(const double& dt) {
    FluidBHNode* head = firstNode_;
    if (head == nullptr) return;
    const double time = container_.modelTime();
    const bool single = container_.singleFluid();
    FluidBHNode* u = head;
    for (FluidBHNode* d = head->next; d != nullptr; d = d->next) {
        if (!isNodeOpen(d, time)) continue;
        // A node without wellbore volume of its own holds nothing: what reaches it passes on
        // to the next node that does, so no proppant is lost on the way.
        if (!(d->lumpedVolume > 0.0)) continue;
        const bool uIsHead = u == head;
        moveFraction(*u, *d, uIsHead, d->inflow, dt, &FluidBHNode::proppantConcentration,
                     &FluidBHNode::proppantIncrement);
        if (!single)
            moveFraction(*u, *d, uIsHead, d->inflow, dt, &FluidBHNode::mixtureFraction,
                         &FluidBHNode::mixtureIncrement);
        u = d;
    }
}

void FluidBorehole::mixWithClusters() {
    if (firstNode_ == nullptr) return;
    const bool single = container_.singleFluid();
    for (FluidBHNode* node = firstNode_->next; node != nullptr; node = node->next) {
        const double v = node->lumpedVolume;
        double proppant = (node->proppantConcentration + node->proppantIncrement) * v;
        double mixture = single ? 0.0 : (node->mixtureFraction + node->mixtureIncrement) * v;
        double w = 0.0;
        // A joint listed both inside and on the surface is mixed once, or its content would
        // count twice and the mix would make proppant.
        const std::vector<FJoint*>* joints = node->cluster != nullptr ? &node->mixedJoints.of(*node->cluster) : nullptr;
        if (joints != nullptr)
            for (const FJoint* j : *joints) {
                w += j->volume;
                proppant += j->volume * j->proppantConcentration;
                if (!single) mixture += j->volume * j->fluidFraction;
            }
        // A node and cluster without any volume keep their values.
        if (v + w > 0.0) {
            node->proppantConcentration = proppant / (v + w);
            if (!single) node->mixtureFraction = mixture / (v + w);
        }
        if (joints != nullptr)
            for (FJoint* j : *joints) {
                j->proppantConcentration = node->proppantConcentration;
                if (!single) j->fluidFraction = node->mixtureFraction;
            }
        node->proppantIncrement = 0.0;
        node->mixtureIncrement = 0.0;
    }
}

void FluidBorehole::averageClusterConcentrations() {
    if (firstNode_ == nullptr) return;
    const bool single = container_.singleFluid();
    for (FluidBHNode* node = firstNode_->next; node != nullptr; node = node->next) {
        if (node->cluster != nullptr) {
            std::size_t count = 0;
            double proppant = 0.0;
            double mixture = 0.0;
            forEachClusterJoint(*node->cluster, [&](const FJoint& j) {
                ++count;
                proppant += j.proppantConcentration;
                mixture += j.fluidFraction;
            });
            if (count > 0) {
                node->proppantConcentration = proppant / static_cast<double>(count);
                if (!single) node->mixtureFraction = mixture / static_cast<double>(count);
            }
        }
        node->proppantIncrement = 0.0;
        if (!single) node->mixtureIncrement = 0.0;
    }
}

void FluidBorehole::weightedClusterConcentrations() {
    if (firstNode_ == nullptr) return;
    const bool single = container_.singleFluid();
    for (FluidBHNode* node = firstNode_->next; node != nullptr; node = node->next) {
        if (node->cluster == nullptr) continue;
        double w = 0.0;
        double proppant = 0.0;
        double mixture = 0.0;
        forEachClusterJoint(*node->cluster, [&](const FJoint& j) {
            w += j.volume;
            proppant += j.volume * j.proppantConcentration;
            mixture += j.volume * j.fluidFraction;
        });
        if (!(w > 0.0)) continue;
        node->proppantConcentration = proppant / w;
        if (!single) node->mixtureFraction = mixture / w;
    }
}

// ---- FluidBHContainer ----

bool FluidBHContainer::singleFluid() const { return network_ == nullptr || network_->fluids().singleFluid(); }

void FluidBHContainer::transportProppant(const double& dt) {
    for (FluidBorehole* borehole : boreholes_) borehole->transportProppant(dt);
}

void FluidBHContainer::mixWithClusters() {
    for (FluidBorehole* borehole : boreholes_) borehole->mixWithClusters();
}

void FluidBHContainer::averageClusterConcentrations() {
    for (FluidBorehole* borehole : boreholes_) borehole->averageClusterConcentrations();
}

void FluidBHContainer::weightedClusterConcentrations() {
    for (FluidBorehole* borehole : boreholes_) borehole->weightedClusterConcentrations();
}

} // namespace voduzavavedur
