/*
 * Keeps a box as two corner attributes and derives from them the half-spaces for clipping, the
 * point test and the legend entry. The corners are stored as given and sorted per axis where they
 * are used, so they may come in either order. Changes to the attributes are answered in
 * attributeChanged, while the caption settings are plain members whose setters emit their own
 * signals; both ways end in renderRequested. save and restore must agree on the order of the
 * fields.
 */
#include "clipbox.h"

#include "attributewidget.h"
#include "legendtextrow.h"
#include "saveblock.h"
#include "streamcheck.h"
#include "view.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include <algorithm>

namespace didodave {

namespace {

// The title line with the name starts in the look the legend first gives the titles of the
// other entries, so the box's entry reads like theirs.
LegendText firstTitleCaption() {
    LegendText look;
    look.family = QStringLiteral("DejaVu Serif");
    look.size = 55;
    look.style = 1;
    return look;
}

} // namespace

ClipBox::ClipBox(QObject* parent) : Entity(parent) {
    // The pointers are kept for reading the values and because attributeChanged recognises the
    // name by its pointer.
    name_ = addText(QStringLiteral("Name"), QStringLiteral("Clip Box"));
    active_ = addBool(QStringLiteral("Active"), true);
    minimum_ = addVector(QStringLiteral("Minimum"), DVect(-1.0, -1.0, -1.0));
    maximum_ = addVector(QStringLiteral("Maximum"), DVect(1.0, 1.0, 1.0));
    titleCaption_ = firstTitleCaption();
}

ClipBox::~ClipBox() = default;

void ClipBox::attributeChanged(Attribute* attribute) {
    // A new name also needs the redraw below, since the caption shows it.
    if (attribute == name_) emit nameChanged(name(), this);
    emit renderRequested();
}

void ClipBox::copy(const ClipBox& other) {
    copyAttributes(other);
    // The setters are used so that connected controls follow; a setting that is already equal
    // emits nothing.
    setCaption(other.caption_);
    setTitleCaption(other.titleCaption_);
    setExtentCaption(other.extentCaption_);
}

void ClipBox::setBox(const DVect& a, const DVect& b) {
    minimum_->setValue(QVariant::fromValue(a));
    maximum_->setValue(QVariant::fromValue(b));
}

void ClipBox::initialize(const View& view) {
    const DVect c = view.centre();
    const double r = view.radius();
    // A centre of (10,0,0) and a radius of 5 give the corners (5,-5,-5) and (15,5,5).
    setBox(c - DVect(r, r, r), c + DVect(r, r, r));
}

std::vector<ClipHalfSpace> ClipBox::region() const {
    const DVect a = minimum(), b = maximum();
    std::vector<ClipHalfSpace> faces;
    for (int axis = 0; axis < 3; ++axis) {
        // Each face keeps the points where normal.p + offset is at least 0. A box from 5 to 2 in x
        // gives the pairs (1,0,0) with -2 and (-1,0,0) with 5; at x = 3 they yield 1 and 2, so the
        // point is kept.
        const double lo = std::min(a[axis], b[axis]);
        const double hi = std::max(a[axis], b[axis]);
        DVect n(0.0, 0.0, 0.0);
        n[axis] = 1.0;
        faces.push_back({n, -lo});   // p[axis] >= lo
        faces.push_back({-n, hi});   // p[axis] <= hi
    }
    return faces;
}

// A point exactly on a face counts as inside, because only a negative value rejects it.
bool ClipBox::contains(const DVect& p) const {
    for (const ClipHalfSpace& h : region())
        if (h.normal.dot(p) + h.offset < 0.0) return false;
    return true;
}

void ClipBox::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("ClipBox"), 2);
    // The corners are written as entered, not sorted, so the attributes read back unchanged.
    const DVect a = minimum(), b = maximum();
    stream << name() << getActive() << a.x() << a.y() << a.z() << b.x() << b.y() << b.z();
    stream << caption_;
    titleCaption_.save(stream);
    extentCaption_.save(stream);
}

