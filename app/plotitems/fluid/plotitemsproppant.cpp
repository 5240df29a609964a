/*
 * Draws proppant concentration, proppant stress and fracture conductivity as coloured points on
 * the active fluid nodes. The three items share one pass in ProppantPointsItem::build(), which
 * applies the connectivity filters and asks the derived class's jointValue() for the number to
 * plot; a false return drops the node. Derived constructors call addByCluster(), because the
 * shared pass and filterText() read that setting as soon as "Connected" is on. The conductivity
 * item also settles its aperture cap before it runs the shared pass.
 */
#include "plotitemsproppant.h"

#include "common/settingsignals.h"

#include "common/aperturecaplink.h"
#include "common/itemconstants.h"

#include "driver/iglobal.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plotitems {

namespace {
// Converts the proppant stress for field units: 1,000,000 Pa becomes about 145.04 psi.
constexpr double kPsiPerPa = 1.450377438972831e-4;
} // namespace

// ---- the shared pass ----

ProppantPointsItem::ProppantPointsItem(QObject* parent) : ContourPointsItem(parent) {
    // Created in the base constructor because addByCluster(), which derived constructors call
    // later, reads its value and connects to its signal.
    connected_ = addBool(QStringLiteral("Connected"), false);
    // Every point is a fluid node.
    setPickType(fluidNodePickType());
}

// A separate step, so the derived constructor decides where the row lands: the concentration item
// adds it after its limits, the other two before their own settings. build() dereferences
// byCluster_ without a null check, so a new derived class has to make this call too.
void ProppantPointsItem::addByCluster() {
    byCluster_ = addBool(QStringLiteral("By cluster"), false);
    // It narrows the connected cracks, so its row shows only while "Connected" is on.
    byCluster_->setShown(connected_->toBool());
    // The call above sets the state at construction and this connection follows later changes.
    // With byCluster_ as the context object, Qt drops the connection when that attribute is
    // destroyed.
    connect(connected_, &didodave::Attribute::valueChanged, byCluster_,
            [this](const QVariant& v) { byCluster_->setShown(v.toBool()); });
}

void ProppantPointsItem::build(didodave::DisplayItem& display) {
    beginElements();
    // Holds what is the same for all nodes of one build, namely the read access, the lattice and
    // the proppant density, so that jointValue() need not fetch it per node.
    Pass pass;
    if (!pass.read.begin()) return;
    const voduzavavedur::IFJointContainer* network = fluidNetwork(pass.read.global);
    // The global object is used only after begin() has succeeded.
    pass.lattice = pass.read.global->L();
    // The lattice is required even with both filters off; without it the item stays empty.
    if (network == nullptr || pass.lattice == nullptr) return;
    pass.density = proppantDensity(pass.read.global, pass.read.fieldUnits);
    const int n = network->getFJointCount();
    const bool connected = connected_->toBool();
    // A ticked "By cluster" counts only together with "Connected". Its row is hidden otherwise,
    // and a hidden setting must not thin out the points.
    const bool byCluster = connected && byCluster_->toBool();
    for (int i = 0; i < n; ++i) {
        if (!pass.read.allowed()) break;
        const voduzavavedur::IFJoint* joint = network->getFJoint(i);
        if (joint == nullptr || !joint->isActive()) continue;
        // With "Connected" off the crack is passed on untested, so a jointValue() that uses it has
        // to deal with null itself.
        const voduzavavedur::ISpring* crack = joint->getSpring();
        if (connected && !isFluidSpring(pass.lattice, crack)) continue;
        if (byCluster && !onConnectivityPath(pass.lattice, crack)) continue;
        double value = 0.0;
        // The value is worked out after the filters, so nodes they reject cost no calculation.
        // Returning false is how a derived class applies filters of its own, such as creation time
        // and cut-off.
        if (!jointValue(pass, *joint, crack, value)) continue;
        addElement(joint->getPosition(pass.read.fieldUnits), value, joint->getId());
    }
    drawPoints(display);
}

// Follows the same rule as build(): "by cluster" appears only behind "Connected microcracks", and
// the text is empty when "Connected" is off.
QString ProppantPointsItem::filterText() const {
    QString text;
    if (connected_->toBool()) {
        text = QStringLiteral("Connected microcracks");
        if (byCluster_->toBool()) text += QStringLiteral(" by cluster");
    }
    return text;
}

} // namespace plotitems

using plotitems::exponentText;
using plotitems::kHuge;
using plotitems::kPsiPerPa;
using plotitems::modelData;

// ---- proppant concentration ----

