#pragma once
// Helpers shared by the operations that change a running model between runs: the GUI-access
// guard and the poll of pending GUI events between stages.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/node.h"
#include "wellbore/simplifiedlogic.h"

namespace voduzavavedur::operations {

// Keeps the plot items and exports away from the model while an operation rebuilds what they
// read: clears the model's GUI-access flag and sets it again when it goes out of scope, also
// when an exception leaves the operation.  Does nothing without a model.
class GuiAccessGuard {
public:
    explicit GuiAccessGuard(IGlobal* model) : model_(model) {
        if (model_ != nullptr) model_->setAllowGuiAcess(false);
    }
    ~GuiAccessGuard() {
        if (model_ != nullptr) model_->setAllowGuiAcess(true);
    }
    GuiAccessGuard(const GuiAccessGuard&) = delete;
    GuiAccessGuard& operator=(const GuiAccessGuard&) = delete;

private:
    IGlobal* model_;
};

// wellbore, or when it is null the wellbore flow container of the running model whose lattice
// is lattice; null when neither exists.
inline const FluidBHContainer* wellboreOrRunning(const FluidBHContainer* wellbore, const Lattice& lattice) {
    if (wellbore != nullptr) return wellbore;
    const Global* global = Global::instance;
    return global != nullptr && global->lattice() == &lattice ? global->getFBoreholeContainer() : nullptr;
}

// The cluster volume sums' rule for joints without an upstream joint, as the simplified logic
// of the running model whose lattice is lattice gives it; every joint counts without one.
inline bool sumsInnerJointsOnly(const Lattice& lattice) {
    const Global* global = Global::instance;
    return global != nullptr && global->lattice() == &lattice && global->simplifiedLogic().sumsInnerJointsOnly();
}

// Takes one intact spring off node's count (never below zero); nothing for a null node.
inline void decreaseIntactCount(Node* node) {
    if (node != nullptr && node->intactSpringCount() > 0) node->setIntactSpringCount(node->intactSpringCount() - 1);
}

// Lets the GUI process its pending events.  Operations on the lattice cannot be cancelled, so
// the answer is not looked at.
inline void serveGui() {
    if (LatticeInterface::me_ != nullptr) (void)LatticeInterface::me_->checkGuiEvents();
}

} // namespace voduzavavedur::operations
