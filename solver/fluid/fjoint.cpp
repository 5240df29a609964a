#include "fluid/fjoint.h"

#include "fluid/cappedaperture.h"
#include "fluid/fjointspring.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/flowsettings.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "pelmar005_64/blockmemory.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/proppantproperties.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <numbers>

namespace voduzavavedur {

namespace {

// Created when the library loads, released when it unloads.  The flow passes walk every joint
// and pipe of a large network in each step: beyond their first blocks the pools take huge pages,
// so that those walks do not miss the address translations page after page.
kavoro::BlockMemory fjointMemory(256000, "fjointMemory", 16, true);
kavoro::BlockMemory pipeMemory(256000, "pipeMemory", 16, true);
kavoro::BlockMemory groupMemory(256000, "groupMemory");

std::atomic<const FlowSettings*> g_activeSettings{nullptr};

// Oil-field factors of the element interfaces.
constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kPsiPerPascal = 0.0001450377438972831;
constexpr double kCubicFeetPerCubicMetre = 35.31466672148859;
constexpr double kBarrelsPerMinutePerCubicMetrePerSecond = 377.38864623;
constexpr double kInchesPerMetre = 39.37007874015748;

double scaled(double value, bool imperial, double factor) { return imperial ? value * factor : value; }

// The aperture limited by the cap of the active settings; cluster is the cluster mode 2 looks at.
double cappedAperture(double aperture, const ICluster* cluster) {
    return cappedAperture(aperture, cluster, g_activeSettings.load(std::memory_order_acquire));
}

} // namespace

// ---- FJoint ----

// The line of a joint's member at offset: the pool places every joint 16 bytes into a line.
constexpr std::size_t jointLineOf(std::size_t offset) { return (offset + 16) / kavoro::BlockMemory::kLineSize; }

// The groups of members on their lines (see fjoint.h): a member moved across a line boundary
// costs every joint of a walk that reads it a line more.  The class is not of standard layout,
// but it has no virtual base, so the offsets are fixed when the class is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
FJoint::FJoint(const std::int64_t& jointId) : id(jointId) {
    static_assert(jointLineOf(offsetof(FJoint, pressure)) == 0 && jointLineOf(offsetof(FJoint, flowExcluded_)) == 0 &&
                  jointLineOf(offsetof(FJoint, springBulkFactor) + 7) == 0);
    static_assert(jointLineOf(offsetof(FJoint, springPath)) == 1 && jointLineOf(offsetof(FJoint, ghost)) == 1);
    static_assert(jointLineOf(offsetof(FJoint, aperture)) == 2 && jointLineOf(offsetof(FJoint, upstream) + 7) == 2);
    static_assert(jointLineOf(offsetof(FJoint, averageLength)) == 3 &&
                  jointLineOf(offsetof(FJoint, matrixFlowRate) + 7) == 3);
    static_assert(jointLineOf(offsetof(FJoint, conductanceSum)) == 4 && jointLineOf(offsetof(FJoint, lock) + 3) == 4);
    using Limit = kavoro::Accumulator::Config;
    averageLength.seedFromConfig(Limit::AveragePipeLength);
    conductanceSum.seedFromConfig(Limit::UnbalancedFlowRate);
    weightedConductance.seedFromConfig(Limit::MaximumFlowRate);
    flowRate.seedFromConfig(Limit::FlowRate);
    proppantChange.seedFromConfig(Limit::ProppantConcIncrement);
    reservedAccumulator.seedFromConfig(Limit::ProppantConcIncrement);
}
#pragma GCC diagnostic pop

FJoint::~FJoint() = default;

void* FJoint::operator new(std::size_t size) { return fjointMemory.alloc(size); }

void FJoint::operator delete(void* p, std::size_t size) noexcept { fjointMemory.free(p, size); }

kavoro::BlockMemory& FJoint::pool() { return fjointMemory; }

void FJoint::setActiveSettings(const FlowSettings* settings) {
    g_activeSettings.store(settings, std::memory_order_release);
}

const FlowSettings* FJoint::activeSettings() { return g_activeSettings.load(std::memory_order_acquire); }

QString FJoint::getTypeName() const { return QStringLiteral("FJoint"); }

const void* FJoint::convertToType(kavoro::TType type) const {
    switch (type) {
        case kavoro::IThing::typeId:
        case kavoro::Thing::typeId:
        case kavoro::ThingID::typeId:
        case typeId:
            return this;
        case IFJoint::typeId:
            return static_cast<const IFJoint*>(this);
        default:
            return nullptr;
    }
}

void* FJoint::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const FJoint*>(this)->convertToType(type));
}

kavoro::DVect FJoint::getPosition(bool imperial) const { return imperial ? position * kFeetPerMetre : position; }

double FJoint::getPressure(bool imperial) const { return scaled(pressure, imperial, kPsiPerPascal); }

