#include "range.h"

#include "displayitem.h"
#include "modulerange.h"
#include "programaccess.h"
#include "saveblock.h"
#include "streamcheck.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iprogram.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace didodave {

namespace {

// Stands for "no limit": it is the default bound of a box, and a box with a bound this large is
// not outlined.
constexpr double kHuge = 1e12;

// Lines of the box's twelve edges.
void addBoxEdges(DisplayItem& display, const kavoro::DVect& lo, const kavoro::DVect& hi, const QColor& color) {
    // Bits 0, 1 and 2 of the corner number choose the high side in x, y and z: corner 5 is high x,
    // low y, high z.
    auto corner = [&](int i) {
        return kavoro::DVect(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
    };
    // An edge joins two corners that differ in one bit. Starting only from the corner where the
    // bit is clear gives 8 * 3 / 2 = 12 lines and none twice.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if ((i & bit) == 0) display.addLine(corner(i), corner(i | bit), color);
}

// An axis-aligned box, faces included.
class RangeElementBox : public ItemRangeElement {
public:
    explicit RangeElementBox(QObject* parent = nullptr) : ItemRangeElement(parent) {
        lower_ = addVector(QStringLiteral("Lower Bound"), kavoro::DVect(-kHuge, -kHuge, -kHuge));
        upper_ = addVector(QStringLiteral("Upper Bound"), kavoro::DVect(kHuge, kHuge, kHuge));
    }
    QString getName() const override { return QStringLiteral("Box"); }
    // A clone is a new element of the same kind with default settings; the caller adds the values
    // with copy.
    ItemRangeElement* clone(QObject* parent) const override { return new RangeElementBox(parent); }
    bool contains(const kavoro::DVect& p) const override {
        const kavoro::DVect lo = lower_->toDVect(), hi = upper_->toDVect();
        // Written as a negated comparison so that a NaN coordinate counts as outside. A box whose
        // lower bound exceeds its upper one contains nothing.
        for (std::size_t k = 0; k < 3; ++k)
            if (!(lo[k] <= p[k] && p[k] <= hi[k])) return false;
        return true;
    }
    bool usesDefault() const override { return true; }
    void setDefault(const kavoro::Cube<double>& box) override {
        if (box.isEmpty()) return;
        lower_->setValue(QVariant::fromValue(box.lower()));
        upper_->setValue(QVariant::fromValue(box.upper()));
    }
    void outline(DisplayItem& display, const QColor& color) const override {
        const kavoro::DVect lo = lower_->toDVect(), hi = upper_->toDVect();
        // The default box reaches past any model: it is not drawn.
        for (std::size_t k = 0; k < 3; ++k)
            if (!(lo[k] <= hi[k]) || std::abs(lo[k]) >= kHuge || std::abs(hi[k]) >= kHuge) return;
        addBoxEdges(display, lo, hi, color);
    }

private:
    Attribute* lower_;
    Attribute* upper_;
};

// A ball around a centre, its surface included.
class RangeElementSphere : public ItemRangeElement {
public:
    explicit RangeElementSphere(QObject* parent = nullptr) : ItemRangeElement(parent) {
        centre_ = addVector(QStringLiteral("Centre"), kavoro::DVect(0.0, 0.0, 0.0));
        radius_ = addDouble(QStringLiteral("Radius"), 1.0, 0.0, kHuge);
    }
    QString getName() const override { return QStringLiteral("Sphere"); }
    ItemRangeElement* clone(QObject* parent) const override { return new RangeElementSphere(parent); }
    bool contains(const kavoro::DVect& p) const override {
        const kavoro::DVect d = p - centre_->toDVect();
        const double r = radius_->toDouble();
        // Comparing squares saves the root: with radius 5, the offset (3, 4, 0) gives 25 <= 25 and
        // is inside.
        return d.x() * d.x() + d.y() * d.y() + d.z() * d.z() <= r * r;
    }
    bool usesDefault() const override { return true; }
    void setDefault(const kavoro::Cube<double>& box) override {
        if (box.isEmpty()) return;
        const kavoro::DVect size = box.size();
        // Half of the largest side makes the ball reach the two farthest faces but not the
        // corners: a box of 4 by 2 by 2 gets radius 2, while its corners lie about 2.45 from the
        // centre.
        const double half = 0.5 * std::max({size.x(), size.y(), size.z()});
        centre_->setValue(QVariant::fromValue(box.centre()));
        // A box shrunk to a point moves the centre and keeps the former radius, rather than
        // leaving a ball of radius 0.
        if (half > 0.0) radius_->setValue(half);
    }
    void outline(DisplayItem& display, const QColor& color) const override {
        // Three great circles.
        const kavoro::DVect c = centre_->toDVect();
        const double r = radius_->toDouble();
        constexpr int kSegments = 48;
        for (int axis = 0; axis < 3; ++axis) {
            // Point i of the circle in the xy, xz or yz plane, for axis 0, 1 and 2. Point 48 is a
            // full turn and meets point 0 again, which closes the circle.
            auto point = [&](int i) {
                const double a = 2.0 * std::numbers::pi * i / kSegments;
                const double u = r * std::cos(a), v = r * std::sin(a);
                if (axis == 0) return c + kavoro::DVect(u, v, 0.0);
                if (axis == 1) return c + kavoro::DVect(u, 0.0, v);
                return c + kavoro::DVect(0.0, u, v);
            };
            for (int i = 0; i < kSegments; ++i) display.addLine(point(i), point(i + 1), color);
        }
    }

private:
    Attribute* centre_;
    Attribute* radius_;
};

// How deep named ranges may refer to each other while a point is tested; a chain deeper than
// this is a loop that recursionCheck would have refused, and selects nothing.
thread_local int namedDepth = 0;

// Refers to a named range of the program's list; selects what that range selects, nothing
// while no range of that name exists.
class RangeElementNamed : public ItemRangeElement {
public:
    explicit RangeElementNamed(QObject* parent = nullptr) : ItemRangeElement(parent) {
        name_ = addText(QStringLiteral("Name"), QString());
    }
    QString getName() const override { return QStringLiteral("Project Range"); }
    ItemRangeElement* clone(QObject* parent) const override { return new RangeElementNamed(parent); }
    // For this kind, the info text given to Range::addElement is the name of the range referred
    // to.
    void setInfo(const QString& info) override { name_->setValue(info); }
    QStringList namedRanges() const override { return {name_->toText()}; }
    bool contains(const kavoro::DVect& p) const override {
        // The depth counts the tests in progress on this thread: 33 nested names pass, and the
        // next one yields false instead of recursing until the stack runs out.
        if (RangeList::global_ == nullptr || namedDepth > 32) return false;
        const Range* named = RangeList::global_->findRangeWithName(name_->toText());
        if (named == nullptr) return false;
        ++namedDepth;
        const bool in = named->contains(p);
        --namedDepth;
        return in;
    }

private:
    Attribute* name_;
};

} // namespace

QString rangeRecursionMessage() {
    return QStringLiteral(
        "This would create a recursively named range!\nRemove the named range element causing recursion,\nor rename "
        "the range.");
}

// ---------------------------------------------------------------- ItemRangeElement

ItemRangeElement::~ItemRangeElement() = default;

// Takes over the settings and the negation but not the kind, so other should be of the same kind,
// as it is after clone.
void ItemRangeElement::copy(const ItemRangeElement& other) {
    copyAttributes(other);
    setNot(other.isNot());
}

void ItemRangeElement::setNot(bool on) {
    if (on == not_) return;
    not_ = on;
    emit notChanged(on);
}

// The order is kind name, negation, count, then name, kind and value per attribute.
// readStoredElement reads exactly this order, so the two must change together.
void ItemRangeElement::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("RangeElement"), 0);
    stream << getName() << not_ << qint32(attributes().size());
    for (const Attribute* a : attributes()) {
        stream << a->name() << qint32(a->kind());
        a->writeValue(stream);
    }
}

