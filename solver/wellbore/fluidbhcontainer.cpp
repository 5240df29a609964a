/*
 * Builds the wellbore chains from the model description and answers queries about their nodes and
 * clusters. buildWellboreFlow converts each pumped borehole to SI, appends its head, then walks
 * the segments from the top, appending a node and a joining segment for each cluster position the
 * lattice recognises. The order matters: the first node added becomes the head, and createSegment
 * adds to node volumes that start at zero. Opening a node later depends on the head's schedule and
 * row index, which the other nodes of the borehole share. Cluster flow comes either from the
 * node's own outflow or from the pipes crossing the cluster boundary, summed over processes when a
 * domain is given.
 */
#include "wellbore/fluidbhcontainer.h"

#include "facade/latticeinterface.h"
#include "fluid/ifjoint.h"
#include "fluid/ipipe.h"
#include "lattice/imperialunits.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "modeldata/unitconversion.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "wellbore/boreholeframe.h"
#include "wellbore/clust.h"

#include <QSet>

#include <cmath>

#include <mpi.h>
#include <stdexcept>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Oil-field schedule and borehole values times these give SI values.
// The friction law keeps the short value of pi it was calibrated with.
constexpr double kFrictionPi = 3.14159265;
constexpr double kHalfPi = 1.5707963267948966;

using wellbore::differs;

} // namespace

// addBoreholeNode puts this on the first node whatever stage name the caller passes, so a head
// shows no stage of its own.
const QString FluidBHNode::kHeadName = QStringLiteral("--Nodehead is not associated with a stage");
const QString FluidBorehole::kInactiveStage = QStringLiteral("&&&--This--Borehole__is__Inactive___");

// ---- FluidBHNode ----

FluidBHNode::FluidBHNode(std::int32_t nodeId, const DVect& at, Clust* nodeCluster, const QString& nodeName)
    : id(nodeId), position(at), cluster(nodeCluster), name(nodeName) {}

// Node values are stored in SI; the imperial flag converts only the returned value.
DVect FluidBHNode::getPosition(bool imperial) const {
    return imperial::scaled(position, imperial, imperial::kFeetPerMetre);
}

double FluidBHNode::getPressure(bool imperial) const { return imperial::pressure(pressure, imperial); }

// Reports outflow, the rate the node passes to its cluster, and not inflow.
double FluidBHNode::getFlowRate(bool imperial) const { return imperial::flowRate(outflow, imperial); }

ICluster* FluidBHNode::getCluster() const { return cluster; }

double FluidBHNode::updatePressure() {
    // Recomputing here under MPI would overwrite the value reduced over all processes. With no
    // facade object the node takes the local path.
    if (LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn()) return pressure;
    pressure = cluster != nullptr ? cluster->updatePressure() : 0.0;
    return pressure;
}

double FluidBHNode::getPerforationCoefficient() const {
    return cluster != nullptr ? cluster->perforationCoefficient() : 0.0;
}

double FluidBHNode::getClusterFluidVolume() const {
    if (cluster == nullptr) return 0.0;
    double volume = 0.0;
    for (const IFJoint* joint : cluster->getFJointsInside()) volume += joint->getVolume(false);
    for (const IFJoint* joint : cluster->getFJointsInOut()) volume += joint->getVolume(false);
    return volume;
}

