#include "plotitem.h"

#include "attributewidget.h"
#include "legendbase.h"
#include "modelreadguard.h"
#include "range.h"
#include "saveblock.h"
#include "savelayout.h"

#include "ostrel005_64/exception.h"
#include "streamcheck.h"
#include "view.h"

#include <QIODevice>
#include <QMatrix4x4>
#include <QStringList>
#include <QTimer>
#include <QVector4D>

#include <algorithm>
#include <utility>

namespace didodave {

QString Entity::importFilePath_;

Entity::~Entity() = default;
PlotItem::~PlotItem() = default;

Attribute* Entity::attribute(const QString& name) const {
    for (Attribute* a : attributes_)
        if (a->name() == name) return a;
    return nullptr;
}

Attribute* Entity::addAttribute(Attribute* attribute) {
    attribute->setParent(this);
    attributes_.append(attribute);
    connect(attribute, &Attribute::valueChanged, this, [this, attribute] {
        if (showingWorkedOut_) return;
        if (resetting_) attributeReset(attribute);
        else attributeChanged(attribute);
        emit changed();
    });
    return attribute;
}

void Entity::showWorkedOutValue(Attribute* attribute, const QVariant& value) {
    showingWorkedOut_ = true;
    attribute->setValue(value);
    showingWorkedOut_ = false;
}

void Entity::resetSetting(Attribute* attribute, const QVariant& value) {
    const bool outer = resetting_;
    resetting_ = true;
    attribute->setValue(value);
    resetting_ = outer;
}

Attribute* Entity::addBool(const QString& name, bool value) {
    return addAttribute(new Attribute(Attribute::Bool, name, value));
}

Attribute* Entity::addInt(const QString& name, int value, int minimum, int maximum) {
    auto* a = new Attribute(Attribute::Int, name, value);
    a->setRange(minimum, maximum);
    return addAttribute(a);
}

Attribute* Entity::addDouble(const QString& name, double value, double minimum, double maximum) {
    auto* a = new Attribute(Attribute::Double, name, value);
    a->setRange(minimum, maximum);
    return addAttribute(a);
}

Attribute* Entity::addText(const QString& name, const QString& value) {
    return addAttribute(new Attribute(Attribute::Text, name, value));
}

Attribute* Entity::addChoice(const QString& name, const QStringList& choices, int index) {
    auto* a = new Attribute(Attribute::Choice, name, index);
    a->setChoices(choices);
    return addAttribute(a);
}

Attribute* Entity::addColor(const QString& name, const QColor& value) {
    return addAttribute(new Attribute(Attribute::Color, name, QVariant::fromValue(value)));
}

Attribute* Entity::addVector(const QString& name, const kavoro::DVect& value) {
    return addAttribute(new Attribute(Attribute::Vector, name, QVariant::fromValue(value)));
}

void Entity::copyAttributes(const Entity& other) {
    for (Attribute* mine : attributes_) {
        const Attribute* theirs = other.attribute(mine->name());
        if (theirs != nullptr && theirs->kind() == mine->kind()) mine->setValue(theirs->value());
    }
}

void Entity::addControls(QWidget* content) {
    for (Attribute* a : attributes_) AttributeWidget::forAttribute(a, content);
}

void PlotItem::attributeChanged(Attribute*) { requestRegeneration(); }

void PlotItem::attributeReset(Attribute*) { requestRegeneration(); }

PlotItem* PlotItem::safeClone(QObject* parent) const {
    PlotItem* item = clone(parent);
    if (item != nullptr) item->dirty_ = true;
    return item;
}

void PlotItem::copyCommon(const PlotItem& other) {
    active_ = other.active_;
    label_ = other.label_;
    copyAttributes(other);
    if (range_ != nullptr && other.range_ != nullptr) *range_ = *other.range_;
    showCaption_ = other.showCaption_;
    transparency_ = other.transparency_;
    transparencyActive_ = other.transparencyActive_;
    dirty_ = true;
}

Range* PlotItem::enableRange() {
    if (range_ != nullptr) return range_;
    range_ = new Range(this);
    // In a program that runs an engine the range is one of the engine's module.
    range_->wrapProgramRange();
    // Every change of the range is a change of the item's settings (the page then counts as
    // modified); regeneration is left to whoever edits the range.
    connect(range_, &Range::unionChanged, this, &Entity::changed);
    connect(range_, &Range::nameChanged, this, &Entity::changed);
    connect(range_, &Range::elementChanged, this, &Entity::changed);
    connect(range_, &Range::elementListChanged, this, &Entity::changed);
    connect(range_, &Range::notChanged, this, &Entity::changed);
    return range_;
}

QList<PlotItem::Entry> PlotItem::safeTreeNames() const {
    QList<Entry> entries;
    for (const QString& path : treeNames()) entries.append(Entry{path, 0, QString(), 0});
    return entries;
}

void PlotItem::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    emit changed();
    requestRegeneration();
}