namespace {

// A stored element as read, before any element is made of it.
struct StoredElement {
    QString kind;
    bool negated = false;
    struct Value {
        QString name;
        Attribute::Kind kind;
        QVariant value;
    };
    QList<Value> values;
};

StoredElement readStoredElement(QDataStream& stream) {
    const QString what = QStringLiteral("RangeElement");
    RestoreBlock block(stream, what, 0);
    StoredElement stored;
    stored.kind = readCheckedString(stream, what);
    stream >> stored.negated;
    checkStream(stream, what);
    const qint32 count = readCheckedCount(stream, 9, what);
    for (qint32 i = 0; i < count; ++i) {
        const QString name = readCheckedString(stream, what);
        qint32 k = -1;
        stream >> k;
        checkStream(stream, what);
        // The number is checked before it is cast to the enum, because the kind decides how the
        // following value is read.
        if (k < Attribute::Bool || k > Attribute::Vector)
            throw kavoro::Exception(QStringLiteral("Attribute '%1' has an unknown type %2."), name, int(k));
        // The value is read by its stored kind even if no element declares the name, which keeps
        // the stream in step for the attributes after it.
        stored.values.append({name, Attribute::Kind(k), Attribute::readValue(stream, Attribute::Kind(k), what)});
    }
    return stored;
}

// Gives element the stored values (checked whole before any is applied; names the element
// does not declare are passed over) and the not-flag.
void applyStoredElement(ItemRangeElement& element, const StoredElement& stored) {
    QList<QPair<Attribute*, QVariant>> values;
    for (const StoredElement::Value& v : stored.values) {
        Attribute* a = element.attribute(v.name);
        if (a == nullptr) continue;
        // The kind must match exactly; a value that could merely be converted is refused as well.
        if (a->kind() != v.kind || !a->accepts(v.value))
            throw kavoro::Exception(QStringLiteral("Range element attribute '%1' holds an invalid value."), v.name);
        values.append({a, v.value});
    }
    for (const auto& [a, v] : values) a->setValue(v);
    element.setNot(stored.negated);
}

[[noreturn]] void unknownKind(const QString& kind) {
    throw kavoro::Exception(QStringLiteral("Attempt to restore an unknown range element type (%1)."), kind);
}

} // namespace

