/*
 * Links a sub-lattice spring to the lattice springs around it and derives its fluid, joint and
 * variability values from them. mapLatticeSprings or setLatticeSprings has to fill the crossed and
 * mapped lists first, because the other methods only read them and fall back to a neutral result
 * when both are empty. Pore pressure, joint strength and area factor prefer the crossed list and
 * turn to the first matching mapped spring, while multipliers and fluid quantities are weighted
 * means over the mapped list. Both lists hold borrowed pointers, so they must be refilled before
 * use once the lattice springs they name are deleted.
 */
#include "sublattice/springsb.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "sublattice/sblattice.h"
#include "geometry/util.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/blockmemory.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

namespace voduzavavedur {

// Sub-lattice springs are as numerous as lattice springs: two words on top of SpringData (the
// remote byte and the mapping; SpringData ends on a full word, so the byte has a word of its own).
static_assert(sizeof(SpringSB) <= sizeof(SpringData) + 2 * sizeof(void*), "SpringSB grew beyond two words");

namespace {

// Walks the next links in a loop and recurses only into chain, so the stack depth follows how
// deeply chains nest and not how long a list is. The next pointer is read before the delete
// because the record is gone afterwards.
void deleteRecordChain(SpringRecord* record) {
    while (record != nullptr) {
        SpringRecord* next = record->next;
        deleteRecordChain(record->chain);
        delete record;
        record = next;
    }
}

// Shared empty lists let the accessors return a reference even for a spring that has no mapping
// block.
const QVector<CrossedSpring> kNoCrossedSprings;
const QVector<MappedSpring> kNoMappedSprings;

// True when the lattice node at index lies on a connectivity path.
bool onPath(const NodeArray& nodes, std::int64_t index) {
    // The test comes before the cast to the array's position type, so a negative index throws and
    // is never converted into some other position.
    if (index < 0 || index >= nodes.size()) throw std::out_of_range("invalid vector<T> subscript");
    const Node* node = nodes[static_cast<NodeArray::Position>(index)];
    return node != nullptr && node->getPathIndex() >= 1;
}

// A main-lattice node by index; out_of_range past the array, null for a removed node.
const Node* latticeNode(const NodeArray& nodes, std::int64_t index) {
    if (index < 0 || index >= nodes.size()) throw std::out_of_range("invalid vector<T> subscript");
    return nodes[static_cast<NodeArray::Position>(index)];
}

// The mapped springs kept at most.
constexpr std::size_t kMappedSprings = 20;
// Weight of a neighbour at distance d: its inverse, capped where the two coincide.
constexpr double kMaxWeight = 10000.0;

// A distance of 0.5 gives 2, and 0.00001 gives the cap of 10000 rather than 100000. The zero case
// is split off to avoid the division.
double inverseDistanceWeight(double d) { return d > 0.0 ? std::min(1.0 / d, kMaxWeight) : kMaxWeight; }

} // namespace

void* SpringSB::Mapping::operator new(std::size_t size) { return Spring::blockPool().alloc(size); }

// The pool's free takes the block size, hence the sized form. A block has to go back to the same
// pool that operator new took it from.
void SpringSB::Mapping::operator delete(void* p, std::size_t size) noexcept { Spring::blockPool().free(p, size); }

SpringSB::SpringSB() { addFlags(springflags::kSubLattice); }

SpringSB::~SpringSB() { delete mapping_; }

QString SpringSB::getTypeName() const { return QStringLiteral("SpringSB"); }

const void* SpringSB::convertToType(kavoro::TType type) const {
    switch (type) {
    case typeId:
    case SpringData::typeId:
    case kavoro::IThing::typeId:
    case kavoro::Thing::typeId:
    case kavoro::ThingID::typeId:
        return this;
    case ISpring::typeId:
        // The cast has to happen before the pointer becomes void, since a base part can lie at a
        // different address than the whole object and the caller can no longer adjust it.
        return static_cast<const ISpring*>(this);
    default:
        return nullptr;
    }
}

void* SpringSB::convertToType(kavoro::TType type) {
    // The qualified call picks the const version of this class directly, and the const_cast is
    // sound because this object was not const to begin with.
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
    // The reference points into the mapping block, so it must not be kept beyond the spring, and
    // setLatticeSprings changes the list behind it.
    return mapping_ != nullptr ? mapping_->crossed : kNoCrossedSprings;
}

const QVector<MappedSpring>& SpringSB::mappedSprings() const {
    return mapping_ != nullptr ? mapping_->mapped : kNoMappedSprings;
}

void SpringSB::setLatticeSprings(QVector<CrossedSpring> crossed, QVector<MappedSpring> mapped) {
    if (mapping_ == nullptr) {
        // Two empty lists on an unmapped spring cost no block. Once a block exists it stays until
        // the spring is destroyed, even if both lists are emptied later.
        if (crossed.isEmpty() && mapped.isEmpty()) return;
        mapping_ = new Mapping;
    }
    mapping_->crossed = std::move(crossed);
    mapping_->mapped = std::move(mapped);
}

void SpringSB::mapLatticeSprings(const kavoro::DVect& p1, const kavoro::DVect& p2, const Lattice& lattice,
                                 double latticeResolution, double spacing) {
    const NodeArray& nodes = lattice.getNodes();
    const kavoro::DVect m = (p1 + p2) / 2.0;
    kavoro::DVect d = p2 - p1;
    const double length = d.mag();
    // Coinciding end points leave d as the zero vector instead of dividing by zero.
    if (length > 0.0) d /= length;
    SpringSet found;
    lattice.springCells().collectInSphere(nodes, m, 1.5 * latticeResolution, found);
    QVector<CrossedSpring> crossed;
    std::vector<MappedSpring> near;
    near.reserve(found.size());
    for (SpringML* candidate : found) {
        const Node* a = latticeNode(nodes, candidate->end1());
        const Node* b = latticeNode(nodes, candidate->end2());
        // This skips the spring for both lists, since neither the disc test nor the distance can
        // be worked out without both end positions.
        if (a == nullptr || b == nullptr) continue;
        if (Util::segmentDiskIntersect(m, d, 0.5 * spacing, a->position(), b->position()))
            crossed.append(CrossedSpring{candidate, {m.x(), m.y(), m.z()}});
        near.push_back(MappedSpring{candidate, Util::segmentPointDistance2(m, a->position(), b->position())});
    }
    // The sort is stable, so springs at equal distance keep the order in which they were
    // collected. The order matters to readers: several methods take the first mapped spring that
    // matches, which is thereby the nearest one.
    std::stable_sort(near.begin(), near.end(),
                     [](const MappedSpring& x, const MappedSpring& y) { return x.value < y.value; });
    // The cut must follow the sort, otherwise it would drop springs by collection order and not by
    // distance.
    if (near.size() > kMappedSprings) near.resize(kMappedSprings);
    setLatticeSprings(std::move(crossed), QVector<MappedSpring>(near.begin(), near.end()));
}

void SpringSB::takeOverMultipliers(const kavoro::DVect& midpoint, const NodeArray& latticeNodes) {
    double weightSum = 0.0;
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    for (const MappedSpring& entry : mappedSprings()) {
        const SpringML* parent = entry.spring;
        // A modulus factor of 0 stands for multipliers not yet set, and counting such a parent
        // would pull the means towards zero.
        if (parent == nullptr || parent->youngsModulusFactor() == 0.0) continue;
        const Node* a = latticeNode(latticeNodes, parent->end1());
        const Node* b = latticeNode(latticeNodes, parent->end2());
        if (a == nullptr || b == nullptr) continue;
        const double w = inverseDistanceWeight((midpoint - (a->position() + b->position()) / 2.0).mag());
        weightSum += w;
        sums[0] += w * parent->youngsModulusFactor();
        sums[1] += w * parent->tensileStrengthFactor();
        sums[2] += w * parent->ucsFactor();
        sums[3] += w * parent->fractureToughnessFactor();
    }
    if (weightSum > 0.0)
        setVariabilityFactors(sums[0] / weightSum, sums[1] / weightSum, sums[2] / weightSum, sums[3] / weightSum);
    else if (mappedSprings().isEmpty())
        setVariabilityFactors(1.0, 1.0, 1.0, 1.0);
}

bool SpringSB::isOnConnectivityPath(const NodeArray& latticeNodes) const {
    for (const MappedSpring& entry : mappedSprings()) {
        if (entry.spring == nullptr) continue;
        // The second end is looked up only when the first is not on a path, so a bad second index
        // goes unnoticed if the first end already settles the answer.
        if (onPath(latticeNodes, entry.spring->end1()) || onPath(latticeNodes, entry.spring->end2())) return true;
    }
    return false;
}

bool SpringSB::isOnConnectivityPath() const {
    const Global* global = Global::instance;
    const Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    return lattice != nullptr && isOnConnectivityPath(lattice->getNodes());
}

ICluster* SpringSB::getConnectivityPath() const {
    const Global* global = Global::instance;
    const Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (lattice == nullptr) return nullptr;
    const NodeArray& nodes = lattice->getNodes();
    for (const MappedSpring& entry : mappedSprings()) {
        if (entry.spring == nullptr) continue;
        for (const std::int64_t end : {entry.spring->end1(), entry.spring->end2()}) {
            const Node* node = latticeNode(nodes, end);
            if (node == nullptr) continue;
            // A node without a cluster does not end the search, which goes on to the other end and
            // then to the next mapped spring.
            if (ICluster* cluster = node->getConnectivityPath()) return cluster;
        }
    }
    return nullptr;
}

// The lattice argument is ignored, because getConnectivityPath works on the lattice of the running
// model.
std::string SpringSB::getLabel(ILattice*) const {
    const ICluster* cluster = getConnectivityPath();
    if (cluster == nullptr) return "None";
    return cluster->getPrintableIndex().toLatin1().toStdString();
}

bool SpringSB::isFluidNode() const {
    for (const MappedSpring& entry : mappedSprings())
        if (entry.spring != nullptr && entry.spring->fluidJoint() != nullptr) return true;
    return false;
}

double SpringSB::getFluidQuantity(bool imperial, const double* arg, int quantity) const {
    if (quantity < 0 || quantity > 7 || mappedSprings().isEmpty()) return 0.0;
    const Global* global = Global::instance;
    const Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    const SBLattice* sub = global != nullptr ? global->subLattice() : nullptr;
    if (lattice == nullptr || sub == nullptr) return 0.0;
    // This spring's own ends index the sub-lattice's nodes, whereas the parents' ends below index
    // the main lattice's nodes. The two arrays must not be exchanged.
    const Node* a = latticeNode(sub->getNodes(), end1());
    const Node* b = latticeNode(sub->getNodes(), end2());
    if (a == nullptr || b == nullptr) return 0.0;
    const kavoro::DVect middle = (a->position() + b->position()) / 2.0;
    double weights = 0.0;
    double values = 0.0;
    for (const MappedSpring& entry : mappedSprings()) {
        const SpringML* parent = entry.spring;
        if (parent == nullptr) continue;
        const Node* p1 = latticeNode(lattice->getNodes(), parent->end1());
        const Node* p2 = latticeNode(lattice->getNodes(), parent->end2());
        if (p1 == nullptr || p2 == nullptr) continue;
        const double d = (middle - (p1->position() + p2->position()) / 2.0).mag();
        const double w = d == 0.0 ? kMaxWeight : 1.0 / d;
        // The weight is added before the fluid joint is tested, so parents without fluid dilute
        // the mean. A parent with weight 2 and value 30 beside a dry one with weight 1 gives 60 /
        // 3 = 20.
        weights += w;
        const FJoint* fluid = parent->fluidJoint();
        if (fluid == nullptr) continue;
        if (quantity == 7)
            values += fluid->getCluster() != nullptr ? w : 0.0;
        else
            values += w * parent->getFluidQuantity(imperial, arg, quantity);
    }
    return weights > 0.0 ? values / weights : 0.0;
}

double SpringSB::getParentPorePressure(bool withFluidJoint) const {
    // Summed exactly: the crossed springs come in the order of the lattice's cell space, which
    // differs between one process and several.
    kavoro::Accumulator sum;
    int count = 0;
    for (const CrossedSpring& entry : crossedSprings()) {
        // Comparing the two booleans lets one loop serve both requests: parents with a fluid joint
        // when the flag is true, parents without one when it is false.
        if (entry.spring == nullptr || (entry.spring->fluidJoint() != nullptr) != withFluidJoint) continue;
        sum.accumulate(entry.spring->porePressure());
        ++count;
    }
    if (count > 0) return sum.toDouble() / count;
    // Reached only when no crossed spring matched. mapLatticeSprings sorts the mapped list nearest
    // first, so the first match is the closest suitable parent and no averaging takes place.
    for (const MappedSpring& entry : mappedSprings())
        if (entry.spring != nullptr && (entry.spring->fluidJoint() != nullptr) == withFluidJoint)
            return entry.spring->porePressure();
    return 0.0;
}

int SpringSB::averageParentJointStrength(bool withFluidJoint) {
    const auto matches = [withFluidJoint](const SpringML* parent) {
        return parent != nullptr && (parent->fluidJoint() != nullptr) == withFluidJoint;
    };
    // Summed exactly, as the pore pressure.
    kavoro::Accumulator tensile, cohesion;
    int count = 0;
    for (const CrossedSpring& entry : crossedSprings()) {
        if (!matches(entry.spring)) continue;
        tensile.accumulate(entry.spring->jointTensileStrength());
        cohesion.accumulate(entry.spring->jointCohesion());
        ++count;
    }
    // The fallback copies both strengths from one parent, so tensile strength and cohesion belong
    // together. A return of 0 tells the caller that nothing was changed.
    if (count == 0) {
        for (const MappedSpring& entry : mappedSprings())
            if (matches(entry.spring)) {
                setJointTensileStrength(entry.spring->jointTensileStrength());
                setJointCohesion(entry.spring->jointCohesion());
                return 1;
            }
        return 0;
    }
    setJointTensileStrength(tensile.toDouble() / count);
    setJointCohesion(cohesion.toDouble() / count);
    return count;
}

double SpringSB::getParentAverageJointValue(JointProp& joint) const {
    // The joint record is shared between springs that may run on different threads, so its factor
    // is read and written atomically. Relaxed order is enough because no other data is published
    // through it. Two threads may both compute a mean, in which case the later store stays.
    std::atomic_ref<double> stored(joint.areaFactor);
    const double own = stored.load(std::memory_order_relaxed);
    // A factor stored by an earlier call ends the work here, so later springs of the same joint
    // reuse that result instead of averaging their own parents.
    if (own >= 0.0) return own;
    // The lattice springs are never sub-lattice springs, so their records hold their factors.
    // Summed exactly, as the pore pressure.
    kavoro::Accumulator sum;
    int count = 0;
    for (const CrossedSpring& entry : crossedSprings())
        if (entry.spring != nullptr && entry.spring->joint() != nullptr) {
            sum.accumulate(entry.spring->joint()->areaFactor);
            ++count;
        }
    double mean = count > 0 ? sum.toDouble() / count : 0.0;
    if (count == 0)
        for (const MappedSpring& entry : mappedSprings())
            if (entry.spring != nullptr && entry.spring->joint() != nullptr) {
                mean = entry.spring->joint()->areaFactor;
                break;
            }
    // Parent factors of 0.5 and -1 average to -0.25, which is stored as -1. As -1 is negative, the
    // record stays open and the next call tries again, perhaps through a spring with other
    // parents. A mean of exactly 0 is treated the same way.
    const double factor = mean > 0.0 ? mean : -1.0;
    stored.store(factor, std::memory_order_relaxed);
    return factor;
}

void SpringSB::countBrokenNearParents(double spacing) const {
    forEachNearParent(spacing, [](SpringML& parent) { parent.incrementNearBrokenCount(); });
    // Without a running model or sub-lattice nothing is noted, and only the counts raised above in
    // this process remain.
    if (LatticeInterface::distributed())
        if (SBLattice* sub = Global::instance != nullptr ? Global::instance->subLattice() : nullptr)
            sub->noteCountedBreak(*this, spacing);
}

} // namespace voduzavavedur
