#pragma once
// The base of the running models the facade and kernel tests fake: the operations that would
// change a running model's lattice or rebuild its objects, answered as by a model without a
// lattice: nothing changes, nothing is found and no message comes back.

#include "driver/iglobal.h"

namespace modeltest {

class NoLatticeChanges : public voduzavavedur::IGlobal {
public:
    void recreateModelObjects(voduzavavedur::IZoneGrid*, voduzavavedur::IGlobal*, const double&,
                              voduzavavedur::ClosestNeighborList&) override {}
    void recreateAfterRestore(voduzavavedur::IZoneGrid*, voduzavavedur::IGlobal*, const double&,
                              voduzavavedur::ClosestNeighborList&) override {}
    void excavate(voduzavavedur::ModelData*) override {}
    void removeCore(bool, bool) override {}
    void removeCoreFromBoreholes(voduzavavedur::ModelData*) override {}
    void installLiner(const QString&, const QString&, int*, int*, int*) override {}
    int restoreSlippedJointStrength() override { return 0; }
    bool injectDiversionBalls(int, QStringList&) override { return false; }
    bool removeDiversionBalls(QStringList&) override { return false; }
    QString applyBuiltInDepletion(const voduzavavedur::ModelData&) override { return {}; }
    QString applyDepletionFromFiles(const double&, const QVector<QPair<kavoro::Cube<double>, double>>&, int, int,
                                    double, double, double, const kavoro::Cube<double>&,
                                    const kavoro::Cube<double>&) override {
        return {};
    }
    bool applyProppantFines(const double&, QString&) override { return false; }
    bool applyProppantConcentration(bool, const QString&, int, const double&, bool, QString&) override {
        return false;
    }
};

} // namespace modeltest
