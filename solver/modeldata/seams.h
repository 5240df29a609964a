#pragma once
// Seam records of the model description: bodies of another rock inside the main rock (an
// infinite plane of given thickness, a closed volume, an excavation, or, as SeamDXF, a
// triangulated surface from a DXF file).  Values are stored in the description's unit system
// (m or ft, MPa or psi, MPa/m or psi/ft, the resolution in cm or ft); angles in degrees.  The
// operations ending in SI take the description's oil-field switch and answer metres (MPa/m for
// the gradient), so every reader converts in one place.  Callers go through the operations.

#include "geometry/surfaceset.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/vect.h"

#include <QString>

#include <cfloat>
#include <string>

namespace voduzavavedur {

class Seam {
public:
    // Seam types.
    enum Type : int { InfinitePlane = 0, ClosedVolume = 1, Excavation = 2, DxfSurface = 3 };
    // Shapes of a closed volume, written "Retangular", "Cylinder", "Triangular".
    enum Shape : int { Rectangular = 0, Cylinder = 1, Triangular = 2 };

    // Every value at its default: stresses (0, 90, 0), (0, 0, 0), (0, 0, 90), the model's
    // resolution, flat-joint multiplier 0.5 with 3 contact points, top elevation -DBL_MAX.
    Seam() = default;
    Seam(const Seam&) = default;
    // Makes this seam equal to other as copyFrom does; assignment to itself does nothing.
    Seam& operator=(const Seam& other);
    // The model description deletes its seams through this destructor.
    virtual ~Seam();

