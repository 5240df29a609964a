#pragma once
// The zone grid of a running model: the model box cut into a regular array of box zones, each
// knowing the lattice nodes inside it, the springs that touch it and the statistics computed
// over them.  The model driver keeps one as its export grid, the solver facade one as its
// relaxation grid (made through ModelFactory::createZoneGrid), and the sub-lattice export grid
// is one whose springs come from the sub-lattice's zones.
//
// Zone (i, j, k) has index i + nx (j + ny k).  A point belongs to the zone whose box holds it,
// a point on an inner face to the zone above that face, a point on the grid's upper faces to
// the last zone on that axis; a point outside the grid belongs to no zone.
//
// Pointers to zones stay valid until the next build or clear; node and spring pointers in the
// zones are borrowed from the lattice and stay valid while the lattice is unchanged.

#include "driver/izone.h"
#include "driver/izonegrid.h"

#include <map>
#include <memory>
#include <vector>

namespace voduzavavedur {

class ICluster;

// What a spring from p1 to p2 (m) carrying the quantity q adds to the sums through the three
// mid-planes of the box extent (m): q times the spring direction, for each axis whose mid-plane
// the spring's line crosses inside the box.  A zone's plane-crossing quantities are these
// shares summed in its spring order, then divided by planeCrossingAreas.
kavoro::DVect planeCrossingShare(const kavoro::Cube<double>& extent, const kavoro::DVect& p1, const kavoro::DVect& p2,
                                 double q);
// Divides summed shares by the areas of the box's faces normal to each axis.
kavoro::DVect planeCrossingPerArea(const kavoro::Cube<double>& extent, kavoro::DVect sums);
// The inverse: a plane-crossing vector per face area back to what crosses each whole mid-plane
// (a matrix flow per m2 of face to the flow rate through the zone), times the same areas.
kavoro::DVect planeCrossingThroughFaces(const kavoro::Cube<double>& extent, kavoro::DVect perArea);

// The statistics record of one zone; every value starts at zero.
class ZoneData final : public IZoneData {
public:
    // Cubic metres to cubic feet, the volume of one foot cubed being 0.3048^3 m3.
    static constexpr double kCubicFeetPerCubicMetre = 1.0 / (0.3048 * 0.3048 * 0.3048);
    // Pa/m to psi/ft (psi/ft x 22620.5709 = Pa/m).
    static constexpr double kPsiPerFootPerPascalPerMetre = 1.0 / 22620.5709;

    ZoneData();
    // Every value back to zero and the principal axes to zero orientation.
    void reset();

    const double& getTotalCrackVolume() const override { return totalCrackVolume; }
    const double& getTotalScaledCrackVolume() const override { return totalScaledCrackVolume; }
    double getAverageLength(bool convert) const override;
    const int& getCount() const override { return count; }
    const int& getCrackCount() const override { return crackCount; }
    const double* getDipDipDirection() const override { return dipDipDirection; }
    const double& getWeightSum() const override { return weightSum; }
    const kavoro::DVect& getEigenValues() const override { return principalValues; }
    const kavoro::Axes3D& getPrincipalAxes() const override { return principalAxes; }
    const kavoro::SymTensor& getPermeabilityTensor() const override { return permeability; }
    double getAveragePressure(bool convert) const override;
    const double* getSecondTensor() const override { return stress; }
    const double* getExtraValue() const override { return extra; }
    const double& getFluidSaturation() const override { return fluidSaturation; }

    double totalCrackVolume = 0.0;        // m3
    double totalScaledCrackVolume = 0.0;
    double averageLength = 0.0;           // m, or ft when the positions were read in ft
    int count = 0;
    double weightSum = 0.0;
    kavoro::DVect principalValues;
    kavoro::Axes3D principalAxes;
    int crackCount = 0;
    double dipDipDirection[2] = {0.0, 0.0};  // radians
    kavoro::SymTensor permeability;
    double stress[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // xx, yy, zz, xy, xz, yz
    double averagePressure = 0.0;         // Pa, or psi when read in psi
    double fluidSaturation = 0.0;
    double extra[3] = {0.0, 0.0, 0.0};
};

class ZoneExport final : public IZoneExport {
public:
    ZoneExport() = default;
    explicit ZoneExport(const kavoro::Cube<double>& extent) { setExtent(extent); }

    kavoro::Cube<double> getExtent() const override { return extent_; }
    std::vector<ISpring*>& getSprings() override { return springs_; }
    const std::vector<ISpring*>& getSprings() const override { return springs_; }
    void setExtent(const kavoro::Cube<double>& extent) override;
    double getVolume(bool convert) const override;
    std::vector<INode*>& getNodes() override { return nodes_; }
    const std::vector<INode*>& getNodes() const override { return nodes_; }
    std::vector<int>& getSpringIds() override { return springEnds_; }
    const std::vector<int>& getSpringIds() const override { return springEnds_; }
    std::vector<bool>& getSpringFlags() override { return springMidpoints_; }
    const std::vector<bool>& getSpringFlags() const override { return springMidpoints_; }
    void clearZoneData() override;
    const IZoneData* computeCrackData(ILattice* lattice, int unitsFlag, bool includeAll, const double* apertureCap,
                                      bool cubic) override;
    const IZoneData* computeFluidData(ILattice* lattice, int unitsFlag, bool includeAll, const double* apertureCap,
                                      bool cubic) override;
    const IZoneData* getStressTensor(ILattice* lattice, bool incremental) override;
    kavoro::DVect getMatrixFlowVector(ILattice* lattice, bool imperial) const override;
    kavoro::DVect getPressureGradient(ILattice* lattice, bool convert) const override;