PlotItemsProppantConcentration::PlotItemsProppantConcentration(QObject* parent) : ProppantPointsItem(parent) {
    setLabel(displayName());
    capMaxVolFraction_ = addBool(QStringLiteral("Capped by Max Vol Fraction"), true);
    cutoff_ = addDouble(QStringLiteral("Min. Cutoff value"), 0.0, -kHuge, kHuge);
    cutoff_->setHelp(QStringLiteral("Minimum cutoff values that will be ploted"));
    // The default window runs from 0 to 1e30, so in practice it excludes no crack with a break
    // time of zero or later.
    lowerTime_ = addDouble(QStringLiteral("Min. Creation Time"), 0.0, -kHuge, kHuge);
    lowerTime_->setHelp(QStringLiteral("Lower value for the time when microcrack was created"));
    upperTime_ = addDouble(QStringLiteral("Max. Creation Time"), 1e30, -kHuge, kHuge);
    upperTime_->setHelp(QStringLiteral("Upper value for the time when microcrack was created"));
    addByCluster();
    // The code relies on the position of these entries: 0 is the concentration and 1 the volume
    // fraction.
    displayType_ = addChoice(QStringLiteral("Property"),
                             QStringLiteral("Proppant concentration,Volume fraction").split(','), 0);
    // The cap applies to the volume fraction only.
    capMaxVolFraction_->setEnabled(displayType_->toInt() == 1);
    connect(displayType_, &didodave::Attribute::valueChanged, capMaxVolFraction_,
            [this](const QVariant& v) { capMaxVolFraction_->setEnabled(v.toInt() == 1); });
    addContour();
    followKernel(this);
    // Only the property announces its changes; the filters, the cut-off and the cap regenerate
    // the item silently (their change signals are there for controls that bind to them and are
    // never emitted).
    announceSetting(this, displayType_, &PlotItemsProppantConcentration::displayTypeChanged);
}

void PlotItemsProppantConcentration::setConnected(bool value) { connected_->setValue(value); }

void PlotItemsProppantConcentration::setCapMaxVolFraction(bool value) { capMaxVolFraction_->setValue(value); }

void PlotItemsProppantConcentration::setByCluster(bool value) { byCluster_->setValue(value); }

void PlotItemsProppantConcentration::setDisplayType(int value) { displayType_->setValue(value); }

void PlotItemsProppantConcentration::setLowerCreationTime(const double& value) { lowerTime_->setValue(value); }

void PlotItemsProppantConcentration::setUpperCreationTime(const double& value) { upperTime_->setValue(value); }

void PlotItemsProppantConcentration::setCutoffValue(const double& value) { cutoff_->setValue(value); }

// Filters by the crack's creation time, computes the chosen property and tests it against the
// cut-off last. The cut-off therefore applies to the number as plotted, in the units in use and
// after capping.
bool PlotItemsProppantConcentration::jointValue(const Pass& pass, const voduzavavedur::IFJoint& joint,
                                                const voduzavavedur::ISpring* crack, double& value) const {
    // A node without a crack has no break time to compare, so it is left out whatever the time
    // window.
    if (crack == nullptr) return false;
    const double t = crack->getBreakTime();
    // Both bounds inclusive; a NaN on any side keeps the joint.
    if (lowerTime_->toDouble() > t || t > upperTime_->toDouble()) return false;
    const double fraction = joint.getProppantConcentration();
    if (displayType_->toInt() == 0) {
        // Areal concentration: fraction x density x aperture (kg/m2, or lbm/ft2 with the
        // aperture in feet).
        const double aperture =
            pass.read.fieldUnits ? joint.getAperture(true) / 12.0 : joint.getAperture(false);
        // In SI units a fraction of 0.5, a density of 2650 and an aperture of 0.002 m give 2.65
        // kg/m2. In field units an aperture of 0.24 in is first turned into 0.02 ft.
        value = fraction * pass.density * aperture;
    } else {
        value = fraction;
        // The NaN test matters because std::min(limit, NaN) returns the limit, which would make an
        // undefined fraction look like a fully packed one. With a limit of 0.6 a fraction of 0.7
        // becomes 0.6, so a cut-off of 0.65 would then hide it. Without model data there is no
        // limit to apply and the fraction is used as it is.
        if (capMaxVolFraction_->toBool() && pass.read.data != nullptr && !std::isnan(fraction))
            value = std::min(pass.read.data->proppantSettings.maxNoLoadPackingFraction, fraction);
    }
    // A value at the cut-off is drawn, and so is a NaN.
    return !(cutoff_->toDouble() > value);
}