    virtual kavoro::DVect originSI(bool fieldUnits) const { return toMetres(origin, fieldUnits); }
    virtual const kavoro::DVect& getOrigin() const { return origin; }
    virtual const QString& getSpringModel() const { return springModel; }
    virtual const std::string& getMaterial() const { return material; }
    virtual kavoro::DVect point1SI(bool fieldUnits) const { return toMetres(point1, fieldUnits); }
    virtual const kavoro::DVect& getPoint1() const { return point1; }
    virtual kavoro::DVect point2SI(bool fieldUnits) const { return toMetres(point2, fieldUnits); }
    virtual const kavoro::DVect& getPoint2() const { return point2; }
    virtual const double& getDip() const { return dip; }
    virtual const double& getDipDirection() const { return dipDirection; }
    virtual double thicknessSI(bool fieldUnits) const { return toMetres(thickness, fieldUnits); }
    virtual const double& getThickness() const { return thickness; }
    virtual void setOrigin(const kavoro::DVect& value) { origin = value; }
    // Sets the spring model and returns the stored text.
    virtual QString& setSpringModel(const QString& value) { return springModel = value; }
    virtual void setMaterial(const std::string& value) { material = value; }
    virtual void setPoint1(const kavoro::DVect& value) { point1 = value; }
    virtual void setPoint2(const kavoro::DVect& value) { point2 = value; }
    virtual void setDip(const double& value) { dip = value; }
    virtual void setDipDirection(const double& value) { dipDirection = value; }
    virtual void setThickness(const double& value) { thickness = value; }
    virtual double lengthSI(bool fieldUnits) const { return toMetres(length, fieldUnits); }
    virtual const double& getLength() const { return length; }
    virtual double widthSI(bool fieldUnits) const { return toMetres(width, fieldUnits); }
    virtual const double& getWidth() const { return width; }
    // A cylinder's diameter is held as the thickness.
    virtual double diameterSI(bool fieldUnits) const { return toMetres(thickness, fieldUnits); }
    virtual const double& getDiameter() const { return thickness; }
    // A cylinder's arc (degrees) is held as the width.
    virtual const double& getArc() const { return width; }
    // Copies the shape into out and returns out (not the record's field).
    virtual int& getShape(int& out) const { return out = shape; }
    virtual const double& getSpareValue() const { return spareValue; }
    virtual void setSpareValue(const double& value) { spareValue = value; }
    virtual int getItemId() const { return itemId; }
    virtual void setItemId(int value) { itemId = value; }
    virtual bool getStressActive() const { return stressActive; }
    virtual void setStressActive(bool value) { stressActive = value; }
    virtual bool getUsesDefaultResolution() const { return usesDefaultResolution; }
    // The seam's own resolution in metres (stored in cm, or in ft with the switch).
    virtual double resolutionSI(bool fieldUnits) const { return units::Resolution.read(resolution, fieldUnits); }
    virtual const double& getResolution() const { return resolution; }
    virtual void setUsesDefaultResolution(bool value) { usesDefaultResolution = value; }
    virtual void setResolution(const double& value) { resolution = value; }
    virtual bool getUsesGlobalCoordinate() const { return usesGlobalCoordinate; }
    virtual void setUsesGlobalCoordinate(bool value) { usesGlobalCoordinate = value; }
    virtual const double& getDiskRadiusMultiplier() const { return diskRadiusMultiplier; }
    virtual void setDiskRadiusMultiplier(const double& value) { diskRadiusMultiplier = value; }
    virtual const int& getContactPoints() const { return contactPoints; }
    virtual void setContactPoints(int value) { contactPoints = value; }
    virtual bool getPressureActive() const { return pressureActive; }
    virtual void setPressureActive(bool value) { pressureActive = value; }
    // Where the initial pressure is set: bit value 1 the fractures, bit value 4 the matrix.
    virtual int getPressureType() const { return pressureType; }
    virtual void setPressureType(int value) { pressureType = value; }
    virtual const double& getConstantPressure() const { return constantPressure; }
    virtual void setConstantPressure(const double& value) { constantPressure = value; }
    virtual const double& getPressureGradient() const { return pressureGradient; }
    virtual void setPressureGradient(const double& value) { pressureGradient = value; }
    virtual bool getApplyPressureGradient() const { return applyPressureGradient; }
    virtual void setApplyPressureGradient(bool value) { applyPressureGradient = value; }
    virtual double gradientElevationSI(bool fieldUnits) const { return toMetres(gradientElevation, fieldUnits); }
    virtual const double& getGradientElevation() const { return gradientElevation; }
    virtual void setGradientElevation(const double& value) { gradientElevation = value; }
    virtual const double& getTopElevation() const { return topElevation; }
    // Raises the top elevation to z when z is higher; returns the new top elevation.
    virtual double updateTopElevation(const double& z);
    virtual bool getCarterLeakoffActive() const { return carterLeakoffActive; }
    virtual void setCarterLeakoffActive(bool value) { carterLeakoffActive = value; }
    virtual void setWidth(const double& value) { width = value; }
    virtual void setLength(const double& value) { length = value; }
    virtual void setShape(const int& value) { shape = value; }
    // Makes this seam equal to other (the fields a SeamDXF adds are never copied); a copy from
    // itself does nothing.
    virtual void copyFrom(const Seam& other);
    // Makes other equal to this seam, as other.copyFrom(*this).
    virtual void copyTo(Seam& other) const;
    virtual int getSeamType() const { return seamType; }
    virtual void setSeamType(int value) { seamType = value; }
    // 0 inactive, 1 active, 2 removed from the model.
    virtual int getExcavationState() const { return excavationState; }
    virtual void setExcavationState(int value) { excavationState = value; }
    // In-situ stresses as (magnitude, dip direction, dip).
    virtual const kavoro::DVect& getSigma1() const { return sigma1; }
    virtual const kavoro::DVect& getSigma2() const { return sigma2; }
    virtual const kavoro::DVect& getSigma3() const { return sigma3; }
    virtual void setSigma1(const kavoro::DVect& value) { sigma1 = value; }
    virtual void setSigma2(const kavoro::DVect& value) { sigma2 = value; }
    virtual void setSigma3(const kavoro::DVect& value) { sigma3 = value; }
    virtual void setStresses(const kavoro::DVect& s1, const kavoro::DVect& s2, const kavoro::DVect& s3);
    // The gradient of sigma1 in MPa/m (stored in MPa/m, or in psi/ft with the switch).
    virtual double sigma1GradientSI(bool fieldUnits) const;
    virtual const double& getSigma1Gradient() const { return gradients.x(); }
    virtual const double& getSigma2Gradient() const { return gradients.y(); }
    virtual const double& getSigma3Gradient() const { return gradients.z(); }
    virtual void setSigma1Gradient(const double& value) { gradients.x() = value; }
    virtual void setSigma2Gradient(const double& value) { gradients.y() = value; }
    virtual void setSigma3Gradient(const double& value) { gradients.z() = value; }
    virtual void setGradients(const kavoro::DVect& value) { gradients = value; }
    // The three gradients as one triple (the storage of the three single getters).
    virtual const kavoro::DVect& getGradients() const { return gradients; }

protected:
    static kavoro::DVect toMetres(const kavoro::DVect& v, bool fieldUnits) { return units::Length.read(v, fieldUnits); }
    static double toMetres(double v, bool fieldUnits) { return units::Length.read(v, fieldUnits); }