// The element belongs to parent, or to the caller if parent is null. Until the last line it is
// held by the unique_ptr, so an unknown kind or a bad value throws without leaking it.
ItemRangeElement* ItemRangeElement::restore(QDataStream& stream, QObject* parent) {
    const StoredElement stored = readStoredElement(stream);
    std::unique_ptr<ItemRangeElement> element(ItemRangeElementRegistry::global().create(stored.kind));
    if (!element) unknownKind(stored.kind);
    applyStoredElement(*element, stored);
    element->setParent(parent);
    return element.release();
}

// ---------------------------------------------------------------- registry

ItemRangeElementRegistry::ItemRangeElementRegistry() = default;

// The registry owns its prototypes.
ItemRangeElementRegistry::~ItemRangeElementRegistry() { qDeleteAll(prototypes_); }

ItemRangeElementRegistry& ItemRangeElementRegistry::global() {
    static ItemRangeElementRegistry registry;
    // A local static is initialised once, on the first call. The order of the calls fixes the
    // indexes for getByIndex: Box 0, Sphere 1, Project Range 2.
    static const bool filled = registry.add(new RangeElementBox) && registry.add(new RangeElementSphere) &&
                               registry.add(new RangeElementNamed);
    (void)filled;
    return registry;
}

// Takes ownership in either case: a prototype whose name is taken is deleted, so the caller must
// not use the pointer after false.
bool ItemRangeElementRegistry::add(ItemRangeElement* prototype) {
    if (prototype == nullptr) return false;
    if (find(prototype->getName()) != nullptr) {
        delete prototype;
        return false;
    }
    prototypes_.append(prototype);
    return true;
}

