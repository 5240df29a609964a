/*
 * Marks the fluid nodes listed by the lattice's clusters and colours them by pressure or injection
 * rate. A build walks the clusters, gathers a mark and a hover record per listed node in the same
 * order, and hands the marks to the shared drawing helper together with the contour. Hovering
 * later uses the object number as an index into those records, and the caption draws the contour's
 * legend under a title with the unit. The setters write to attributes, whose changes the
 * constructor ties to the item's signals.
 */
#include "plotitemsclusternodes.h"

#include "common/settingsignals.h"

#include "clusteritems.h"
#include "common/modelread.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "driver/iglobal.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "lattice/ilattice.h"
#include "modeldata/modeldata.h"
#include "wellbore/icluster.h"

#include <QtDebug>

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::modelData;
using plotitems::ModelRead;
using plotitems::clusters::drawValueMarks;
using plotitems::clusters::hoverNumber;
using plotitems::clusters::runningParts;
using plotitems::clusters::ValueMark;

// The order of the choices fixes the numbers tested elsewhere: index 0 is pressure and index 1,
// the starting value, is injection rate.
PlotItemsClusterNodes::PlotItemsClusterNodes(QObject* parent)
    : PlotItem(parent),
      displayActiveClusters_(addBool(QStringLiteral("Active clusters only"), false)),
      property_(addChoice(QStringLiteral("Property"), {QStringLiteral("Pressure"), QStringLiteral("Injection rate")}, 1)),
      contour_(*this),
      colors_(QStringLiteral("Cluster Nodes"), this) {
    map_ = new didodave::AttMap(*this);
    displayActiveClusters_->setHelp(QStringLiteral("If checked only active clusters will be displayed"));
    colors_.addLabel(QStringLiteral("Cluster Nodes"), QColor(Qt::darkCyan), true);
    connect(&colors_, &didodave::AttList::changed, this, &PlotItem::requestRegeneration);
    connect(&colors_, &didodave::AttList::changed, this, &Entity::changed);
    followKernel(this);
    announceSetting(this, property_, &PlotItemsClusterNodes::propertyChanged);
    announceSetting(this, displayActiveClusters_, &PlotItemsClusterNodes::displayActiveClustersChanged);
}

void PlotItemsClusterNodes::setProperty(int value) { property_->setValue(value); }

void PlotItemsClusterNodes::setDisplayActiveClusters(bool value) { displayActiveClusters_->setValue(value); }

int PlotItemsClusterNodes::property() const { return property_->toInt(); }
bool PlotItemsClusterNodes::displayActiveClusters() const { return displayActiveClusters_->toBool(); }

void PlotItemsClusterNodes::build(didodave::DisplayItem& display) {
    records_.clear();
    // The label's switch hides the whole item, but its colour is not read here: the marks get
    // contour_ instead.
    if (colors_.count() == 0 || !colors_.getBool(0)) return;
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* fluid = runningParts().fluid;
    const voduzavavedur::ILattice* lattice = read.global->L();
    if (fluid == nullptr || lattice == nullptr) return;
    const int prop = property();
    const bool activeOnly = displayActiveClusters();
    std::vector<ValueMark> marks;
    for (const voduzavavedur::ICluster* cluster : lattice->getClusters()) {
        if (!read.allowed()) break;
        if (cluster == nullptr) continue;
        const QString clusterLabel = cluster->getPrintableIndex();
        if (activeOnly && !cluster->isActive()) continue;
        // Addresses are taken so the two lists are walked in place without copying. A node found
        // in both lists, or under two clusters, gets a mark and a record each time.
        for (const std::vector<voduzavavedur::IFJoint*>* list : {&cluster->getFJointsInOut(), &cluster->getFJointsInside()}) {
            for (const voduzavavedur::IFJoint* joint : *list) {
                if (joint == nullptr) {
                    qDebug("error on list of fluid nodes of a Borehole node");
                    continue;
                }
                // A node listed under a cluster it does not belong to is drawn; its hover says so.
                QString label = clusterLabel;
                // With clusterLabel "2", a node whose own cluster prints as "3" gets the
                // invalid-cluster label, while one with no cluster is reported as not connected.
                // The comparison is by printed index, not by pointer.
                const voduzavavedur::ICluster* own = joint->getCluster();
                if (own == nullptr)
                    label = QStringLiteral("Fluid Node ID=%1 is not connected").arg(qint64(joint->getId()));
                else if (own->getPrintableIndex() != clusterLabel)
                    label = QStringLiteral("Invalid cluster assigned (Fluid Node ID=%1)").arg(qint64(joint->getId()));
                double value = 0.0;
                if (prop == 0) value = joint->getPressure(read.fieldUnits);
                else if (prop == 1) value = joint->getInjectionRate(read.fieldUnits);
                // The size handed to read.length is the average length divided by 1.5, so 3
                // becomes 2.
                marks.push_back({map_->transform(joint->getPosition(read.fieldUnits)), value,
                                 read.length(joint->getAverageLength() / 1.5)});
                // Pushed right after its mark, and the null check above skips both, so record k
                // describes mark k. processMouseOver depends on this.
                records_.push_back({1, label, float(value)});
            }
        }
    }
    drawValueMarks(display, contour_, marks, true);
}

QStringList PlotItemsClusterNodes::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // With three records the numbers 0 to 2 pass. The cast to int keeps the comparison signed, and
    // other numbers get just the base class's lines.
    if (objectNumber < 0 || objectNumber >= int(records_.size()) || records_[objectNumber].valid == 0) return lines;
    const Record& r = records_[objectNumber];
    if (property() == 0) lines << QStringLiteral("%1 Pressure %2").arg(r.label, hoverNumber(r.value));
    else if (property() == 1) lines << QStringLiteral("%1 Injection Rate %2").arg(r.label, hoverNumber(r.value));
    return lines;
}

void PlotItemsClusterNodes::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(colors_.name(), content);
    row->addContentWidget(colors_.createEditor(row));
    row->setOpen(true);
}

void PlotItemsClusterNodes::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const voduzavavedur::ModelData* data = modelData();
    // Without model data the unit is unknown, so neither the title nor the contour legend is
    // written.
    if (data == nullptr) return;
    QString text;
    if (property() == 0) text = data->useFieldUnits ? QStringLiteral("Pressure (psi)") : QStringLiteral("Pressure (Pa)");
    else if (property() == 1)
        text = data->useFieldUnits ? QStringLiteral("Injection Rate (Bbl/min)") : QStringLiteral("Injection Rate (m3/s)");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, text, 2, true);
    contour_.renderLegend(painter, legend, QString());
}

void PlotItemsClusterNodes::describeLayout(didodave::SaveLayout& layout) {
    // The markers are coloured over the contour, or in the colour list's label.
    layout.block(QStringLiteral("PlotItemsClusterNodes"), 1)
        .state(QStringLiteral("DI2Markers"), contour_.settings(), &colors_)
        .value(property_)
        .value(displayActiveClusters_, 1);
}

// Name and number match the block in describeLayout. Just the colour list is read here; the
// property and the active switch are left as they are.
void PlotItemsClusterNodes::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemsClusterNodes"), 1);
    colors_.restore(stream);
}
