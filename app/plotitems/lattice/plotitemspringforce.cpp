/*
 * Draws springs of the lattice as lines coloured by a chosen force, in two passes. In the first,
 * build() hands one snapshot of the settings to collectSprings(), which filters and measures each
 * spring through evaluate() and stores the accepted ones with addSpring(), widening the contour
 * range as it goes. In the second, build() turns the stored values into colours and adds the
 * lines. The index into records_ ties together a line, its pick point and its mouse-over text.
 * collectSprings() is virtual, so a derived item can supply other springs and reuse evaluateAt(),
 * addSpring() and the drawing pass.
 */
#include "plotitemspringforce.h"

#include "common/scaleheading.h"
#include "common/settingsignals.h"

#include "colortable.h"
#include "common/modelread.h"
#include "plotitemframe.h"

#include "driver/iglobal.h"
#include "lattice/iflatjoint.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <limits>

using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

namespace plotitems {

namespace {
const QString kSpringForceBlock = QStringLiteral("PlotItemSpringForce");
// This equals the highest entry of the version table in describeLayout(); a field added to the
// block needs a higher number in both places.
constexpr qint32 kSpringForceVersion = 4;
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::ColorTable;
using plotitems::followKernel;
using plotitems::kContourCaptionLevel;
using plotitems::kLbfPerNewton;
using plotitems::kSpringForceBlock;
using plotitems::kSpringForceVersion;
using plotitems::modelData;
using plotitems::ModelRead;

PlotItemSpringForce::PlotItemSpringForce(QObject* parent) : PlotItem(parent) {
    // The bounds are the largest finite doubles, so either limit can be set beyond its default of
    // 1e30 in size.
    constexpr double big = std::numeric_limits<double>::max();
    lowerLimit_ = addDouble(QStringLiteral("Lower Limit"), -1e30, -big, big);
    upperLimit_ = addDouble(QStringLiteral("Upper Limit"), 1e30, -big, big);
    forceType_ = addChoice(QStringLiteral("Force"), forceTypeTexts(), NormalTension);
    forceType_->setHelp(QStringLiteral("Specifies\\indicates normal or shear force"));
    hasJoint_ = addBool(QStringLiteral("Has Joint"), false);
    hasJoint_->setHelp(QStringLiteral("Plot only springs that have joint"));
    excludeBroken_ = addBool(QStringLiteral("Exclude broken springs"), false);
    excludeBroken_->setHelp(QStringLiteral("Plot only springs that are intact"));
    currentMinusStored_ = addBool(QStringLiteral("Current minus Stored"), false);
    currentMinusStored_->setHelp(QStringLiteral("Plot current minus stored forces"));
    // The contour and the map are created after the item's own settings, which keeps their
    // attributes behind those in the item's order.
    contour_ = std::make_unique<didodave::AttContour>(*this);
    map_ = new didodave::AttMap(*this);
    followKernel(this);
    announceSetting(this, forceType_, &PlotItemSpringForce::forceTypeChanged);
    announceSetting(this, hasJoint_, &PlotItemSpringForce::hasJointChanged);
    announceSetting(this, excludeBroken_, &PlotItemSpringForce::excludeBrokenSpringsChanged);
    announceSetting(this, currentMinusStored_, &PlotItemSpringForce::deltaCurrentStoredChanged);
    announceSetting(this, lowerLimit_, &PlotItemSpringForce::lowerLimitChanged);
    announceSetting(this, upperLimit_, &PlotItemSpringForce::upperLimitChanged);
}

void PlotItemSpringForce::setForceType(int value) { forceType_->setValue(value); }

void PlotItemSpringForce::setHasJoint(bool value) { hasJoint_->setValue(value); }

void PlotItemSpringForce::setExcludeBrokenSprings(bool value) { excludeBroken_->setValue(value); }

void PlotItemSpringForce::setDeltaCurrentStored(bool value) { currentMinusStored_->setValue(value); }

void PlotItemSpringForce::setLowerLimit(const double& value) { lowerLimit_->setValue(value); }

void PlotItemSpringForce::setUpperLimit(const double& value) { upperLimit_->setValue(value); }

PlotItemSpringForce::~PlotItemSpringForce() = default;

QString PlotItemSpringForce::displayName() const { return QStringLiteral("Spring Forces"); }
QString PlotItemSpringForce::keyword() const { return QStringLiteral("springforces"); }
QStringList PlotItemSpringForce::treeNames() const { return {QStringLiteral("Monitor/Spring Forces")}; }
didodave::PlotItem* PlotItemSpringForce::clone(QObject* parent) const { return new PlotItemSpringForce(parent); }

// The position of a text is the ForceType value, so the order must match the enum: index 2 is
// "shear" and Shear is 2. A text inserted in the middle would change the meaning of stored
// choices.
QStringList PlotItemSpringForce::forceTypeTexts() {
    return {QStringLiteral("normal"), QStringLiteral("normal tension"), QStringLiteral("shear"),
            QStringLiteral("limit force total"), QStringLiteral("limit force difference")};
}

PlotItemSpringForce::Settings PlotItemSpringForce::settings() const {
    Settings s;
    s.forceType = forceType_->toInt();
    s.hasJoint = hasJoint_->toBool();
    s.excludeBroken = excludeBroken_->toBool();
    s.currentMinusStored = currentMinusStored_->toBool();
    s.lowerLimit = lowerLimit_->toDouble();
    s.upperLimit = upperLimit_->toDouble();
    return s;
}

bool PlotItemSpringForce::evaluate(const ILattice& lattice, const ISpring& spring, const Settings& settings,
                                   bool fieldUnits, Sample& out) {
    // Both filters run here before the node positions are fetched, which spares two lookups for a
    // rejected spring. evaluateAt() repeats them because it can also be called directly.
    if (settings.hasJoint && !spring.isJoint()) return false;
    if (settings.excludeBroken && spring.isBroken()) return false;
    out.p1 = lattice.getNodePosition(int(spring.getNode1Index()), fieldUnits);
    out.p2 = lattice.getNodePosition(int(spring.getNode2Index()), fieldUnits);
    return evaluateAt(spring, settings, fieldUnits, out);
}

// out is input as well as output: p1 and p2 give the direction of the spring and must be set
// before the call. On a false return normalForce and value are left as they were, so they may
// belong to an earlier spring.
bool PlotItemSpringForce::evaluateAt(const ISpring& spring, const Settings& settings, bool fieldUnits, Sample& out) {
    if (settings.hasJoint && !spring.isJoint()) return false;
    if (settings.excludeBroken && spring.isBroken()) return false;
    // A flat-joint spring carries its force in its contacts.
    kavoro::DVect f;
    if (const voduzavavedur::IFlatJoint* flat = spring.getFlatJoint()) {
        const int contacts = flat->getContactCount();
        for (int i = 0; i < contacts; ++i) f += flat->getContact(i).getForce(fieldUnits);
    } else {
        f = spring.getForce(fieldUnits);
    }
    // The normal direction: along the spring, or the joint's normal turned to the same side.
    kavoro::DVect d = (out.p1 - out.p2).unit();
    if (spring.isJoint()) {
        const kavoro::DVect n = spring.getJointNormal();
        // This makes the sign of the normal force independent of which way the joint normal
        // points. With d = (1, 0, 0) and n = (-0.8, 0.6, 0) the dot product is -0.8, so d becomes
        // (0.8, -0.6, 0).
        d = d.dot(n) > 0.0 ? n : -n;
    }
    // The stored force is taken off before the projection, so the tension test, the range test and
    // the shear value all work on the difference. A normal force that fell from 5 to 3 counts as
    // -2 and is dropped under NormalTension. The limit forces themselves do not change with this
    // setting.
    if (settings.currentMinusStored) f -= spring.getPreviousForce(fieldUnits);
    const double normal = d.dot(f);
    // Written as a negation so that a NaN is rejected along with zero and compression.
    if (settings.forceType == NormalTension && !(normal > 0.0)) return false;
    double first = 0.0, second = 0.0;
    if (settings.forceType == LimitTotal || settings.forceType == LimitDifference) {
        spring.computeStrength(&first, &second);
        // computeStrength() is not told about field units, unlike getForce(), so its results are
        // converted here.
        if (fieldUnits) {
            first *= kLbfPerNewton;
            second *= kLbfPerNewton;
        }
    }
    // The range always tests the normal force; a NaN fails it.
    if (!(settings.lowerLimit <= normal && normal <= settings.upperLimit)) return false;
    out.normalForce = normal;
    switch (settings.forceType) {
    case Normal:
    case NormalTension: out.value = normal; break;
    // Shear is what remains of the force without its normal part. For f = (3, 4, 0) and d = (1, 0,
    // 0) the normal force is 3 and the remainder (0, 4, 0), so the value is 4, while the range
    // test above looked at 3.
    case Shear: out.value = (f - d * normal).mag(); break;
    case LimitTotal: out.value = first; break;
    case LimitDifference: out.value = second; break;
    // A type outside the enum still draws the spring, with the value zero.
    default: out.value = 0.0; break;
    }
    return true;
}

void PlotItemSpringForce::build(didodave::DisplayItem& display) {
    records_.clear();
    ends_.clear();
    contour_->resetData();
    ModelRead read;
    // When no read can begin, nothing is collected and the item draws no lines, since the old
    // records are already gone.
    if (read.begin()) collectSprings(read, settings());
    // Colours need the whole range, so the lines are added once every value is known.
    display.reserve(int(records_.size()), 0, 0);
    const ColorTable colors(*contour_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        // Record i owns ends_[2 * i] and the entry after it, so record 3 uses entries 6 and 7. The
        // map is applied only here; records_ keeps the untransformed midpoint for the mouse-over
        // text.
        const kavoro::DVect a = map_->transform(ends_[2 * i]);
        const kavoro::DVect b = map_->transform(ends_[2 * i + 1]);
        display.addLine(a, b, colors.color(records_[i].value));
        // One pick point goes with each line, in the same order, so that object numbers match the
        // records.
        display.addPickPoint((a + b) * 0.5);
    }
}

void PlotItemSpringForce::collectSprings(const ModelRead& read, const Settings& s) {
    const ILattice* lattice = read.global->L();
    const int count = lattice != nullptr ? lattice->getSpringCount() : 0;
    records_.reserve(std::size_t(count));
    ends_.reserve(2 * std::size_t(count));
    // One sample serves the whole loop. That works because evaluate() sets every field of it
    // before returning true.
    Sample sample;
    for (int i = 0; i < count; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        // An interrupted walk keeps the springs found so far, and build() draws those.
        if (!read.allowed()) break;
        if (spring == nullptr || !evaluate(*lattice, *spring, s, read.fieldUnits, sample)) continue;
        addSpring(*spring, sample);
    }
}

// Keeps records_, ends_ and the contour range in step; an override of collectSprings() should call
// it once for each spring to be drawn. The end points stay in double precision for drawing, while
// the record holds floats.
void PlotItemSpringForce::addSpring(const ISpring& spring, const Sample& sample) {
    const kavoro::DVect mid = (sample.p1 + sample.p2) * 0.5;
    records_.push_back({std::int64_t(spring.getId()), float(mid.x()), float(mid.y()), float(mid.z()), float(sample.value)});
    ends_.push_back(sample.p1);
    ends_.push_back(sample.p2);
    contour_->include(sample.value);
}

void PlotItemSpringForce::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    const int type = forceType_->toInt();
    const QStringList texts = forceTypeTexts();
    // The index is checked before the lookup, so an unlisted type leaves the name empty.
    QString text = QStringLiteral("Force: ") + (type >= 0 && type < texts.size() ? texts[type] : QString());
    QString unit;
    if (const auto* data = modelData()) {
        // This ModelRead only supplies the unit text: begin() is not called, and fieldUnits is set
        // by hand from the model data.
        ModelRead units;
        units.fieldUnits = data->useFieldUnits;
        unit = units.unit(QStringLiteral("N"), QStringLiteral("lbf"));
        text += QStringLiteral(" (") + unit + QStringLiteral(")");
    }
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, text, kContourCaptionLevel, true);
    // Without records the contour has had no value since its reset, so there is no range to show.
    if (!records_.empty()) contour_->renderLegend(painter, legend, unit);
}

