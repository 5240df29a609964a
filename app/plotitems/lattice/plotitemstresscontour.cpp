/*
 * Supplies the stress values for the grid contour of the base class. The base holds the contour
 * settings, and zoneValue() turns one zone into one number: it fetches the zone's tensor, picks
 * the chosen component through stressComponent() and converts the unit if asked. NaN stands for a
 * zone that has no stress to show.
 */
#include "lattice/plotitemstresscontour.h"

#include "common/settingsignals.h"

#include "common/modelread.h"

#include "driver/izone.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/savelayout.h"

#include <cmath>
#include <limits>

PlotItemStressContour::PlotItemStressContour(QObject* parent) : PlotItemGridContour(parent) {
    delta_ = addBool(QStringLiteral("Current minus Stored"), false);
    delta_->setHelp(QStringLiteral("Plot current minus stored forces"));
    declareContourAttributes();
    plotitems::announceSetting(this, delta_, &PlotItemStressContour::deltaCurrentStoredChanged);
}

void PlotItemStressContour::setDeltaCurrentStored(bool value) { delta_->setValue(value); }

bool PlotItemStressContour::deltaCurrentStored() const { return delta_->toBool(); }

void PlotItemStressContour::describeLayout(didodave::SaveLayout& layout) {
    PlotItemGridContour::describeLayout(layout);
    layout.block(QString::fromLatin1(kTypeName), 2).value(delta_, 2);
}

QString PlotItemStressContour::variableLabels(bool imperial) const {
    return imperial ? QStringLiteral("stress (psi)") : variableNames();
}

// The position in this list is the index that stressComponent() receives, so the two must be
// changed together. Index 0 is the magnitude, 1 to 3 are the principal values and 4 to 9 the
// tensor components.
QString PlotItemStressContour::componentNames() const {
    return QStringLiteral("principal magnitude,principal maximun,principal intermediate,principal minimum,"
                          "xx-stress,xy-stress,xz-stress,yy-stress,yz-stress,zz-stress");
}

double PlotItemStressContour::stressComponent(const kavoro::SymTensor& s, int component) {
    if (component >= 0 && component <= 3) {
        // Principal values in increasing order: the smallest first.
        const kavoro::DVect p = s.getEigenInfo(nullptr);
        // For principal values -5, 1 and 3, index 1 gives 3, index 2 gives 1, index 3 gives -5 and
        // index 0 gives the root of 35, about 5.92.
        switch (component) {
        case 0: return std::sqrt(p.x() * p.x() + p.y() * p.y() + p.z() * p.z());
        case 1: return p.z();
        case 2: return p.y();
        default: return p.x();
        }
    }
    switch (component) {
    case 4: return s.xx();
    case 5: return s.xy();
    case 6: return s.xz();
    case 7: return s.yy();
    case 8: return s.yz();
    case 9: return s.zz();
    default: return 0.0;
    }
}

double PlotItemStressContour::zoneValue(voduzavavedur::ILattice* lattice, voduzavavedur::IZone* zone) {
    // The cast also yields null for a null zone, so both cases end as NaN.
    auto* exportZone = dynamic_cast<voduzavavedur::IZoneExport*>(zone);
    if (exportZone == nullptr) return std::numeric_limits<double>::quiet_NaN();
    // The tensor is computed for every zone visited, whatever the selection.
    const voduzavavedur::IZoneData* data = exportZone->getStressTensor(lattice, deltaCurrentStored());
    // This return comes after the tensor call on purpose of order: moving it up would leave the
    // zones' tensors uncomputed when something other than stress is contoured.
    if (contourBy() != 0) return 0.0;
    if (data == nullptr || data->getSecondTensor() == nullptr) return std::numeric_limits<double>::quiet_NaN();
    // Stored as xx, yy, zz, xy, xz, yz.
    const double* t = data->getSecondTensor();
    // The storage order differs from the order of the component list, where xy follows xx, so a
    // component index must not be used on t directly.
    const double value = stressComponent(kavoro::SymTensor(t[0], t[1], t[2], t[3], t[4], t[5]), component());
    return unitFlag() ? value * plotitems::kPsiPerPascal : value;
}

void PlotItemStressContour::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItemGridContour::renderCaption(painter, legend);
    if (const voduzavavedur::ModelData* data = plotitems::modelData())
        legend.add(painter, data->useFieldUnits ? QStringLiteral("Stress (psi)") : QStringLiteral("Stress (Pa)"),
                   plotitems::kUnitCaptionLevel, true);
}
