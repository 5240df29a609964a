#include "plotitemsketchmodel.h"

#include "common/settingsignals.h"

#include "sketchbuilder.h"

#include "common/modelread.h"
#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/view.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QMatrix4x4>
#include <QPainterPath>
#include <QPointer>
#include <QQuaternion>
#include <QTimer>
#include <QVector3D>
#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace plotitems {

using kavoro::DVect;

namespace {

const QString kResDomainName = QStringLiteral("Display Resolution Domains");
const QString kHistoryName = QStringLiteral("Display History Location");
// Colour of the history markers and their names, which carry no entry.
const QColor kNoEntryColor(60, 60, 60);

DVect toDVect(const QVector3D& v) { return {v.x(), v.y(), v.z()}; }

// The box r (window pixels, y down) moved inside port; one wider or taller than the port keeps
// its left or top edge at the port's.
QRectF movedInside(QRectF r, const QRectF& port) {
    if (r.right() > port.right()) r.moveRight(port.right());
    if (r.left() < port.left()) r.moveLeft(port.left());
    if (r.bottom() > port.bottom()) r.moveBottom(port.bottom());
    if (r.top() < port.top()) r.moveTop(port.top());
    return r;
}

// Where a text whose box is r goes: inside port, and clear of the boxes placed before it (by
// across beside them and by gap above and below), moved down past the texts it would cover,
// or up past them when below there is no room.  A box that finds no clear place inside the
// port stays inside it.
QRectF placeTextBox(const QRectF& r, const QRectF& port, const std::vector<QRectF>& placed, double across, double gap) {
    const QRectF start = movedInside(r, port);
    const auto covered = [&](const QRectF& c) -> const QRectF* {
        for (const QRectF& p : placed)
            if (c.intersects(p.adjusted(-across, -gap, across, gap))) return &p;
        return nullptr;
    };
    for (const bool down : {true, false}) {
        QRectF c = start;
        // Each step passes one placed box, so the walk ends after as many steps.
        for (std::size_t step = 0; step <= placed.size(); ++step) {
            const QRectF* hit = covered(c);
            if (hit == nullptr) {
                if (port.contains(c)) return c;
                break;
            }
            if (down) c.moveTop(hit->bottom() + gap + 0.5);
            else c.moveBottom(hit->top() - gap - 0.5);
        }
    }
    return start;
}

} // namespace

} // namespace plotitems

namespace {
// The entries every sketch has, whatever the description holds.
const QStringList kFirstEntries{QStringLiteral("Rock"), QStringLiteral("Origin"), QStringLiteral("Sub-lattice grid")};
} // namespace

using plotitems::announceSetting;
using plotitems::DVect;
using plotitems::followKernel;
using plotitems::GroupColors;
using plotitems::kHistoryName;
using plotitems::kNoEntryColor;
using plotitems::kResDomainName;
using plotitems::modelData;
using plotitems::placeTextBox;
using plotitems::SketchBuilder;
using plotitems::SketchShapes;
using plotitems::toDVect;

