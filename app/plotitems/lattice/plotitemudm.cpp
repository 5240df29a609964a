/*
 * Colours the midpoints of springs by one variable of their spring model. The names of the
 * variables come from the plug-in that the model description names, while each value is asked of
 * the spring's own model. build() first collects records, midpoints and the contour's range, and
 * only then colours the points. The name table is refreshed by build() and by addControls(), and
 * the caption reads it. The chosen variable is held as an index from 0.
 */
#include "plotitemudm.h"

#include "common/settingsignals.h"

#include "colortable.h"
#include "common/modelread.h"

#include "driver/iglobal.h"
#include "kernel/kernel.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "lattice/ispringmodel.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <QComboBox>

#include <limits>

using voduzavavedur::ILattice;
using voduzavavedur::INode;
using voduzavavedur::ISpring;
using voduzavavedur::ISpringModel;

namespace plotitems {

namespace {
const QString kUDMBlock = QStringLiteral("PlotItemUDM");
constexpr qint32 kUDMVersion = 1;
const QString kVariable = QStringLiteral("Variable Name");
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::ColorTable;
using plotitems::followKernel;
using plotitems::kernel;
using plotitems::kUDMBlock;
using plotitems::kUDMVersion;
using plotitems::kVariable;
using plotitems::modelData;
using plotitems::ModelRead;

PlotItemUDM::PlotItemUDM(QObject* parent) : PlotItem(parent) {
    constexpr double big = std::numeric_limits<double>::max();
    lowerLimit_ = addDouble(QStringLiteral("Lower Limit"), -1e30, -big, big);
    upperLimit_ = addDouble(QStringLiteral("Upper Limit"), 1e30, -big, big);
    // The upper bound stops one short of the largest int because build() adds 1 to the index,
    // which would otherwise overflow.
    variable_ = addInt(kVariable, 0, 0, std::numeric_limits<int>::max() - 1);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    map_ = new didodave::AttMap(*this);
    followKernel(this);
    announceSetting(this, variable_, &PlotItemUDM::variableIndexChanged);
    announceSetting(this, lowerLimit_, &PlotItemUDM::lowerLimitChanged);
    announceSetting(this, upperLimit_, &PlotItemUDM::upperLimitChanged);
}

void PlotItemUDM::setVariableIndex(int value) { variable_->setValue(value); }

void PlotItemUDM::setLowerLimit(const double& value) { lowerLimit_->setValue(value); }

void PlotItemUDM::setUpperLimit(const double& value) { upperLimit_->setValue(value); }

PlotItemUDM::~PlotItemUDM() = default;

QString PlotItemUDM::displayName() const { return QStringLiteral("UDM"); }
QString PlotItemUDM::keyword() const { return QStringLiteral("udm"); }
QStringList PlotItemUDM::treeNames() const { return {QStringLiteral("User Defined Model")}; }
didodave::PlotItem* PlotItemUDM::clone(QObject* parent) const { return new PlotItemUDM(parent); }
int PlotItemUDM::variableIndex() const { return variable_->toInt(); }

// Looked up anew on each call rather than kept, so a changed description takes effect at the next
// use. Callers must test for null.
ISpringModel* PlotItemUDM::describedModel() {
    const voduzavavedur::ModelData* data = modelData();
    voduzavavedur::Kernel* k = kernel();
    if (data == nullptr || k == nullptr) return nullptr;
    return k->getSpringModel(data->springModel);
}

void PlotItemUDM::readVariableNames() {
    const ISpringModel* model = describedModel();
    if (model == nullptr) return;
    const char* text = model->getVariableNames();
    if (text == nullptr) return;
    // Empty parts are kept so that position and index agree: "a,,c" gives "a" at 0, an empty name
    // at 1 and "c" at 2. Dropping the empty part would move "c" to index 1 and label the wrong
    // variable.
    const QStringList parts = QString::fromLatin1(text).split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (int i = 0; i < parts.size(); ++i) names_.insert(i, parts[i]);
}

void PlotItemUDM::build(didodave::DisplayItem& display) {
    records_.clear();
    points_.clear();
    contour_->resetData();
    // Done before the model is opened for reading, so the caption can name the variable even when
    // no point is drawn.
    readVariableNames();
    ModelRead read;
    // The described plug-in serves only as a condition here; without it nothing is drawn, even if
    // springs have models of their own.
    if (describedModel() != nullptr && read.begin()) {
        const ILattice* lattice = read.global->L();
        const int count = lattice != nullptr ? lattice->getSpringCount() : 0;
        const double low = lowerLimit_->toDouble();
        const double high = upperLimit_->toDouble();
        // The plug-in counts its variables from 1.
        const int variable = variable_->toInt() + 1;
        std::int64_t sequence = 1;
        for (int i = 0; i < count; ++i) {
            if (!read.allowed()) break;
            const ISpring* spring = lattice->getSpring(i);
            if (spring == nullptr) continue;
            // Each spring's value comes from the model that spring runs.
            const ISpringModel* model = spring->getSpringModel();
            if (model == nullptr) continue;
            const INode* n1 = lattice->getNode(int(spring->getNode1Index()));
            const INode* n2 = lattice->getNode(int(spring->getNode2Index()));
            if (n1 == nullptr || n2 == nullptr) continue;
            const kavoro::DVect p1 = n1->getPosition(read.fieldUnits);
            const kavoro::DVect p2 = n2->getPosition(read.fieldUnits);
            const double v = model->getVariableValue(spring->getSpringModelData(), variable);
            // Both limits are inclusive. The negated form also drops a NaN, for which every
            // comparison is false; testing v < low || v > high would let it through. A lower limit
            // above the upper one drops everything.
            if (!(low <= v && v <= high)) continue;
            records_.push_back({sequence++, float(p1.x()), float(p1.y()), float(p1.z()), float(p2.x()),
                                float(p2.y()), float(p2.z()), v});
            // Only the midpoint goes through the map. The record keeps the end positions as the
            // model gives them, and those are what the mouse-over shows.
            points_.push_back(map_->transform((p1 + p2) * 0.5));
            contour_->include(v);
        }
    }
    // By now the contour has seen every kept value. Colours picked inside the loop above would
    // rest on a range still growing.
    const ColorTable colors(*contour_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        display.addPoint(points_[i], colors.color(records_[i].value));
        // One pick point per record, in the same order, which lets processMouseOver() use the
        // object number as the record's index.
        display.addPickPoint(points_[i]);
    }
}

void PlotItemUDM::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    // A lookup that inserts nothing. An index beyond the known names, say 5 when only 0 to 2 are
    // named, simply gives no variable line.
    const auto name = names_.constFind(variable_->toInt());
    if (name != names_.constEnd()) {
        legend.setAttText(legend.getCaptionAttText());
        legend.add(painter, QStringLiteral("Spring Variable : ") + *name, 2, true);
    }
    if (!records_.empty()) contour_->renderLegend(painter, legend, QString());
}

QStringList PlotItemUDM::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.sequence == 0) return lines;
    lines << QStringLiteral("Value = %1").arg(r.value, 0, 'g', 5);
    lines << QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)")
                 .arg(double(r.x1), 0, 'g', -1)
                 .arg(double(r.y1), 0, 'g', -1)
                 .arg(double(r.z1), 0, 'g', -1)
                 .arg(double(r.x2), 0, 'g', -1)
                 .arg(double(r.y2), 0, 'g', -1)
                 .arg(double(r.z2), 0, 'g', -1);
    return lines;
}

