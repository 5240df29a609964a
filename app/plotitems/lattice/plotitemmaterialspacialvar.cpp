/*
 * Draws one pickable point at the midpoint of each lattice spring, coloured by a mechanical
 * property of that spring. A build looks up the materials of the two end nodes, springValue
 * combines them and applies the spring's own factor, and PlotItemMaterialProp supplies the
 * Poisson's ratio rule, the rock lookup and the unit conversion. Results go into the parallel
 * vectors records_ and points_, which are coloured after the loop and later serve the caption and
 * the hover lines.
 */
#include "plotitemmaterialspacialvar.h"

#include "common/settingsignals.h"
#include "plotitemmaterialprop.h"

#include "colortable.h"
#include "common/modelread.h"
#include "plotitemframe.h"

#include "driver/iglobal.h"
#include "driver/materialtable.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <QDebug>

#include <algorithm>

using voduzavavedur::ILattice;
using voduzavavedur::ISpring;
using voduzavavedur::RockProperty;

namespace plotitems {

namespace {
const QString kMaterialSpacialVarBlock = QStringLiteral("PlotItemMaterialSpacialVar");
constexpr qint32 kMaterialSpacialVarVersion = 0;
constexpr double kMaterialSpacialVarPointSize = 4.0;

} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::ColorTable;
using plotitems::followKernel;
using plotitems::kContourCaptionLevel;
using plotitems::kMaterialSpacialVarBlock;
using plotitems::kMaterialSpacialVarPointSize;
using plotitems::kMaterialSpacialVarVersion;
using plotitems::ModelRead;

PlotItemMaterialSpacialVar::PlotItemMaterialSpacialVar(QObject* parent) : PlotItem(parent) {
    // The index of the chosen text is the property number springValue switches on, so
    // propertyTexts and captionTexts must keep the same order.
    contourBy_ = addChoice(QStringLiteral("Property Name"), propertyTexts(), YoungsModulus);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    followKernel(this);
    announceSetting(this, contourBy_, &PlotItemMaterialSpacialVar::contourByChanged);
}

void PlotItemMaterialSpacialVar::setContourBy(int value) { contourBy_->setValue(value); }

PlotItemMaterialSpacialVar::~PlotItemMaterialSpacialVar() = default;

QString PlotItemMaterialSpacialVar::displayName() const { return QStringLiteral("Space Variability"); }
QString PlotItemMaterialSpacialVar::keyword() const { return QStringLiteral("materialspacvar"); }
QStringList PlotItemMaterialSpacialVar::treeNames() const { return {QStringLiteral("Materials/Space Variability")}; }
void PlotItemMaterialSpacialVar::reset() { resetSetting(contourBy_, YoungsModulus); }

// The new item contours the default property, whatever this one has selected.
didodave::PlotItem* PlotItemMaterialSpacialVar::clone(QObject* parent) const {
    return new PlotItemMaterialSpacialVar(parent);
}

QStringList PlotItemMaterialSpacialVar::propertyTexts() {
    return QStringLiteral("Young's Modulus,Fracture toughness,Tensile strength,UCS").split(QLatin1Char(','));
}

QStringList PlotItemMaterialSpacialVar::captionTexts(bool fieldUnits) {
    return (fieldUnits ? QStringLiteral("Young's Modulus (psi),Fracture toughness (psi*in^0.5),Tensile strength (psi),"
                                        "UCS (psi)")
                       : QStringLiteral("Young's Modulus (Pa),Fracture toughness (Pa*m^0.5),Tensile strength(Pa),"
                                        "UCS (Mpa)"))
        .split(QLatin1Char(','));
}

// The running model's materials of the two end nodes, in SI units whatever the description's
// switch shows.  Young's modulus goes the solver's way: the mean of the bulk moduli
// K = E / (3 (1 - 2 nu')) that the model holds, turned back with the mean of the two rocks'
// Poisson's ratios from the description.
double PlotItemMaterialSpacialVar::springValue(const voduzavavedur::ModelData& data,
                                               const voduzavavedur::MaterialRecord& first,
                                               const voduzavavedur::MaterialRecord& second, const ISpring& spring,
                                               int property) {
    double si = 0.0;
    switch (property) {
    case YoungsModulus: {
        const RockProperty* a = PlotItemMaterialProp::describedRock(data, first.name);
        // The second lookup is skipped when the first fails, so a spring logs at most one missing
        // rock, and its value is then 0.
        const RockProperty* b = a != nullptr ? PlotItemMaterialProp::describedRock(data, second.name) : nullptr;
        if (a == nullptr || b == nullptr) return 0.0;
        // The limits apply to the mean, not to each rock: ratios of 0.6 and 0.3 give 0.45, where
        // limiting them first would give 0.3995.
        const double nu =
            PlotItemMaterialProp::usedPoissonsRatio(0.5 * (a->poissonsRatio + b->poissonsRatio), data.useVoronoi);
        // Held moduli of 2.0e10 and 1.0e10, a mean ratio of 0.25 and a factor of 1 give 3 * 1.5e10
        // * 0.5 = 2.25e10 Pa.
        si = 3.0 * 0.5 * (first.youngsModulus + second.youngsModulus) * spring.getYoungsModulusFactor() * (1.0 - 2.0 * nu);
        break;
    }
    case FractureToughness:
        // Ends of 1.0e6 and 2.0e6 with a factor of 0.8 give 1.2e6 in SI units.
        si = 0.5 * (first.fractureToughness + second.fractureToughness) * spring.getFractureToughnessFactor();
        break;
    case TensileStrength: si = 0.5 * (first.tensileStrength + second.tensileStrength) * spring.getTensileStrengthFactor(); break;
    // The sum over 2.8, not the mean, as the solver's strength scaling has it.
    case Ucs: si = (first.ucs + second.ucs) / 2.8 * spring.getUcsFactor(); break;
    default: return 0.0;
    }
    // The number is interpreted by the other item's enum, so UCS must be 3 in both for the metric
    // division by 1.0e6 to apply. Two ends of 28 MPa with a factor of 1 give 56e6 / 2.8 = 2.0e7
    // Pa, shown as 20.
    return PlotItemMaterialProp::displayValue(property, si, data.useFieldUnits);
}

void PlotItemMaterialSpacialVar::build(didodave::DisplayItem& display) {
    // These go first so that a build without a readable model ends with an empty plot and a
    // caption without a colour legend.
    records_.clear();
    points_.clear();
    contour_->resetData();
    display.setPointSize(kMaterialSpacialVarPointSize);
    ModelRead read;
    const bool readable = read.begin();
    // The caption names the description's units also before a model exists.
    fieldUnits_ = read.fieldUnits;
    if (readable) {
        const ILattice* lattice = read.global->L();
        const int count = lattice != nullptr ? lattice->getSpringCount() : 0;
        const int property = contourBy_->toInt();
        std::int64_t number = 1;
        for (int i = 0; i < count; ++i) {
            // Stopping here keeps the springs already gathered; they are drawn as a partial plot.
            if (!read.allowed()) break;
            const ISpring* spring = lattice->getSpring(i);
            if (spring == nullptr) continue;
            const int n1 = int(spring->getNode1Index()), n2 = int(spring->getNode2Index());
            const voduzavavedur::INode* node1 = lattice->getNode(n1);
            const voduzavavedur::INode* node2 = lattice->getNode(n2);
            const voduzavavedur::MaterialRecord* a =
                node1 != nullptr ? plotitems::runningMaterial(read.global, node1->getMaterialIndex()) : nullptr;
            const voduzavavedur::MaterialRecord* b =
                node2 != nullptr ? plotitems::runningMaterial(read.global, node2->getMaterialIndex()) : nullptr;
            // Worked out afresh for each spring, since the factors belong to the spring and not to
            // its materials. A missing node or material gives 0, and the spring is still drawn and
            // counted in the contour.
            const double v = a != nullptr && b != nullptr ? springValue(*read.data, *a, *b, *spring, property) : 0.0;
            points_.push_back((lattice->getNodePosition(n1, read.fieldUnits) + lattice->getNodePosition(n2, read.fieldUnits)) *
                              0.5);
            // The hover line needs the spring's own ID, which is stored in place of the loop
            // index. The running number starts at 1 and passes over null springs.
            records_.push_back({number++, std::int64_t(spring->getId()), float(v)});
            contour_->include(v);
        }
    }
    // The colour table is made after the loop because the contour must have taken in the values
    // before one of them is given a colour.
    const ColorTable colors(*contour_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        display.addPoint(points_[i], colors.color(records_[i].value));
        // Must stay in step with records_: the hover code looks up a picked object by its position
        // in that vector.
        display.addPickPoint(points_[i]);
    }
}

void PlotItemMaterialSpacialVar::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("Contour of ") + captionTexts(fieldUnits_).value(contourBy_->toInt()), kContourCaptionLevel, true);
    // The heading is written even when nothing was drawn; the colour legend needs at least one
    // value.
    if (!records_.empty()) contour_->renderLegend(painter, legend, QString());
}

QStringList PlotItemMaterialSpacialVar::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.point == 0) return lines;
    // A value of 2.25e10 for spring 7 reads "Spring ID = 7, Young's Modulus 2.250e+10".
    lines << QStringLiteral("Spring ID = %1, %2 %3")
                 .arg(r.id)
                 .arg(propertyTexts().value(contourBy_->toInt()))
                 .arg(double(r.value), 0, 'e', 3);
    return lines;
}

void PlotItemMaterialSpacialVar::describeLayout(didodave::SaveLayout& layout) {
    layout.block(kMaterialSpacialVarBlock, kMaterialSpacialVarVersion).value(contourBy_);
}

// The block is opened with the name and version that describeLayout uses; no setting is assigned
// from it here.
void PlotItemMaterialSpacialVar::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kMaterialSpacialVarBlock, kMaterialSpacialVarVersion);
}
