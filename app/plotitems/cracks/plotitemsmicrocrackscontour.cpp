/*
 * Supplies the grid-contour base with one number per zone, computed from the springs that count as
 * cracks. zoneValue is the entry point: it rejects unusable input, lets zoneCracks sum over the
 * zone's springs and has valueOf turn the sums into the selected variable. The variable and
 * component indices tie the name lists to the switches in valueOf and tensorComponent, so an entry
 * added or moved in one place must be matched in the other. Nothing is cached between calls; a
 * value follows from the current settings and the model.
 */
#include "plotitemsmicrocrackscontour.h"

#include "common/settingsignals.h"

#include "common/aperturecaplink.h"

#include "cracks/crackmodel.h"

#include "common/modelread.h"

#include "driver/izone.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "ostrel005_64/symtensor.h"
#include "plendor005_64/savelayout.h"

#include <cmath>
#include <limits>

namespace plotitems::cracks {

using namespace voduzavavedur;

} // namespace plotitems::cracks

using plotitems::announceSetting;
using plotitems::kMilliDarcyPerM2;
using plotitems::cracks::boxVolume;
using voduzavavedur::ILattice;
using voduzavavedur::ILatticeZoneQuantities;
using voduzavavedur::ISpring;
using voduzavavedur::IZone;

PlotItemsMicroCracksContour::PlotItemsMicroCracksContour(QObject* parent) : PlotItemGridContour(parent) {
    declareRows();
    declareContourAttributes();
}

// The tag argument only selects this overload. The contour attributes do not exist yet when it
// returns, so a subclass has to declare them before anything relies on them.
PlotItemsMicroCracksContour::PlotItemsMicroCracksContour(QObject* parent, ContourRowsLater)
    : PlotItemGridContour(parent) {
    declareRows();
}

// Shared by both constructors, so the item has the same four rows whichever one runs.
void PlotItemsMicroCracksContour::declareRows() {
    includeNatural_ = addBool(QStringLiteral("Include Natural Fractures"), false);
    includeNatural_->setHelp(QStringLiteral("Include DFN"));
    includeOpen_ = addBool(QStringLiteral("Include Open Fractures"), false);
    includeOpen_->setHelp(QStringLiteral("Include open fractures"));
    useThisCap_ = addBool(QStringLiteral("Use this aperture cap for conductivity calculation"), false);
    useThisCap_->setToolTip(useThisCap_->name());
    // The range spans all finite doubles, so negative entries are accepted as well; the start
    // value is 0.
    apertureCap_ = addDouble(QStringLiteral("Aperture cap"), 0.0, -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::max());
    // Takes both cap rows, so it has to come after the two are created.
    plotitems::linkApertureCap(this, useThisCap_, apertureCap_);
    announceSetting(this, includeNatural_, &PlotItemsMicroCracksContour::includeNaturalFracturesChanged);
    announceSetting(this, includeOpen_, &PlotItemsMicroCracksContour::includeOpenFracturesChanged);
    // The use-this-cap switch regenerates the item silently: useThisCapChanged is there for
    // controls that bind to it and is never emitted.
    announceSetting(this, apertureCap_, &PlotItemsMicroCracksContour::apertureCapChanged);
}

// The base's block is described before this one. The rows here follow an order of their own, with
// the open-fracture switch last, unlike in declareRows; rearranging one list does not call for
// rearranging the other.
void PlotItemsMicroCracksContour::describeLayout(didodave::SaveLayout& layout) {
    PlotItemGridContour::describeLayout(layout);
    layout.block(QStringLiteral("PlotItemsMicroCracksContour"), 4)
        .value(includeNatural_, 2)
        .value(useThisCap_, 3)
        .value(apertureCap_, 3)
        .value(includeOpen_, 4);
}

void PlotItemsMicroCracksContour::setIncludeNaturalFractures(bool value) { includeNatural_->setValue(value); }

void PlotItemsMicroCracksContour::setIncludeOpenFractures(bool value) { includeOpen_->setValue(value); }

void PlotItemsMicroCracksContour::setUseThisCap(bool value) { useThisCap_->setValue(value); }

void PlotItemsMicroCracksContour::setApertureCap(const double& value) { apertureCap_->setValue(value); }

// Changes no stored setting, it only tells listeners whether the row is editable. With on true but
// the model's box unchecked, it emits false.
void PlotItemsMicroCracksContour::setUseThisCapEnabled(bool on) {
    // The row may take edits only while the model allows aperture change.
    emit useThisCapEnabled(on && plotitems::setupPageBoxChecked("allowApertureChangeCbx"));
}

PlotItemsMicroCracksContour::~PlotItemsMicroCracksContour() = default;

// Uses the public constructor, so the copy has its contour attributes declared as well.
didodave::PlotItem* PlotItemsMicroCracksContour::clone(QObject* parent) const {
    return new PlotItemsMicroCracksContour(parent);
}