const ItemRangeElement* ItemRangeElementRegistry::getByIndex(int index) const {
    return index >= 0 && index < prototypes_.size() ? prototypes_.at(index) : nullptr;
}

const ItemRangeElement* ItemRangeElementRegistry::find(const QString& name) const {
    for (const ItemRangeElement* p : prototypes_)
        if (p->getName() == name) return p;
    return nullptr;
}

// Hands out a clone and keeps the prototype itself unchanged; an unknown name gives null.
ItemRangeElement* ItemRangeElementRegistry::create(const QString& name, QObject* parent) const {
    const ItemRangeElement* prototype = find(name);
    return prototype != nullptr ? prototype->clone(parent) : nullptr;
}

// ---------------------------------------------------------------- Range

Range::Range(QObject* parent) : QObject(parent) {}

Range::~Range() {
    // The elements go without announcing anything.
    dropElements();
    if (module_ != nullptr) {
        // The link is deleted before the module range it was made for, and the claim then covers
        // the destruction.
        delete link_;
        link_ = nullptr;
        const ClaimProgram claim;
        module_->destroy();
    }
}

// Disconnecting first keeps the deletions silent towards this range's handlers. No list signal is
// sent either; callers that need one emit it themselves.
void Range::dropElements() {
    for (ItemRangeElement* e : elements_) disconnect(e, nullptr, this, nullptr);
    qDeleteAll(elements_);
    elements_.clear();
}

// Takes ownership through the QObject parent and connects the signals, but does not announce the
// longer list.
void Range::adopt(ItemRangeElement* element) {
    element->setParent(this);
    elements_.append(element);
    // A module element's changes come through the module range's own signal.
    if (module_ == nullptr)
        connect(element, &Entity::changed, this, [this, element] {
            // The index is looked up when the signal arrives, because removals shift it: once
            // element 0 is gone, the former element 2 is element 1.
            const int i = elements_.indexOf(element);
            if (i >= 0) emit elementChanged(element, i);
        });
    connect(element, &ItemRangeElement::notChanged, this, [this, element](bool on) { emit notChanged(element, on); });
}

void Range::mirrorModuleElements() {
    // Stand-ins of elements still in the module range are kept (an editor may hold one), in
    // the module range's order; those of removed elements go.
    QList<ItemRangeElement*> old;
    old.swap(elements_);
    const int n = module_->getNumberOfElements();
    for (int i = 0; i < n; ++i) {
        kavoro3d::IRangeElement* e = module_->getElement(i);
        if (e == nullptr) continue;
        const auto kept = std::find_if(old.begin(), old.end(), [e](const ItemRangeElement* s) { return s->moduleElement() == e; });
        if (kept == old.end()) {
            adopt(new ModuleRangeElement(e, false));
            continue;
        }
        // The cast holds because wrap drops the plain elements before mirroring, and addElement
        // refuses ready-made elements while module_ is set.
        static_cast<ModuleRangeElement*>(*kept)->refresh();
        elements_.append(*kept);
        old.erase(kept);
    }
    for (ItemRangeElement* gone : old) disconnect(gone, nullptr, this, nullptr);
    qDeleteAll(old);
}

// Takes over module, which the destructor or the next wrap will destroy. The range's former
// elements, name and union flag are replaced by those of module.
void Range::wrap(kavoro3d::IRange* module) {
    if (module == nullptr) return;
    dropElements();
    if (module_ != nullptr) {
        delete link_;
        module_->destroy();
    }
    module_ = module;
    link_ = new ModuleRangeLink(this, module);
    link_->setParent(this);
    union_ = module->isUnion();
    name_ = module->getName();
    mirrorModuleElements();
    // The signals wait until the fields agree with the new module range, and are sent even if a
    // value is the same as before.
    emit elementListChanged(int(elements_.size()));
    emit unionChanged(union_);
    emit nameChanged(name_);
}