double FJoint::getVolume(bool imperial) const { return scaled(volume, imperial, kCubicFeetPerCubicMetre); }

double FJoint::getBulkFactor() const { return spring->bulkFactor(); }

ISpring* FJoint::getSpring() const { return spring; }

double FJoint::getFlowRate(bool imperial) const {
    return scaled(flowRate.toDouble(), imperial, kBarrelsPerMinutePerCubicMetrePerSecond);
}

double FJoint::getInjectionRate(bool imperial) const {
    return scaled(injectionRate, imperial, kBarrelsPerMinutePerCubicMetrePerSecond);
}

double FJoint::getAperture(bool imperial) const { return scaled(aperture, imperial, kInchesPerMetre); }

double FJoint::getConductivity(bool imperial, const double& apertureLimit) const {
    const double limit = imperial ? apertureLimit * 0.0254 : apertureLimit;
    const double k = getConductivity(limit);
    return imperial ? k * 1.013249966e15 * 3.280839895013123 : k;
}

double FJoint::getConductivity(const double& apertureLimit) const {
    // The proppant tables belong to the wellbore flow container; without one nothing conducts.
    const Global* global = Global::instance;
    const FluidBHContainer* container = global != nullptr ? global->getFBoreholeContainer() : nullptr;
    if (container == nullptr) return 0.0;
    double a = getCappedAperture();
    // A limit asked for replaces the model's own cap.
    if (global->allowApertureChange() && apertureLimit > 0.0) a = std::min(apertureLimit, aperture);
    const ProppantProperties& proppant = container->proppant;
    // A permeability (m2) across the opening, or a conductivity (m3) at the joint's areal
    // proppant load (kg/m2).
    if (proppant.permeabilityMethod == 0) return a * interpolateTable(proppant, 0.0, proppantStress);
    return interpolateTable(proppant, a * proppantConcentration * proppant.proppantDensity, proppantStress);
}

double FJoint::getTemperature(bool imperial) const {
    return spring != nullptr ? spring->getTemperature(imperial) : 0.0;
}

const char* FJoint::getTypeLabel() const {
    if (spring->isBroken()) return "MC";
    if (spring->isJoint()) {
        if (spring->hasFlag(springflags::kJointOpen)) return "PEJ open";
        if (spring->hasFlag(springflags::kJointSlipped)) return "PEJ slipped";
    }
    return "PEJ";
}

double FJoint::getCappedAperture() const { return cappedAperture(aperture, spring->connectivityPath()); }

bool FJoint::isActive() const { return !spring->isInactive(); }

double FJoint::getLeakoffVolume(bool imperial) const {
    return scaled(leakoffVolume, imperial, kCubicFeetPerCubicMetre);
}

std::vector<int> FJoint::getConnectedIds() const {
    std::vector<int> ids;
    ids.reserve(pipes.size());
    for (const Pipe* p : pipes) ids.push_back(static_cast<int>(p->id));
    return ids;
}

void FJoint::setCluster(ICluster* c) {
    if (c != nullptr && cluster == nullptr && spring != nullptr) {
        // The joint's crack adds its cross-section to the cluster's pending area increment,
        // counted by the rank that owns the joint; the next fold or exchange moves it in.  A
        // process that sets up its own box as a model of its own also holds joints of its
        // neighbours' boxes, which those count.
        const Global* global = Global::instance;
        const Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
        const LatticeInterface* facade = LatticeInterface::me_;
        const IMPIDomain* domain =
            facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : LatticeInterface::ownBoxSetUpDomain();
        if (lattice != nullptr && (domain == nullptr || domain->isIn(this, nullptr, nullptr) == 1)) {
            const NodeArray& nodes = lattice->getNodes();
            const double d = global->getResolution() * 0.5 *
                             (nodes[spring->end1()]->resolutionFactor() + nodes[spring->end2()]->resolutionFactor());
            auto* clust = static_cast<Clust*>(c);
            SpinLockGuard guard(clust->lockWord());
            addExactly(clust->areaIncrement, clust->areaIncrementSum, std::numbers::pi * 0.25 * d * d);
        }
    }
    if (c != cluster) {
        upstream = nullptr;
        cluster = c;
    }
}

void FJoint::addPipe(Pipe* pipe) {
    if (std::find(pipes.begin(), pipes.end(), pipe) == pipes.end()) pipes.push_back(pipe);
}

// ---- Pipe ----

Pipe::Pipe(int pipeId) : id(pipeId) {}

const FJoint* Pipe::lowerEnd() const {
    const kavoro::DVect& p = joint1->position;
    const kavoro::DVect& q = joint2->position;
    const bool second = q.x() != p.x() ? q.x() < p.x() : q.y() != p.y() ? q.y() < p.y() : q.z() < p.z();
    return second ? joint2 : joint1;
}

