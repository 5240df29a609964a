// The two diffusion fields the lattice carries on its springs besides the fracture fluid: the
// matrix pore pressure and the temperature.  Both advance in explicit sub-steps that average
// the spring values onto the nodes and then move every spring value towards the mean of its
// two end nodes; each has its own stable step length.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "fluid/fluidproperties.h"
#include "lattice/matrixpressure.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

namespace {

// Position of the stiffness constant among the lattice constants.
constexpr int kStiffnessConstant = 13;
// Margin below the stability limit of both explicit schemes.
constexpr double kStabilityMargin = 1.2;
// Springs visited between two polls of the user interface in the heat-conduction passes.
constexpr int kHeatPollInterval = 10000;

void pollGui() {
    if (LatticeInterface::me_ != nullptr) (void)LatticeInterface::me_->checkGuiEvents();
}

bool coreRemoved(const Node& node) { return node.hasFlag(nodeflags::kCoreRemoved); }

// A process holds only some of the springs of a ghost node: the node's owner, which holds
// them all, hands its sample sums to the ghosts before any spring reads a node average.
// Collective over a decomposed model; nothing in one process.
void exchangeNodeSamples(int callSite) {
    if (LatticeInterface::me_ != nullptr) LatticeInterface::me_->mpiCommunicateNodeSamples(callSite);
}
constexpr int kMatrixFlowSamplesSite = 2001;
constexpr int kHeatSamplesSite = 2002;

} // namespace

MatrixPressureSettings Lattice::matrixPressureSettings(const Global& global, double dt) const {
    MatrixPressureSettings s;
    s.gravity = global.values().gravity;
    s.stiffnessConstant = global.getLatticeConstants()[kStiffnessConstant];
    s.resolution = global.getResolution();
    s.timeIncrement = dt;
    // Without a fluid network the pores hold no fluid that could flow.
    if (const FluidJoint* network = global.fluidNetwork(); network != nullptr && network->fluids().count() > 0) {
        const FluidRecord& fluid = network->fluids().modelFluid();
        s.density = fluid.density;
        s.flowCoefficient = fluid.flowCoefficient;
    }
    return s;
}

double Lattice::updateMatrixFlowTimestep(const Global& global) {
    return updateMatrixFlowTimestep(matrixPressureSettings(global, 0.0));
}

double Lattice::updateMatrixFlowTimestep(const MatrixPressureSettings& s) {
    Node* const* nodes = nodes_.data();
    double dt = 1e20;
    for (SpringList::Position i = 0; i < springs_.size() && !springs_.isGhost(i); ++i) {
        const SpringML& spring = *springs_[i];
        if (spring.fjoint() != nullptr) continue;  // its flow goes to the fluid network
        const Node& n1 = *nodes[spring.end1()];
        const Node& n2 = *nodes[spring.end2()];
        if (coreRemoved(n1) || coreRemoved(n2)) continue;
        // The update moves the pressure by dt g (P1 + P2 - 2 p): it overshoots the node mean
        // once dt g exceeds one half.  The step is that bound, taken with the conductance the
        // update itself uses, so that it stays stable whatever the fluid's viscosity (g grows
        // as 1 / viscosity).
        const double g = matrixConductance(n1, n2, s);
        if (g > 0.0) dt = std::min(dt, 0.5 / g);
    }
    matrixFlowTimestep_ = dt / kStabilityMargin;
    return matrixFlowTimestep_;
}

void Lattice::matrixFlowStep(const Global& global, double dt) {
    const MatrixPressureSettings s = matrixPressureSettings(global, dt);
    gatherNodePressureSamples(s);
    pollGui();
    springs_.runParallel([this, &s](SpringList::Position first, SpringList::Position end) {
        diffuseMatrixPressure(first, end, s);
    });
}

void Lattice::gatherNodePressureSamples(const Global& global) {
    gatherNodePressureSamples(matrixPressureSettings(global, 0.0));
}

void Lattice::gatherNodePressureSamples(const MatrixPressureSettings& s) {
    nodes_.runParallel([this](NodeArray::Position first, NodeArray::Position end) { resetNodePressureSums(first, end); });
    pollGui();
    springs_.runParallel([this, &s](SpringList::Position first, SpringList::Position end) {
        gatherNodePressures(first, end, s);
    });
    exchangeNodeSamples(kMatrixFlowSamplesSite);
}

