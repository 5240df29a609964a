#pragma once
// The running model (the model driver's Global) as the solver facade drives it.
//
// The facade owns the running model and deletes it through the virtual destructor, which
// first takes the model out of the process-wide current-model slot.  Failures of the model
// code are thrown as kavoro::Exception or kavoro::InterruptException.

#include "driver/neighboringnode.h"
#include "ostrel005_64/cube.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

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
    // True when the model was restored from a results file, whose state is viewed and
    // exported but never cycled on.  A model that cannot be restored never is.
    virtual bool restoredFromResultsFile() const { return false; }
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

    // ---- Changes of the lattice between two phases ----
    // Each works on the model's own lattice and, where it needs one, its own wellbore flow.
    // Takes the core out of the clusters of the pumped boreholes' open-hole segments and/or
    // perforation tunnels; nothing happens without a wellbore flow.
    virtual void removeCore(bool openHoleSegments, bool perforationTunnels) = 0;
    // Takes the bore of every plain borehole segment of data out of the lattice.
    virtual void removeCoreFromBoreholes(ModelData* data) = 0;
    // Installs liner and cement around the lined segments; the three counters are added to.
    virtual void installLiner(const QString& linerMaterial, const QString& cementMaterial, int* segments,
                              int* innerSprings, int* interfaceSprings) = 0;
    // Gives every joint-crossing spring its joint strengths back; the number of such springs.
    virtual int restoreSlippedJointStrength() = 0;
    // Drops balls diversion balls into the clusters, ranked by volume under the simplified
    // cluster logic and by injection rate under the full flow logic; messages get the report.
    virtual bool injectDiversionBalls(int balls, QStringList& messages) = 0;
    // Opens every cluster's exit pipes and takes all balls out; appends the report.
    virtual bool removeDiversionBalls(QStringList& messages) = 0;
    // Lowers the pore pressure inside the built-in depletion cylinders of data; the report.
    virtual QString applyBuiltInDepletion(const ModelData& data) = 0;
    // Lowers each spring's pore pressure from initialPressure (Pa) to its zone's pressure (a
    // zone pressure of 0 means none given); zones in grid order, nx by ny per layer, of edges
    // dx, dy, dz (m) inside gridExtent; only springs with an end inside applyExtent.
    virtual QString applyDepletionFromFiles(const double& initialPressure,
                                            const QVector<QPair<kavoro::Cube<double>, double>>& zones, int nx,
                                            int ny, double dx, double dy, double dz,
                                            const kavoro::Cube<double>& gridExtent,
                                            const kavoro::Cube<double>& applyExtent) = 0;
    // Spreads finesVolume (m3) of proppant fines over the growing clusters; message gets the
    // report or the reason of a refusal.
    virtual bool applyProppantFines(const double& finesVolume, QString& message) = 0;
    // Places proppant in the fluid joints of jointSets (every fluid joint with allFluidJoints):
    // mode 0 as the volume fraction value, mode 1 as the areal concentration value (kg/m2),
    // with the proppant record of the wellbore flow; false with the reason in message when
    // the model has no wellbore flow, the proppant record does not allow it or mode is other.
    virtual bool applyProppantConcentration(bool allFluidJoints, const QString& jointSets, int mode,
                                            const double& value, bool countScreenedAsExceeding,
                                            QString& message) = 0;
};

} // namespace voduzavavedur
