// The excavation engine: deletes springs (with the fluid joints on them and the pipes that
// touch those joints) from a running model.  Both the model's excavation and the core
// removals use it.
//
// Every structure that holds a doomed element by pointer or id is purged while the element
// still exists, and only then is the element destroyed; the removed sets handed back to the
// caller are used as keys only.  Each list is walked a fixed number of times and every
// membership test is a hash look-up or an index, so the cost is linear in the model.

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "driver/histories.h"
#include "driver/progressreporter.h"
#include "facade/aevents.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice-build/bucketgrid.h"
#include "operations/operationsupport.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"

#include <QDebug>

#include <algorithm>
#include <vector>

namespace voduzavavedur {

namespace {

constexpr qsizetype kPollInterval = 10000;

// The springs at each node, in compressed rows: the springs of node i are
// springs[offsets[i]] .. springs[offsets[i + 1] - 1], each spring listed under both ends.
struct NodeSpringMap {
    std::vector<qsizetype> offsets;
    std::vector<SpringML*> springs;

    void build(const SpringList& list, qsizetype nodeCount) {
        offsets.assign(static_cast<std::size_t>(nodeCount) + 1, 0);
        const auto valid = [nodeCount](std::int64_t i) { return i >= 0 && i < nodeCount; };
        for (const SpringML* s : list) {
            if (valid(s->end1())) ++offsets[static_cast<std::size_t>(s->end1()) + 1];
            if (valid(s->end2())) ++offsets[static_cast<std::size_t>(s->end2()) + 1];
        }
        for (std::size_t i = 1; i < offsets.size(); ++i) offsets[i] += offsets[i - 1];
        springs.assign(static_cast<std::size_t>(offsets.back()), nullptr);
        std::vector<qsizetype> fill(offsets.begin(), offsets.end() - 1);
        for (SpringML* s : list) {
            if (valid(s->end1())) springs[static_cast<std::size_t>(fill[static_cast<std::size_t>(s->end1())]++)] = s;
            if (valid(s->end2())) springs[static_cast<std::size_t>(fill[static_cast<std::size_t>(s->end2())]++)] = s;
        }
    }
    template <class Visit>
    void forEachAt(std::int64_t node, Visit&& visit) const {
        if (node < 0 || static_cast<std::size_t>(node) + 1 >= offsets.size()) return;
        for (qsizetype k = offsets[static_cast<std::size_t>(node)]; k < offsets[static_cast<std::size_t>(node) + 1]; ++k)
            visit(springs[static_cast<std::size_t>(k)]);
    }
};

// What one excavation call takes out, as live pointers until the purge is over.
struct Doomed {
    std::vector<SpringML*> springs;
    std::vector<FJoint*> joints;
    std::vector<Pipe*> pipes;
    QSet<const SpringML*> springSet;
    QSet<ISpring*> springInterfaces;
    QSet<const FJoint*> jointSet;
    QSet<IFJoint*> jointInterfaces;
    QSet<const Pipe*> pipeSet;
};

using operations::decreaseIntactCount;

template <class Vector, class Pred>
void eraseIf(Vector& v, Pred pred) {
    v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

} // namespace

void Lattice::excavate(FluidJoint* network, HistContainer* histories, bool coreMode, RemovedSprings& removedSprings,
                       RemovedFJoints& removedFJoints) {
    using operations::serveGui;
    // The joints on the lattice's springs belong to its network whatever the caller passed:
    // a spring must never go while a joint of that network still points at it.
    if (network == nullptr) network = fluidNetwork_;
    const qsizetype nodeCount = nodes_.size();
    const auto nodeAtIndex = [this, nodeCount](std::int64_t i) -> Node* {
        return i >= 0 && i < nodeCount ? nodes_[static_cast<NodeArray::Position>(i)] : nullptr;
    };
    const auto excavated = [&nodeAtIndex](std::int64_t i) {
        const Node* n = nodeAtIndex(i);
        return n != nullptr && n->hasFlag(nodeflags::kExcavated);
    };
    const auto goes = [&](const SpringML& s) {
        if (coreMode) return s.hasFlag(springflags::kMarkedForRemoval);
        return excavated(s.end1()) || excavated(s.end2());
    };

    NodeSpringMap nodeMap;
    {
        ProgressReporter stage(QStringLiteral("Preparing to remove springs and fluid nodes."), 1.0, output_);
        nodeMap.build(springs_, nodeCount);
        stage.update(1.0, QString());
    }
    serveGui();

    // Marking: a node that becomes a free face resets the fluid joints of its springs, whose
    // pressure the removed rock no longer holds.
    {
        ProgressReporter stage(QStringLiteral("Excavation: Marking fluid nodes that will be deleted."),
                               double(springs_.size()), output_);
        qsizetype kept = 0;
        for (SpringML* s : springs_) {
            if (!goes(*s)) {
                ++kept;
                stage.update(double(kept), QString());
                if (kept % kPollInterval == 0) serveGui();
                continue;
            }
            const std::int64_t ends[2] = {s->end1(), s->end2()};
            for (int e = 0; e < 2; ++e) {
                if (!excavated(ends[e]) || excavated(ends[1 - e])) continue;
                nodeMap.forEachAt(ends[e], [&](SpringML* neighbour) {
                    FJoint* joint = neighbour->fluidJoint();
                    if (joint == nullptr) return;
                    joint->state = false;
                    joint->pressure = 0.0;
                    if (Node* a = nodeAtIndex(neighbour->end1())) a->addFlags(nodeflags::kExcavationStep);
                    if (Node* b = nodeAtIndex(neighbour->end2())) b->addFlags(nodeflags::kExcavationStep);
                });
            }
            decreaseIntactCount(nodeAtIndex(s->end1()));
            decreaseIntactCount(nodeAtIndex(s->end2()));
        }
    }
    serveGui();

    // Decide everything that goes before anything is touched.
    Doomed doomed;
    QList<SpringML*> keptSprings;
    keptSprings.reserve(springs_.size());
    for (SpringML* s : springs_) {
        if (!goes(*s)) {
            keptSprings.append(s);
            continue;
        }
        doomed.springs.push_back(s);
        doomed.springSet.insert(s);
        doomed.springInterfaces.insert(s);
        if (FJoint* joint = s->fluidJoint(); joint != nullptr && !doomed.jointSet.contains(joint)) {
            doomed.joints.push_back(joint);
            doomed.jointSet.insert(joint);
            doomed.jointInterfaces.insert(joint);
        }
    }
    if (network != nullptr && !doomed.joints.empty()) {
        for (Pipe* p : network->pipes()) {
            if (doomed.jointSet.contains(p->joint1) || doomed.jointSet.contains(p->joint2)) {
                doomed.pipes.push_back(p);
                doomed.pipeSet.insert(p);
            }
        }
    }

    // ---- Purge: every reference to a doomed element, while the elements still exist ----
    if (histories != nullptr) {
        for (const auto& h : histories->histories()) {
            if (auto* springHistory = dynamic_cast<SpringHist*>(h.get())) {
                if (springHistory->spring() != nullptr &&
                    doomed.springInterfaces.contains(springHistory->spring()))
                    springHistory->clearTarget();
            } else if (auto* flowHistory = dynamic_cast<FlowRateHist*>(h.get())) {
                if (flowHistory->pipe() != nullptr &&
                    doomed.pipeSet.contains(static_cast<const Pipe*>(flowHistory->pipe())))
                    flowHistory->clearTarget();
            }
        }
    }
    latencyList_.removeIf([&](const LatencyEntry& e) { return doomed.springSet.contains(e.spring); });
    for (auto it = slipEventsBySpring_.begin(); it != slipEventsBySpring_.end();) {
        if (doomed.springInterfaces.contains(const_cast<ISpring*>(it.key())))
            it = slipEventsBySpring_.erase(it);
        else
            ++it;
    }
    for (auto it = springsById_.begin(); it != springsById_.end();) {
        if (doomed.springSet.contains(it.value()))
            it = springsById_.erase(it);
        else
            ++it;
    }
    for (auto it = blockedClusterJoints_.begin(); it != blockedClusterJoints_.end();) {
        if (doomed.jointSet.contains(*it))
            it = blockedClusterJoints_.erase(it);
        else
            ++it;
    }
    for (AE* event : brokenSpringEvents_) event->removeSprings(doomed.springInterfaces);
    for (AE* event : jointSlipEvents_) event->removeSprings(doomed.springInterfaces);
    const bool multiProcess = LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn();
    for (const auto& cluster : ownedClusters_) {
        const auto springGone = [&](ISpring* s) { return doomed.springInterfaces.contains(s); };
        const auto jointGone = [&](IFJoint* j) { return doomed.jointInterfaces.contains(j); };
        cluster->springsInside().removeIf(springGone);
        cluster->springsIntersecting().removeIf(springGone);
        eraseIf(cluster->fJointsInside(), jointGone);
        eraseIf(cluster->fJointsInOut(), jointGone);
        cluster->pathOneFJoints().removeIf(jointGone);
        // In one process the inside count is the list's length; a decomposed run recounts it
        // over all processes where the clusters are re-linked.
        if (!multiProcess) cluster->globalFJointCount() = static_cast<std::int32_t>(cluster->fJointsInside().size());
    }
    {
        ProgressReporter stage(QStringLiteral("Excavation: Removing springs inside liners."),
                               double(boreholes_.size()), output_);
        int done = 0;
        for (Borehole* borehole : boreholes_) {
            for (LinerRecord& record : borehole->linerRecords) {
                const auto gone = [&](SpringML* s) { return doomed.springSet.contains(s); };
                record.linerSprings.removeIf(gone);
                record.boundarySprings.removeIf(gone);
            }
            stage.update(double(++done), QString());
        }
    }
    if (network != nullptr && !doomed.joints.empty()) {
        network->removeFJointsFromGroups(doomed.jointInterfaces);
        for (FJoint* j : network->fjoints()) {
            if (doomed.jointSet.contains(j)) continue;
            if (j->upstream != nullptr && doomed.jointSet.contains(j->upstream)) j->upstream = nullptr;
            const auto before = j->pipes.size();
            eraseIf(j->pipes, [&](Pipe* p) { return doomed.pipeSet.contains(p); });
            const auto lost = static_cast<std::int32_t>(before - j->pipes.size());
            j->pipeCount = std::max(0, j->pipeCount - lost);
        }
        network->fjoints().elements().removeIf([&](FJoint* j) { return doomed.jointSet.contains(j); });
        network->pipes().elements().removeIf([&](Pipe* p) { return doomed.pipeSet.contains(p); });
        network->fjoints().firstChangeHook();
        network->pipes().firstChangeHook();
        // The grid is laid out again empty and refilled once the joints are gone.
        FJointGrid& grid = network->grid();
        if (grid.hasCells()) grid.rebuild(grid.origin(), grid.cellSize(), grid.nx(), grid.ny(), grid.nz());
    }
    // Released cells are rebuilt too, since they were built once.
    const double cellMargin = springCells_.margin();
    const bool hadCells = springCells_.cellCount() > 0 || springCells_.released();
    springCells_.clear();
    if (Global::instance != nullptr && Global::instance->lattice() == this) {
        Global::instance->clearExportGrid();
        Global::instance->forgetClusterBoundaryPipes();
    }

    // ---- Destruction ----
    {
        ProgressReporter stage(QStringLiteral("Excavation: Removing springs."), double(keptSprings.size()), output_);
        if (network != nullptr && !doomed.pipes.empty()) {
            ProgressReporter pipes(QStringLiteral("Excavation: Removing pipes."), double(doomed.pipes.size()), output_);
            for (Pipe* p : doomed.pipes) delete p;
        }
        if (network != nullptr && !doomed.joints.empty()) {
            ProgressReporter joints(QStringLiteral("Excavation: Removing fluid nodes."), double(doomed.joints.size()),
                                    output_);
            for (FJoint* j : doomed.joints) {
                removedFJoints.insert(j);
                delete j;
            }
        }
        for (SpringML* s : doomed.springs) {
            removedSprings.insert(s);
            s->setFluidJoint(nullptr);
            delete s;
        }
        springs_.elements() = std::move(keptSprings);
        springs_.firstChangeHook();
        // A kept spring's J-integral neighbourhood may list springs that are gone.
        dropJIntegralNeighbourhoods();
        springCount_ = static_cast<int>(springs_.size());
        stage.update(double(springs_.size()), QString());
    }
    serveGui();

    if (hadCells && nodeBucket_ != nullptr) {
        ProgressReporter stage(QStringLiteral("Excavation: Recreating spring cell space"), 0.0, output_);
        springCells_.build(springs_, *nodeBucket_, nodes_, cellMargin, false);
    }
}

void Lattice::finishExcavation(const RemovedSprings& removedSprings, const RemovedFJoints& removedFJoints) {
    // The first path sets are rebuilt when the clusters are activated again.
    for (const auto& cluster : ownedClusters_) cluster->pathOneFJoints().clear();

    FluidJoint* network = fluidNetwork_;
    qDebug().noquote() << "Number of springs AFTER excavation: " << springs_.size() << "";
    qDebug().noquote() << "Number of deleted springs         : " << removedSprings.size() << "";
    qDebug().noquote() << "Number of deleted fluid nodes     : " << removedFJoints.size() << "";
    if (network != nullptr) {
        qDebug().noquote() << "Number of fluid joints:             " << network->fjoints().size() << "";
        qDebug().noquote() << "Number of pipes:                    " << network->pipes().size() << "";
        network->fjoints().firstChangeHook();
        network->pipes().firstChangeHook();
        ProgressReporter stage(QStringLiteral("Excavation: Recreating fluid elements cell space."), 0.0, output_);
        fillFJointGrid(*network);
    }
    {
        ProgressReporter stage(QStringLiteral("Excavation: Recreating spring list."), 0.0, output_);
        springs_.firstChangeHook();
    }
    Global* global = Global::instance;
    if (global != nullptr && global->lattice() == this && model_ != nullptr) {
        ProgressReporter stage(QStringLiteral("Excavation: Building export grid."), 0.0, output_);
        global->resetExportGrid(model_);
    }
}

} // namespace voduzavavedur
