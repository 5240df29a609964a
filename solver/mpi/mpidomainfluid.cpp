// Shrinking the fracture fluid network to one rank's box, after its lattice: the fluid joints
// of the pipes and springs the rank computes, their ghosts within the margin, and the pipes
// between them; and the position ids the joints get after a restore.
#include "mpi/mpidomainsimple.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "fluid/fluidlists.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "mpi/shrinkselection.h"
#include "ostrel005_64/exception.h"

#include <QSet>

#include <cstdint>
#include <exception>
#include <vector>

namespace didodave {

using voduzavavedur::FJoint;
using voduzavavedur::FJointList;
using voduzavavedur::Global;
using voduzavavedur::IFJoint;
using voduzavavedur::IPipe;
using voduzavavedur::Lattice;
using voduzavavedur::Pipe;
using voduzavavedur::PipeList;
using voduzavavedur::SpringML;

namespace {

// The place of joint in joints, which its id must be: ids travel between ranks and files, so
// one that does not lead back to the joint is an error, never an index to trust.
qint64 placeOf(const FJoint* joint, const FJointList& joints) {
    if (joint == nullptr) throw kavoro::Exception(QStringLiteral("MPIDomainSimple: a pipe has no end fluid joint"));
    const qint64 id = joint->id;
    if (id < 0 || id >= joints.size() || joints[static_cast<FJointList::Position>(id)] != joint)
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple: fluid joint %1 is not at its place in the list"), id);
    return id;
}

} // namespace

int MPIDomainSimple::isIn(const FJoint* joint, RankList* ranks, const double* pEpsilon) const {
    if (joint == nullptr) {
        if (ranks) ranks->clear();
        return 0;
    }
    return classifyPoint(joint->position, ranks, pEpsilon);
}

int MPIDomainSimple::isIn(const IFJoint* joint, RankList* ranks, const double* pEpsilon) const {
    return isIn(dynamic_cast<const FJoint*>(joint), ranks, pEpsilon);
}

int MPIDomainSimple::isIn(const Pipe* pipe, RankList* ranks, const double* pEpsilon) const {
    if (pipe->joint1 == nullptr || pipe->joint2 == nullptr)
        throw kavoro::Exception(QStringLiteral("MPIDomainSimple: pipe %1 lacks an end fluid joint"), qlonglong(pipe->id));
    return classifyPair(pipe->joint1->position, pipe->joint2->position, ranks, pEpsilon);
}

int MPIDomainSimple::isIn(const IPipe* pipe, RankList* ranks, const double* pEpsilon) const {
    return isIn(dynamic_cast<const Pipe*>(pipe), ranks, pEpsilon);
}

void MPIDomainSimple::shrinkFJoints(FJointList& joints, PipeList& pipes, const ShrunkLattice& lattice,
                                    const ShrinkMargins& margins) {
    const qsizetype count = joints.size();
    for (FJointList::Position i = 0; i < count; ++i) placeOf(joints[i], joints);
    for (const Pipe* pipe : pipes) {
        placeOf(pipe->joint1, joints);
        placeOf(pipe->joint2, joints);
    }
    // The spring that carries a joint in the shrunk lattice, null when it is not there.
    const auto carrier = [&](const FJoint* joint) -> const SpringML* {
        if (lattice.nodes == nullptr || lattice.springs == nullptr) return nullptr;
        const qint64 local = getSpringLocalID(joint->springGlobalId);
        if (local < 0 || local >= lattice.springs->size()) return nullptr;
        return (*lattice.springs)[static_cast<qsizetype>(local)];
    };

    // A margin changes only whether an element that is neither own nor boundary is a ghost,
    // so one classification under the ghost margin serves every pass.
    const double g = margins.ghost;
    const double* p = g != 0.0 ? &g : nullptr;
    std::vector<std::int8_t> pipeClasses;
    pipeClasses.reserve(static_cast<std::size_t>(pipes.size()));
    for (const Pipe* pipe : pipes) pipeClasses.push_back(static_cast<std::int8_t>(isIn(pipe, nullptr, p)));
    // Every pipe must be one this rank computes or keeps as a ghost; checked before anything
    // changes.
    for (std::int8_t k : pipeClasses)
        if (k < 1 || k > 3)
            throw kavoro::Exception(QStringLiteral("MPIDomainSimple::shrink (fluid logic): error: Never should gone here"));
    // Per joint: its own class and its carrying spring's (0 without one).
    std::vector<std::int8_t> jointClasses, springClasses;
    jointClasses.reserve(static_cast<std::size_t>(count));
    springClasses.reserve(static_cast<std::size_t>(count));
    for (const FJoint* joint : joints) {
        jointClasses.push_back(static_cast<std::int8_t>(isIn(joint, nullptr, p)));
        const SpringML* spring = carrier(joint);
        springClasses.push_back(spring ? static_cast<std::int8_t>(isIn(*spring, *lattice.nodes, nullptr, p)) : 0);
    }
    const auto at = [](const std::vector<std::int8_t>& classes, qsizetype i) {
        return classes[static_cast<std::size_t>(i)];
    };

    ShrinkSelection selection(count);
    FJointList fresh;
    const auto add = [&](FJoint* joint) {
        if (selection.add(joint->id)) fresh.add(joint);
    };

    // Own joints: both ends of own pipes, the inside ends of boundary pipes, then any joint in
    // the box.
    for (PipeList::Position i = 0; i < pipes.size(); ++i) {
        Pipe* pipe = pipes[i];
        if (at(pipeClasses, i) == 1) {
            add(pipe->joint1);
            add(pipe->joint2);
        } else if (at(pipeClasses, i) == 2) {
            if (at(jointClasses, pipe->joint1->id) == 1) add(pipe->joint1);
            if (at(jointClasses, pipe->joint2->id) == 1) add(pipe->joint2);
        }
    }
    for (FJointList::Position i = 0; i < count; ++i)
        if (at(jointClasses, i) == 1) add(joints[i]);
    setOwnFJointCount(selection.counter());

    // The far ends of boundary pipes, and the joints of boundary springs.
    for (PipeList::Position i = 0; i < pipes.size(); ++i) {
        if (at(pipeClasses, i) != 2) continue;
        add(pipes[i]->joint1);
        add(pipes[i]->joint2);
    }
    for (FJointList::Position i = 0; i < count; ++i)
        if (at(springClasses, i) == 2) add(joints[i]);
    setLocalFJointCount(selection.counter());

    // Ghosts (none without a margin): the ends of ghost pipes, and ghost joints on ghost
    // springs.
    for (PipeList::Position i = 0; i < pipes.size(); ++i) {
        if (at(pipeClasses, i) != 3) continue;
        add(pipes[i]->joint1);
        add(pipes[i]->joint2);
    }
    for (FJointList::Position i = 0; i < count; ++i)
        if (at(jointClasses, i) == 3 && at(springClasses, i) == 3) add(joints[i]);

    for (FJointList::Position i = 0; i < count; ++i) {
        FJoint* joint = joints[i];
        if (selection.selected(i)) continue;
        // The spring stays (perhaps as another rank's); it must not keep a link to a joint
        // that no longer exists.
        if (joint->spring != nullptr && joint->spring->fluidJoint() == joint) joint->spring->setFluidJoint(nullptr);
        delete joint;
    }
    replaceContents(joints, fresh, this);
    moveLocalKeys(IdKind::FJoint, selection.table());
    for (FJointList::Position i = 0; i < joints.size(); ++i) joints[i]->id = i;
}

void MPIDomainSimple::shrinkPipes(FJointList& joints, PipeList& pipes, const ShrinkMargins& margins,
                                  std::vector<Pipe*>* dropped) {
    const double g = margins.ghost;
    const PipeList::Position count = pipes.size();
    ShrinkSelection selection(count);
    PipeList fresh;
    for (PipeList::Position i = 0; i < count; ++i) {
        const int k = isIn(pipes[i], nullptr, nullptr);
        if ((k == 1 || k == 2) && selection.add(i)) fresh.add(pipes[i]);
    }
    const qint64 local = selection.counter();
    for (PipeList::Position i = 0; i < count; ++i)
        if (isIn(pipes[i], nullptr, &g) == 3 && selection.add(i)) fresh.add(pipes[i]);

    // A kept joint may still list a pipe that is gone from this rank.
    QSet<const Pipe*> kept;
    kept.reserve(fresh.size());
    for (const Pipe* pipe : fresh) kept.insert(pipe);
    for (FJoint* joint : joints)
        std::erase_if(joint->pipes, [&kept](const Pipe* pipe) { return !kept.contains(pipe); });
    if (dropped) {
        for (PipeList::Position i = 0; i < count; ++i)
            if (!selection.selected(i)) dropped->push_back(pipes[i]);
    }
    replaceContents(pipes, fresh, this);
    moveLocalKeys(IdKind::Pipe, selection.table());
    setLocalPipeCount(local);
}

void MPIDomainSimple::shrinkFluidNetwork(FJointList& joints, PipeList& pipes, const ShrunkLattice& lattice,
                                         const ShrinkMargins& margins, std::vector<Pipe*>* dropped) {
    std::exception_ptr failure;
    try {
        shrinkFJoints(joints, pipes, lattice, margins);
        shrinkPipes(joints, pipes, margins, dropped);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool everyone = everyRankSucceeded(!failure, QStringLiteral("agreeing on the fluid network shrink"));
    if (failure) std::rethrow_exception(failure);
    if (!everyone)
        throw kavoro::Exception(
            QStringLiteral("MPIDomainSimple::shrinkFluidNetwork: the shrink failed on another rank"));
    for (PipeList::Position i = 0; i < pipes.size(); ++i) {
        pipes[i]->id = i;
        pipes[i]->takeMembership(isIn(pipes[i], nullptr, nullptr), *this);
    }
    for (FJoint* joint : joints) {
        const bool own = isIn(joint, nullptr, nullptr) == 1;
        joint->ghost = !own;
        joint->remote = !own;
    }
    reportFluidShrink(joints, pipes);
}

void MPIDomainSimple::shrinkFluidNetwork(FJointList* joints, PipeList* pipes) {
    ShrinkMargins margins;
    ShrunkLattice lattice;
    if (const Global* global = Global::instance) {
        margins.ghost = global->getGhostWidth();
        if (const Lattice* running = global->lattice()) {
            lattice.nodes = &running->getNodes();
            lattice.springs = &running->getSprings();
        }
    }
    shrinkFluidNetwork(*joints, *pipes, lattice, margins);
}

void MPIDomainSimple::renumberFJoints(const FJointList& joints) {
    QHash<qint64, qint64> toGlobal;
    QMap<qint64, qint64> toLocal;
    toGlobal.reserve(fjointIds_.toGlobal.size());
    for (auto it = fjointIds_.toGlobal.cbegin(); it != fjointIds_.toGlobal.cend(); ++it) {
        const qint64 index = it.key();
        if (index < 0 || index >= joints.size() || joints[static_cast<FJointList::Position>(index)] == nullptr)
            throw kavoro::Exception(
                QStringLiteral("MPIDomainSimple: fluid joint %1 of the id map is not on this rank"), index);
        const qint64 id = generateGlobalIDBasedOnPos(joints[static_cast<FJointList::Position>(index)]->position);
        if (id < 0) throw kavoro::Exception(QStringLiteral(" bad new global FJoint ID!"));
        toGlobal.insert(index, id);
        toLocal.insert(id, index);
    }
    fjointIds_.toGlobal = std::move(toGlobal);
    fjointIds_.toLocal = std::move(toLocal);
}

void MPIDomainSimple::renumberFJointGlobalIDs() {
    const Global* global = Global::instance;
    const Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    const voduzavavedur::FluidJoint* network = lattice != nullptr ? lattice->fluidNetwork() : nullptr;
    if (network != nullptr) {
        renumberFJoints(network->fjoints());
        return;
    }
    renumberFJoints(FJointList());
}

} // namespace didodave
