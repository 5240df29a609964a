/*
 * Draws cluster pipes as cones in two passes. The first filters the pipes, gathers their mapped
 * ends and end apertures, and tracks the box around them and the widest aperture; the second
 * derives one scale from these and draws the gathered pipes with it. The cones and the hover
 * records are filled side by side, so one index serves drawing, colouring and hovering. The
 * property chooses between the colour list's uniform colour and the contour, and build, the
 * caption and the saved layout all ask colorByMagnitude for that choice.
 */
#include "plotitemsclusterpipes.h"

#include "common/settingsignals.h"

#include "clusteritems.h"
#include "common/modelread.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "ostrel005_64/exception.h"

#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/ipipe.h"
#include "modeldata/modeldata.h"

#include <algorithm>
#include <cmath>

namespace plotitems::clusters {

using kavoro::DVect;

} // namespace plotitems::clusters

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::modelData;
using plotitems::ModelRead;
using plotitems::clusters::addCone;
using plotitems::clusters::DVect;
using plotitems::clusters::runningParts;

// Splitting the text yields three choices, so 0 is uniform, 1 aperture and 2 flow rate, the
// numbers that build and colorByMagnitude test.
PlotItemsClusterPipes::PlotItemsClusterPipes(QObject* parent)
    : PlotItem(parent),
      permeableOnly_(addBool(QStringLiteral("Permeable only"), false)),
      property_(addChoice(QStringLiteral("Property"), QStringLiteral("uniform,aperture,flow rate").split(QLatin1Char(',')), 0)),
      boundaryOnly_(addBool(QStringLiteral("Boundary pipes"), false)),
      contour_(*this),
      colors_(QStringLiteral("Pipes"), this) {
    map_ = new didodave::AttMap(*this);
    colors_.addLabel(QStringLiteral("Pipes"), QColor(Qt::darkBlue), true);
    connect(&colors_, &didodave::AttList::changed, this, &PlotItem::requestRegeneration);
    connect(&colors_, &didodave::AttList::changed, this, &Entity::changed);
    followKernel(this);
    announceSetting(this, property_, &PlotItemsClusterPipes::propertyChanged);
    announceSetting(this, permeableOnly_, &PlotItemsClusterPipes::permeableOnlyChanged);
    announceSetting(this, boundaryOnly_, &PlotItemsClusterPipes::boundaryOnlyChanged);
}

void PlotItemsClusterPipes::setProperty(int value) { property_->setValue(value); }

void PlotItemsClusterPipes::setPermeableOnly(bool value) { permeableOnly_->setValue(value); }

void PlotItemsClusterPipes::setBoundaryOnly(bool value) { boundaryOnly_->setValue(value); }

int PlotItemsClusterPipes::property() const { return property_->toInt(); }
bool PlotItemsClusterPipes::permeableOnly() const { return permeableOnly_->toBool(); }
bool PlotItemsClusterPipes::boundaryOnly() const { return boundaryOnly_->toBool(); }