PlotItemSketchModel::PlotItemSketchModel(QObject* parent)
    : PlotItem(parent), legend_(QStringLiteral("Elements")) {
    displayResDomain_ = addBool(kResDomainName, true);
    displayResDomain_->setHelp(QStringLiteral("If checked resolution domains will not be displayed"));
    displayHistory_ = addBool(kHistoryName, true);
    displayHistory_->setHelp(QStringLiteral("If checked history locations will not be displayed"));
    legend_.addLabel(kFirstEntries[0], QColor(189, 184, 107, 255), true);
    legend_.findOrCreateLabel(kFirstEntries[1]);
    legend_.findOrCreateLabel(kFirstEntries[2]);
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
    QList<SketchBuilder::Warning> warnings;
    for (int pass = 0; pass < 2; ++pass) {
        shapes_.clear();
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
        warnings = builder.warnings();
        // The entries of records the description no longer holds (a deleted history or domain)
        // go, so that the legend and the saved list forget them; the shapes are then built again
        // on the list's new numbering.  The item's first entries stay.
        didodave::AttList kept(legend_.name());
        for (int i = 0; i < legend_.count(); ++i) {
            const QString& text = legend_.text(i);
            if (builder.usedEntries().contains(text) || kFirstEntries.contains(text))
                kept.addLabel(text, legend_.getColor(i), legend_.getBool(i));
        }
        if (pass > 0 || kept.count() == legend_.count()) break;
        legend_.assign(kept);
    }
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

    // The messages are shown once after the build, never from inside a drawing, and not again
    // while the data stay the same: one box for each title, with its texts in the order met.
    QStringList titles, texts;
    for (const SketchBuilder::Warning& w : warnings) {
        const qsizetype at = titles.indexOf(w.title);
        if (at < 0) {
            titles << w.title;
            texts << w.text;
        } else if (!texts[at].split(QLatin1Char('\n')).contains(w.text)) {
            texts[at] += QLatin1Char('\n') + w.text;
        }
    }
    QStringList shown;
    for (qsizetype i = 0; i < titles.size(); ++i) shown << titles[i] + QLatin1Char('\n') + texts[i];
    const QString warning = shown.join(QLatin1Char('\n'));
    if (!warning.isEmpty() && warning != lastWarning_) {
        QPointer<PlotItemSketchModel> self(this);
        QTimer::singleShot(0, this, [self, titles, texts] {
            if (self == nullptr) return;
            for (qsizetype i = 0; i < titles.size(); ++i) didodave::warning(nullptr, titles[i], texts[i]);
        });
    }
    lastWarning_ = warning;
}

namespace {
// The texts' face and height in the page's own pixels (the legend's entries are as high): a
// plain face, drawn filled where the target writes text, as glyph outlines where it does not.
constexpr int kTextPixels = 13;
QFont textFont(double pixelRatio) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(1, int(std::lround(kTextPixels * pixelRatio))));
    return font;
}
} // namespace

