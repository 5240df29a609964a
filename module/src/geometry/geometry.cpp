#include "geometry/geometry.h"

#include "core/settings.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/igroup.h"

#include <QSet>

#include <memory>

namespace kavoro3d {

namespace {

// The names of the groups of one element in slot, or in every slot for slot -1.
void gatherGroupNames(const ThingData& element, unsigned slot, QSet<QString>& names) {
    const unsigned from = slot == unsigned(-1) ? 0 : slot;
    const unsigned to = slot == unsigned(-1) ? element.getGroupSize() : slot + 1;
    for (unsigned k = from; k < to; ++k) {
        if (const kavoro::IGroup* group = element.getGroup(k)) names.insert(group->getName());
    }
}

void gatherEdgeGroupNames(const UDEdge& edge, unsigned slot, QSet<QString>& names) {
    gatherGroupNames(edge, slot, names);
    for (std::pair<UDPoly*, unsigned> at = edge.firstPoly(); at.first; at = at.first->nextPoly(at.second))
        gatherGroupNames(*at.first, slot, names);
}

QSet<QString> pointGroupNames(const IGeomPoint* point, unsigned slot) {
    QSet<QString> names;
    const auto* node = point ? static_cast<const UDNode*>(point->getIThing()->convertToType(UDNode::type_)) : nullptr;
    if (!node) return names;
    gatherGroupNames(*node, slot, names);
    for (std::pair<UDEdge*, unsigned> at = node->firstEdge(); at.first; at = at.first->nextEdge(at.second))
        gatherEdgeGroupNames(*at.first, slot, names);
    return names;
}

QSet<QString> edgeGroupNames(const IGeomEdge* edge, unsigned slot) {
    QSet<QString> names;
    const auto* e = edge ? static_cast<const UDEdge*>(edge->getIThing()->convertToType(UDEdge::type_)) : nullptr;
    if (e) gatherEdgeGroupNames(*e, slot, names);
    return names;
}

// The name at a position of the set's own order; empty past the end and for a position that
// is negative as a signed number.
QString groupNameAt(const QSet<QString>& names, unsigned index) {
    const QStringList list(names.begin(), names.end());
    const auto position = static_cast<qint32>(index);
    return position < 0 || position >= list.size() ? QString() : list.at(position);
}

} // namespace

bool Geometry::NameOrder::operator()(const QString& a, const QString& b) const {
    return QString::compare(a, b, didodave::Settings::getCaseOr(Qt::CaseSensitive)) < 0;
}

Geometry::Geometry() {
    global_ = this;
    kavoro::forward(*getAddedSignal(), anyAdded_);
    kavoro::forward(*getRemovedSignal(), anyRemoved_);
}

Geometry::~Geometry() {
    global_ = nullptr;
    // The aggregate signals go with the members, before the container part deletes the sets:
    // their destructors drop every connection that forwards into them.
}

const void* Geometry::convertToType(kavoro::TType type) const {
    if (type == type_ || type == kavoro::Thing::typeId || type == kavoro::IThing::typeId)
        return static_cast<const kavoro::Thing*>(this);
    if (type == kavoro::IContainer::typeId) return static_cast<const kavoro::IContainer*>(this);
    if (type == IGeometry::type_) return static_cast<const IGeometry*>(this);
    return nullptr;
}

GeomSet* Geometry::create(const QString& name, quint64 id) {
    auto set = std::make_unique<GeomSet>(id);
    set->setName(name.isEmpty() ? QString::number(id) : name);
    private_insert(nullptr, set.get()); // throws for a taken id, before anything changed
    GeomSet* entered = set.release();
    added(entered);
    return entered;
}

GeomSet* Geometry::removeSet(IGeomSet* iset) {
    if (!iset) return nullptr;
    auto* set = static_cast<GeomSet*>(iset->getIThing()->convertToType(GeomSet::type_));
    if (!set) return nullptr;
    GeomSet* follower = set->getNext();
    delete remove(set);
    return follower;
}

void Geometry::clear() {
    // One bulk notice while things are mapped, through the removed hook.
    kavoro::Container<GeomSet>::clear();
    // Without the notice the index and the current set must still let go of the sets.
    nameMap_.clear();
    current_ = nullptr;
}

const GeomSet* Geometry::lookupWithName(const QString& name) const {
    const auto it = nameMap_.find(name);
    return it != nameMap_.end() ? it->second : nullptr;
}

GeomSet* Geometry::lookupWithName(const QString& name) {
    return const_cast<GeomSet*>(static_cast<const Geometry*>(this)->lookupWithName(name));
}

QStringList Geometry::findAllGeomSets() const {
    if (!global_) return {};
    QSet<QString> names;
    for (const GeomSet& set : *global_) names.insert(set.getName());
    return QStringList(names.begin(), names.end());
}

GeomSet* Geometry::current() {
    if (!current_) current_ = lookupWithName(QStringLiteral("Default"));
    if (!current_) current_ = first();
    if (!current_) current_ = create(QStringLiteral("Default"), 0);
    return current_;
}

void Geometry::index(GeomSet* set) {
    // The older entry wins: a set named like an indexed one is not found by name.
    nameMap_.emplace(set->getName(), set);
}

void Geometry::connectSet(GeomSet* set) {
    kavoro::IContainer* containers[] = {set->getNodeContainer(), set->getEdgeContainer(), set->getPolyContainer()};
    for (kavoro::IContainer* c : containers) kavoro::forward(*c->getAddedSignal(), anyAdded_);
    for (kavoro::IContainer* c : containers) kavoro::forward(*c->getRemovedSignal(), anyRemoved_);
    for (kavoro::IContainer* c : containers) kavoro::forward(*c->getDestroySignal(), anyRemoved_);
}

void Geometry::added(GeomSet* set) {
    kavoro::Container<GeomSet>::added(set);
    if (set) {
        index(set);
        connectSet(set);
        return;
    }
    for (GeomSet& each : *this) {
        index(&each);
        connectSet(&each);
    }
}

void Geometry::removed(GeomSet* set) {
    kavoro::Container<GeomSet>::removed(set);
    if (set) {
        nameMap_.erase(set->getName());
        if (current_ == set) current_ = nullptr;
        return;
    }
    current_ = nullptr;
    nameMap_.clear();
}

void Geometry::archive(kavoro::IArchive& archive) {
    const unsigned version = archive.version(version_, "Geometry");
    // The container's record: its thing, next id, count and the sets; restoring clears first,
    // remapping remaps every set and then indexes and connects them all.
    kavoro::Container<GeomSet>::archive(archive);
    if (version < 2) return;
    // A record of a later version carries the archive index of the current set.
    if (archive.isSave()) {
        const qint64 index =
            archive.lookupPointer(current_ ? static_cast<const kavoro::IThing*>(current_) : nullptr, false);
        kavoro::checkSave(archive);
        archive.getDataStream() << index;
    } else if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        qint64 index = 0;
        archive.getDataStream() >> index;
        kavoro::checkRestore(archive);
        currentIndex_ = index;
        current_ = nullptr;
    } else if (archive.isRemap()) {
        const qint64 index = currentIndex_;
        currentIndex_ = 0;
        void* found = archive.lookupIndex(index);
        if (!found && index != 0) throw kavoro::Exception(QStringLiteral("Failed pointer index lookup!"));
        current_ = found ? static_cast<GeomSet*>(static_cast<kavoro::IThing*>(found)->convertToType(GeomSet::type_))
                         : nullptr;
    }
}

unsigned Geometry::getNumberOfPointGroups(const IGeomPoint* point, unsigned slot) const {
    return static_cast<unsigned>(pointGroupNames(point, slot).size());
}

QString Geometry::getPointGroup(const IGeomPoint* point, unsigned index, unsigned slot) const {
    return groupNameAt(pointGroupNames(point, slot), index);
}

unsigned Geometry::getNumberOfEdgeGroups(const IGeomEdge* edge, unsigned slot) const {
    return static_cast<unsigned>(edgeGroupNames(edge, slot).size());
}

QString Geometry::getEdgeGroup(const IGeomEdge* edge, unsigned index, unsigned slot) const {
    return groupNameAt(edgeGroupNames(edge, slot), index);
}

} // namespace kavoro3d