void Pipe::takeMembership(int membership, const IMPIDomain& domain) {
    ghost = membership != 1 && membership != 2;
    countedElsewhere = membership == 2 && domain.isIn(lowerEnd(), nullptr, nullptr) != 1;
}

void* Pipe::operator new(std::size_t size) { return pipeMemory.alloc(size); }

void Pipe::operator delete(void* p, std::size_t size) noexcept { pipeMemory.free(p, size); }

kavoro::BlockMemory& Pipe::pool() { return pipeMemory; }

QString FJoint::describe(const IMPIDomain* domain) const {
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    const char* side = onNorthFace   ? "North"
                       : onSouthFace ? "South"
                       : onEastFace  ? "East"
                       : onWestFace  ? "West"
                       : onUpperFace ? "Upper"
                       : onDownFace  ? "Down"
                                     : "None";
    const QStringList values = {
        QString::number(domain != nullptr ? domain->getFJointGlobalID(id) : -1),
        QString::number(id),
        number(position.x()),
        number(position.y()),
        number(position.z()),
        number(weightedConductance.toDouble()),
        number(conductanceSum.toDouble()),
        number(volume),
        number(previousVolume),
        number(aperture),
        QString::number(pipeCount),
        number(averageLength.toDouble()),
        state ? QStringLiteral("free") : QStringLiteral("fixed"),
        QLatin1String(side),
        number(pressure),
        number(flowRate.toDouble()),
        number(injectionRate),
        number(saturation),
        number(springBulkFactor),
        isActive() ? QStringLiteral("no") : QStringLiteral("yes"),
        cluster != nullptr ? cluster->getPrintableIndex() : QStringLiteral("not connected")};
    static const char* const labels[] = {" globalId=", " Seq ",      " pos=",    ",",       ",",         " Maxrate ",
                                         " unitrate ", " vol ",      " oldVol=", " apert=", " npipe=",   " avelen=",
                                         " ",          " boud=",     " pres=",   " frate=", " injrate=", " sat=",
                                         " ffactor=",  " inactive=", " clusterid="};
    static_assert(std::size(labels) == 21);
    QString text;
    for (qsizetype i = 0; i < values.size(); ++i) text += QLatin1String(labels[i]) + values.at(i);
    return text;
}

QString Pipe::getTypeName() const { return QStringLiteral("Pipe"); }

QString Pipe::describe() const {
    const auto clusterId = [](const ICluster* c) { return c != nullptr ? c->getId() : 0; };
    return QStringLiteral(" Seq %1 seq1=%2 seq2=%3 pipelen=%4 aperture=%5 frate=%6 imperm=%7 clusterId=%8 "
                          "clusterBoudId=%9")
        .arg(id)
        .arg(joint1Id)
        .arg(joint2Id)
        .arg(length, 0, 'g', 6)
        .arg(aperture, 0, 'g', 6)
        .arg(flowRate, 0, 'g', 6)
        .arg(impermeable ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(clusterId(cluster))
        .arg(clusterId(boundaryCluster));
}

const void* Pipe::convertToType(kavoro::TType type) const {
    switch (type) {
        case kavoro::IThing::typeId:
        case kavoro::Thing::typeId:
        case kavoro::ThingID::typeId:
        case typeId:
            return this;
        case IPipe::typeId:
            return static_cast<const IPipe*>(this);
        default:
            return nullptr;
    }
}

void* Pipe::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const Pipe*>(this)->convertToType(type));
}

double Pipe::getFlowRate(bool imperial) const {
    return scaled(flowRate, imperial, kBarrelsPerMinutePerCubicMetrePerSecond);
}

// The pipe length is reported in inches in oil-field units, as the exports have always shown it.
double Pipe::getLength(bool imperial) const { return scaled(length, imperial, kInchesPerMetre); }

double Pipe::getAperture(bool imperial) const { return scaled(aperture, imperial, kInchesPerMetre); }

bool Pipe::isActive() const { return joint1->isActive() && joint2->isActive(); }

double Pipe::getCappedAperture() const { return cappedAperture(aperture, cluster); }

void Pipe::markImpermeable() {
    if (joint1->spring->hasFlag(springflags::kImpermeableJoint) ||
        joint2->spring->hasFlag(springflags::kImpermeableJoint))
        impermeable = true;
}

// ---- FJointGroup ----

void* FJointGroup::operator new(std::size_t size) { return groupMemory.alloc(size); }

void FJointGroup::operator delete(void* p, std::size_t size) noexcept { groupMemory.free(p, size); }

kavoro::BlockMemory& FJointGroup::pool() { return groupMemory; }

void FJointGroup::addMember(FJoint* joint) {
    members.append(joint);
    joint->group = this;
}

} // namespace voduzavavedur

namespace voduzavavedur {

// Lives here because only code that sees the whole FJoint can convert it to its interface.
IFJoint* SpringML::getFJoint() const { return fjoint(); }

} // namespace voduzavavedur