void PlotItemUDM::addControls(QWidget* content) {
    // The controls may be made before any build has run, so the names are fetched here as well.
    readVariableNames();
    for (didodave::Attribute* a : attributes()) {
        if (a != variable_) {
            didodave::AttributeWidget::forAttribute(a, content);
            continue;
        }
        // Without the described plug-in's names there is nothing to choose from: no row.
        if (names_.isEmpty()) continue;
        // The names in index order; an index without a name (a gap) shows as its number.
        QStringList names;
        // lastKey() needs a map with entries, which the test above ensures. With names only at 0
        // and 2 the list reads: first name, "2", third name. Filling the gap keeps each list
        // position equal to the variable's index.
        const int last = names_.lastKey();
        for (int i = 0; i <= last; ++i) names << names_.value(i, QString::number(i + 1));
        auto* row = new didodave::AttributeWidget(kVariable, content);
        row->setObjectName(kVariable);
        QComboBox* list = row->addListTool(names, variable_->toInt());
        row->addStretchTool(1);
        // The list reports -1 when it has no current entry; that must not reach the attribute,
        // whose lowest value is 0.
        connect(list, &QComboBox::currentIndexChanged, variable_, [this](int index) {
            if (index >= 0) variable_->setValue(index);
        });
        // The other direction, for changes made elsewhere. The list is the connection's context,
        // so the connection ends with it and the captured pointer is not used after that. An index
        // past the end leaves the list as it is. The two connections do not chase each other,
        // because the list emits nothing when set to the index it already shows.
        connect(variable_, &didodave::Attribute::valueChanged, list, [list](const QVariant& v) {
            if (v.toInt() < list->count()) list->setCurrentIndex(v.toInt());
        });
    }
}

void PlotItemUDM::describeLayout(didodave::SaveLayout& layout) {
    // The points are coloured over the contour: its settings are the point display's data.
    layout.block(kUDMBlock, kUDMVersion)
        .state(QStringLiteral("DI2PointsContour"), contour_->settings())
        .value(variable_)
        .value(lowerLimit_, 1)
        .value(upperLimit_, 1);
}

void PlotItemUDM::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kUDMBlock, kUDMVersion);
}