void PlotItem::setTransparency(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == transparency_) return;
    transparency_ = percent;
    emit changed();
    requestRegeneration();
}

void PlotItem::setTransparencyActive(bool on) {
    if (on == transparencyActive_) return;
    transparencyActive_ = on;
    emit changed();
    requestRegeneration();
}

int PlotItem::getAlpha() const {
    if (!transparencyActive_) return 255;
    return (255 * (100 - transparency_) + 50) / 100;
}

void PlotItem::setLabel(const QString& text) {
    if (text == label_) return;
    label_ = text;
    emit changed();
}

void PlotItem::setShowCaption(bool on) {
    if (on == showCaption_) return;
    showCaption_ = on;
    emit changed();
}

void PlotItem::renderCaption(QPainter& painter, LegendBase& legend) {
    if (label_.isEmpty()) return;
    legend.setAttText(legend.getTitleAttText());
    legend.add(painter, label_, 1, true);
}

void PlotItem::requestRegeneration() {
    dirty_ = true;
    emit regenerateRequired();
}

void PlotItem::regenerate() {
    const ModelReadClaim claim;
    if (!claim.claimed()) {
        // The model is busy: keep what was built, stay marked and ask again a little later.
        dirty_ = true;
        if (!retryPending_) {
            retryPending_ = true;
            QTimer::singleShot(200, this, [this] {
                retryPending_ = false;
                requestRegeneration();
            });
        }
        return;
    }
    display_.clear();
    for (const auto& preparer : buildPreparers_) preparer();
    build(display_);
    dirty_ = false;
    for (const auto& follower : buildFollowers_) follower();
}

int PlotItem::getObjectNumber(const View& view, const QSize& window, const QPoint& point, int tolerance) const {
    const std::vector<kavoro::DVect>& picks = display_.pickPoints();
    if (picks.empty() || window.isEmpty()) return -1;
    const QMatrix4x4 toClip = view.projection(window) * view.modelView();
    const double limit = double(tolerance) * tolerance;
    double best = limit;
    int found = -1;
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const kavoro::DVect& p = picks[i];
        const QVector4D c = toClip * QVector4D(float(p.x()), float(p.y()), float(p.z()), 1.0f);
        if (c.w() <= 0.0f) continue;  // behind the eye
        // Window pixels, y down, pixel centres at half-integers as the page reads depths.
        const double x = (c.x() / c.w() + 1.0) * 0.5 * window.width() - 0.5;
        const double y = (1.0 - c.y() / c.w()) * 0.5 * window.height() - 0.5;
        const double d2 = (x - point.x()) * (x - point.x()) + (y - point.y()) * (y - point.y());
        // Strictly nearer only, so the lowest index wins among equals.
        if (d2 < best || (found < 0 && d2 <= limit)) {
            best = d2;
            found = int(i);
        }
    }
    return found;
}

void PlotItem::regenerateIfNeeded() {
    if (dirty_) regenerate();
}

void PlotItem::render(RenderTarget& target) {
    if (!active_) return;
    regenerateIfNeeded();
    target.setLabel(label_);
    display_.draw(target, getAlpha());
    renderMore(target);
}

unsigned PlotItem::renderPicking(RenderTarget& target, unsigned first) {
    pickFirst_ = pickEnd_ = first;
    if (!active_) return first;
    regenerateIfNeeded();
    const unsigned objects = unsigned(display_.pickPoints().size());
    display_.drawPicking(target, first, first + objects, getAlpha());
    renderMorePicking(target, first + objects);
    pickEnd_ = first + objects + 1;
    return pickEnd_;
}

QList<int> PlotItem::toLocalPick(const QList<unsigned>& picks) const {
    QList<int> local;
    const unsigned objects = unsigned(display_.pickPoints().size());
    for (unsigned pick : picks)
        if (pick >= pickFirst_ && pick < pickEnd_ && pick - pickFirst_ < objects) local.append(int(pick - pickFirst_));
    return local;
}

bool PlotItem::drewPick(unsigned pick) const { return pick >= pickFirst_ && pick < pickEnd_; }

kavoro::Cube<double> PlotItem::getExtent() {
    if (!addsToExtent()) return kavoro::Cube<double>();
    regenerateIfNeeded();
    return display_.extent();
}

