#pragma once
// The drawing steps of the model sketch: they read the model description only (no running
// model, no lattice) and append polygons and texts, each tagged with its legend entry, in a fixed
// order: rock box, origin, joint sets, seams, resolution domains, sub-lattice region, depletion
// domains, history locations, borehole segments with their perforation tunnels, clusters.
//
// Everything is drawn in model coordinates and in the description's own length unit (metres,
// or feet with the oil-field switch); records given in global coordinates are moved by the
// model's reference point and turned by its azimuth as each step says.  Legend entries are
// created on first use and a step skips the shapes of an entry the user switched off.

#include "sketchshapes.h"

#include "ostrel005_64/vect.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace didodave {
class AttList;
}

namespace voduzavavedur {
class ModelData;
class Seam;
struct Cluster;
struct DepletionSpecification;
struct ResolutionSpecification;
struct Segment;
struct ZvBorehole;
} // namespace voduzavavedur

namespace plotitems {

class SketchBuilder {
public:
    // What the seam-like shapes read: a seam, or a resolution or depletion domain put in its form.
    struct SlabShape {
        kavoro::DVect centre;
        double dip = 0.0;           // degrees
        double dipDirection = 0.0;  // degrees
        double thickness = 0.0;     // a cylinder's diameter
        double length = 0.0;
        double width = 0.0;         // a cylinder's arc in degrees
        int shape = 0;              // 0 rectangular, 1 cylinder, 2 triangular
        kavoro::DVect point1, point2;
        bool global = false;
    };

    // Reads model, fills shapes and creates entries in legend; nothing is kept beyond build.
    SketchBuilder(const voduzavavedur::ModelData& model, didodave::AttList& legend, SketchShapes& shapes);

    // Runs every step in order.
    void build();
    // A message of this pass for the user: its text under a title that names what it is about.
    struct Warning {
        QString title;
        QString text;
    };
    // The messages in the order the steps met them (an invalid depletion layer, a cluster of
    // an unknown shape).
    const QList<Warning>& warnings() const { return warnings_; }
    // The legend entries that the steps run so far looked up: those of the description's
    // records, shown or not.
    const QSet<QString>& usedEntries() const { return used_; }

    void addModelBox();
    void addOrigin();
    void addJointSets();
    void addSeams();
    void addResolutionDomains();
    void addSubLatticeRegion();
    void addDepletionDomains();
    void addHistoryLocations();
    void addBoreholes();
    void addClusters();

    // The legend entry that names the histories of a type code (empty for codes without a title).
    static QString historyTitle(int type);
    // Whether histories of that type sample at a point (drawn as spheres).
    static bool isPointHistory(int type);
    // Whether histories of that type follow one cluster (drawn at the cluster, not at a point).
    static bool isClusterHistory(int type);
    static QString resolutionEntryName(const voduzavavedur::ResolutionSpecification& domain);
    static QString depletionEntryName(const voduzavavedur::DepletionSpecification& domain);
    static QString clusterEntryName(const voduzavavedur::ModelData& model, int borehole, int segment, int cluster);

private:
    // The index of the entry of that name, created when missing.
    int entry(const QString& name);
    bool visible(int entry) const;
    void rotate(kavoro::DVect& v) const;
    // Rotated when the azimuth is not negligible, then shifted by the reference point.
    kavoro::DVect toModel(kavoro::DVect v) const;
    void emitPolygon(int entry, std::initializer_list<kavoro::DVect> corners);

    void addPlaneSeam(const SlabShape& seam, int entry);
    void addRectangularVolume(const SlabShape& seam, int entry);
    void addTriangularVolume(const SlabShape& seam, int entry);
    void addCylinderVolume(const SlabShape& seam, int entry);
    void addClosedVolume(const SlabShape& seam, int entry);
    // Draws the mantle and answers its last edge (end side, start side).
    std::pair<kavoro::DVect, kavoro::DVect> addCylinderMantle(int entry, const kavoro::DVect& p,
                                                              const kavoro::DVect& q, double diameter, int sides,
                                                              double dip, double dipDirection, double arc);
    void addCylinderCap(int entry, const kavoro::DVect& m, const kavoro::DVect& axis, double radius, int sides,
                        double dip, double dipDirection, double arc);
    void addPerforationTunnels(const voduzavavedur::Segment& segment, bool global);
    // Where the sketch draws a cluster of that borehole: its origin in model coordinates.
    kavoro::DVect clusterCentre(const voduzavavedur::ZvBorehole& borehole, const voduzavavedur::Cluster& cluster) const;
    // The centre of the cluster a "borehole-segment-cluster" key names (numbers from 1); false
    // when the key names no cluster of the description.
    bool findClusterCentre(const QString& key, kavoro::DVect& centre) const;
    // Centre and dip direction (radians) of a slab after the global adjustment.
    void globalAdjust(const SlabShape& seam, kavoro::DVect& centre, double& dipDirection) const;

    const voduzavavedur::ModelData& model_;
    didodave::AttList& legend_;
    SketchShapes& shapes_;
    double azimuth_ = 0.0;  // radians
    double azimuthSin_ = 0.0;
    double azimuthCos_ = 1.0;
    kavoro::DVect reference_;
    QList<Warning> warnings_;
    QSet<QString> used_;
};

} // namespace plotitems