// Converts only a range that is still plain and empty; otherwise, or if the engine offers no
// range, it returns false and leaves the range as it was.
bool Range::wrapProgramRange() {
    if (module_ != nullptr || !elements_.isEmpty()) return false;
    // No claim is made before an engine is registered (its kernel may not run yet).
    ProgramAccess* access = ProgramAccess::instance();
    if (access == nullptr || access->program() == nullptr) return false;
    const ClaimProgram claim;
    // The engine is looked up again under the claim, since it may have been unregistered while the
    // claim was waited for.
    if (!claim.claimed() || access->program() == nullptr) return false;
    auto* list = static_cast<kavoro3d::IRangeList*>(access->program()->findInterface(QStringLiteral("RangeListProject")));
    kavoro3d::IRange* made = list != nullptr ? list->createRange(nullptr) : nullptr;
    if (made == nullptr) return false;
    // Name and flag must be handed over before wrap, which reads them back from the module range
    // and would otherwise replace them with that object's own.
    made->setName(name_);
    made->setUnion(union_);
    wrap(made);
    return true;
}

// The modes of the two sides decide the way: a wrapped source makes this range wrapped too, a
// plain source is rebuilt inside a wrapped target, and between two plain ranges the elements are
// cloned.
Range& Range::operator=(const Range& other) {
    if (&other == this) return *this;
    if (other.module_ != nullptr) {
        const ClaimProgram claim;
        // A copy of a module range is one too.
        if (module_ == nullptr) wrap(other.module_->clone());
        *module_ = *other.module_;
        return *this;
    }
    if (module_ != nullptr) {
        // Own elements become module elements of the same kind and settings; a kind the
        // engine does not know has no module element and is left out.
        const ClaimProgram claim;
        clearElements();
        for (const ItemRangeElement* e : other.elements_) {
            // The index is -1 for a kind the engine refuses; getElement then gives null and the
            // element is skipped.
            const int at = addElement(e->getName(), QString());
            if (ItemRangeElement* made = getElement(at)) made->copy(*e);
        }
        setUnion(other.union_);
        setName(other.name_);
        return *this;
    }
    // Copies first, so an element of other that lives in this range is read before it goes.
    QList<ItemRangeElement*> copies;
    for (const ItemRangeElement* e : other.elements_) {
        ItemRangeElement* c = e->clone(nullptr);
        c->copy(*e);
        copies.append(c);
    }
    const bool unionFlag = other.union_;
    const QString name = other.name_;
    dropElements();
    for (ItemRangeElement* c : copies) adopt(c);
    emit elementListChanged(int(elements_.size()));
    setUnion(unionFlag);
    setName(name);
    return *this;
}

ItemRangeElement* Range::getElement(int index) const {
    return index >= 0 && index < elements_.size() ? elements_.at(index) : nullptr;
}

// Returns the index of the new element, or -1 if the kind is unknown.
int Range::addElement(const QString& kind, const QString& info) {
    if (module_ != nullptr) {
        const ClaimProgram claim;
        const int before = module_->getNumberOfElements();
        module_->addElement(kind);
        // The count shows whether the module range accepted the kind.
        if (module_->getNumberOfElements() <= before) return -1;
        const int at = int(elements_.size()) - 1;
        if (ItemRangeElement* made = getElement(at)) made->setInfo(info);
        return at;
    }
    ItemRangeElement* element = ItemRangeElementRegistry::global().create(kind);
    if (element == nullptr) return -1;
    // Set before adoption, so the change sends no elementChanged and listeners to the list signal
    // see the finished element.
    element->setInfo(info);
    return addElement(element);
}

// Takes ownership of element whatever the result; after -1 in module mode the pointer is no longer
// valid.
int Range::addElement(ItemRangeElement* element) {
    if (element == nullptr) return -1;
    if (module_ != nullptr) {
        // A module range makes its elements itself, by kind.
        delete element;
        return -1;
    }
    adopt(element);
    emit elementListChanged(int(elements_.size()));
    return int(elements_.size()) - 1;
}