QStringList PlotItemSpringForce::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // The sign is tested before the cast to an unsigned index, and a number outside the records
    // returns just the base lines.
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // The identifier is shown one higher than it is stored: id 0 reads "ID = 1".
    lines << QStringLiteral("ID = %1 Pos=%2,%3,%4")
                 .arg(r.id + 1)
                 .arg(double(r.x), 0, 'e', 3)
                 .arg(double(r.y), 0, 'e', 3)
                 .arg(double(r.z), 0, 'e', 3);
    lines << QStringLiteral("Force %1").arg(double(r.value), 0, 'e', 3);
    return lines;
}

void PlotItemSpringForce::describeLayout(didodave::SaveLayout& layout) {
    // The block's header comes before the framework's block, which it holds.  The colour contour
    // and the map have no place in the block and stay in the framework's.
    static const qint32 since[6] = {0, 1, 2, 3, 3, 4};
    layout.block(kSpringForceBlock, kSpringForceVersion).common();
    forceFields(layout, since);
}

// The calls follow the order of the block, which differs from the constructor's, and each entry of
// since belongs to the field at the same position. With the table of describeLayout(), a version 2
// block has the first three fields, version 3 adds both limits and version 4 adds the exclusion of
// broken springs. The array reference fixes the table at six entries, so a table of another size
// does not compile.
void PlotItemSpringForce::forceFields(didodave::SaveLayout& layout, const qint32 (&since)[6]) {
    layout.value(forceType_, since[0])
        .value(hasJoint_, since[1])
        .value(currentMinusStored_, since[2])
        .value(lowerLimit_, since[3])
        .value(upperLimit_, since[4])
        .value(excludeBroken_, since[5]);
}

void PlotItemSpringForce::restoreEarlierContents(QDataStream& stream) {
    // The constructor and destructor of this object do all the work; no further content is read
    // while the block is open.
    didodave::RestoreBlock block(stream, kSpringForceBlock, kSpringForceVersion);
}
