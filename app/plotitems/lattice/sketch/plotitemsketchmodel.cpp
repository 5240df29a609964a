#include "plotitemsketchmodel.h"

#include "common/settingsignals.h"

#include "sketchbuilder.h"

#include "common/modelread.h"
#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/view.h"

#include <QFont>
#include <QPainterPath>
#include <QPointer>
#include <QQuaternion>
#include <QTimer>
#include <QVector3D>

namespace plotitems {

using kavoro::DVect;

namespace {

const QString kResDomainName = QStringLiteral("Display Resolution Domains");
const QString kHistoryName = QStringLiteral("Display History Location");
// Colour of the history markers and their names, which carry no entry.
const QColor kNoEntryColor(60, 60, 60);

DVect toDVect(const QVector3D& v) { return {v.x(), v.y(), v.z()}; }

} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::DVect;
using plotitems::followKernel;
using plotitems::GroupColors;
using plotitems::kHistoryName;
using plotitems::kNoEntryColor;
using plotitems::kResDomainName;
using plotitems::modelData;
using plotitems::SketchBuilder;
using plotitems::SketchShapes;
using plotitems::toDVect;

PlotItemSketchModel::PlotItemSketchModel(QObject* parent)
    : PlotItem(parent), legend_(QStringLiteral("Elements")) {
    displayResDomain_ = addBool(kResDomainName, true);
    displayResDomain_->setHelp(QStringLiteral("If checked resolution domains will not be displayed"));
    displayHistory_ = addBool(kHistoryName, true);
    displayHistory_->setHelp(QStringLiteral("If checked history locations will not be displayed"));
    legend_.addLabel(QStringLiteral("Rock"), QColor(189, 184, 107, 255), true);
    legend_.findOrCreateLabel(QStringLiteral("Origin"));
    legend_.findOrCreateLabel(QStringLiteral("Sub-lattice grid"));
    rememberColors();
    connect(&legend_, &didodave::AttList::changed, this, &PlotItemSketchModel::onLegendChanged);
    connect(&GroupColors::instance(), &GroupColors::groupColorChanged, this,
            &PlotItemSketchModel::regenerateClusterColors);
    // Every face is translucent, so that the rock box never hides what lies inside it.
    setTransparencyActive(true);
    setTransparency(75);
    followKernel(this, true);
    announceSetting(this, displayResDomain_, &PlotItemSketchModel::displayResDomainChanged);
    announceSetting(this, displayHistory_, &PlotItemSketchModel::displayHistoryChanged);
}

void PlotItemSketchModel::setDisplayResDomain(bool value) { displayResDomain_->setValue(value); }

void PlotItemSketchModel::setDisplayHistory(bool value) { displayHistory_->setValue(value); }

PlotItemSketchModel::~PlotItemSketchModel() = default;

didodave::PlotItem* PlotItemSketchModel::clone(QObject* parent) const { return new PlotItemSketchModel(parent); }

bool PlotItemSketchModel::displayResDomain() const { return displayResDomain_->toBool(); }
bool PlotItemSketchModel::displayHistory() const { return displayHistory_->toBool(); }

// ---- legend entries and colours ----

void PlotItemSketchModel::rememberColors() {
    for (int i = 0; i < legend_.count(); ++i) knownColors_.insert(legend_.text(i), legend_.getColor(i));
}

void PlotItemSketchModel::onLegendChanged() {
    if (!quietLegend_) {
        // Entries whose colour the user changed since last seen; new entries are only noted.
        QList<QPair<QColor, QString>> changed;
        for (int i = 0; i < legend_.count(); ++i) {
            const auto known = knownColors_.constFind(legend_.text(i));
            if (known != knownColors_.constEnd() && *known != legend_.getColor(i))
                changed.append({legend_.getColor(i), legend_.text(i)});
        }
        rememberColors();
        for (const auto& [color, name] : changed) GroupColors::instance().setGroupColor(color, name);
    } else {
        rememberColors();
    }
    requestRegeneration();
}

void PlotItemSketchModel::onClusterColorChanged(const QColor& c, int index) {
    if (index < 0 || index >= legend_.count() || !c.isValid()) return;
    legend_.setColor(index, c);
}

void PlotItemSketchModel::regenerateClusterColors(const QColor& color, const QString& name) {
    const int index = legend_.find(name);
    if (index < 0 || legend_.getColor(index) == color) return;
    // Noted before it is set, so the change does not go round again.
    knownColors_.insert(name, color);
    legend_.setColor(index, color);
}

QColor PlotItemSketchModel::entryColor(int entry) const {
    if (entry < 0 || entry >= legend_.count()) return kNoEntryColor;
    const QColor c = legend_.getColor(entry);
    return c.isValid() ? c : QColor(Qt::gray);
}

void PlotItemSketchModel::attributeChanged(didodave::Attribute* attribute) {
    // The two settings switch every entry of their kind at once; single entries can still be
    // switched in the list afterwards.
    const voduzavavedur::ModelData* model = modelData();
    if (model != nullptr && (attribute == displayResDomain_ || attribute == displayHistory_)) {
        const bool on = attribute->toBool();
        quietLegend_ = true;
        if (attribute == displayResDomain_) {
            for (const auto& domain : model->resolutionSpecifications)
                legend_.setBool(legend_.findOrCreateLabel(SketchBuilder::resolutionEntryName(domain)), on);
        } else {
            for (const auto& history : model->histories)
                legend_.setBool(legend_.findOrCreateLabel(SketchBuilder::historyTitle(int(history.type))), on);
        }
        quietLegend_ = false;
    }
    PlotItem::attributeChanged(attribute);
}

// ---- building ----

void PlotItemSketchModel::build(didodave::DisplayItem& display) {
    shapes_.clear();
    rockFaces_ = 0;
    const voduzavavedur::ModelData* model = modelData();
    if (model == nullptr) return;

    quietLegend_ = true;
    SketchBuilder builder(*model, legend_, shapes_);
    builder.addModelBox();
    rockFaces_ = shapes_.polygonCount();
    builder.addOrigin();
    builder.addJointSets();
    builder.addSeams();
    builder.addResolutionDomains();
    builder.addSubLatticeRegion();
    builder.addDepletionDomains();
    builder.addHistoryLocations();
    builder.addBoreholes();
    builder.addClusters();
    quietLegend_ = false;
    rememberColors();

    // One colour per entry, looked up once.
    std::vector<QColor> colors(std::size_t(legend_.count()));
    for (int i = 0; i < legend_.count(); ++i) colors[std::size_t(i)] = entryColor(i);
    auto colorOf = [&](int entry) {
        return entry >= 0 && entry < int(colors.size()) ? colors[std::size_t(entry)] : kNoEntryColor;
    };

    const int polygons = shapes_.polygonCount();
    display.reserve(12, polygons, polygons);
    for (int p = 0; p < polygons; ++p) {
        const int b = shapes_.begin(p), n = shapes_.size(p);
        const QColor color = colorOf(shapes_.entry(p));
        display.addPickPoint(shapes_.centroid(p));
        if (n == 3) {
            display.addTriangle(shapes_.vertex(b), shapes_.vertex(b + 1), shapes_.vertex(b + 2), color);
        } else if (n == 4) {
            display.addQuad(shapes_.vertex(b), shapes_.vertex(b + 1), shapes_.vertex(b + 2), shapes_.vertex(b + 3),
                            color);
        } else {
            // A flat convex polygon as a fan about its first corner.
            for (int k = 1; k + 1 < n; ++k)
                display.addTriangle(shapes_.vertex(b), shapes_.vertex(b + k), shapes_.vertex(b + k + 1), color);
        }
    }

    // A message is shown once after the build, never from inside a drawing, and not again
    // while the data stay the same.
    const QString warning = builder.warnings().join(QLatin1Char('\n'));
    if (!warning.isEmpty() && warning != lastWarning_) {
        QPointer<PlotItemSketchModel> self(this);
        QTimer::singleShot(0, this, [self, warning] {
            if (self != nullptr) didodave::warning(nullptr, QStringLiteral("Depletion"), warning);
        });
    }
    lastWarning_ = warning;
}

const QList<QPolygonF>& PlotItemSketchModel::outline(const QString& text) {
    auto found = glyphs_.find(text);
    if (found != glyphs_.end()) return *found;
    constexpr double kPixels = 100.0;
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(int(kPixels));
    font.setWeight(QFont::Bold);
    QPainterPath path;
    path.addText(0.0, 0.0, font, text);
    QList<QPolygonF> strokes = path.toSubpathPolygons();
    for (QPolygonF& stroke : strokes)
        for (QPointF& p : stroke) p = QPointF(p.x() / kPixels, -p.y() / kPixels);
    return *glyphs_.insert(text, strokes);
}

void PlotItemSketchModel::renderMore(didodave::RenderTarget& target) {
    const didodave::View* view = target.getView();
    // Screen axes in the model: right and up.
    DVect right(1.0, 0.0, 0.0), up(0.0, 0.0, 1.0);
    double em = 1.0;
    if (view != nullptr) {
        const QQuaternion toModel = view->rotation().conjugated();
        right = toDVect(toModel.rotatedVector(QVector3D(1, 0, 0)));
        up = toDVect(toModel.rotatedVector(QVector3D(0, 1, 0)));
        em = view->radius() / 22.0;
    }

    std::vector<float> xyz;
    std::vector<unsigned char> rgba;
    auto add = [&](const DVect& p, const QColor& c) {
        xyz.insert(xyz.end(), {float(p.x()), float(p.y()), float(p.z())});
        rgba.insert(rgba.end(), {(unsigned char)c.red(), (unsigned char)c.green(), (unsigned char)c.blue(), 255});
    };

    // Texts face the viewer, as outlines of their glyphs.
    for (const SketchShapes::Text& text : shapes_.texts()) {
        const QColor c = entryColor(text.entry);
        for (const QPolygonF& stroke : outline(text.text)) {
            for (int k = 0; k + 1 < stroke.size(); ++k) {
                add(text.position + right * (stroke[k].x() * em) + up * (stroke[k].y() * em), c);
                add(text.position + right * (stroke[k + 1].x() * em) + up * (stroke[k + 1].y() * em), c);
            }
        }
    }
    if (!xyz.empty()) target.drawArray(didodave::RenderTarget::Lines, xyz.data(), rgba.data(), int(xyz.size() / 3));
}

// ---- caption, controls, contents ----

void PlotItemSketchModel::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend_.renderLegend(painter, legend, 2);
}

void PlotItemSketchModel::addControls(QWidget* content) {
    PlotItem::addControls(content);
    auto* row = new didodave::AttributeWidget(legend_.name(), content);
    row->setObjectName(legend_.name());
    row->addContentWidget(legend_.createEditor(row));
    row->setOpen(true);
}

void PlotItemSketchModel::saveContents(QDataStream& stream) const {
    didodave::SaveBlock block(stream, QString::fromLatin1(kTypeName), 1);
    legend_.save(stream);
}

void PlotItemSketchModel::restoreContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QString::fromLatin1(kTypeName), 1);
    if (block.version() < 1) return;
    // A restored list is the plot file's, not a colour the user just chose.
    quietLegend_ = true;
    try {
        legend_.restore(stream);
    } catch (...) {
        quietLegend_ = false;
        throw;
    }
    quietLegend_ = false;
    rememberColors();
}
