#pragma once
// What the simplified cluster logic's volume balance step reaches outside itself: the model
// description (schedules), the lattice and its fluid network, the cluster volume sums and the
// driver's step count.  The model driver fills one per run; every pointer is borrowed.

#include <cstdint>
#include <functional>

namespace voduzavavedur {

class ClusterVolumeSums;
class Clust;
class FluidJoint;
class Lattice;
class ModelData;

struct SimplifiedStepContext {
    const ModelData* model = nullptr;
    Lattice* lattice = nullptr;
    FluidJoint* network = nullptr;        // null when the model has no fluid network
    ClusterVolumeSums* sums = nullptr;    // the network's cluster volume sums
    std::uint64_t stepCount = 0;          // the driver's step count of the current step
    double proppantDensity = 0.0;         // kg/m3, of the proppant record
    double pressureDropRelaxation = 0.0001; // w, of the perforation pressure drops
    double fluidTimestepFactor = 1.0;     // the model's fluid time step factor
    double fluidMaxTimestep = 1e50;       // s, the simplified maximum time step
    double bridgingAperture = 0.0;        // m, particle diameter x screen-out ratio
    // The network pass that moves proppant from the stage bucket into one cluster's joints
    // and adds the amount placed (m3, over all processes) to its second argument; used with
    // the approximate pressure gradient.  Belongs to the fluid network; may be empty.
    std::function<void(Clust*, double&)> transferClusterProppant;
    // The network pass that carries the cluster pressures into the fluid joints (the
    // inner-joint pressures and outer-joint gradient with the approximate pressure gradient,
    // else the simplified joint pass), given the fluid time step (s).  Belongs to the fluid
    // network; may be empty, then the joints are left as they are.
    std::function<void(double)> writeJointPressures;
    // The lattice's connectivity pass: spreads the clusters' paths over broken and permeable
    // springs, hands their fluid joints to the clusters and folds the clusters' areas
    // (collective); run twice when a stage has just become active.  May be empty.
    std::function<void()> refreshSpringFluidJoints;
};

// A cluster with every perforation plugged by balls takes no more fluid.
bool isFullyPlugged(const Clust& cluster);

} // namespace voduzavavedur
