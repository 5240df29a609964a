#include "modulerange.h"

#include "programaccess.h"

#include "pelmar005_64/irangeelementgroup.h"
#include "pelmar005_64/irangeelementkinds.h"

#include <QRegularExpression>

#include <limits>
#include <set>

namespace didodave {

namespace {

// The module's slot value for any slot; the attribute row shows it as -1.
constexpr unsigned kAnySlot = 0xFFFFFFFFu;
constexpr int kLastSlot = 127;

// The words of a list typed into a text row: separated by spaces or commas, in their order,
// each once.
QStringList words(const QString& text) {
    QStringList out;
    // The text "b, a b" gives b, a: a run of separators counts as one, and a repeated word is
    // dropped.
    for (const QString& w : text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
        if (!out.contains(w)) out.append(w);
    return out;
}

QObject* objectOf(kavoro3d::IRangeElement* element) { return element != nullptr ? element->getQObject() : nullptr; }

} // namespace

ModuleRangeElement::ModuleRangeElement(kavoro3d::IRangeElement* element, bool owned, QObject* parent)
    : ItemRangeElement(parent), element_(element), owned_(owned) {
    // The attributes must exist before refresh, which fills in just those it finds by name.
    declareAttributes();
    refresh();
    // A not-flag set here (the element list's icon, a copy) goes to the module element.
    connect(this, &ItemRangeElement::notChanged, this, [this](bool on) {
        // The setNot call inside refresh must not be sent back to the element it was read from.
        if (refreshing_ || element_ == nullptr) return;
        const ClaimProgram claim;
        element_->setNot(on);
    });
}

ModuleRangeElement::~ModuleRangeElement() {
    if (owned_ && element_ != nullptr) {
        const ClaimProgram claim;
        element_->destroy();
    }
}

QString ModuleRangeElement::getName() const { return element_ != nullptr ? element_->getName() : QString(); }

ItemRangeElement* ModuleRangeElement::clone(QObject* parent) const {
    const ClaimProgram claim;
    // Without an element the clone has none either: it gets no attributes, and its refresh and
    // edits do nothing.
    kavoro3d::IRangeElement* copy = element_ != nullptr ? element_->clone() : nullptr;
    return new ModuleRangeElement(copy, true, parent);
}

// Chooses the rows by the interface the element's object casts to; an element of another kind gets
// none. The names given here are also the keys that refresh and attributeChanged look up, so a
// renamed row has to be renamed in all three places.
void ModuleRangeElement::declareAttributes() {
    QObject* object = objectOf(element_);
    constexpr double huge = std::numeric_limits<double>::max();
    if (qobject_cast<kavoro3d::IRangeElementGroup*>(object) != nullptr) {
        addText(QStringLiteral("Group Names"), QString());
        addInt(QStringLiteral("Slot (-1 for any)"), -1, -1, kLastSlot);
    } else if (qobject_cast<kavoro3d::IRangeElementReal*>(object) != nullptr) {
        addDouble(QStringLiteral("Lower Bound"), 0.0, -huge, huge);
        addDouble(QStringLiteral("Upper Bound"), 0.0, -huge, huge);
    } else if (qobject_cast<kavoro3d::IRangeElementUIntPtr*>(object) != nullptr) {
        addText(QStringLiteral("First"), QString());
        addText(QStringLiteral("Second"), QString());
    } else if (qobject_cast<kavoro3d::IRangeElementUIntPtrList*>(object) != nullptr ||
               qobject_cast<kavoro3d::IRangeElementNameList*>(object) != nullptr) {
        addText(QStringLiteral("Entries"), QString());
    }
}

void ModuleRangeElement::refresh() {
    if (element_ == nullptr) return;
    // Raised until the not-flag is set as well, so that attributeChanged and the notChanged
    // handler return at once while values are copied in.
    refreshing_ = true;
    const ClaimProgram claim;
    QObject* object = objectOf(element_);
    auto set = [this](const char* name, const QVariant& v) {
        if (Attribute* a = attribute(QString::fromLatin1(name))) a->setValue(v);
    };
    if (auto* group = qobject_cast<kavoro3d::IRangeElementGroup*>(object)) {
        set("Group Names", group->getGroupNames().join(QLatin1Char(' ')));
        set("Slot (-1 for any)", group->getSlot() == kAnySlot ? -1 : int(group->getSlot()));
    } else if (auto* real = qobject_cast<kavoro3d::IRangeElementReal*>(object)) {
        set("Lower Bound", real->getLow());
        set("Upper Bound", real->getHigh());
    } else if (auto* id = qobject_cast<kavoro3d::IRangeElementUIntPtr*>(object)) {
        set("First", QString::number(id->getFirst()));
        set("Second", QString::number(id->getSecond()));
    } else if (auto* ids = qobject_cast<kavoro3d::IRangeElementUIntPtrList*>(object)) {
        QStringList on;
        // The 64-bit identifiers travel as decimal text.
        for (quint64 entry : ids->getAllEntries(true)) on.append(QString::number(entry));
        set("Entries", on.join(QLatin1Char(' ')));
    } else if (auto* names = qobject_cast<kavoro3d::IRangeElementNameList*>(object)) {
        set("Entries", names->getAllEntries(true).join(QLatin1Char(' ')));
    }
    setNot(element_->isNot());
    refreshing_ = false;
}

// Writes one edited row back to the module element, choosing the kind by the same casts as
// refresh.
void ModuleRangeElement::attributeChanged(Attribute* attribute) {
    if (refreshing_ || element_ == nullptr) return;
    const ClaimProgram claim;
    QObject* object = objectOf(element_);
    const QString name = attribute->name();
    if (auto* group = qobject_cast<kavoro3d::IRangeElementGroup*>(object)) {
        if (name == QLatin1String("Group Names")) {
            const QStringList wanted = words(attribute->toText());
            // Names no longer wanted go first; then each wanted name is added, including those the
            // group already has.
            for (const QString& had : group->getGroupNames())
                if (!wanted.contains(had)) group->removeGroupName(had);
            for (const QString& w : wanted) group->addGroupName(w);
        } else {
            const int slot = attribute->value().toInt();
            // A row value of -1 becomes kAnySlot, the reverse of the mapping in refresh.
            group->setSlot(slot < 0 ? kAnySlot : unsigned(slot));
        }
    } else if (auto* real = qobject_cast<kavoro3d::IRangeElementReal*>(object)) {
        // The element takes both bounds in one call, so both rows are read whichever was edited.
        real->setRange(this->attribute(QStringLiteral("Lower Bound"))->toDouble(),
                       this->attribute(QStringLiteral("Upper Bound"))->toDouble());
    } else if (auto* id = qobject_cast<kavoro3d::IRangeElementUIntPtr*>(object)) {
        bool firstOk = false, secondOk = false;
        // Both rows have to parse, since the range is set as a pair; an empty text fails the
        // conversion too.
        const quint64 first = this->attribute(QStringLiteral("First"))->toText().trimmed().toULongLong(&firstOk);
        const quint64 second = this->attribute(QStringLiteral("Second"))->toText().trimmed().toULongLong(&secondOk);
        // A text that is no identifier changes nothing; the row shows the element's bounds again.
        if (firstOk && secondOk) id->setRange(first, second);
    } else if (auto* ids = qobject_cast<kavoro3d::IRangeElementUIntPtrList*>(object)) {
        // The list is taken whole or not at all: "5 x 7" fails at x and changes nothing. An empty
        // text passes with no wanted entries, so the existing ones are switched off.
        std::set<quint64> wanted;
        bool allOk = true;
        for (const QString& w : words(attribute->toText())) {
            bool ok = false;
            wanted.insert(w.toULongLong(&ok));
            allOk = allOk && ok;
        }
        if (allOk) {
            // Entries left out are switched off, not removed. With 1 and 2 in the list and "2 3"
            // typed, 1 goes off, 2 goes on, and addEntry is then called for 2 and 3.
            for (quint64 entry : ids->getAllEntries(false)) ids->setEntryState(entry, wanted.count(entry) > 0);
            for (quint64 entry : wanted) ids->addEntry(entry, true);
        }
    } else if (auto* names = qobject_cast<kavoro3d::IRangeElementNameList*>(object)) {
        const QStringList wanted = words(attribute->toText());
        // Works like the identifier list, except that no word can fail to parse.
        for (const QString& entry : names->getAllEntries(false)) names->setEntryState(entry, wanted.contains(entry));
        for (const QString& entry : wanted) names->addEntry(entry, true);
    }
    // The rows show what the element took (an identifier text it refused, names in its order).
    refresh();
}

ModuleRangeLink::ModuleRangeLink(Range* range, kavoro3d::IRange* module) : range_(range) {
    // The connections are made by signature text and matched at run time, so these strings must
    // follow the declarations of the signals and slots, namespace included.
    QObject* source = module->getQObject();
    connect(source, SIGNAL(listChanged(int)), this, SLOT(onListChanged(int)));
    connect(source, SIGNAL(elementChanged(kavoro3d::IRangeElement*,int)), this,
            SLOT(onElementChanged(kavoro3d::IRangeElement*,int)));
    connect(source, SIGNAL(notChanged(kavoro3d::IRangeElement*,bool)), this,
            SLOT(onNotChanged(kavoro3d::IRangeElement*,bool)));
    connect(source, SIGNAL(nameChanged(QString)), this, SLOT(onNameChanged(QString)));
    connect(source, SIGNAL(unionChanged(bool)), this, SLOT(onUnionChanged(bool)));
}

void ModuleRangeLink::onListChanged(int) {
    range_->mirrorModuleElements();
    emit range_->elementListChanged(range_->getNumberOfElements());
}

void ModuleRangeLink::onElementChanged(kavoro3d::IRangeElement* element, int index) {
    for (int i = 0; i < range_->getNumberOfElements(); ++i) {
        // The cast is unchecked: it relies on a linked range holding nothing but
        // ModuleRangeElement objects.
        auto* standIn = static_cast<ModuleRangeElement*>(range_->getElement(i));
        if (standIn->moduleElement() != element) continue;
        standIn->refresh();
        emit range_->elementChanged(standIn, index);
        return;
    }
}

void ModuleRangeLink::onNotChanged(kavoro3d::IRangeElement* element, bool) {
    for (int i = 0; i < range_->getNumberOfElements(); ++i) {
        auto* standIn = static_cast<ModuleRangeElement*>(range_->getElement(i));
        // refresh also copies the not-flag, and its guard keeps the change from being written back
        // to the module.
        if (standIn->moduleElement() == element) standIn->refresh();
    }
}

void ModuleRangeLink::onNameChanged(const QString& name) {
    // The member is set before the signal, so that listeners reading the range see the new name;
    // this slot itself calls nothing in the module.
    range_->name_ = name;
    emit range_->nameChanged(name);
}

void ModuleRangeLink::onUnionChanged(bool on) {
    range_->union_ = on;
    emit range_->unionChanged(on);
}

} // namespace didodave
