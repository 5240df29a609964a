#include "sublattice/springsb.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "pelmar005_64/blockmemory.h"

#include <stdexcept>
#include <utility>

namespace voduzavavedur {

// Sub-lattice springs are as numerous as lattice springs: one word on top of SpringData.
static_assert(sizeof(SpringSB) <= sizeof(SpringData) + sizeof(void*), "SpringSB grew beyond one word");

namespace {

void deleteRecordChain(SpringRecord* record) {
    while (record != nullptr) {
        SpringRecord* next = record->next;
        deleteRecordChain(record->chain);
        delete record;
        record = next;
    }
}

const QVector<CrossedSpring> kNoCrossedSprings;
const QVector<MappedSpring> kNoMappedSprings;

// True when the lattice node at index lies on a connectivity path.
bool onPath(const NodeArray& nodes, std::int64_t index) {
    if (index < 0 || index >= nodes.size()) throw std::out_of_range("invalid vector<T> subscript");
    const Node* node = nodes[static_cast<NodeArray::Position>(index)];
    return node != nullptr && node->getPathIndex() >= 1;
}

} // namespace

void* SpringSB::Mapping::operator new(std::size_t size) { return Spring::pool().alloc(size); }

void SpringSB::Mapping::operator delete(void* p, std::size_t size) noexcept { Spring::pool().free(p, size); }

SpringSB::SpringSB() { addFlags(springflags::kSubLattice); }

SpringSB::~SpringSB() { delete mapping_; }

QString SpringSB::getTypeName() const { return QStringLiteral("SpringSB"); }

const void* SpringSB::convertToType(kavoro::TType type) const {
    switch (type) {
    case typeId:
    case SpringData::typeId:
    case kavoro::Thing::typeId:
    case kavoro::ThingID::typeId:
        return this;
    case ISpring::typeId:
        return static_cast<const ISpring*>(this);
    default:
        return nullptr;
    }
}

void* SpringSB::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const SpringSB*>(this)->SpringSB::convertToType(type));
}

void SpringSB::setRecordList(SpringRecord* head) { deleteRecordChain(head); }

QString SpringSB::describe() const {
    return QStringLiteral("%1, %2, %3")
        .arg(mappedSprings().size())
        .arg(crossedSprings().size())
        .arg(optionByte() ? QStringLiteral("yes") : QStringLiteral("no"));
}

const QVector<CrossedSpring>& SpringSB::crossedSprings() const {
    return mapping_ != nullptr ? mapping_->crossed : kNoCrossedSprings;
}

const QVector<MappedSpring>& SpringSB::mappedSprings() const {
    return mapping_ != nullptr ? mapping_->mapped : kNoMappedSprings;
}

void SpringSB::setLatticeSprings(QVector<CrossedSpring> crossed, QVector<MappedSpring> mapped) {
    if (mapping_ == nullptr) {
        if (crossed.isEmpty() && mapped.isEmpty()) return;
        mapping_ = new Mapping;
    }
    mapping_->crossed = std::move(crossed);
    mapping_->mapped = std::move(mapped);
}

bool SpringSB::isOnConnectivityPath(const NodeArray& latticeNodes) const {
    for (const MappedSpring& entry : mappedSprings()) {
        if (entry.spring == nullptr) continue;
        if (onPath(latticeNodes, entry.spring->end1()) || onPath(latticeNodes, entry.spring->end2())) return true;
    }
    return false;
}

bool SpringSB::isOnConnectivityPath() const {
    const Global* global = Global::instance;
    const Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    return lattice != nullptr && isOnConnectivityPath(lattice->getNodes());
}

} // namespace voduzavavedur