namespace {

// The framework's block: version 5 keeps by name only the settings that the item's own blocks
// do not hold, and marks that those blocks follow it (or hold it) with the item's fields;
// versions up to 4 kept every setting by name, with the item's own block inside.
constexpr qint32 kCommonVersion = 5;
constexpr qint32 kLastEarlierVersion = 4;

// The name and version of the block the stream holds next; the stream stays where it was.
// Empty and -1 when no block header can be read there.
std::pair<QString, qint32> nextBlock(QDataStream& stream) {
    QIODevice* device = stream.device();
    if (device == nullptr) return {QString(), -1};
    const qint64 start = device->pos();
    std::pair<QString, qint32> found{QString(), -1};
    try {
        found.first = readCheckedString(stream, QStringLiteral("PlotItem"));
        stream >> found.second;
        if (stream.status() != QDataStream::Ok) found = {QString(), -1};
    } catch (const kavoro::Exception&) {
        found = {QString(), -1};
    }
    stream.resetStatus();
    device->seek(start);
    return found;
}

} // namespace

// The framework's settings of an item as a block holds them, read and checked before any is
// applied.
struct PlotItem::Common {
    bool active = true;
    QString label;
    QList<QPair<Attribute*, QVariant>> values;
    std::unique_ptr<Range> range;
    bool showCaption = true;
    qint32 transparency = 0;
    bool transparencyActive = false;
    std::vector<SaveLayout::Apply> kept;  // what the block keeps for the item's layout
};

void PlotItem::save(QDataStream& stream) const {
    SaveLayout layout(*const_cast<PlotItem*>(this));
    // Describing the layout changes nothing of the item.
    const_cast<PlotItem*>(this)->describeLayout(layout);
    layout.write(stream, [this, &layout](QDataStream& s) { saveCommon(s, layout); });
}

void PlotItem::saveCommon(QDataStream& stream, const SaveLayout& layout) const {
    SaveBlock block(stream, QStringLiteral("PlotItem"), kCommonVersion);
    stream << active_ << label_;
    QList<const Attribute*> settings;
    for (const Attribute* a : attributes())
        if (!layout.held().contains(a)) settings.append(a);
    writeSettings(stream, settings);
    stream << bool(range_ != nullptr);
    if (range_ != nullptr) range_->save(stream);
    stream << showCaption_ << qint32(transparency_) << transparencyActive_;
    layout.writeKept(stream);
    saveContents(stream);
}

void PlotItem::restore(QDataStream& stream) {
    const auto [name, version] = nextBlock(stream);
    Common common;
    SaveLayout layout(*this);
    describeLayout(layout);
    if (name == QLatin1String("PlotItem") && version >= 0 && version <= kLastEarlierVersion) {
        // A page written before the items kept blocks of their own: every setting is in the
        // framework's block, and what the item kept itself is inside it.
        readCommon(stream, layout, common, true);
        applyCommon(common);
        return;
    }
    bool read = false;
    const std::vector<SaveLayout::Apply> applies = layout.read(stream, [this, &layout, &common, &read](QDataStream& s) {
        readCommon(s, layout, common, false);
        read = true;
    });
    if (!read) throw kavoro::Exception(QStringLiteral("Plot item '%1' holds no block 'PlotItem'."), typeName());
    applyCommon(common);
    for (const SaveLayout::Apply& apply : applies) apply();
}

void PlotItem::readCommon(QDataStream& stream, const SaveLayout& layout, Common& common, bool earlier) {
    RestoreBlock block(stream, QStringLiteral("PlotItem"), earlier ? kLastEarlierVersion : kCommonVersion);
    // Beside the item's own blocks only the block that leaves their settings to them will do.
    if (!earlier && block.version() != kCommonVersion)
        throw kavoro::Exception(
            QStringLiteral("Block 'PlotItem' has version %1 where the item's blocks need version %2."),
            block.version(), kCommonVersion);
    bool active = true;
    stream >> active;
    checkStream(stream, QStringLiteral("PlotItem"));
    common.active = active;
    common.label = readCheckedString(stream, QStringLiteral("PlotItem"));
    // Attribute values are checked whole before any is applied; a name this item does not
    // declare (written by a later version) is read and passed over.
    if (block.version() >= 2)
        common.values = readSettings(
            stream, [this](const QString& name) { return attribute(name); }, QStringLiteral("PlotItem attributes"));
    // The range is read into a copy and taken over only when all was read.
    if (block.version() >= 3) {
        bool hasRange = false;
        stream >> hasRange;
        checkStream(stream, QStringLiteral("PlotItem"));
        if (hasRange) {
            common.range = std::make_unique<Range>();
            common.range->restore(stream);
        }
    }
    // The caption switch and the transparency; a block before version 4 keeps the item's own.
    common.showCaption = showCaption_;
    common.transparency = transparency_;
    common.transparencyActive = transparencyActive_;
    if (block.version() >= 4) {
        stream >> common.showCaption >> common.transparency >> common.transparencyActive;
        checkStream(stream, QStringLiteral("PlotItem"));
        if (common.transparency < 0 || common.transparency > 100)
            throw kavoro::Exception(QStringLiteral("PlotItem transparency %1 is out of range."),
                                    int(common.transparency));
    }
    if (earlier) {
        restoreEarlierContents(stream);
    } else {
        common.kept = layout.readKept(stream);
        restoreContents(stream);
    }
    checkStream(stream, QStringLiteral("PlotItem"));
}