void PlotItemsClusterPipes::build(didodave::DisplayItem& display) {
    records_.clear();
    const bool byValue = colorByMagnitude();
    // The label's switch hides the pipes in uniform colouring alone; when colouring by value the
    // list may be empty or switched off and the pipes are still drawn.
    if (!byValue && (colors_.count() == 0 || !colors_.getBool(0))) return;
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* fluid = runningParts().fluid;
    if (fluid == nullptr) return;
    const int prop = property();
    const bool boundary = boundaryOnly();
    const bool permeable = permeableOnly();
    // Ends in mapped coordinates with unscaled apertures, kept until the whole set is known
    // because the scale depends on it.
    struct Cone {
        DVect a, b;
        double ra, rb;
    };
    std::vector<Cone> cones;
    kavoro::Cube<double> box;
    double widest = 0.0;
    const int count = fluid->getPipeCount();
    for (int i = 0; i < count; ++i) {
        const voduzavavedur::IPipe* pipe = fluid->getPipe(i);
        if (pipe == nullptr || !pipe->isActive()) continue;
        if (!read.allowed()) break;
        // The switch replaces the test rather than adding to it: with it on, a pipe that has a
        // cluster but no boundary cluster is left out.
        const bool inCluster = boundary ? pipe->getBoundaryCluster() != nullptr : pipe->getCluster() != nullptr;
        if (!inCluster) continue;
        if (permeable && pipe->isImpermeable()) continue;
        const voduzavavedur::IFJoint* j1 = pipe->getFJoint1();
        const voduzavavedur::IFJoint* j2 = pipe->getFJoint2();
        if (j1 == nullptr || j2 == nullptr) continue;
        const DVect a = map_->transform(j1->getPosition(read.fieldUnits));
        const DVect b = map_->transform(j2->getPosition(read.fieldUnits));
        const double ra = j1->getAperture(read.fieldUnits);
        const double rb = j2->getAperture(read.fieldUnits);
        double value = 0.0;
        // End apertures of 0.02 and 0.04 give 0.03. In uniform mode this value is recorded but
        // takes no part in colouring.
        if (prop == 0 || prop == 1) value = 0.5 * (ra + rb);
        else if (prop == 2) value = pipe->getFlowRate(read.fieldUnits);
        cones.push_back({a, b, ra, rb});
        box.expandToInclude(a);
        box.expandToInclude(b);
        // Magnitudes are compared, so a negative aperture counts by its size, as it does when the
        // cone is drawn.
        widest = std::max({widest, std::abs(ra), std::abs(rb)});
        Record r;
        r.valid = 1;
        r.end1 = {float(a.x()), float(a.y()), float(a.z())};
        r.end2 = {float(b.x()), float(b.y()), float(b.z())};
        r.value = float(value);
        records_.push_back(r);
    }
    // Apertures are far below the pipes' lengths: the widest end is drawn a hundredth of the
    // extent of the drawn pipes wide.
    const double diagonal =
        cones.empty() ? 0.0 : box.size().mag();
    // With a diagonal of 100 and a widest aperture of 0.002 the scale is 500, so that end is
    // passed on as 1, a hundredth of 100. If no pipe was kept, all apertures are zero or all ends
    // coincide, the division is not made; the scale is 0 and any pipes are drawn as lines.
    const double scale = widest > 0.0 && diagonal > 0.0 ? 0.01 * diagonal / widest : 0.0;
    // Reset first so the range covers this build's values alone; the palette below must be taken
    // after the values are included.
    contour_.resetData();
    if (byValue)
        for (const Record& r : records_) contour_.include(r.value);
    const QColor uniform = colors_.count() > 0 ? colors_.getColor(0) : QColor(Qt::darkBlue);
    const didodave::ContourScale palette = contour_.scale();
    for (std::size_t k = 0; k < cones.size(); ++k) {
        const Cone& c = cones[k];
        const QColor color = byValue ? palette.color(records_[k].value) : uniform;
        if (scale > 0.0) addCone(display, c.a, c.b, std::abs(c.ra) * scale, std::abs(c.rb) * scale, color);
        else display.addLine(c.a, c.b, color);
        // One pick point per pipe, at its middle and in record order, lets the object number index
        // records_ in processMouseOver.
        display.addPickPoint((c.a + c.b) * 0.5);
    }
}

QStringList PlotItemsClusterPipes::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size()) || records_[objectNumber].valid == 0) return lines;
    const Record& r = records_[objectNumber];
    lines << kavoro::build(QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)"), r.end1[0], r.end1[1], r.end1[2], r.end2[0],
                           r.end2[1], r.end2[2]);
    return lines;
}

void PlotItemsClusterPipes::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(colors_.name(), content);
    row->addContentWidget(colors_.createEditor(row));
    row->setOpen(true);
}

void PlotItemsClusterPipes::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const voduzavavedur::ModelData* data = modelData();
    if (data == nullptr) return;
    legend.setAttText(legend.getCaptionAttText());
    const bool field = data->useFieldUnits;
    if (property() == 1) legend.add(painter, field ? QStringLiteral("Aperture (in)") : QStringLiteral("Aperture (m)"), 2, true);
    if (property() == 2)
        legend.add(painter, field ? QStringLiteral("Injection Rate (Bbl/min)") : QStringLiteral("Injection Rate (m3/s)"),
                   2, true);
    if (permeableOnly()) legend.add(painter, QStringLiteral("Permeable only"), 2, true);
    if (boundaryOnly()) legend.add(painter, QStringLiteral("Boundary only"), 2, true);
    // The same test as in build, so the legend and the pipes both use the contour for properties 1
    // and 2.
    if (colorByMagnitude()) contour_.renderLegend(painter, legend, QString());
    else colors_.renderLegend(painter, legend);
}

void PlotItemsClusterPipes::describeLayout(didodave::SaveLayout& layout) {
    // The colour mode follows the property; the stored flag is read back and left to it.  The
    // cylinders' colour list and contour have no place in the block and stay in the framework's.
    layout.block(QStringLiteral("PlotItemsClusterPipes"), 2)
        .value(property_)
        .derived([this] { return colorByMagnitude(); })
        .value(permeableOnly_, 1)
        .value(boundaryOnly_, 2)
        .keep(&colors_);
}

// Opens the block under the name and number used in describeLayout, then reads the colour list
// alone.
void PlotItemsClusterPipes::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemsClusterPipes"), 2);
    colors_.restore(stream);
}
