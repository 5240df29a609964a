#pragma once
// The zones of a zone grid and the statistics computed for them, as the contour plot items
// and the kernel's grid exports read them.
//
// Units: every value is SI unless an operation takes a conversion switch, which turns its
// SI result into the oil-field unit of the same quantity (ft, ft3, psi, psi/ft).

#include "ostrel005_64/axes.h"
#include "ostrel005_64/cube.h"
#include "ostrel005_64/symtensor.h"
#include "ostrel005_64/vect.h"

#include <vector>

namespace voduzavavedur {

class ILattice;
class INode;
class ISpring;

// One zone of a grid: a box with the springs mapped to it.
class IZone {
public:
    // The box of the zone (m).
    virtual kavoro::Cube<double> getExtent() const = 0;
    // The springs mapped to the zone (not owned by the zone).
    virtual std::vector<ISpring*>& getSprings() = 0;
    virtual const std::vector<ISpring*>& getSprings() const = 0;

protected:
    // Zones belong to their grid.
    ~IZone() = default;
};

// The statistics of one zone.  Crack values are those of the springs selected by the last
// crack computation; the stress tensor those of the last stress computation.
class IZoneData {
public:
    // Sum of the crack volumes of the selected springs (m3).
    virtual const double& getTotalCrackVolume() const = 0;
    virtual const double& getTotalScaledCrackVolume() const = 0;
    // Mean distance between the end nodes of the selected springs, in the unit the positions
    // were read in; convert turns metres into feet.
    virtual double getAverageLength(bool convert) const = 0;
    // Number of selected springs (kept when the crack statistics finish).
    virtual const int& getCount() const = 0;
    virtual const int& getCrackCount() const = 0;
    // Dip and dip direction (radians) of the first principal axis of the permeability tensor.
    virtual const double* getDipDipDirection() const = 0;
    // Weight sum of the stress average.
    virtual const double& getWeightSum() const = 0;
    // Principal values of the permeability tensor, smallest first, and their axes.
    virtual const kavoro::DVect& getEigenValues() const = 0;
    virtual const kavoro::Axes3D& getPrincipalAxes() const = 0;
    virtual const kavoro::SymTensor& getPermeabilityTensor() const = 0;
    // Mean pore pressure of the selected springs, in the unit it was read in; convert turns
    // pascals into psi.
    virtual double getAveragePressure(bool convert) const = 0;
    // The stress tensor: six doubles xx, yy, zz, xy, xz, yz.
    virtual const double* getSecondTensor() const = 0;
    // Three further values (kept zero).
    virtual const double* getExtraValue() const = 0;
    // Mean fluid saturation of the selected springs.
    virtual const double& getFluidSaturation() const = 0;

protected:
    ~IZoneData() = default;
};

// A zone of the export and relaxation grids, with its nodes and its statistics.
class IZoneExport : public IZone {
public:
    // Stores the box and its volume.
    virtual void setExtent(const kavoro::Cube<double>& extent) = 0;
    // Volume of the box (m3, or ft3 with convert).
    virtual double getVolume(bool convert) const = 0;
    // The lattice nodes located in the zone (not owned).
    virtual std::vector<INode*>& getNodes() = 0;
    virtual const std::vector<INode*>& getNodes() const = 0;
    // One entry per spring, in spring order: 0 both ends in the zone, 1 only the first, 2
    // only the second.
    virtual std::vector<int>& getSpringIds() = 0;
    virtual const std::vector<int>& getSpringIds() const = 0;
    // One entry per spring: true when the zone counts the spring's midpoint as its own.
    virtual std::vector<bool>& getSpringFlags() = 0;
    virtual const std::vector<bool>& getSpringFlags() const = 0;
    // Frees the statistics; the next computation starts afresh.
    virtual void clearZoneData() = 0;
    // Crack statistics of the fluid-carrying springs that are broken, propagating initial
    // cracks, or any when includeAll; computed once until clearZoneData.  lattice owns the
    // zone's springs and must also offer ILatticeZoneQuantities.
    virtual const IZoneData* computeCrackData(ILattice* lattice, int unitsFlag, bool includeAll,
                                              const double* apertureCap, bool cubic) = 0;
    // The same statistics (the fluid view of the same numbers).
    virtual const IZoneData* computeFluidData(ILattice* lattice, int unitsFlag, bool includeAll,
                                              const double* apertureCap, bool cubic) = 0;
    // Average stress of the zone's springs (recomputed on every call).
    virtual const IZoneData* getStressTensor(ILattice* lattice, bool incremental) = 0;
    // Matrix flow through the zone's three mid-planes per face area.
    virtual kavoro::DVect getMatrixFlowVector(ILattice* lattice, bool imperial) const = 0;
    // Pore pressure (Pa) carried through the zone's three mid-planes, per face area; with
    // convert multiplied by the pressure-gradient factor Pa/m -> psi/ft (1 / 22620.5709).
    virtual kavoro::DVect getPressureGradient(ILattice* lattice, bool convert) const = 0;

protected:
    ~IZoneExport() = default;
};

// Per-spring values of a lattice that the zone statistics need and that the lattice
// operations compute (crack volumes, saturation, stress shares).  The lattice handed to the
// statistics implements it next to ILattice.
class ILatticeZoneQuantities {
public:
    // Crack volume (m3) and scaled crack volume of the spring's fluid joint.
    virtual double getCrackVolume(const ISpring& spring) const = 0;
    virtual double getScaledCrackVolume(const ISpring& spring) const = 0;
    // Fluid saturation of the spring's fluid joint (0 to 1).
    virtual double getFluidSaturation(const ISpring& spring) const = 0;
    // Adds the spring's stress share (xx, yy, zz, xy, xz, yz into stress) and its volume
    // weight (into weightSum); ends is the spring's end indicator in the zone.
    virtual void addSpringStressShare(const ISpring& spring, int ends, double* stress, double& weightSum,
                                      bool incremental) const = 0;
    // True in a calibration run: every end of a spring takes its half of the stress share,
    // also at the press's fixed faces, and a zone's stress is averaged over the zone's volume
    // (the specimen's stress then balances the platen's force), not over the volume weights.
    virtual bool inCalibrationMode() const = 0;

protected:
    ~ILatticeZoneQuantities() = default;
};

} // namespace voduzavavedur