    kavoro::DVect origin;                 // global coordinates when usesGlobalCoordinate is set
    QString springModel;                  // "Flat Joint Model" selects the flat-joint values
    std::string material;                 // a key of the rock table
    double dip = 0.0;
    double dipDirection = 0.0;
    double thickness = 0.0;               // a cylinder's diameter
    int shape = Rectangular;
    double length = 0.0;
    double width = 0.0;                   // a cylinder's arc in degrees
    int seamType = InfinitePlane;
    int excavationState = 0;
    kavoro::DVect point1;                 // further corners of a triangular seam
    kavoro::DVect point2;
    kavoro::DVect sigma1{0.0, 90.0, 0.0};
    kavoro::DVect sigma2{0.0, 0.0, 0.0};
    kavoro::DVect sigma3{0.0, 0.0, 90.0};
    bool stressActive = false;
    kavoro::DVect gradients;              // gradients of sigma1, sigma2, sigma3
    double spareValue = 0.0;              // kept and copied; no meaning in the system
    int itemId = 0;                       // identifier among the model's items
    bool usesDefaultResolution = true;
    double resolution = 0.0;
    bool usesGlobalCoordinate = false;
    double diskRadiusMultiplier = 0.5;
    int contactPoints = 3;
    bool pressureActive = false;
    int pressureType = 0;
    double constantPressure = 0.0;
    bool applyPressureGradient = false;
    double pressureGradient = 0.0;
    double gradientElevation = 0.0;
    double topElevation = -DBL_MAX;       // raised only by updateTopElevation
    bool carterLeakoffActive = false;
};

// A seam made of the triangles of a DXF layer.  Its own fields are reached after a cast; every
// operation is the plain seam's.
class SeamDXF : public Seam {
public:
    // A seam of type 3 in global coordinates with no faces, no file name and no translation.
    SeamDXF();
    ~SeamDXF() override;

    kavoro::DVect translation;            // applied to the file's coordinates
    double rotation = 0.0;                // about the vertical axis, degrees
    SurfaceSet surface;                   // the faces and their box
    QString fileName;                     // the DXF file the faces came from
};

// Unit direction (east, north, up) of a stress given as (magnitude, dip direction, dip) in
// degrees: (sin dd cos dip, cos dd cos dip, -sin dip); the magnitude plays no part.
kavoro::DVect stressDirection(const kavoro::DVect& stress);

// Whether the directions of three stresses (magnitude, dip direction, dip) are pairwise
// orthogonal: no absolute dot product of 1 and 2, 3 and 2, 3 and 1 exceeds tolerance.
bool stressesOrthogonal(const kavoro::DVect& s1, const kavoro::DVect& s2, const kavoro::DVect& s3, double tolerance);

} // namespace voduzavavedur