void Range::removeElement(int index) {
    if (index < 0 || index >= elements_.size()) return;
    if (module_ != nullptr) {
        const ClaimProgram claim;
        // In module mode only module_ is changed here; this method neither edits elements_ nor
        // sends a signal.
        module_->removeElement(index);
        return;
    }
    ItemRangeElement* e = elements_.takeAt(index);
    disconnect(e, nullptr, this, nullptr);
    delete e;
    emit elementListChanged(int(elements_.size()));
}

void Range::clearElements() {
    if (elements_.isEmpty()) return;
    if (module_ != nullptr) {
        const ClaimProgram claim;
        // Going backwards keeps the indexes still to be visited from shifting.
        for (int i = module_->getNumberOfElements() - 1; i >= 0; --i) module_->removeElement(i);
        return;
    }
    dropElements();
    emit elementListChanged(0);
}

void Range::setUnion(bool on) {
    // Without a real change nothing is claimed, forwarded or announced.
    if (on == union_) return;
    if (module_ != nullptr) {
        const ClaimProgram claim;
        module_->setUnion(on);
        return;
    }
    union_ = on;
    emit unionChanged(on);
}

void Range::setName(const QString& name) {
    if (name == name_) return;
    if (module_ != nullptr) {
        const ClaimProgram claim;
        module_->setName(name);
        return;
    }
    name_ = name;
    emit nameChanged(name);
}

bool Range::contains(const kavoro::DVect& p) const {
    // No claim is taken per point. A caller that tests points holds a RangeReadClaim around its
    // loop.
    if (module_ != nullptr) return module_->isIn(p);
    // A range without elements selects every point. The test has to come first, since an empty
    // union would otherwise fall through to false.
    if (elements_.isEmpty()) return true;
    for (const ItemRangeElement* e : elements_) {
        const bool in = e->selects(p);
        if (union_ && in) return true;
        if (!union_ && !in) return false;
    }
    // Reached when no element settled the answer: in a union none selected the point, in an
    // intersection all of them did.
    return !union_;
}

bool Range::recursionCheck() const {
    if (module_ != nullptr) {
        const ClaimProgram claim;
        return module_->recursionCheck();
    }
    // Walks the named ranges reachable from this range's elements; reaching this range's own
    // name, or a named range already on the path, is a recursion.
    QStringList path;
    // An unnamed range stays off the path, so that an element whose name is still empty does not
    // count as a reference back to it.
    if (!name_.isEmpty()) path.append(name_);
    std::function<bool(const Range&)> visit = [&](const Range& range) {
        for (const ItemRangeElement* e : range.elements_)
            for (const QString& name : e->namedRanges()) {
                // If A refers to B and B back to A, the path is {A, B} when A turns up again, and
                // the answer is true.
                if (path.contains(name)) return true;
                const Range* named = RangeList::global_ != nullptr ? RangeList::global_->findRangeWithName(name) : nullptr;
                // A name without a range in the list leads nowhere and cannot close a loop.
                if (named == nullptr) continue;
                path.append(name);
                if (visit(*named)) return true;
                // Taking the name off again limits the path to the current branch, so two elements
                // that both lead to the same range are not mistaken for a loop.
                path.removeLast();
            }
        return false;
    };
    return visit(*this);
}

// The order of name, union flag, count and element blocks is the one restore reads.
void Range::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("Range"), 0);
    stream << name_ << union_ << qint32(elements_.size());
    for (const ItemRangeElement* e : elements_) e->save(stream);
}

