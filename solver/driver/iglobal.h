#pragma once
// The running model (the model driver's Global) as the solver facade drives it.
//
// The facade owns the running model and deletes it through the virtual destructor, which
// first takes the model out of the process-wide current-model slot.  Failures of the model
// code are thrown as kavoro::Exception or kavoro::InterruptException.

#include "driver/neighboringnode.h"
#include "ostrel005_64/cube.h"

#include <QString>

#include <vector>

namespace voduzavavedur {

class Archive;
class ILattice;
class ISubLattice;
class IZoneGrid;
class ModelData;
struct ResolutionSpecification;

class IGlobal {
public:
    // Releases the model's parts, and its sub-lattice while the model still refers to one.
    virtual ~IGlobal() = default;

    // ---- Values the facade reads ----
    // Simulated time (s).
    virtual double simulationTime() const = 0;
    // Mechanical step count.
    virtual unsigned long stepCount() const = 0;
    // False while lattice data are being rebuilt: GUI and export readers must keep out.
    virtual bool allowGuiAcess() const = 0;
    virtual void setAllowGuiAcess(bool allow) = 0;
    // Lattice resolution (m).
    virtual double getResolution() const = 0;
    // The lattice, or null before it is built; owned by the model.
    virtual ILattice* L() const = 0;
    // The sub-lattice, or null; owned by the model while it refers to it.
    virtual ISubLattice* getSubLattice() const = 0;
    // Drops the model's reference to its sub-lattice without deleting it (it has been handed
    // to another model).
    virtual void releaseSubLattice() = 0;
    // True when the sub-lattice grid exists and is active.
    virtual bool subLatticeActive() const = 0;
    // True when the model has a fracture fluid network.
    virtual bool hasFluidNetwork() const = 0;
    // Current time step of the fracture fluid network (s); 0 without a network.
    virtual double fluidTimeStep() const = 0;

    // ---- Life and run ----
    // Builds the whole model from the description; null on success or an error text.  With
    // rebuild true the sub-lattice is not created.
    virtual const char* init(ModelData* data, bool calibration, const QString& applicationDir,
                             const std::vector<ResolutionSpecification>& resolution, bool rebuild) = 0;
    // Copies the run parameters of the description into the model, converted to SI; with
    // keep false it also takes over two values that a continued model keeps.
    virtual void updateRunParameters(ModelData* data, bool calibration, bool keep) = 0;
    // Hands the spring-model plug-in named in the description its five parameters.
    virtual void configureSpringModel(ModelData* data) = 0;
    // Runs the model for time simulated seconds with the given process switches.
    virtual void cycle(const double& time, const double& fluidInitConvergence, bool matrixFlow,
                       bool mechanicalActive, bool elasticMode, bool fluidActive, bool simplifiedActive,
                       bool simplifiedPressureGradient, bool thermalActive) = 0;
    // Saves or restores the model block of the model-state file, starting with the major
    // version and the results-file flag; returns the restored (or current) major version.
    // A stored major version above 50 is refused with kavoro::Exception.
    virtual unsigned int archive(ModelData* data, Archive& archive) = 0;

    // ---- Carrying state to a rebuilt model ----
    // Fills list with the closest nodes of the other lattice for every node of this model.
    virtual void createClosetNeighborList(ClosestNeighborList& list, const ILattice* other) = 0;
    // Carries the old model's state onto this lattice and recreates fluid joints and
    // borehole nodes.
    virtual void recreateModelObjects(IZoneGrid* relaxationGrid, IGlobal* old, const double& transfer,
                                      ClosestNeighborList& list) = 0;
    // The same transfer for a model built anew over a restored one.
    virtual void recreateAfterRestore(IZoneGrid* relaxationGrid, IGlobal* previous, const double& transfer,
                                      ClosestNeighborList& list) = 0;
    // Copies step count, time step, simulated time and run counters; with move the other
    // model's histories move here.
    virtual void copyRunState(IGlobal* from, bool move) = 0;
    // Recomputes the mechanical time step from the lattice properties.
    virtual void updateTimestep(bool useVoronoi) = 0;

    // ---- Services forwarded by the facade ----
    // Resets the fluid pressures (uniformly, or by elevation); the report text, empty without
    // a fluid network.
    virtual QString resetPressure(bool first, bool byElevation, unsigned int mode, bool fourth, const QString& name,
                                  const double& gradient, const double& pressure, const double& elevation) = 0;
    // Activates or deactivates the sub-lattice zones in box; false when there is no sub-lattice
    // or the box leaves the sub-lattice grid.
    virtual bool activateSBZones(bool activate, const kavoro::Cube<double>& box) = 0;
    // Checks the excavation geometry, removes springs and fluid elements and reports.
    virtual void excavate(ModelData* data) = 0;
};

} // namespace voduzavavedur