// The position in this list is the index contourBy() yields, so the order must match the cases of
// valueOf: 0 density, 1 porosity, 2 tensor, 3 saturation.
QString PlotItemsMicroCracksContour::variableNames() const {
    return QStringLiteral("density,fracture porosity,permeability tensor,fluid saturarion");
}

// Same order as variableNames. Only the tensor's unit differs between the two texts, in step with
// the conversion valueOf applies under the unit flag.
QString PlotItemsMicroCracksContour::variableLabels(bool imperial) const {
    return imperial ? QStringLiteral("density (#of cracks),fracture porosity(Fraction),permeability tensor(mD),"
                                     "fluid saturarion(Fraction)")
                    : QStringLiteral("density (#of cracks),fracture porosity(Fraction),permeability tensor(m2),"
                                     "fluid saturarion(Fraction)");
}

QString PlotItemsMicroCracksContour::componentNames() const {
    return QStringLiteral("principal magnitude,principal maximun,principal intermediate,principal minimum,xx,xy,xz,"
                          "yy,yz,zz");
}

// A cap of 0.01 typed under oil-field units becomes 0.000254 m. With the switch on, an entry of 0
// is passed on as 0, which is not the same as no cap.
double PlotItemsMicroCracksContour::capInMetres() const {
    if (!useThisCap_->toBool()) return -1.0;
    const double cap = apertureCap_->toDouble();
    return unitFlag() ? cap * kMetresPerInch : cap;
}

// Components 0 to 3 need the principal values, so the eigenvalue step runs for them alone.
// Principal values of 1, 2 and 2 give a magnitude of 3, a maximum of 2 and a minimum of 1. The
// numbering must stay in the order of componentNames.
double PlotItemsMicroCracksContour::tensorComponent(const kavoro::SymTensor& tensor, int component) {
    if (component >= 0 && component <= 3) {
        const kavoro::DVect p = tensor.getEigenInfo(nullptr);  // smallest first
        switch (component) {
        case 0: return std::sqrt(p.x() * p.x() + p.y() * p.y() + p.z() * p.z());
        case 1: return p.z();
        case 2: return p.y();
        default: return p.x();
        }
    }
    switch (component) {
    case 4: return tensor.xx();
    case 5: return tensor.xy();
    case 6: return tensor.xz();
    case 7: return tensor.yy();
    case 8: return tensor.yz();
    case 9: return tensor.zz();
    default: return 0.0;
    }
}

PlotItemsMicroCracksContour::ZoneCracks PlotItemsMicroCracksContour::zoneCracks(ILattice* lattice, IZone* zone) const {
    // The statistics the zone would cache, computed here without touching the model: the
    // fluid-carrying springs that are broken or propagate an initial crack (any such spring
    // with natural fractures included).
    ZoneCracks z;
    // A lattice without this interface leaves the volume and saturation sums at zero, while the
    // count and the tensor are still filled.
    const auto* quantities = dynamic_cast<const ILatticeZoneQuantities*>(lattice);
    const bool includeAll = includeNatural_->toBool();
    const bool cubic = includeOpen_->toBool();
    const bool permeability = contourBy() == 2;
    const double cap = capInMetres();
    for (const ISpring* s : static_cast<const IZone*>(zone)->getSprings()) {
        if (s == nullptr) continue;
        // The fluid test applies in every case: including natural fractures admits unbroken
        // springs, but not those without a fluid joint.
        if (!((s->isBroken() || s->isInitialCrackPropagation() || includeAll) && s->isFluidNode())) continue;
        ++z.count;
        if (quantities != nullptr) {
            z.crackVolume += quantities->getCrackVolume(*s);
            z.scaledVolume += quantities->getScaledCrackVolume(*s);
            z.saturationSum += quantities->getFluidSaturation(*s);
        }
        // Done only when the tensor is the selected variable. The result is ignored, so a spring
        // that adds nothing here still counts towards the density.
        if (permeability) s->addPermeabilityContribution(lattice, &z.permeability, &cap, cubic);
    }
    return z;
}

// Divides by volume without a check, so the caller must rule out zero, as zoneValue does. For
// example, 30 cracks in 2 m3 give a density of 15.
double PlotItemsMicroCracksContour::valueOf(const ZoneCracks& z, double volume) const {
    switch (contourBy()) {
    case 0: return z.count / volume;
    case 1: return z.crackVolume / volume;
    case 2: {
        double value = tensorComponent(z.permeability, component());
        if (unitFlag()) value *= kMilliDarcyPerM2;
        return value / volume;
    }
    case 3: return z.scaledVolume / volume;
    default: return 0.0;
    }
}

double PlotItemsMicroCracksContour::zoneValue(ILattice* lattice, IZone* zone) {
    if (lattice == nullptr || zone == nullptr) return 0.0;
    const int variable = contourBy();
    // Leaves before the springs are walked, since valueOf would answer 0 for such an index anyway.
    if (variable < 0 || variable > 3) return 0.0;
    const double volume = boxVolume(zone->getExtent());
    // A zone with no volume reports 0 instead of dividing by it.
    if (volume == 0.0) return 0.0;
    return valueOf(zoneCracks(lattice, zone), volume);
}
