/*
 * Supplies the number by which each grid zone is coloured: a vector is fetched from the zone
 * according to the chosen variable and then reduced to its magnitude or to one axis. The positions
 * in the name lists, the cases of the switches and the saved choices are tied together, so they
 * must keep the same order.
 */
#include "plotitemmatrixcontour.h"

#include "driver/izone.h"

#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

PlotItemMatrixContour::PlotItemMatrixContour(QObject* parent) : PlotItemGridContour(parent) {
    setLabel(displayName());
    // Called from this constructor because virtual calls reach the overrides of this class only
    // after the base part is built.
    declareContourAttributes();
}

QString PlotItemMatrixContour::variableLabels(bool imperial) const {
    return imperial ? QStringLiteral("flow rate (Bbl/min),pressure (psi)") : variableNames();
}

// For v = (3,0,-4), component 0 gives 5 and component 3 gives -4: the magnitude drops the sign,
// the axes keep it.
double PlotItemMatrixContour::componentOf(const kavoro::DVect& v, int component) {
    switch (component) {
    case 0: return v.mag();
    case 1: return v.x();
    case 2: return v.y();
    case 3: return v.z();
    default: return 0.0;
    }
}

double PlotItemMatrixContour::zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) {
    const auto* z = dynamic_cast<const voduzavavedur::IZoneExport*>(zone);
    // The cast gives null both for a null zone and for one that lacks the export interface; either
    // counts as 0.
    if (z == nullptr) return 0.0;
    kavoro::DVect v;
    switch (contourBy()) {
    case 0: v = z->getMatrixFlowVector(lattice, unitFlag()); break;
    case 1: v = z->getPressureGradient(lattice, unitFlag()); break;
    default: return 0.0;
    }
    return componentOf(v, component());
}

void PlotItemMatrixContour::describeLayout(didodave::SaveLayout& layout) {
    PlotItemGridContour::describeLayout(layout);
    layout.block(QStringLiteral("PlotItemMatrixContour"), 1);
}

void PlotItemMatrixContour::restoreEarlierContents(QDataStream& stream) {
    // Opened and closed with nothing read in between, matching describeLayout, which adds no
    // values to this block.
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemMatrixContour"), 1);
}
