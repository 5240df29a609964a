/*
 * Copies seam records, converts one stress gradient to SI and tests stress axes for orthogonality.
 * Assignment and copying in either direction all end in one field-by-field routine that runs on
 * the receiving seam. The orthogonality test first turns each stress triple into a unit vector, so
 * magnitudes do not affect it.
 */
#include "modeldata/seams.h"

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

namespace {
constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double PsiPerFootToMPaPerFoot = 0.00689475;
constexpr double FeetPerMetre = 3.280839895013123;
} // namespace

// The copy constructor is defaulted but assignment is not, so a field added to the class must also
// be added to copyFrom or assignment will drop it.
Seam& Seam::operator=(const Seam& other) {
    copyFrom(other);
    return *this;
}

Seam::~Seam() = default;

double Seam::updateTopElevation(const double& z) {
    // The start value -DBL_MAX lets the first finite z win; a NaN z compares false and leaves the
    // stored value.
    topElevation = std::max(topElevation, z);
    return topElevation;
}

// The geometric values are read through the source's getters so that a seam kind that answers
// them differently is copied as it presents itself; the rest member by member.
void Seam::copyFrom(const Seam& other) {
    if (this == &other) return;
    origin = other.getOrigin();
    springModel = other.getSpringModel();
    material = other.getMaterial();
    point1 = other.getPoint1();
    point2 = other.getPoint2();
    dip = other.getDip();
    dipDirection = other.getDipDirection();
    // getShape answers with a reference to its argument, so a local has to receive the value.
    int otherShape = 0;
    shape = other.getShape(otherShape);
    length = other.getLength();
    width = other.getWidth();
    thickness = other.getThickness();
    seamType = other.getSeamType();
    excavationState = other.getExcavationState();
    sigma1 = other.sigma1;
    sigma2 = other.sigma2;
    sigma3 = other.sigma3;
    stressActive = other.stressActive;
    gradients = other.gradients;
    spareValue = other.spareValue;
    itemId = other.itemId;
    usesDefaultResolution = other.usesDefaultResolution;
    resolution = other.resolution;
    usesGlobalCoordinate = other.usesGlobalCoordinate;
    diskRadiusMultiplier = other.diskRadiusMultiplier;
    contactPoints = other.contactPoints;
    pressureActive = other.pressureActive;
    pressureType = other.pressureType;
    constantPressure = other.constantPressure;
    applyPressureGradient = other.applyPressureGradient;
    pressureGradient = other.pressureGradient;
    gradientElevation = other.gradientElevation;
    // Plain assignment, so unlike updateTopElevation a copy can lower the value.
    topElevation = other.topElevation;
    carterLeakoffActive = other.carterLeakoffActive;
}

void Seam::copyTo(Seam& other) const { other.copyFrom(*this); }

void Seam::setStresses(const kavoro::DVect& s1, const kavoro::DVect& s2, const kavoro::DVect& s3) {
    sigma1 = s1;
    sigma2 = s2;
    sigma3 = s3;
}

// psi/ft to MPa/m: psi to MPa, then per foot to per metre.
double Seam::sigma1GradientSI(bool fieldUnits) const {
    // 1 psi/ft gives 1 x 0.00689475 x 3.28084 = about 0.02262 MPa/m.
    return fieldUnits ? gradients.x() * PsiPerFootToMPaPerFoot * FeetPerMetre : gradients.x();
}

SeamDXF::SeamDXF() {
    // Set over the base defaults; a later copyFrom replaces both values with the source's.
    seamType = DxfSurface;
    usesGlobalCoordinate = true;
}

SeamDXF::~SeamDXF() = default;

kavoro::DVect stressDirection(const kavoro::DVect& stress) {
    const double dd = stress.y() * DegreesToRadians;
    const double dip = stress.z() * DegreesToRadians;
    // Dip counts downwards: (m, 90, 0) gives east (1, 0, 0), and dip 90 gives (0, 0, -1).
    return kavoro::DVect(std::sin(dd) * std::cos(dip), std::cos(dd) * std::cos(dip), -std::sin(dip)).unit();
}

bool stressesOrthogonal(const kavoro::DVect& s1, const kavoro::DVect& s2, const kavoro::DVect& s3, double tolerance) {
    const kavoro::DVect d1 = stressDirection(s1);
    const kavoro::DVect d2 = stressDirection(s2);
    const kavoro::DVect d3 = stressDirection(s3);
    // The tolerance bounds the cosine of the angle: 0.01 accepts about 0.57 degrees off square.
    return std::abs(d1.dot(d2)) <= tolerance && std::abs(d3.dot(d2)) <= tolerance && std::abs(d3.dot(d1)) <= tolerance;
}

} // namespace voduzavavedur