void Range::restore(QDataStream& stream) {
    const QString what = QStringLiteral("Range");
    RestoreBlock block(stream, what, 0);
    const QString name = readCheckedString(stream, what);
    bool unionFlag = false;
    stream >> unionFlag;
    checkStream(stream, what);
    // An element block holds at least its header (name, version, byte count).
    const qint32 count = readCheckedCount(stream, 16, what);
    if (module_ != nullptr) {
        // The stored elements are made in a new module range first, so that a kind the engine
        // does not know or a damaged value leaves this range as it was.
        std::vector<StoredElement> stored;
        // The stream is read completely before the claim is taken, so the engine's data is not
        // held during the reading.
        for (qint32 i = 0; i < count; ++i) stored.push_back(readStoredElement(stream));
        const ClaimProgram claim;
        Range staging;
        staging.wrap(module_->clone());
        for (const StoredElement& e : stored) {
            const int at = staging.addElement(e.kind, QString());
            // If this or the next line throws, the destructor of staging destroys the cloned
            // module range.
            if (at < 0) unknownKind(e.kind);
            applyStoredElement(*staging.getElement(at), e);
        }
        staging.setUnion(unionFlag);
        staging.setName(name);
        *this = staging;
        return;
    }
    std::vector<std::unique_ptr<ItemRangeElement>> elements;
    // The elements are read before the old ones are dropped: a damaged stream throws here with
    // this range unchanged, and the unique_ptrs delete what was already made.
    for (qint32 i = 0; i < count; ++i) elements.emplace_back(ItemRangeElement::restore(stream));
    dropElements();
    for (auto& e : elements) adopt(e.release());
    emit elementListChanged(int(elements_.size()));
    setUnion(unionFlag);
    setName(name);
}

// A plain range needs no claim and gets none, and null is allowed. The claim lasts as long as this
// object.
RangeReadClaim::RangeReadClaim(const Range* range) {
    if (range != nullptr && range->wrapsIRange()) claim_ = std::make_unique<ClaimProgram>();
}

RangeReadClaim::~RangeReadClaim() = default;

// ---------------------------------------------------------------- RangeList

RangeList* RangeList::global_ = nullptr;

// The list made last is the one that named elements look their ranges up in.
RangeList::RangeList(QObject* parent) : QObject(parent) { global_ = this; }

RangeList::~RangeList() {
    if (global_ == this) global_ = nullptr;
}

// Returns the first match or null; the list keeps ownership of the range.
const Range* RangeList::findRangeWithName(const QString& name) const {
    for (const Range* r : ranges_)
        if (r->getName() == name) return r;
    return nullptr;
}

QStringList RangeList::getAllNames() const {
    QStringList names;
    for (const Range* r : ranges_) names.append(r->getName());
    return names;
}

// Stores a copy, so later changes to range do not reach the list. A stored range of the same name
// is overwritten in place, which keeps pointers to it valid, and rangeAdded is not sent for it.
void RangeList::add(const Range& range) {
    if (range.getName().isEmpty()) throw kavoro::Exception(QStringLiteral("A named range needs a name."));
    // The check runs against the list as it would be, with the copy in place of any range of
    // that name; nothing is stored when it fails.
    Range* existing = const_cast<Range*>(findRangeWithName(range.getName()));
    auto copy = std::make_unique<Range>();
    *copy = range;
    if (existing != nullptr) {
        const int at = int(ranges_.indexOf(existing));
        // The copy takes the slot only for the check, because recursionCheck follows names through
        // the global list. The old range is put back before the result is acted on.
        ranges_[at] = copy.get();
        const bool recursive = copy->recursionCheck();
        ranges_[at] = existing;
        if (recursive) throw kavoro::Exception(rangeRecursionMessage());
        *existing = *copy;
        return;
    }
    ranges_.append(copy.get());
    const bool recursive = copy->recursionCheck();
    // Taken off again before a possible throw, so a refused range leaves the list as it was and
    // the unique_ptr deletes the copy.
    ranges_.removeLast();
    if (recursive) throw kavoro::Exception(rangeRecursionMessage());
    // As a child of the list, the range is deleted together with it.
    copy->setParent(this);
    ranges_.append(copy.release());
    emit rangeAdded(range.getName());
}

} // namespace didodave
