#pragma once
// One layer of a DXF drawing as the model description keeps it: its name, the role the user
// gives it (boundary condition, seam, joint, excavation, ...) and the seam and joint settings
// that the CAD-layer dialog edits.  The facets themselves stay in the DXF data, found by name.

#include "ostrel005_64/vect.h"

#include <QString>
#include <QtGlobal>

namespace voduzavavedur {

class CADLayer {
public:
    // Layer roles; the numbers are stored and compared, RollerZ is 10.
    enum Type : int {
        LayerFree = 0,
        LayerFixed = 1,
        LayerRollerX = 2,
        LayerRollerY = 3,
        LayerSeam = 4,
        LayerExcavation = 5,
        LayerFluid = 6,
        LayerWaterTable = 7,
        LayerDomain = 8,
        LayerExcludeJoint = 9,
        LayerRollerZ = 10,
        LayerJoint = 11,
        LayerNone = 12
    };

    // A layer with the given identity; every setting at its default (stresses (0, 90, 0),
    // (0, 0, 0), (0, 0, 90), flat-joint multiplier 0.5 with 3 contact points, the rest zero).
    explicit CADLayer(const QString& name = QString(), const QString& seamMaterial = QString(),
                      qint64 reservedValue = 0, int type = LayerFree, int excavationState = 0);
    CADLayer(const CADLayer&) = default;
    CADLayer& operator=(const CADLayer&) = default;
    // The model description deletes its layers through this destructor.
    virtual ~CADLayer();

    // Pore-pressure initialisation inside the layer (an int used as a flag).
    virtual int porePressureActive() const { return porePressureActive_; }
    virtual void setPorePressureActive(int active) { porePressureActive_ = active; }
    // Where the pressure is initialised: bit value 1 the joints, bit value 4 the matrix.
    virtual int pressureResetMode() const { return pressureResetMode_; }
    virtual void setPressureResetMode(int mode) { pressureResetMode_ = mode; }
    virtual const double& constantPressure() const { return constantPressure_; }
    virtual void setConstantPressure(const double& pressure) { constantPressure_ = pressure; }
    virtual const double& gradientPressure() const { return gradientPressure_; }
    virtual void setGradientPressure(const double& gradient) { gradientPressure_ = gradient; }
    virtual bool useGradientPressure() const { return useGradientPressure_; }
    virtual void setUseGradientPressure(bool use) { useGradientPressure_ = use; }
    // Elevation of the reference point of the pressure gradient.
    virtual const double& referenceElevation() const { return referenceElevation_; }
    virtual void setReferenceElevation(const double& elevation) { referenceElevation_ = elevation; }
    virtual const double& runningMaximum() const { return runningMaximum_; }
    // Keeps the larger of the stored maximum and value; returns the new maximum.
    virtual double raiseRunningMaximum(const double& value);
    virtual bool leakOffActive() const { return leakOffActive_; }
    virtual void setLeakOffActive(bool active) { leakOffActive_ = active; }

    QString name;                      // the DXF layer name, key of the layer's facets
    int type = LayerFree;              // the role (Type)
    qint64 reservedValue = 0;          // kept and copied; no part of the system reads it
    int excavationState = 0;           // excavation layers: 1 pending, 2 done
    int reservedInt = 0;               // kept and copied; no part of the system reads it

    // Seam settings.
    QString seamMaterial;              // a rock name
    kavoro::DVect sigma1{0.0, 90.0, 0.0};  // magnitude, dip direction, dip
    kavoro::DVect sigma2{0.0, 0.0, 0.0};
    kavoro::DVect sigma3{0.0, 0.0, 90.0};
    bool stressActive = false;
    double sigma1Gradient = 0.0;
    double sigma2Gradient = 0.0;
    double sigma3Gradient = 0.0;
    bool usesFlatJointModel = false;
    double diskRadiusMultiplier = 0.5;
    int contactPoints = 3;

private:
    int porePressureActive_ = 0;
    int pressureResetMode_ = 0;
    double constantPressure_ = 0.0;
    bool useGradientPressure_ = false;
    double gradientPressure_ = 0.0;
    double referenceElevation_ = 0.0;
    double runningMaximum_;            // the smallest positive double until raised
    bool leakOffActive_ = false;

public:
    // Joint settings (in the model's input units: MPa or psi, degrees, m or in, GPa/m or psi/ft).
    QString jointCondition;            // strength description, a joint-condition entry
    double tensileStrength = 0.0;
    double frictionAngle = 0.0;
    double cohesion = 0.0;
    double aperture = 0.0;
    double normalStiffness = 0.0;
    double shearStiffness = 0.0;
    double dilationAngle = 0.0;
    double zeroDilationSlip = 0.0;
    bool impermeable = false;
    bool excludeFromSubLatticeCreation = false;
};

} // namespace voduzavavedur
