/*
 * Draws one pickable point per selected lattice node, coloured by a material property in display
 * units. A build reads the running model through ModelRead, picks nodes by the three switches,
 * turns each node's material into a value with propertyValue and displayValue, and fills two
 * parallel vectors, records_ and points_. Colours are assigned in a second pass, once the contour
 * has been given the values. The caption and the hover lines work from what the last build left in
 * records_ and fieldUnits_. The static conversion helpers also serve the spring item.
 */
#include "plotitemmaterialprop.h"

#include "common/scaleheading.h"
#include "common/settingsignals.h"

#include "colortable.h"
#include "common/itemconstants.h"
#include "common/modelread.h"
#include "plotitemframe.h"

#include "driver/iglobal.h"
#include "driver/materialtable.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <QDebug>

#include <algorithm>

using voduzavavedur::ILattice;
using voduzavavedur::INode;

namespace plotitems {

namespace {
// describeLayout and restoreEarlierContents both identify the saved block by this name and the
// version below, so they must go on sharing them.
const QString kMaterialPropBlock = QStringLiteral("PlotItemMaterialProp");
constexpr qint32 kMaterialPropVersion = 1;
constexpr double kMaterialPropPointSize = 4.0;
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::ColorTable;
using plotitems::followKernel;
using plotitems::kContourCaptionLevel;
using plotitems::kExcavationFlag;
using plotitems::kLbPerFt3PerKgPerM3;
using plotitems::kMaterialPropBlock;
using plotitems::kMaterialPropPointSize;
using plotitems::kMaterialPropVersion;
using plotitems::kPsiPerPascal;
using plotitems::kSeamFlag;
using plotitems::ModelRead;

PlotItemMaterialProp::PlotItemMaterialProp(QObject* parent) : PlotItem(parent) {
    // The stored choice index is the Property enum value, so propertyTexts has to list its entries
    // in enum order. The attribute must exist before announceSetting is given it.
    contourBy_ = addChoice(QStringLiteral("Property Name"), propertyTexts(), YoungsModulus);
    plotSeam_ = addBool(QStringLiteral("Plot Seam"), true);
    plotMaterial_ = addBool(QStringLiteral("Plot Material"), true);
    plotExcavation_ = addBool(QStringLiteral("Plot Excavation"), true);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    followKernel(this);
    announceSetting(this, contourBy_, &PlotItemMaterialProp::contourByChanged);
}

void PlotItemMaterialProp::setContourBy(int value) { contourBy_->setValue(value); }

PlotItemMaterialProp::~PlotItemMaterialProp() = default;

QString PlotItemMaterialProp::displayName() const { return QStringLiteral("Material Properties"); }
QString PlotItemMaterialProp::keyword() const { return QStringLiteral("materialprop"); }
QStringList PlotItemMaterialProp::treeNames() const { return {QStringLiteral("Materials/Properties")}; }
// The new item starts with the constructor's defaults; no setting of this one is carried over
// here.
didodave::PlotItem* PlotItemMaterialProp::clone(QObject* parent) const { return new PlotItemMaterialProp(parent); }

void PlotItemMaterialProp::reset() { resetSetting(contourBy_, YoungsModulus); }

QStringList PlotItemMaterialProp::propertyTexts() {
    return QStringLiteral("Young's Modulus,Fracture toughness,Tensile strength,UCS,Density").split(QLatin1Char(','));
}

// The comma is the separator, so no text may contain one. Entries follow the Property enum, as
// renderCaption picks one by the value of contourBy_.
QStringList PlotItemMaterialProp::captionTexts(bool fieldUnits) {
    return (fieldUnits ? QStringLiteral("Young's Modulus (psi),Fracture toughness (psi*in^0.5),Tensile strength (psi),"
                                        "UCS (psi),Density (lb/ft^3)")
                       : QStringLiteral("Young's Modulus (Pa),Fracture toughness (Pa*m^0.5),Tensile strength(Pa),"
                                        "UCS (Mpa), Density (kg/m^3)"))
        .split(QLatin1Char(','));
}

double PlotItemMaterialProp::displayValue(int property, double si, bool fieldUnits) {
    // Pa to psi and Pa*m^0.5 to psi*in^0.5 as the items have always shown them.
    constexpr double kPsiPerPa = 1.450377438972831e-4;
    constexpr double kPsiSqrtInPerPaSqrtM = 0.0009100477437;
    // A UCS of 3.0e7 Pa comes back as 30 in metric units; in oil-field units it goes straight from
    // Pa to about 4351 psi, without the MPa step.
    if (!fieldUnits) return property == Ucs ? si / 1.0e6 : si;
    switch (property) {
    case YoungsModulus:
    case TensileStrength:
    case Ucs: return si * kPsiPerPa;
    case FractureToughness: return si * kPsiSqrtInPerPaSqrtM;
    case Density: return si * kLbPerFt3PerKgPerM3;
    default: return si;
    }
}

double PlotItemMaterialProp::usedPoissonsRatio(double nu, bool voronoi) {
    // The upper bound keeps 1 - 2 nu' above zero: a ratio of 0.5 becomes 0.499 and leaves 0.002,
    // so a bulk modulus formed with it stays finite. A ratio of -0.1 becomes 0.
    return voronoi ? 0.0 : std::min(std::max(nu, 0.0), 0.499);
}

const voduzavavedur::RockProperty* PlotItemMaterialProp::describedRock(const voduzavavedur::ModelData& data,
                                                                      const std::string& name) {
    const auto it = data.rockProperties.find(name);
    if (it != data.rockProperties.end()) return &it->second;
    qDebug().noquote() << QStringLiteral("Can't find ") + QString::fromStdString(name) + QLatin1Char(' ');
    return nullptr;
}

// The running model holds its materials in SI units whatever the description's switch shows
// (the switch converts the description's rock table, not the model).  It holds the bulk
// modulus K = E / (3 (1 - 2 nu')); the description's Poisson's ratio turns it back into the
// Young's modulus of the material's description.
double PlotItemMaterialProp::propertyValue(const voduzavavedur::ModelData& data,
                                           const voduzavavedur::MaterialRecord& material, int property) {
    double si = 0.0;
    switch (property) {
    case YoungsModulus:
        // With E = 3.0e10 Pa and a ratio of 0.25 the model holds 3.0e10 / 1.5 = 2.0e10, and 3 *
        // 2.0e10 * 0.5 gives 3.0e10 again. Without a described rock si stays 0.
        if (const voduzavavedur::RockProperty* rock = describedRock(data, material.name))
            si = 3.0 * material.youngsModulus * (1.0 - 2.0 * usedPoissonsRatio(rock->poissonsRatio, data.useVoronoi));
        break;
    case FractureToughness: si = material.fractureToughness; break;
    case TensileStrength: si = material.tensileStrength; break;
    case Ucs: si = material.ucs; break;
    case Density: si = material.density; break;
    default: return 0.0;
    }
    return displayValue(property, si, data.useFieldUnits);
}

void PlotItemMaterialProp::build(didodave::DisplayItem& display) {
    // Cleared before the model is read, so an unreadable model leaves no points and no stale hover
    // records.
    records_.clear();
    points_.clear();
    contour_->resetData();
    display.setPointSize(kMaterialPropPointSize);
    ModelRead read;
    const bool readable = read.begin();
    // The caption names the description's units also before a model exists.
    fieldUnits_ = read.fieldUnits;
    if (readable) {
        const ILattice* lattice = read.global->L();
        const int count = lattice != nullptr ? lattice->getNodeCount() : 0;
        const bool seams = plotSeam_->toBool(), others = plotMaterial_->toBool(),
                   excavated = plotExcavation_->toBool();
        const int property = contourBy_->toInt();
        std::int64_t number = 1;
        // Neighbouring nodes mostly share their material: its value is looked up on a change.
        int lastMaterial = 0;
        double lastValue = 0.0;
        // Material index 0 equals the starting lastMaterial; without this flag a first node of
        // material 0 would keep the starting value 0.0 instead of being looked up.
        bool haveLast = false;
        for (int i = 0; i < count; ++i) {
            // A refusal ends the loop early, but the points gathered so far are still coloured and
            // drawn below.
            if (!read.allowed()) break;
            const INode* node = lattice->getNode(i);
            if (node == nullptr) continue;
            const std::uint64_t flags = node->getFlags();
            // Excavation is tested first: a node with both flags follows the excavation switch and
            // ignores the seam one.
            const bool selected = (flags & kExcavationFlag) != 0 ? excavated : (flags & kSeamFlag) != 0 ? seams : others;
            if (!selected) continue;
            const int material = node->getMaterialIndex();
            // For materials 2, 2, 5, 2 the value is worked out three times, and a missing rock is
            // logged per change of material, not per node.
            if (!haveLast || material != lastMaterial) {
                const voduzavavedur::MaterialRecord* record = plotitems::runningMaterial(read.global, material);
                lastMaterial = material;
                // A material without a record still gives a point; its value 0 also goes into the
                // contour.
                lastValue = record != nullptr ? propertyValue(*read.data, *record, property) : 0.0;
                haveLast = true;
            }
            points_.push_back(node->getPosition(read.fieldUnits));
            // The number counts drawn points from 1 while i is the lattice index: with nodes 0 and
            // 1 deselected, node 2 gets number 1.
            records_.push_back({number++, i, float(lastValue)});
            contour_->include(lastValue);
        }
    }
    const ColorTable colors(*contour_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        display.addPoint(points_[i], colors.color(records_[i].value));
        // One pick point per record, in the same order, lets processMouseOver use the object
        // number as an index into records_.
        display.addPickPoint(points_[i]);
    }
}

void PlotItemMaterialProp::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    // The units are those of the last build, while the property is read from the attribute at
    // drawing time.
    legend.add(painter, QStringLiteral("Contour of ") + captionTexts(fieldUnits_).value(contourBy_->toInt()), kContourCaptionLevel, true);
    if (!records_.empty()) contour_->renderLegend(painter, legend, QString());
}

QStringList PlotItemMaterialProp::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // build numbers its records from 1, so 0 marks one that was not filled.
    if (r.point == 0) return lines;
    lines << QStringLiteral("Node Index = %1, %2 %3")
                 .arg(r.node)
                 .arg(propertyTexts().value(contourBy_->toInt()))
                 .arg(double(r.value), 0, 'e', 3);
    return lines;
}

// The chain sets the order within the block: excavation comes before material here, unlike in the
// constructor, so the entries must not be rearranged to match it.
void PlotItemMaterialProp::describeLayout(didodave::SaveLayout& layout) {
    // Two placeholders, the three switches and the property, whatever the block's version; the
    // contour has no place in the block and stays in the framework's.
    layout.block(kMaterialPropBlock, kMaterialPropVersion)
        .placeholder(false)
        .placeholder(qint32(0))
        .value(plotSeam_)
        .value(plotExcavation_)
        .value(plotMaterial_)
        .value(contourBy_);
}

void PlotItemMaterialProp::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kMaterialPropBlock, kMaterialPropVersion);
}