// The early returns for full flow and for a node without a cluster skip the reduction at the end.
// All processes must therefore agree on both flags and on which nodes have a cluster, or some
// would wait in a collective call the others never enter.
void FluidBHNode::getClusterFlow(double& rate, double& second, bool simplifiedLogic, bool fullFlow,
                                 const QHash<const ICluster*, std::vector<IPipe*>>& boundaryPipes,
                                 const IMPIDomain* domain) const {
    rate = 0.0;
    second = 0.0;
    if (!simplifiedLogic && fullFlow) {
        rate = outflow;
        second = proppantConcentration;
        return;
    }
    if (cluster == nullptr) return;
    const auto entry = boundaryPipes.constFind(cluster);
    // A process whose list has no pipes for this cluster keeps rate at 0 but still goes on to the
    // reduction, where its zero is needed.
    if (entry != boundaryPipes.constEnd() && !entry->empty()) {
        const std::vector<IFJoint*>& insideJoints = cluster->getFJointsInside();
        const QSet<const IFJoint*> inside(insideJoints.begin(), insideJoints.end());
        for (const IPipe* pipe : *entry) {
            double share = 1.0;
            if (domain != nullptr) {
                const int membership = domain->isIn(pipe, nullptr, nullptr);
                // A pipe shared by two processes is counted half by each, so a flow of 0.02 enters
                // as 0.01 on either side and sums back to 0.02. Any membership other than 1 or 2
                // adds nothing here.
                share = membership == 1 ? 1.0 : membership == 2 ? 0.5 : 0.0;
            }
            // A pipe's flow is positive from its second end into its first.
            const double q = pipe->getFlowRate(false);
            // With q = 0.03 and the first end inside the cluster, the fluid runs inward and the
            // pipe contributes -0.03; with the first end outside it contributes +0.03.
            rate += share * (inside.contains(pipe->getFJoint1()) ? -q : q);
        }
        const IPipe* last = entry->back();
        const IFJoint* a = last->getFJoint1();
        const IFJoint* b = last->getFJoint2();
        // If either end joint is missing, second stays 0.
        if (a != nullptr && b != nullptr)
            second = 0.5 * (a->getProppantConcentration() + b->getProppantConcentration());
    }
    if (domain == nullptr) return;
    // MPI does not allow the send and receive buffers to overlap, so the local sum is copied
    // before rate receives the total. Only rate is reduced; second remains this process's own
    // value.
    const double own = rate;
    didodave::checkMpi(MPI_Allreduce(&own, &rate, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
                       QStringLiteral("summing the flow into cluster %1 over the processes")
                           .arg(cluster->getPrintableIndex()));
}

// ---- FluidBorehole ----

FluidBorehole::FluidBorehole(const FluidBHContainer& container, double radius, double frictionCoefficient)
    : container_(container), frictionCoefficient_(frictionCoefficient), radius_(radius) {}

FluidBorehole::~FluidBorehole() {
    // The next pointer is read before the delete because it lives in the node being freed.
    // Segments only borrow their nodes and do not touch them when destroyed, so the nodes can go
    // first.
    for (FluidBHNode* node = firstNode_; node != nullptr;) {
        FluidBHNode* next = node->next;
        delete node;
        node = next;
    }
    for (FluidBHSegment* segment = firstSegment_; segment != nullptr;) {
        FluidBHSegment* next = segment->next;
        delete segment;
        segment = next;
    }
}

FluidBHNode* FluidBorehole::addBoreholeNode(bool oilFieldUnits, const DVect& position, bool pressureControlled,
                                            const QString& stageName, const double& pressure, const double& rate,
                                            const std::vector<InjectionRate>* schedule, Clust* cluster) {
    // The rows are converted before any node exists, so the density exception leaves the chain as
    // it was.
    std::unique_ptr<QVector<InjectionRate>> rows;
    // A schedule counts only when pressure and rate are both exactly 0; NaN counts as a given
    // value and so suppresses the schedule.
    const bool scheduled = !differs(pressure) && !differs(rate) && schedule != nullptr && !schedule->empty();
    if (scheduled) {
        const double density = container_.proppant.proppantDensity;
        // Written as a negated comparison so that a NaN density is refused along with zero and
        // negative ones; the density divides every concentration below.
        if (!(density > 0.0))
            throw kavoro::Exception(
                QStringLiteral("Unable to initialize injection rate(s) on borehole(s). Please "
                               "enter a value for proppant density in 'Features/Proppant' tab."));
        rows = std::make_unique<QVector<InjectionRate>>();
        // Concentrations become proppant volume fractions: kg/m3 (in oil-field units lb/gal
        // times their factor, as the description's conversion takes them) over the density.
        const auto fraction = [oilFieldUnits, density](double concentration) {
            // For example, 265 kg/m3 of proppant with a density of 2650 kg/m3 becomes a fraction
            // of 0.1.
            return units::FluidDensity.read(concentration, oilFieldUnits) / density;
        };
        // Each row is taken by value, so the model's own schedule keeps its units.
        for (InjectionRate row : *schedule) {
            row.startTime = units::Time.read(row.startTime, oilFieldUnits);
            row.finishTime = units::Time.read(row.finishTime, oilFieldUnits);
            row.initialRate = units::FlowRate.read(row.initialRate, oilFieldUnits);
            row.finalRate = units::FlowRate.read(row.finalRate, oilFieldUnits);
            row.initialProppantConcentration = fraction(row.initialProppantConcentration);
            row.finalProppantConcentration = fraction(row.finalProppantConcentration);
            rows->append(row);
        }
        // Time the schedule leaves free between two rows gets a row that pumps nothing.
        double previousFinish = rows->front().finishTime;
        // Rows 0-10 s and 15-20 s get a gap row 10-15 s at index 1. The extra increment then steps
        // past it to the original row, now at index 2, whose finish of 20 s is the next reference.
        // Rows that touch or overlap get no gap.
        for (qsizetype i = 1; i < rows->size(); ++i) {
            if (previousFinish < (*rows)[i].startTime) {
                InjectionRate gap;
                gap.startTime = previousFinish;
                gap.finishTime = (*rows)[i].startTime;
                rows->insert(i, gap);
                ++i;
            }
            previousFinish = (*rows)[i].finishTime;
        }
    }

    // Ids count from 1 within each borehole, as fetch_add returns the value before the increment.
    auto* node = new FluidBHNode(nodeIds_.fetch_add(1) + 1, position, cluster, stageName);
    if (cluster != nullptr) ++clusterCount_;
    if (pressureControlled) node->rateControlled = false;
    // Only one control is stored: a non-zero pressure hides the rate, and either hides the
    // schedule.
    if (differs(pressure))
        node->initialPressure = pressure;
    else if (differs(rate))
        node->fixedRate = rate;
    else
        node->schedule = std::move(rows);

    if (firstNode_ == nullptr) {
        node->name = FluidBHNode::kHeadName;
        firstNode_ = node;
    } else {
        lastNode_->next = node;
    }
    lastNode_ = node;
    return node;
}

FluidBHSegment* FluidBorehole::createSegment(FluidBHNode* node1, FluidBHNode* node2) {
    const double length = (node2->position - node1->position).mag();
    // Coincident nodes get no segment and no volume, and the chain of segments is unchanged; the
    // caller has to expect null.
    if (length == 0.0) return nullptr;
    auto* segment = new FluidBHSegment;
    segment->id = segmentIds_.fetch_add(1) + 1;
    segment->node1 = node1;
    segment->node2 = node2;
    segment->elevationDrop = node1->position.z() - node2->position.z();
    segment->length = length;
    segment->resistance = frictionCoefficient_ * length;
    // Each end holds half the segment's volume.
    const double half = kHalfPi * length * radius_ * radius_;
    // Added rather than assigned, because an inner node collects a half from the segment on each
    // side. A radius of 0.1 m and a length of 10 m give each end about 0.157 m3.
    node1->lumpedVolume += half;
    node2->lumpedVolume += half;
    if (firstSegment_ == nullptr)
        firstSegment_ = segment;
    else
        lastSegment_->next = segment;
    lastSegment_ = segment;
    ++segmentCount_;
    return segment;
}

// Without a schedule every node is open, the head included. With one, the head is closed, and
// another node is open only while its name equals the stage of the head's current row and time has
// reached the first row's start. Once the row index runs past the last row, all nodes are closed.
bool FluidBorehole::isNodeOpen(const FluidBHNode* node, double time) const {
    if (firstNode_ == nullptr || firstNode_->schedule == nullptr) return true;
    const QVector<InjectionRate>& rows = *firstNode_->schedule;
    if (node == firstNode_ || firstNode_->rowIndex >= rows.size()) return false;
    return node->name == rows[firstNode_->rowIndex].stageName && time >= rows.front().startTime;
}

void FluidBorehole::setHeadRate(const double& rate) {
    // A scheduled head gets 0 here because its rate comes from the schedule in
    // calcWellboreFlowRate.
    if (firstNode_ != nullptr) firstNode_->inflow = firstNode_->schedule != nullptr ? 0.0 : rate;
}

void FluidBorehole::setClustersActive(bool active) {
    for (FluidBHNode* node = firstNode_; node != nullptr; node = node->next)
        if (node->cluster != nullptr) node->cluster->setActive(active);
}

// ---- FluidBHContainer ----

FluidBHContainer::FluidBHContainer(double specificWeight, const WellboreFluid& fluid)
    : specificWeight_(specificWeight), fluid_(fluid) {}

FluidBHContainer::~FluidBHContainer() {
    for (FluidBorehole* borehole : boreholes_) delete borehole;
}

IFluidBorehole* FluidBHContainer::getBorehole(int index) const {
    // The sign is tested before the cast, which would turn a negative index into a huge unsigned
    // one.
    if (index < 0 || index >= static_cast<int>(boreholes_.size()))
        throw std::out_of_range("invalid vector<T> subscript");
    return boreholes_[static_cast<std::size_t>(index)];
}

FluidBorehole* FluidBHContainer::addBorehole(const double& radius) {
    // The friction coefficient is fixed at creation from the container's fluid. The borehole keeps
    // a reference to this container, which must therefore outlive it at the same address.
    auto* borehole = new FluidBorehole(*this, radius, wellboreFrictionCoefficient(radius, fluid_));
    boreholes_.push_back(borehole);
    return borehole;
}

double FluidBHContainer::lookupPermeability(const double& x) const {
    // Only the table is copied into a default record, so the other loaded proppant values do not
    // enter the lookup.
    ProppantProperties byTable;
    byTable.permeabilityTable = proppant.permeabilityTable;
    return interpolateTable(byTable, 0.0, x);
}

// The two laws meet at n = 1, where the power-law form reduces to 8K / (pi a^4). A Newtonian fluid
// of 0.001 Pa s in a 0.05 m radius gives about 407, and halving the radius multiplies that by 16.
// The zero-radius return avoids dividing by zero.
double wellboreFrictionCoefficient(double radius, const WellboreFluid& fluid) {
    const double a = radius;
    if (a == 0.0) return 0.0;
    const double n = fluid.flowBehaviourIndex;
    if (n != 1.0)
        return 2.0 * fluid.consistencyIndex / a * std::pow((1.0 + 3.0 * n) / (kFrictionPi * n * a * a * a), n);
    return 8.0 * fluid.viscosity / kFrictionPi / (a * a * a * a);
}

void buildWellboreFlow(std::unique_ptr<FluidBHContainer>& container, const ModelData& model, const Lattice& lattice,
                       double specificWeight, double hydrostaticGradient, const WellboreFluid& fluid) {
    const bool field = model.useFieldUnits;
    for (const ZvBorehole& record : model.boreholes) {
        // The raw description values are enough here, since only their difference from zero
        // matters.
        const bool pumped = differs(record.pressure) || differs(record.injectionRate) || !record.injectionRates.empty();
        // A borehole without segments has no place for its head.
        if (!differs(record.radius) || !pumped || record.segments.empty()) continue;
        // A container passed in already made is kept, and new boreholes are appended to it.
        if (container == nullptr) {
            container = std::make_unique<FluidBHContainer>(specificWeight, fluid);
            container->loadProppantProperties(model);
        }
        const double radius = units::SmallLength.read(record.radius, field);
        const double pressure = units::Pressure.read(record.pressure, field);
        const double rate = units::FlowRate.read(record.injectionRate, field);
        FluidBorehole* borehole = container->addBorehole(radius);
        const BoreholeFrame frame(model, record.usesGlobalCoordinate);
        const DVect headPosition = frame.point(record.segments.front().start());
        // Pressure and rate are already in SI, while the schedule rows go in unconverted with the
        // field flag, because addBoreholeNode converts them itself. Converting them here as well
        // would scale them twice.
        borehole->addBoreholeNode(field, headPosition, differs(pressure), QString(), pressure, rate,
                                  &record.injectionRates, nullptr);

        // One node per cluster position the lattice holds a cluster at, in description order.
        auto addAt = [&](const DVect& position) {
            Clust* cluster = lattice.findClusterAt(position);
            if (cluster == nullptr) return;
            // Fetched before the new node is appended, since lastNode then moves on and the
            // segment must start from the previous node.
            FluidBHNode* last = borehole->lastNode();
            // A position equal to the last node's would give a segment of no length, so no node is
            // added: the node there takes the cluster if it has none, and otherwise the position
            // is dropped.
            if (last->position == position) {
                if (last->cluster == nullptr) last->cluster = cluster;
                return;
            }
            // Positive below the head: with 9800 Pa/m and a node 1000 m deeper, the starting
            // pressure is 9.8 MPa above the borehole's. A borehole driven by rate or schedule has
            // pressure 0, so its nodes start at the hydrostatic part alone.
            const double hydrostatic = hydrostaticGradient * (headPosition.z() - position.z());
            FluidBHNode* node = borehole->addBoreholeNode(field, position, false, cluster->stageName(),
                                                          pressure + hydrostatic, 0.0, nullptr, cluster);
            borehole->createSegment(last, node);
        };
        // Follows the segment types of the description, not whether the lattice held a cluster at
        // any position.
        bool feedsClusters = false;
        for (const Segment& segment : record.segments) {
            switch (segment.type) {
                case Segment::NoCompletion:
                    // An uncompleted segment counts only if it lists clusters; once set, the flag
                    // survives later segments without any.
                    feedsClusters = feedsClusters || !segment.clusters.empty();
                    for (const Cluster& c : segment.clusters)
                        addAt(frame.point(DVect(c.originEast, c.originNorth, c.originUp)));
                    break;
                case Segment::OpenHole:
                    feedsClusters = true;
                    // An open-hole segment is represented by a single node at its midpoint, taken
                    // after both ends are transformed to the model's frame.
                    addAt((frame.point(segment.start()) + frame.point(segment.end())) * 0.5);
                    break;
                case Segment::PerforationTunnels:
                    feedsClusters = true;
                    // A plane's cluster sits where its central tunnel starts; an inclined tunnel
                    // may start where another plane's does, which must not meet that cluster again.
                    for (const PerfTunnelGeo& tunnel : PerfTunnelDesign::calculatePerforatedTunnels(&segment, field))
                        if (tunnel.type() == PerfTunnelGeo::FirstInPlane) addAt(frame.delivered(tunnel.start()));
                    break;
                default:
                    break;
            }
        }
        // The borehole built last decides.
        container->fullFlow = feedsClusters;
    }
}

} // namespace voduzavavedur