void PlotItemsProppantConcentration::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter,
               QStringLiteral("Fluid nodes (%L1) Min. Cutoff=%2").arg(quint64(recordCount())).arg(cutoff_->toDouble()),
               2, true);
    QString text = filterText();
    QString unit;
    // The property's name is added only when model data is available; without it the line shows
    // the filters alone, or is dropped when that text is empty too.
    if (const voduzavavedur::ModelData* data = modelData()) {
        if (displayType_->toInt() != 0) {
            text += QStringLiteral("Volume Fraction");
        } else {
            // Only the concentration has a unit. For the volume fraction the string stays empty,
            // and the contour legend receives it that way.
            unit = data->useFieldUnits ? QStringLiteral("lbm/ft2") : QStringLiteral("kg/m2");
            text += QStringLiteral("Proppant Concentration %1").arg(QStringLiteral(" (%1)").arg(unit));
        }
    }
    if (!text.isEmpty()) legend.add(painter, text, 2, true);
    renderContourLegend(painter, legend, unit);
}

QStringList PlotItemsProppantConcentration::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // The base class's lines are returned alone when the number matches no record.
    if (objectNumber < 0 || objectNumber >= recordCount()) return lines;
    const QString what = displayType_->toInt() != 0 ? QStringLiteral("Volume fraction")
                                                     : QStringLiteral("Proppant concentration");
    lines << QStringLiteral("ID = %1 %2 %3").arg(hoverId(objectNumber), what, exponentText(float(recordValue(objectNumber))));
    return lines;
}

void PlotItemsProppantConcentration::describeLayout(didodave::SaveLayout& layout) {
    // The order belongs to the saved block and differs from the order in which the constructor
    // adds the rows. The highest entry number equals the block version, 5.
    layout.block(QStringLiteral("PlotItemsProppantConcentration"), 5)
        .value(connected_, 1)
        .value(byCluster_, 1)
        .value(displayType_, 2)
        .value(lowerTime_, 3)
        .value(upperTime_, 3)
        .value(cutoff_, 4)
        .value(capMaxVolFraction_, 5);
}

void PlotItemsProppantConcentration::restoreEarlierContents(QDataStream& stream) {
    // The name and version are repeated here as literals, so they have to be changed together with
    // those in describeLayout().
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemsProppantConcentration"), 5);
}

// ---- proppant stress ----

PlotItemsProppantStress::PlotItemsProppantStress(QObject* parent) : ProppantPointsItem(parent) {
    setLabel(displayName());
    addByCluster();
    addContour();
    followKernel(this);
    // Both filters regenerate the item silently: connectedChanged and byClusterChanged are there
    // for controls that bind to them and are never emitted.
}

void PlotItemsProppantStress::setConnected(bool value) { connected_->setValue(value); }

void PlotItemsProppantStress::setByCluster(bool value) { byCluster_->setValue(value); }

// Every node that reaches this point gets a value, including one without a crack, since the crack
// is not used. A stress of 2,000,000 Pa is plotted as about 290.08 in field units.
bool PlotItemsProppantStress::jointValue(const Pass& pass, const voduzavavedur::IFJoint& joint,
                                         const voduzavavedur::ISpring*, double& value) const {
    value = joint.getProppantStress() * (pass.read.fieldUnits ? kPsiPerPa : 1.0);
    return true;
}

void PlotItemsProppantStress::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    QString text = filterText();
    QString unit;
    if (const voduzavavedur::ModelData* data = modelData()) {
        // Chosen by the same flag of the model data that names psi or Pa, matching the two cases
        // of the conversion in jointValue().
        unit = data->useFieldUnits ? QStringLiteral("psi") : QStringLiteral("Pa");
        text += QStringLiteral("Proppant Stress %1").arg(QStringLiteral(" (%1)").arg(unit));
    }
    if (!text.isEmpty()) legend.add(painter, text, 2, true);
    renderContourLegend(painter, legend, unit);
}

QStringList PlotItemsProppantStress::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber >= 0 && objectNumber < recordCount())
        lines << QStringLiteral("ID = %1 Proppant stress %2")
                     .arg(hoverId(objectNumber), exponentText(float(recordValue(objectNumber))));
    return lines;
}

void PlotItemsProppantStress::describeLayout(didodave::SaveLayout& layout) {
    // No entry numbers are given, and the block's version is 0.
    layout.block(QStringLiteral("PlotItemsProppantStress"), 0).value(connected_).value(byCluster_);
}

void PlotItemsProppantStress::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemsProppantStress"), 0);
}

// ---- fracture conductivity ----

