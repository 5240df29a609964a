// Changes of the running model's lattice between two simulation phases: the lattice
// operations, handed the model's own wellbore flow where they need its boreholes or its
// proppant record.

#include "driver/global.h"

#include "lattice/lattice.h"
#include "wellbore/fluidbhcontainer.h"

namespace voduzavavedur {

// The lattice check comes first because the next line dereferences lattice_. The wellbore flow is
// optional: boreholes_.get() is null in a model without one, and the call still goes to the
// lattice with that null.
void Global::removeCore(bool openHoleSegments, bool perforationTunnels) {
    if (!lattice_) refuseWithoutLattice("Global::removeCore");
    lattice_->removeCore(boreholes_.get(), openHoleSegments, perforationTunnels);
}

// Unlike removeCore, this hands over the caller's model data and not the wellbore flow held here.
void Global::removeCoreFromBoreholes(ModelData* data) {
    if (!lattice_) refuseWithoutLattice("Global::removeCoreFromBoreholes");
    lattice_->removeCoreFromBoreholes(data);
}

// The three count pointers go to the lattice as they came, with no null check here.
void Global::installLiner(const QString& linerMaterial, const QString& cementMaterial, int* segments,
                          int* innerSprings, int* interfaceSprings) {
    if (!lattice_) refuseWithoutLattice("Global::installLiner");
    lattice_->installLiner(linerMaterial, cementMaterial, segments, innerSprings, interfaceSprings);
}

int Global::restoreSlippedJointStrength() {
    if (!lattice_) refuseWithoutLattice("Global::restoreSlippedJointStrength");
    return lattice_->restoreSlippedJointStrength();
}

bool Global::injectDiversionBalls(int balls, QStringList& messages) {
    if (!lattice_) refuseWithoutLattice("Global::injectDiversionBalls");
    // The lattice receives the negated switch: with fullFlow true it gets false, and after one
    // toggleFullFlowLogic() it gets true. Without a wellbore flow isFullFlowLogicActive() answers
    // true, so the argument is then false.
    return lattice_->injectDiversionBalls(balls, !isFullFlowLogicActive(), messages);
}

bool Global::removeDiversionBalls(QStringList& messages) {
    if (!lattice_) refuseWithoutLattice("Global::removeDiversionBalls");
    return lattice_->removeDiversionBalls(messages);
}

QString Global::applyBuiltInDepletion(const ModelData& data) {
    if (!lattice_) refuseWithoutLattice("Global::applyBuiltInDepletion");
    return lattice_->applyBuiltInDepletion(data);
}

QString Global::applyDepletionFromFiles(const double& initialPressure,
                                        const QVector<QPair<kavoro::Cube<double>, double>>& zones, int nx, int ny,
                                        double dx, double dy, double dz, const kavoro::Cube<double>& gridExtent,
                                        const kavoro::Cube<double>& applyExtent) {
    if (!lattice_) refuseWithoutLattice("Global::applyDepletionFromFiles");
    QString report;
    // The caller gets only what the lattice call returns; the local string handed in as first
    // argument ends with this method.
    return lattice_->applyDepletionFromFiles(report, initialPressure, zones, nx, ny, dx, dy, dz, gridExtent,
                                             applyExtent);
}

bool Global::applyProppantFines(const double& finesVolume, QString& message) {
    if (!lattice_) refuseWithoutLattice("Global::applyProppantFines");
    return lattice_->applyProppantFines(finesVolume, message);
}

// The mode decides how value is read: 0 takes it as a volume fraction, 1 as an areal
// concentration. The lattice is checked before the mode, so a missing lattice is refused even for
// an unknown mode.
bool Global::applyProppantConcentration(bool allFluidJoints, const QString& jointSets, int mode, const double& value,
                                        bool countScreenedAsExceeding, QString& message) {
    if (!lattice_) refuseWithoutLattice("Global::applyProppantConcentration");
    switch (mode) {
    case 0:
        // countScreenedAsExceeding has no effect in this mode.
        return lattice_->applyProppantVolumeFraction(boreholes_.get(), allFluidJoints, jointSets, value, message);
    case 1:
        return lattice_->applyProppantArealConcentration(boreholes_.get(), allFluidJoints, jointSets, value,
                                                         countScreenedAsExceeding, message);
    default:
        // An unknown mode, such as 2, changes nothing in the lattice and leaves message as the
        // caller passed it, so false can come without an explanation.
        return false;
    }
}

} // namespace voduzavavedur