void ClipBox::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("ClipBox"), 2);
    const QString name = readCheckedString(stream, QStringLiteral("ClipBox"));
    bool active = true;
    double v[6] = {};
    stream >> active;
    for (double& x : v) stream >> x;
    // Version 1 blocks predate the caption: it shows, in its first looks.
    bool caption = true;
    LegendText titleCaption = firstTitleCaption(), extentCaption;
    if (block.version() >= 2) {
        stream >> caption;
        titleCaption.restore(stream);
        extentCaption.restore(stream);
    }
    // Everything is read into locals up to here. The setters run only once the stream has passed
    // the check, which is what leaves the box unchanged on damage.
    checkStream(stream, QStringLiteral("ClipBox"));
    setName(name);
    setActive(active);
    setBox(DVect(v[0], v[1], v[2]), DVect(v[3], v[4], v[5]));
    setCaption(caption);
    setTitleCaption(titleCaption);
    setExtentCaption(extentCaption);
}

void ClipBox::setCaption(bool on) {
    // This return also ends the round between the check box and captionChanged. The member is set
    // before the signals so that listeners reading it back see the new value.
    if (on == caption_) return;
    caption_ = on;
    emit captionChanged(on);
    emit changed();
    emit renderRequested();
}

void ClipBox::setTitleCaption(const LegendText& look) {
    if (look == titleCaption_) return;
    titleCaption_ = look;
    emit titleCaptionChanged();
    emit changed();
    emit renderRequested();
}

void ClipBox::setExtentCaption(const LegendText& look) {
    if (look == extentCaption_) return;
    extentCaption_ = look;
    emit extentCaptionChanged();
    emit changed();
    emit renderRequested();
}

bool ClipBox::renderCaption(QPainter& painter, LegendBase& legend) const {
    if (!caption_) return false;
    if (titleCaption_.on) {
        // The look is handed over before the line it applies to; the extent lines below get theirs
        // in the same way.
        legend.setAttText(titleCaption_);
        legend.add(painter, name(), 1, true);
    }
    if (extentCaption_.on) {
        const DVect a = minimum(), b = maximum();
        // Corners given as (1,5,0) and (4,2,3) are written as Lower: (1,2,0) and Upper: (4,5,3).
        const DVect lower(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::min(a.z(), b.z()));
        const DVect upper(std::max(a.x(), b.x()), std::max(a.y(), b.y()), std::max(a.z(), b.z()));
        const auto triple = [](const DVect& p) {
            const auto number = [](double v) { return QString::number(v, 'g', 6); };
            return QStringLiteral("(%1,%2,%3)").arg(number(p.x()), number(p.y()), number(p.z()));
        };
        legend.setAttText(extentCaption_);
        legend.add(painter, QStringLiteral("Lower: %1").arg(triple(lower)), 2, true);
        legend.add(painter, QStringLiteral("Upper: %1").arg(triple(upper)), 2, true);
    }
    // With both lines switched off nothing was written, even though the caption itself is on.
    return titleCaption_.on || extentCaption_.on;
}

void ClipBox::addCaptionControls(QWidget* pane, const QString& name) {
    auto* row = new AttributeWidget(name, pane);
    row->setObjectName(name);
    row->setWhatsThis(QStringLiteral("Specifies\\indicates whether the box writes its caption into the legend"));
    QCheckBox* box = row->addBoolTool(caption_);
    row->addStretchTool(1);
    connect(box, &QCheckBox::toggled, this, &ClipBox::setCaption);
    connect(this, &ClipBox::captionChanged, box, [box](bool on) {
        // Without the blocker, setChecked would emit toggled and call setCaption again from inside
        // its own signal.
        const QSignalBlocker block(box);
        box->setChecked(on);
    });
    const LegendTextRow titleRow = addLegendTextRow(
        row, QStringLiteral("Title"),
        QStringLiteral("Specifies\\indicates whether and how the caption's title shows the box's name"),
        [this] { return titleCaption_; }, [this](const LegendText& t) { setTitleCaption(t); });
    // The row is the context of the connection, so the refresh is dropped when the row is
    // destroyed.
    connect(this, &ClipBox::titleCaptionChanged, titleRow.row, titleRow.refresh);
    const LegendTextRow extentRow = addLegendTextRow(
        row, QStringLiteral("Extent"),
        QStringLiteral("Specifies\\indicates whether and how the caption shows the box's lower and upper corners"),
        [this] { return extentCaption_; }, [this](const LegendText& t) { setExtentCaption(t); });
    connect(this, &ClipBox::extentCaptionChanged, extentRow.row, extentRow.refresh);
    row->setOpen(true);
}

} // namespace didodave
