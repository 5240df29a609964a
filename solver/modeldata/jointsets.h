#pragma once
// Joint-set records of the model description.  The description holds them as owned pointers
// to the base JointSet and deletes them through its virtual destructor; the kinds are told
// apart by their dynamic type.  Values are stored as entered, in the description's unit
// system (metres or feet, MPa or psi, GPa/m or psi/ft, m or in for apertures); angles in
// degrees.

#include "facade/distribution.h"
#include "geometry/surfaceset.h"
#include "ostrel005_64/vect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <string>
#include <vector>

namespace voduzavavedur {

class JointSet {
public:
    // Every number 0, number of joints 1, flags false, texts empty, aperture (0, 0, no name).
    JointSet() = default;
    JointSet(const JointSet&) = default;
    JointSet& operator=(const JointSet&) = default;
    // The model description deletes its joint sets through this destructor.
    virtual ~JointSet();

    // The aperture distribution in force: this set's own; a statistical set with single joints
    // answers that of its first single joint.
    virtual const Distribution& getAperture() const { return aperture; }

    // Friction coefficient, tensile strength and cohesion in SI from the strength class named
    // by description, or from this set's own values; defined with the joint insertion code.
    void strengthProperties(double* frictionOut, double* tensileOut, double* cohesionOut, bool fieldUnits) const;

    std::string description;               // joint-condition entry, or "User Defined"
    kavoro::DVect referencePoint;          // east, north, up: the centre of the set
    Distribution aperture;                 // read through getAperture()
    int number = 1;                        // number of joints to generate
    double tensileStrength = 0.0;
    double cohesion = 0.0;
    double friction = 0.0;                 // friction angle
    double normalStiffness = 0.0;
    double shearStiffness = 0.0;
    double dilationAngle = 0.0;
    double zeroDilationSlip = 0.0;
    QList<int> seamIds;                    // seam filter of the statistical insertion
    bool excludeSeams = false;             // false: only inside the listed seams; true: only outside
    QString filename;                      // source file, or the label of a generated joint
    bool usesGlobalCoordinate = false;
    int itemId = 0;                        // 0 until the model hands out the next identifier
    QString label;                         // carried to every joint of the set
    bool crackInitialization = false;      // springs of the joints start as initial cracks
    bool impermeable = false;
    bool excludeFromSubLatticeCreation = false;
    double gap = 0.0;
    bool fromWellTrajectoryBuild = false;
};

// A statistical joint set: joints drawn from orientation, spacing, area-ratio and radius
// distributions, or, when it holds single joints, a container of explicitly placed joints.
class JointSetStat : public JointSet {
public:
    enum JointShape : int { Circular = 0, Rectangular = 1 };

    // The JointSet defaults, the five distributions (0, 0, "gauss"), label "Built-in".
    JointSetStat();
    // Member-wise copy, except that the copy's own aperture is the source's aperture in force
    // (getAperture()), so a container of single joints hands its first joint's aperture on.
    JointSetStat(const JointSetStat& other);
    // The same copy onto this record; a copy onto itself changes nothing.
    JointSetStat& operator=(const JointSetStat& other);
    ~JointSetStat() override;

    const Distribution& getAperture() const override;

    Distribution dipAngle{0.0, 0.0, "gauss"};
    Distribution dipDirection{0.0, 0.0, "gauss"};
    Distribution spacing{0.0, 0.0, "gauss"};      // between neighbouring joints along the mean normal
    Distribution areaRatio{0.0, 0.0, "gauss"};    // "optional" group
    Distribution radius{0.0, 0.0, "gauss"};       // "optional" group; a mean of 0 gives unbounded planes
    std::vector<JointSetStat> singleJoints;       // explicitly placed joints, by value
    kavoro::DVect translation;
    double dipRotation = 0.0;
    double dipDirectionRotation = 0.0;
    int jointShape = Circular;
    double length = 0.0;                          // first side of a rectangular joint
    double width = 0.0;                           // second side of a rectangular joint
};

// One planar fracture of a rectangular or FRACMAN joint set.
struct FracturePolygon {
    QVector<kavoro::DVect> vertices;              // corners in order around the polygon
    double aperture = 0.0;
    double normalStiffness = 0.0;
    double shearStiffness = 0.0;
};

// A joint set of explicit rectangular fractures typed in or imported from a joint table.
class JointSetRect : public JointSet {
public:
    // The JointSet defaults, no fractures, zero translation, label "Rectangular".
    JointSetRect();
    ~JointSetRect() override;

    // Appends one fracture; the corner vector is shared, not copied element by element.
    void addFracture(const QVector<kavoro::DVect>& corners, double aperture, double normalStiffness,
                     double shearStiffness);

    QVector<FracturePolygon> fractures;
    double translationX = 0.0;
    double translationY = 0.0;
    double translationZ = 0.0;
};

// A joint set of fractures imported from a FRACMAN file.
class JointSetFracman : public JointSet {
public:
    // The JointSet defaults except aperture (0.0001, 0, "gauss"), global coordinates, label
    // "FRACMAN"; no property names, no fractures, zero translation.
    JointSetFracman();
    ~JointSetFracman() override;

    // Appends one fracture; the corner vector is shared, not copied element by element.
    void addFracture(const QVector<kavoro::DVect>& corners, double aperture, double normalStiffness,
                     double shearStiffness);

    QStringList jointPropertyNames;               // property names of the source file
    QVector<FracturePolygon> fractures;
    double translationX = 0.0;
    double translationY = 0.0;
    double translationZ = 0.0;
};

// The two further points of a DFN triangle; its first point is the set's reference point.
struct DfnTriangle {
    kavoro::DVect point1;
    kavoro::DVect point2;
};

// A joint set of triangles imported from a discrete-fracture-network file.
class JointSetDFN : public JointSet {
public:
    // The JointSet defaults except aperture (0.0001, 0, "gauss") and label "XML"; no triangles.
    JointSetDFN();
    ~JointSetDFN() override;

    std::vector<DfnTriangle> triangles;
};

// A joint set made of the triangles of a DXF layer.
class JointSetDXF : public JointSet {
public:
    // The JointSet defaults except aperture (0.0001, 0, "gauss"), label "DXF" and global
    // coordinates; zero translation and rotation, no faces and an empty box.
    JointSetDXF();
    ~JointSetDXF() override;

    double translationX = 0.0;
    double translationY = 0.0;
    double translationZ = 0.0;
    double rotation = 0.0;                        // about the vertical axis, degrees
    SurfaceSet faces;
};

} // namespace voduzavavedur