void Lattice::setInitialRockTemperature(const Global& global) {
    for (SpringML* spring : springs_) spring->setTemperature(global.values().rockTemperature);
}

double Lattice::computeThermalTimestep() {
    using P = LatticeMaterialParameters;
    double dt = 1e20;
    for (SpringList::Position i = 0; i < springs_.size(); ++i) {
        const SpringML& spring = *springs_[i];
        const Node& a = *nodes_[spring.end1()];
        const Node& b = *nodes_[spring.end2()];
        const P::Row& ra = materialParameters_.row(a.materialIndex());
        const P::Row& rb = materialParameters_.row(b.materialIndex());
        const double conductance = ra[P::ThermalConductance] + rb[P::ThermalConductance];
        if (!(conductance > 0.0)) continue;  // an insulating spring sets no limit
        const double f = (a.resolutionFactor() + b.resolutionFactor()) / 2.0;
        const double length = (b.position() - a.position()).mag();
        dt = std::min(dt, f * (ra[P::HeatCapacity] + rb[P::HeatCapacity]) * length / (4.0 * conductance));
    }
    thermalTimestep_ = dt / kStabilityMargin;
    return thermalTimestep_;
}

void Lattice::heatConductionStep() {
    using P = LatticeMaterialParameters;
    // Ghosts come after the own elements; their owners conduct them.
    SpringList::Position ownSprings = 0;
    while (ownSprings < springs_.size() && !springs_.isGhost(ownSprings)) ++ownSprings;

    for (NodeArray::Position i = 0; i < nodes_.size(); ++i)
        if (Node* node = nodes_[i]; node != nullptr && !coreRemoved(*node)) node->clearTemperatureSamples();

    int visited = 0;
    for (SpringList::Position i = 0; i < ownSprings; ++i) {
        const SpringML& spring = *springs_[i];
        if (spring.isInactive()) continue;
        if (++visited % kHeatPollInterval == 0) pollGui();
        Node& a = *nodes_[spring.end1()];
        Node& b = *nodes_[spring.end2()];
        if (coreRemoved(a) || coreRemoved(b)) continue;
        a.addTemperatureSample(spring.temperature());
        b.addTemperatureSample(spring.temperature());
    }

    exchangeNodeSamples(kHeatSamplesSite);

    const double dt = thermalTimestep_;
    visited = 0;
    for (SpringList::Position i = 0; i < ownSprings; ++i) {
        SpringML& spring = *springs_[i];
        if (++visited % kHeatPollInterval == 0) pollGui();
        const Node& a = *nodes_[spring.end1()];
        const Node& b = *nodes_[spring.end2()];
        if (coreRemoved(a) || coreRemoved(b)) continue;
        // The injected fluid holds the temperature of a spring its front has reached; the
        // spring still heats or cools its nodes through their averages.
        if (const FJoint* joint = spring.fjoint(); joint != nullptr && joint->temperatureFront) continue;
        const double ts = spring.temperature();
        // A node reached only by inactive springs has no samples: it takes the spring's own
        // temperature, so that it drives nothing.
        const double t1 = a.temperatureSampleCount() > 0 ? a.meanTemperature() : ts;
        const double t2 = b.temperatureSampleCount() > 0 ? b.meanTemperature() : ts;
        const double length = (b.position() - a.position()).mag();
        const double f = (a.resolutionFactor() + b.resolutionFactor()) / 2.0;
        const P::Row& ra = materialParameters_.row(a.materialIndex());
        const P::Row& rb = materialParameters_.row(b.materialIndex());
        const double capacity = length * f * (ra[P::HeatCapacity] + rb[P::HeatCapacity]);
        if (!(capacity > 0.0)) continue;  // coincident nodes or a material without heat capacity
        const double change = 2.0 * (ra[P::ThermalConductance] + rb[P::ThermalConductance]) * (t1 + t2 - 2.0 * ts) *
                              dt / capacity;
        spring.setTemperature(ts + change);
        spring.setTemperatureChange(spring.temperatureChange() + change);
    }
}

} // namespace voduzavavedur