const QList<QPolygonF>& PlotItemSketchModel::outline(const QString& text) {
    auto found = glyphs_.find(text);
    if (found != glyphs_.end()) return *found;
    constexpr double kPixels = 100.0;
    QFont font = textFont(1.0);
    font.setPixelSize(int(kPixels));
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
    // The view's port in window pixels from the top left, and the map of model points into it.
    QRectF port;
    QMatrix4x4 toClip;
    double probe = 1.0;  // a model length to measure the view's scale at a text's point
    if (view != nullptr) {
        const QQuaternion toModel = view->rotation().conjugated();
        right = toDVect(toModel.rotatedVector(QVector3D(1, 0, 0)));
        up = toDVect(toModel.rotatedVector(QVector3D(0, 1, 0)));
        probe = view->radius() / 22.0;
        const QRect viewPort = target.getViewPort();
        port = QRectF(viewPort.x(), target.getWindowSize().height() - viewPort.y() - viewPort.height(), viewPort.width(),
                      viewPort.height());
        toClip = view->projection(viewPort.size()) * view->modelView();
    }
    const auto toWindow = [&](const DVect& p, QPointF& at) {
        const QVector4D clip = toClip.map(QVector4D(float(p.x()), float(p.y()), float(p.z()), 1.0f));
        if (!(clip.w() > 0.0f)) return false;
        at = QPointF(port.left() + (clip.x() / clip.w() + 1.0) * 0.5 * port.width(),
                     port.top() + (1.0 - clip.y() / clip.w()) * 0.5 * port.height());
        return true;
    };

    std::vector<float> xyz;
    std::vector<unsigned char> rgba;
    auto add = [&](const DVect& p, const QColor& c) {
        xyz.insert(xyz.end(), {float(p.x()), float(p.y()), float(p.z())});
        rgba.insert(rgba.end(), {(unsigned char)c.red(), (unsigned char)c.green(), (unsigned char)c.blue(), 255});
    };

    // Texts face the viewer at a height in pixels, whatever the view's zoom, times the screen's
    // scale.  Each is written at its point unless it would reach past the view's edge or cover a
    // text written before it: then it is moved, in the plane of the screen, inside the view and
    // clear of the others, so that every text shows whole.
    const QFont font = textFont(target.getPixelRatio());
    const QFontMetricsF metrics(font);
    const bool writes = target.getSupports2D();
    textBoxes_.clear();
    for (const SketchShapes::Text& text : shapes_.texts()) {
        const QColor c = entryColor(text.entry);
        QRectF placed;  // empty for a text this drawing cannot place (no view, behind the eye)
        QPointF o, ox, oy;
        if (view == nullptr || !toWindow(text.position, o) || !toWindow(text.position + right * probe, ox) ||
            !toWindow(text.position + up * probe, oy)) {
            textBoxes_.push_back(placed);
            // Without a view the glyphs are drawn one model unit high at the point.
            if (view == nullptr)
                for (const QPolygonF& stroke : outline(text.text))
                    for (int k = 0; k + 1 < stroke.size(); ++k) {
                        add(text.position + right * stroke[k].x() + up * stroke[k].y(), c);
                        add(text.position + right * stroke[k + 1].x() + up * stroke[k + 1].y(), c);
                    }
            continue;
        }
        // Model lengths per pixel across and up the screen at the text's depth.
        const double pixelsAcross = QLineF(o, ox).length(), pixelsUp = QLineF(o, oy).length();
        if (!(pixelsAcross > 0.0) || !(pixelsUp > 0.0)) {
            textBoxes_.push_back(placed);
            continue;
        }
        const double perPixelAcross = probe / pixelsAcross, perPixelUp = probe / pixelsUp;
        // The text's box starts at its point and stands on it; a space's gap from the view's
        // edges and between texts.
        const QSizeF size(std::ceil(metrics.horizontalAdvance(text.text)) + 2.0, std::ceil(metrics.height()) + 2.0);
        const QRectF box(QPointF(o.x(), o.y() - size.height()), size);
        const double space = 0.3 * size.height();
        const QRectF room = port.adjusted(space, space, -space, -space);
        placed = room.isEmpty() ? box : placeTextBox(box, room, textBoxes_, space, 0.12 * size.height());
        textBoxes_.push_back(placed);
        // The model point drawn at a window point.
        const auto modelAt = [&](const QPointF& w) {
            return text.position + right * ((w.x() - o.x()) * perPixelAcross) - up * ((w.y() - o.y()) * perPixelUp);
        };
        if (writes) {
            const DVect centre = modelAt(placed.center());
            target.drawText(centre, centre, text.text, font, c);
            continue;
        }
        // A target that writes no text gets the glyphs' outlines, as high as the font's pixels,
        // on the box's baseline.
        const DVect base = modelAt(QPointF(placed.left() + 1.0, placed.bottom() - 1.0 - metrics.descent()));
        const double emAcross = font.pixelSize() * perPixelAcross, emUp = font.pixelSize() * perPixelUp;
        for (const QPolygonF& stroke : outline(text.text))
            for (int k = 0; k + 1 < stroke.size(); ++k) {
                add(base + right * (stroke[k].x() * emAcross) + up * (stroke[k].y() * emUp), c);
                add(base + right * (stroke[k + 1].x() * emAcross) + up * (stroke[k + 1].y() * emUp), c);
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

void PlotItemSketchModel::describeLayout(didodave::SaveLayout& layout) {
    // The legend's list has no place in the block and stays in the framework's; a restored
    // list is the plot file's, not a colour the user just chose.
    layout.block(QString::fromLatin1(kTypeName), 1)
        .value(displayResDomain_, 1)
        .value(displayHistory_, 1)
        .keep([this](QDataStream& stream) { legend_.save(stream); },
              [this](QDataStream& stream) {
                  const didodave::SaveLayout::Apply list = didodave::SaveLayout::colorsReader(&legend_)(stream);
                  return didodave::SaveLayout::Apply([this, list] {
                      quietLegend_ = true;
                      list();
                      quietLegend_ = false;
                      rememberColors();
                  });
              });
}

void PlotItemSketchModel::restoreEarlierContents(QDataStream& stream) {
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
