#pragma once
// One box zone of the sub-lattice grid: it lists its nodes by their grid indices, owns the
// sub-lattice springs built in it and shares its six faces with its neighbours.
//
// A zone is inactive from creation; the grid sets its extent, index and faces.  Zone passes
// of the grid work on one zone per loop iteration, so a zone takes no lock.

#include "ostrel005_64/cube.h"
#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"
#include "sublattice/izonesb.h"

#include <QStringList>
#include <QVector>

#include <cstdint>
#include <vector>

namespace voduzavavedur {

class Face;
class GridSB;
class ISpring;

class ZoneSB final : public kavoro::ThingID, public kavoro::Link<ZoneSB>, public IZoneSB {
public:
    static constexpr kavoro::TType typeId = 1314778797;
    // The factor getVolume(true) applies to the volume.
    static constexpr double kVolumeConversion = 0.028316846592;

    // An inactive zone of grid (borrowed: the grid owns the zone) with index -1, an empty
    // extent, no springs, no nodes and no faces.
    explicit ZoneSB(GridSB* grid);
    // Deletes the zone's springs.
    ~ZoneSB() override;
    ZoneSB(const ZoneSB&) = delete;
    ZoneSB& operator=(const ZoneSB&) = delete;

    // ---- IThing ----
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    // The zone for its own id, Thing's and ThingID's; the IZoneSB part for IZoneSB's.
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    // Zones are saved by their grid.
    void archive(kavoro::IArchive&) override {}
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }

    // ---- IZone / IZoneSB ----
    kavoro::Cube<double> getExtent() const override { return extent_; }
    // The zone's sub-lattice springs as their ISpring parts; the zone owns them.
    std::vector<ISpring*>& getSprings() override { return springs_; }
    const std::vector<ISpring*>& getSprings() const override { return springs_; }
    void setExtent(const kavoro::Cube<double>& extent) override { extent_ = extent; }
    double getVolume(bool convert) const override;
    void getFaceVertices(unsigned face, kavoro::DVect* out) const override;
    bool isActive() const override { return active_; }
    IFace* getFace(unsigned i) const override;
    INode* getNode(const unsigned& gridIndex) const override;
    int getNodeCount() const override { return static_cast<int>(nodeIndices_.size()); }
    int getNodeIndex(const int& i) const override { return nodeIndices_[i]; }
    QString& testDuplicateSprings(QString& report) const override;

    // ---- Class operations ----
    // The six lines that describe the zone: index, state, spring and node counts, strained and
    // total spring counts.
    QStringList informationLines() const;
    // Deletes the zone's springs and empties the list.
    void deleteSprings();

    std::int32_t index() const { return index_; }
    void setIndex(std::int32_t index) { index_ = index; }
    void setActiveFlag(bool on) { active_ = on; }
    GridSB* grid() const { return grid_; }
    Face* face(int i) const { return faces_[i]; }
    // Face i in the order x-min, y-min, z-min, x-max, y-max, z-max (borrowed).
    void setFace(int i, Face* face) { faces_[i] = face; }
    QVector<int>& nodeIndices() { return nodeIndices_; }
    const QVector<int>& nodeIndices() const { return nodeIndices_; }
    std::int32_t strainedSpringCount() const { return strainedSpringCount_; }
    void setStrainedSpringCount(std::int32_t n) { strainedSpringCount_ = n; }
    std::int32_t totalSpringCount() const { return totalSpringCount_; }
    void setTotalSpringCount(std::int32_t n) { totalSpringCount_ = n; }

private:
    std::int32_t strainedSpringCount_ = 0;
    std::int32_t totalSpringCount_ = 0;
    kavoro::Cube<double> extent_;
    std::vector<ISpring*> springs_;      // owned: SpringSB objects
    QVector<int> nodeIndices_;           // grid node indices
    Face* faces_[6] = {};                // borrowed: the grid owns faces
    bool active_ = false;
    std::int32_t index_ = -1;
    GridSB* grid_;                       // borrowed: the owning grid
};

} // namespace voduzavavedur