PlotItemFractureConductivity::PlotItemFractureConductivity(QObject* parent) : ProppantPointsItem(parent) {
    setLabel(displayName());
    addByCluster();
    useThisCap_ = addBool(QStringLiteral("Use this aperture cap for conductivity calculation"), false);
    useThisCap_->setToolTip(useThisCap_->name());
    // A cap of 0 counts as not yet set: build() looks for exactly this value before it fills in
    // the fixed cap.
    apertureCap_ = addDouble(QStringLiteral("Aperture cap"), 0.0, -kHuge, kHuge);
    addContour();
    followKernel(this);
    // Takes both attributes as arguments, so it must follow the lines that create them.
    plotitems::linkApertureCap(this, useThisCap_, apertureCap_);
    // Only the cap announces its changes; the filters and the use-this-cap switch regenerate the
    // item silently (their change signals are there for controls that bind to them and are
    // never emitted).
    announceSetting(this, apertureCap_, &PlotItemFractureConductivity::apertureCapChanged);
}

void PlotItemFractureConductivity::setConnected(bool value) { connected_->setValue(value); }

void PlotItemFractureConductivity::setByCluster(bool value) { byCluster_->setValue(value); }

void PlotItemFractureConductivity::setUseThisCap(bool value) { useThisCap_->setValue(value); }

void PlotItemFractureConductivity::setApertureCap(const double& value) { apertureCap_->setValue(value); }

void PlotItemFractureConductivity::setUseThisCapEnabled(bool on) {
    // The row may take edits only while the model allows aperture change.
    emit useThisCapEnabled(on && plotitems::setupPageBoxChecked("allowApertureChangeCbx"));
}

void PlotItemFractureConductivity::build(didodave::DisplayItem& display) {
    // An item whose cap is still 0 takes the fixed aperture cap of the set-up page (of the
    // model description when there is no page).
    const voduzavavedur::ModelData* data = modelData();
    // The argument is the value to fall back on. With no model data it is 0, and if the page gives
    // nothing either, the cap is left alone.
    const double fixedCap = plotitems::setupPageFixedApertureCap(data != nullptr ? data->fixedApertureCap : 0.0);
    // The exact comparison with 0 is deliberate, as 0 marks an unset cap. A fixed cap of 0.01 thus
    // replaces a cap of 0 but leaves one of 0.02 untouched, and a cap of 0 lasts only while the
    // fixed cap is 0 too.
    if (apertureCap_->toDouble() == 0.0 && fixedCap != 0.0) {
        // build() is changing a setting of its own item here, so the attribute's signals are held
        // back; otherwise whatever listens to it would react in the middle of the build. The
        // blocker ends with these braces, and later edits signal as usual.
        const QSignalBlocker block(apertureCap_);
        apertureCap_->setValue(fixedCap);
    }
    // Has to come after the cap is settled, because the shared pass calls jointValue(), which
    // reads apertureCap_ for each node it evaluates.
    ProppantPointsItem::build(display);
}

bool PlotItemFractureConductivity::jointValue(const Pass& pass, const voduzavavedur::IFJoint& joint,
                                              const voduzavavedur::ISpring*, double& value) const {
    // The item's own cap is used only while the switch is on; otherwise -1.0 is passed in its
    // place, even if build() has filled in a cap.
    const double cap = useThisCap_->toBool() ? apertureCap_->toDouble() : -1.0;
    value = joint.getConductivity(pass.read.fieldUnits, cap);
    return true;
}

void PlotItemFractureConductivity::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    QString text = filterText();
    QString unit;
    if (const voduzavavedur::ModelData* data = modelData()) {
        unit = data->useFieldUnits ? QStringLiteral("mD-ft") : QStringLiteral("m^2.m");
        text += QStringLiteral(" (%1)").arg(unit);
    }
    if (!text.isEmpty()) legend.add(painter, text, 2, true);
    renderContourLegend(painter, legend, unit);
}

QStringList PlotItemFractureConductivity::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber >= 0 && objectNumber < recordCount())
        lines << QStringLiteral("Conductivity %1").arg(exponentText(float(recordValue(objectNumber))));
    return lines;
}

void PlotItemFractureConductivity::describeLayout(didodave::SaveLayout& layout) {
    // The first two entries carry number 1 and the two cap settings number 2, which is also the
    // version that restoreEarlierContents() names.
    layout.block(QStringLiteral("PlotItemFractureConductivity"), 2)
        .value(connected_, 1)
        .value(byCluster_, 1)
        .value(useThisCap_, 2)
        .value(apertureCap_, 2);
}

void PlotItemFractureConductivity::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemFractureConductivity"), 2);
}
