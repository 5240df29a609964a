// Liners after core removal and the restoration of slipped joints: the rock around the lined
// segments becomes liner and cement material again and its springs are healed, the springs
// across the liner's outer surface open as fluid paths where the segment asks for an
// interface; and springs across joints get their joint strengths back.

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/borehole.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "operations/operationsupport.h"

#include <algorithm>
#include <numbers>

namespace voduzavavedur {

namespace {

// The index of the last material record named name without regard to case; -1 for none.
int materialIndexOf(const Global& global, const QString& name) {
    int found = -1;
    for (int i = 0; i < global.materialCount(); ++i)
        if (QString::fromStdString(global.materials()[static_cast<std::size_t>(i)].name)
                .compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    return found;
}

void applyLinerRule(Node* node, int liner, int cement) {
    if (node == nullptr || node->materialIndex() == -1) return;
    if (node->hasFlag(nodeflags::kCasing)) {
        node->setMaterialIndex(liner);
        node->addFlags(nodeflags::kSeam);
        if (liner == -1) return;
    }
    if (node->hasFlag(nodeflags::kCement)) {
        node->setMaterialIndex(cement);
        node->addFlags(nodeflags::kSeam);
    }
}

void applyBoundaryRule(Node* node, int liner, int cement) {
    if (node == nullptr || node->materialIndex() == -1) return;
    if (node->hasFlag(nodeflags::kCasing)) {
        node->setMaterialIndex(liner);
        node->addFlags(nodeflags::kSeam);
    } else if (node->hasFlag(nodeflags::kCement)) {
        node->setMaterialIndex(cement);
        node->addFlags(nodeflags::kSeam);
    }
}

// Spring flag of the liner classification: the spring crosses the liner's outer surface.
constexpr std::uint32_t kCrossesLinerSurface = 0x40000;

// Smallest aperture of a restored fluid joint (m), and of one that takes injected fluid.
constexpr double kMinimumAperture = 1e-6;
constexpr double kInjectedMinimumAperture = 1e-4;

} // namespace

void Lattice::installLiner(const QString& linerMaterial, const QString& cementMaterial, int* segments,
                           int* innerSprings, int* interfaceSprings) {
    Global* global = Global::instance;
    if (global == nullptr) return;
    operations::GuiAccessGuard guard(global);
    const int liner = materialIndexOf(*global, linerMaterial);
    const int cement = materialIndexOf(*global, cementMaterial);
    const qsizetype nodeCount = nodes_.size();
    const auto nodeAt = [this, nodeCount](std::int64_t i) -> Node* {
        return i >= 0 && i < nodeCount ? nodes_[static_cast<NodeArray::Position>(i)] : nullptr;
    };
    bool faceArea = false;
    for (Borehole* borehole : boreholes_) {
        for (LinerRecord& record : borehole->linerRecords) {
            ++*segments;
            for (SpringML* s : record.linerSprings) {
                if (s->faceArea() > 0.0) faceArea = true;
                Node* a = nodeAt(s->end1());
                Node* b = nodeAt(s->end2());
                applyLinerRule(a, liner, cement);
                applyLinerRule(b, liner, cement);
                ++*innerSprings;
                s->removeFlags(springflags::kInactive);
                for (Node* n : {a, b})
                    if (n != nullptr) n->removeFlags(nodeflags::kBoreholeCore);
                s->force() = kavoro::DVect();
                if (FlatJoint* fj = s->flatJoint())
                    for (std::size_t i = 0; i < fj->contacts.size(); ++i) fj->contacts.setForce(i, kavoro::DVect());
                if (record.installInterface && s->hasFlag(kCrossesLinerSurface)) {
                    ++*interfaceSprings;
                    if (s->fluidJoint() == nullptr)
                        s->openFluidJoint(*this, fluidNetwork_, true, &record.interfaceAperture);
                    s->setBroken(true);
                } else {
                    s->setBroken(false);
                }
            }
            for (SpringML* s : record.boundarySprings) {
                s->removeFlags(springflags::kInactive);
                Node* a = nodeAt(s->end1());
                if (a != nullptr) a->removeFlags(nodeflags::kBoreholeCore);
                applyBoundaryRule(a, liner, cement);
                applyBoundaryRule(nodeAt(s->end2()), liner, cement);
            }
        }
    }
    global->updateTimestep(faceArea);
    // The liner and cement materials conduct the pore fluid differently from the rock they
    // replace: the matrix-flow step must follow them.
    if (model_ != nullptr && model_->matrixFlowOption) updateMatrixFlowTimestep(*global);
}

int Lattice::restoreSlippedJointStrength() {
    const double volumeFactor = Global::instance != nullptr ? Global::instance->values().fluidJointFactor : 1.0;
    const qsizetype nodeCount = nodes_.size();
    int restored = 0;
    for (SpringML* s : springs_) {
        const JointProp* record = s->joint();
        if (record == nullptr) continue;
        s->setJointTensileStrength(record->tensileStrength);
        s->setJointCohesion(record->cohesion);
        const double initial = s->initialAperture();
        s->setAperture(initial);
        s->setJointAperture(s->jointApertureCopy());
        s->removeFlags(springflags::kJointSlipped);
        if (FJoint* j = s->fluidJoint()) {
            double w = std::max(initial, kMinimumAperture);
            if (j->injectionRate != 0.0) w = std::max(w, kInjectedMinimumAperture);
            j->aperture = w;
            const double lf = j->getAverageLength();
            j->volume = volumeFactor * std::numbers::pi * lf * lf * w;
        }
        if (s->impermeable() && s->hasJointBlock()) {
            s->addFlags(springflags::kImpermeableJoint);
            for (const std::int64_t e : {s->end1(), s->end2()}) {
                if (e < 0 || e >= nodeCount) continue;
                Node* n = nodes_[static_cast<NodeArray::Position>(e)];
                if (n == nullptr) continue;
                SpinLockGuard guard(n->lockWord());
                n->setPathIndex(0);
                n->setConnectivityPath(nullptr, 0);
            }
            if (FJoint* j = s->fluidJoint()) j->setCluster(nullptr);
        }
        ++restored;
    }
    return restored;
}

} // namespace voduzavavedur
