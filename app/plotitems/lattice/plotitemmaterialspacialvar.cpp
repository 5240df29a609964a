#include "plotitemmaterialspacialvar.h"

#include "common/settingsignals.h"
#include "plotitemmaterialprop.h"

#include "colortable.h"
#include "common/modelread.h"
#include "plotitemframe.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"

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

const RockProperty* findRock(const voduzavavedur::ModelData& data, const QString& name) {
    const auto it = data.rockProperties.find(name.toStdString());
    if (it != data.rockProperties.end()) return &it->second;
    qDebug().noquote() << QStringLiteral("Can't find ") + name + QLatin1Char(' ');
    return nullptr;
}

// The Poisson's ratio the solver uses with a material's Young's modulus: not below 0, at most
// 0.499, and 0 under the use-Voronoi option.
double usedPoissonsRatio(double nu, bool voronoi) { return voronoi ? 0.0 : std::min(std::max(nu, 0.0), 0.499); }
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::ColorTable;
using plotitems::findRock;
using plotitems::followKernel;
using plotitems::kContourCaptionLevel;
using plotitems::kMaterialSpacialVarBlock;
using plotitems::kMaterialSpacialVarPointSize;
using plotitems::kMaterialSpacialVarVersion;
using plotitems::ModelRead;
using plotitems::usedPoissonsRatio;

PlotItemMaterialSpacialVar::PlotItemMaterialSpacialVar(QObject* parent) : PlotItem(parent) {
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

// The description holds its rock values in metric units (UCS in MPa); the means below are
// turned into the units shown at the end.  Young's modulus goes the solver's way: the mean
// bulk modulus K = E / (3 (1 - 2 nu')) of the two materials, turned back with the mean ratio.
double PlotItemMaterialSpacialVar::springValue(const voduzavavedur::ModelData& data, const QString& first,
                                               const QString& second, const ISpring& spring, int property) {
    const RockProperty* a = findRock(data, first);
    const RockProperty* b = a != nullptr ? findRock(data, second) : nullptr;
    if (a == nullptr || b == nullptr) return 0.0;
    double metric = 0.0;
    switch (property) {
    case YoungsModulus: {
        const double nuA = usedPoissonsRatio(a->poissonsRatio, data.useVoronoi);
        const double nuB = usedPoissonsRatio(b->poissonsRatio, data.useVoronoi);
        const double bulk = 0.5 * (a->youngsModulus / (3.0 * (1.0 - 2.0 * nuA)) +
                                   b->youngsModulus / (3.0 * (1.0 - 2.0 * nuB)));
        const double nu = usedPoissonsRatio(0.5 * (a->poissonsRatio + b->poissonsRatio), data.useVoronoi);
        metric = 3.0 * bulk * spring.getYoungsModulusFactor() * (1.0 - 2.0 * nu);
        break;
    }
    case FractureToughness:
        metric = 0.5 * (a->fractureToughness + b->fractureToughness) * spring.getFractureToughnessFactor();
        break;
    case TensileStrength: metric = 0.5 * (a->tensileStrength + b->tensileStrength) * spring.getTensileStrengthFactor(); break;
    // The sum over 2.8, not the mean, as the solver's strength scaling has it.
    case Ucs: metric = (a->ucs + b->ucs) / 2.8 * spring.getUcsFactor(); break;
    default: return 0.0;
    }
    return PlotItemMaterialProp::displayValue(property, metric, data.useFieldUnits);
}

void PlotItemMaterialSpacialVar::build(didodave::DisplayItem& display) {
    records_.clear();
    points_.clear();
    contour_->resetData();
    display.setPointSize(kMaterialSpacialVarPointSize);
    ModelRead read;
    if (read.begin()) {
        fieldUnits_ = read.fieldUnits;
        const ILattice* lattice = read.global->L();
        const int count = lattice != nullptr ? lattice->getSpringCount() : 0;
        const int property = contourBy_->toInt();
        std::int64_t number = 1;
        for (int i = 0; i < count; ++i) {
            if (!read.allowed()) break;
            const ISpring* spring = lattice->getSpring(i);
            if (spring == nullptr) continue;
            const int n1 = int(spring->getNode1Index()), n2 = int(spring->getNode2Index());
            const char* a = lattice->getNodeMaterialName(n1);
            const char* b = lattice->getNodeMaterialName(n2);
            const double v = springValue(*read.data, a != nullptr ? QString::fromLatin1(a) : QString(),
                                         b != nullptr ? QString::fromLatin1(b) : QString(), *spring, property);
            points_.push_back((lattice->getNodePosition(n1, read.fieldUnits) + lattice->getNodePosition(n2, read.fieldUnits)) *
                              0.5);
            records_.push_back({number++, std::int64_t(spring->getId()), float(v)});
            contour_->include(v);
        }
    }
    const ColorTable colors(*contour_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        display.addPoint(points_[i], colors.color(records_[i].value));
        display.addPickPoint(points_[i]);
    }
}

void PlotItemMaterialSpacialVar::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("Contour of ") + captionTexts(fieldUnits_).value(contourBy_->toInt()), kContourCaptionLevel, true);
    if (!records_.empty()) contour_->renderLegend(painter, legend, QString());
}

QStringList PlotItemMaterialSpacialVar::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.point == 0) return lines;
    lines << QStringLiteral("Spring ID = %1, %2 %3")
                 .arg(r.id)
                 .arg(propertyTexts().value(contourBy_->toInt()))
                 .arg(double(r.value), 0, 'e', 3);
    return lines;
}

void PlotItemMaterialSpacialVar::saveContents(QDataStream& stream) const {
    didodave::SaveBlock block(stream, kMaterialSpacialVarBlock, kMaterialSpacialVarVersion);
}

void PlotItemMaterialSpacialVar::restoreContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kMaterialSpacialVarBlock, kMaterialSpacialVarVersion);
}