    // Appends a spring with its end indicator and midpoint flag.
    void addSpring(ISpring* spring, int ends, bool ownsMidpoint);
    // The statistics record, null until first computed.
    const ZoneData* zoneData() const { return data_.get(); }

private:
    ZoneData& ensureData();
    // Sum over the zone's springs of quantity(spring) times the spring direction, for each
    // axis whose mid-plane the spring's line crosses inside the zone, per face area.
    template <typename Quantity>
    kavoro::DVect planeCrossingSum(const ILattice& lattice, Quantity quantity) const;

    kavoro::Cube<double> extent_{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};  // m
    double volume_ = 0.0;                   // m3
    std::vector<ISpring*> springs_;         // borrowed from the lattice
    std::vector<INode*> nodes_;             // borrowed from the lattice
    std::vector<int> springEnds_;
    std::vector<bool> springMidpoints_;
    std::unique_ptr<ZoneData> data_;        // owned; null until first computed
    bool crackDataComputed_ = false;
};

class Grid final : public IZoneGrid {
public:
    // Makes ModelFactory::createZoneGrid create this grid (the facade's relaxation grid).
    static void registerWithFacade();

    Grid() = default;
    ~Grid() override;
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    // ---- IGrid ----
    IZone* getZone(int index) const override;
    int getZoneCount() const override { return static_cast<int>(zones_.size()); }
    int findZone(const kavoro::DVect& p) const override;
    // Zone connectivity is not known to this grid: the report says so.
    QString testZoneConnection(QString& report, int zone1, int zone2) const override;
    int updateZones() override;

    // ---- IZoneGrid ----
    // Rebuilds the grid over the model box of data ("length", "width", "height"; feet with
    // field units) with zones of edge zoneSize (m), then maps model's springs (mapSprings)
    // and nodes (mapNodes).  Throws kavoro::Exception when a spring end or node lies outside
    // the grid, the zones and mappings made until then staying, and when the zones would be
    // more than model's lattice may have (kZonesPerNode), the grid then staying as it was.
    void build(IGlobal* model, ModelData* data, const double& zoneSize, bool mapSprings, bool mapNodes) override;
    void clear() override;

    // ---- Building ----
    // The most zones a grid holds: its zones are counted and indexed in ints.
    static constexpr double kMostZones = 2147483647.0;
    // A grid built over a lattice holds at most kZonesPerNode zones a node of it, or
    // kLeastZoneCap for a lattice of few nodes: more would leave most zones without a node,
    // and a zone edge far below the lattice's spacing (a damaged resolution, a mistyped edge)
    // would otherwise take the memory of the machine.
    static constexpr double kZonesPerNode = 64.0;
    static constexpr double kLeastZoneCap = 4e6;

    // Cuts the box of length L (x from -L to 0), width W (y from -W/2 to W/2) and height H
    // (z from -H to 0), all m, into zones of edge about zoneSize; at least one zone per axis.
    // Throws kavoro::Exception, leaving the grid as it was, when that makes more than
    // mostZones (or kMostZones) zones.
    void buildZones(double length, double width, double height, double zoneSize, double mostZones = kMostZones);
    // Maps one spring of lattice to the zone(s) of its end nodes.  Throws kavoro::Exception
    // "Spring location 1 (2) is outside the zone grid!" for an end outside the grid and
    // "Spring location is outside the zone grid!" for a midpoint outside it.
    void addSpring(const ILattice& lattice, ISpring* spring);
    // The export grid: zones of the model's "grid edge" (feet with field units) over its box,
    // with model's springs mapped and its nodes not.
    void buildExportGrid(IGlobal* model, ModelData* data);
    // Maps every spring of every zone of another grid (the sub-lattice's), owned by lattice;
    // a spring listed in two of its zones is mapped twice.
    void addSpringsOf(const IGrid& grid, const ILattice& lattice);
    // Maps every node of lattice into its zone; returns the number of nodes mapped.  Throws
    // kavoro::Exception "Node location is outside the zone grid!".
    int mapNodes(const ILattice& lattice);

    // The typed zone at index in [0, getZoneCount()).
    ZoneExport& zone(int index) const { return *zones_[static_cast<std::size_t>(index)]; }
    // Zone counts and sizes (m) along x, y, z, and the lower corner of zone 0.
    const int* counts() const { return counts_; }
    const kavoro::DVect& zoneSize() const { return size_; }
    const kavoro::DVect& origin() const { return origin_; }
    // The zones in which springs of a cluster's connectivity path were mapped, by zone index.
    const std::map<const ICluster*, std::map<int, ZoneExport*>>& connectivityPathZones() const { return paths_; }

private:
    // Zone index along axis of coordinate x, or -1 outside the grid.
    int axisIndex(int axis, double x) const;
    void recordPath(const ICluster* path, int zoneIndex);

    std::vector<std::unique_ptr<ZoneExport>> zones_;   // owned, x fastest, then y, then z
    kavoro::DVect size_;                               // dx, dy, dz (m)
    kavoro::DVect origin_;                             // x0, y0, z0 (m)
    int counts_[3] = {0, 0, 0};                        // nx, ny, nz
    std::map<const ICluster*, std::map<int, ZoneExport*>> paths_;  // zones borrowed from zones_
};

} // namespace voduzavavedur
