#include "plotitem.h"

#include "attributewidget.h"
#include "legendbase.h"
#include "modelreadguard.h"
#include "range.h"
#include "saveblock.h"

#include "ostrel005_64/exception.h"
#include "streamcheck.h"
#include "view.h"

#include <QMatrix4x4>
#include <QStringList>
#include <QTimer>
#include <QVector4D>

#include <algorithm>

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

void PlotItem::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("PlotItem"), 4);
    stream << active_ << label_;
    stream << qint32(attributes().size());
    for (const Attribute* a : attributes()) {
        stream << a->name() << qint32(a->kind());
        a->writeValue(stream);
    }
    stream << bool(range_ != nullptr);
    if (range_ != nullptr) range_->save(stream);
    stream << showCaption_ << qint32(transparency_) << transparencyActive_;
    saveContents(stream);
}

void PlotItem::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("PlotItem"), 4);
    bool active = true;
    stream >> active;
    checkStream(stream, QStringLiteral("PlotItem"));
    const QString label = readCheckedString(stream, QStringLiteral("PlotItem"));
    // Attribute values are checked whole before any is applied; a name this item does not
    // declare (written by a later version) is read and passed over.
    QList<QPair<Attribute*, QVariant>> values;
    if (block.version() >= 2) {
        const QString what = QStringLiteral("PlotItem attributes");
        // Each takes at least its name's byte count, its kind and one byte of value.
        const qint32 count = readCheckedCount(stream, 9, what);
        for (qint32 i = 0; i < count; ++i) {
            const QString name = readCheckedString(stream, what);
            qint32 kind = -1;
            stream >> kind;
            checkStream(stream, what);
            if (kind < Attribute::Bool || kind > Attribute::Vector)
                throw kavoro::Exception(QStringLiteral("Attribute '%1' has an unknown type %2."), name, int(kind));
            const QVariant v = Attribute::readValue(stream, Attribute::Kind(kind), what);
            Attribute* a = attribute(name);
            if (a == nullptr) continue;
            if (a->kind() != kind)
                throw kavoro::Exception(QStringLiteral("Attribute '%1' is stored with another type."), name);
            if (!a->accepts(v)) throw kavoro::Exception(QStringLiteral("Attribute '%1' holds a value out of range."), name);
            values.append({a, v});
        }
    }
    // The range is read into a copy and taken over only when all was read.
    std::unique_ptr<Range> range;
    if (block.version() >= 3) {
        bool hasRange = false;
        stream >> hasRange;
        checkStream(stream, QStringLiteral("PlotItem"));
        if (hasRange) {
            range = std::make_unique<Range>();
            range->restore(stream);
        }
    }
    // The caption switch and the transparency; a block before version 4 keeps the item's own.
    bool showCaption = showCaption_;
    qint32 transparency = transparency_;
    bool transparencyActive = transparencyActive_;
    if (block.version() >= 4) {
        stream >> showCaption >> transparency >> transparencyActive;
        checkStream(stream, QStringLiteral("PlotItem"));
        if (transparency < 0 || transparency > 100)
            throw kavoro::Exception(QStringLiteral("PlotItem transparency %1 is out of range."), int(transparency));
    }
    restoreContents(stream);
    checkStream(stream, QStringLiteral("PlotItem"));
    if (range && range_ != nullptr) *range_ = *range;
    active_ = active;
    label_ = label;
    showCaption_ = showCaption;
    transparency_ = transparency;
    transparencyActive_ = transparencyActive;
    for (const auto& [a, v] : values) a->setValue(v);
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