void PlotItem::applyCommon(Common& common) {
    if (common.range && range_ != nullptr) *range_ = *common.range;
    active_ = common.active;
    label_ = common.label;
    showCaption_ = common.showCaption;
    transparency_ = common.transparency;
    transparencyActive_ = common.transparencyActive;
    for (const auto& [a, v] : common.values) a->setValue(v);
    for (const SaveLayout::Apply& apply : common.kept) apply();
    dirty_ = true;
}

QString commandKeyword(const QString& name) {
    QString out;
    bool gap = false;
    for (const QChar c : name.trimmed().toLower()) {
        if (c.isLetterOrNumber()) {
            if (gap && !out.isEmpty()) out += QLatin1Char('_');
            gap = false;
            out += c;
        } else if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('_')) {
            gap = true;
        }
    }
    return out;
}

QStringList PlotItem::getHelp() const {
    const auto form = [](const Attribute& a) {
        switch (a.kind()) {
        case Attribute::Bool: return QStringLiteral("/bool/");
        case Attribute::Int: return QStringLiteral("/int/");
        case Attribute::Double: return QStringLiteral("/float/");
        case Attribute::Text: return QStringLiteral("/string/");
        case Attribute::Choice: {
            QStringList words;
            for (const QString& c : a.choices()) words << commandKeyword(c).toUpper();
            return words.join(QStringLiteral(" | "));
        }
        case Attribute::Color: return QStringLiteral("/color/");
        case Attribute::Vector: return QStringLiteral("/vector/");
        }
        return QString();
    };
    QStringList lines{QStringLiteral("[DEFINE] (plotitem) = %1 [ANY]").arg(commandKeyword(keyword()).toUpper())};
    QStringList taken;
    for (const Attribute* a : attributes()) {
        const QString word = commandKeyword(a->name());
        taken << word;
        lines << QStringLiteral("  [+] %1 %2").arg(word.toUpper(), form(*a));
    }
    // The switches every item takes, unless a setting of the same name has the word.
    const std::pair<const char*, const char*> own[] = {{"active", "/bool/"}, {"caption", "/bool/"}, {"label", "/string/"}};
    for (const auto& [word, value] : own)
        if (!taken.contains(QLatin1String(word)))
            lines << QStringLiteral("  [+] %1 %2").arg(QString::fromLatin1(word).toUpper(), QLatin1String(value));
    lines << QStringLiteral("  [.]");
    return lines;
}

PickObject PlotItem::pick(int objectNumber) const {
    PickObject p = getPickObject(objectNumber);
    if (p.isValid()) p.item = this;
    return p;
}

PlotItemRegistry* PlotItemRegistry::global_ = nullptr;

PlotItemRegistry::PlotItemRegistry(QObject* parent) : QObject(parent) { global_ = this; }

PlotItemRegistry::~PlotItemRegistry() {
    if (global_ == this) global_ = nullptr;
}

bool PlotItemRegistry::add(PlotItem* prototype) {
    if (prototype == nullptr) return false;
    if (prototypes_.contains(prototype->typeName())) {
        delete prototype;
        return false;
    }
    prototype->setParent(this);
    prototypes_.insert(prototype->typeName(), prototype);
    emit plotItemRegistered(prototype);
    return true;
}

const PlotItem* PlotItemRegistry::find(const QString& typeName) const { return prototypes_.value(typeName, nullptr); }

const PlotItem* PlotItemRegistry::findByKeyword(const QString& keyword) const {
    // Keywords that differ only in case name different items ("flowRate", "FlowRate"): the
    // exact spelling wins, and a keyword typed in another case finds the first in type order.
    if (keyword.isEmpty()) return nullptr;
    for (const PlotItem* p : prototypes_)
        if (p->keyword() == keyword) return p;
    for (const PlotItem* p : prototypes_)
        if (p->keyword().compare(keyword, Qt::CaseInsensitive) == 0) return p;
    return nullptr;
}

PlotItem* PlotItemRegistry::create(const QString& typeName, QObject* parent) const {
    const PlotItem* prototype = find(typeName);
    return prototype != nullptr ? prototype->safeClone(parent) : nullptr;
}

} // namespace didodave
