/*
 * Turns three principal stresses and their vertical gradients into a stress field, then evaluates
 * that field at a spring's elevation to get its starting force. The model and seam builders
 * convert units first and share one tensor assembly, so they differ only in where their inputs
 * come from. Springs with a facet take the full traction, shear included, while area-free springs
 * get a force along their normal alone. Nothing is cached, so each result depends only on its
 * arguments.
 */
#include "lattice/insitustress.h"

#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/axes.h"

#include <cmath>
#include <numbers>

namespace voduzavavedur {

namespace {

double magnitudeToPa(double value, bool imperial) {
    return units::PressureMPa.read(value, imperial);
}

double gradientToPaPerMetre(double value, bool imperial) {
    // psi/ft to Pa/m with the rounded psi of the model's gradient input (0.00689475 MPa per psi),
    // which is not exactly the psi of the magnitudes.
    return units::StressGradient.read(value, imperial);
}

// Reads only y (dip direction) and z (dip angle) of each vector; x holds the magnitude, so callers
// may pass it unconverted.
kavoro::Axes3D principalAxes(const kavoro::DVect& s1, const kavoro::DVect& s2, const kavoro::DVect& s3) {
    return kavoro::Axes3D(principalStressDirection(s1.y(), s1.z()), principalStressDirection(s2.y(), s2.z()),
                          principalStressDirection(s3.y(), s3.z()));
}

InSituStress buildField(const kavoro::DVect& magnitudesPa, const kavoro::DVect& gradientsPaPerMetre,
                        const kavoro::DVect& s1, const kavoro::DVect& s2, const kavoro::DVect& s3) {
    // The input directions need not be orthogonal; the sum of value * d d^T is taken as it is.
    const kavoro::Axes3D axes = principalAxes(s1, s2, s3);
    // Both tensors use the same axes, so the principal directions of the input do not turn with
    // depth.
    return InSituStress{kavoro::SymTensor::fromPrincipal(magnitudesPa, axes),
                        kavoro::SymTensor::fromPrincipal(gradientsPaPerMetre, axes)};
}

kavoro::DVect traction(const kavoro::SymTensor& s, const kavoro::DVect& n) {
    return kavoro::DVect(s.xx() * n.x() + s.xy() * n.y() + s.xz() * n.z(),
                         s.xy() * n.x() + s.yy() * n.y() + s.yz() * n.z(),
                         s.xz() * n.x() + s.yz() * n.y() + s.zz() * n.z());
}

} // namespace

double porePressureArea(double faceArea, double resolution, double length, double resolutionFactor) {
    constexpr double kFaceAreaFactor = 0.941;
    constexpr double kLatticeAreaFactor = 1.42 / 2.73;
    // A face area of exactly zero marks an area-free spring. A facet of 2 m2 gives 1.882 m2;
    // without one, R = 0.5, L = 0.6 and a factor of 1 give about 0.156 m2.
    return faceArea != 0.0 ? faceArea * kFaceAreaFactor : resolution * kLatticeAreaFactor * length * resolutionFactor;
}

std::array<double, 12> InSituStress::values() const {
    return {stress.xx(),   stress.yy(),   stress.zz(),   stress.xy(),   stress.yz(),   stress.xz(),
            gradient.xx(), gradient.yy(), gradient.zz(), gradient.xy(), gradient.yz(), gradient.xz()};
}

kavoro::DVect principalStressDirection(double dipDirectionDegrees, double dipAngleDegrees) {
    const double a = dipDirectionDegrees * std::numbers::pi / 180.0;
    const double b = dipAngleDegrees * std::numbers::pi / 180.0;
    // The dip direction is measured from +y towards +x: direction 0 with dip 30 gives (0, 0.866,
    // -0.5).
    const kavoro::DVect d(std::sin(a) * std::cos(b), std::cos(a) * std::cos(b), -std::sin(b));
    const double length = d.mag();
    return length != 0.0 ? d * (1.0 / length) : d;
}

InSituStress materialInSituStress(const ModelData& model, bool imperial) {
    const kavoro::DVect magnitudes(magnitudeToPa(model.sigma1.x(), imperial), magnitudeToPa(model.sigma2.x(), imperial),
                                   magnitudeToPa(model.sigma3.x(), imperial));
    const kavoro::DVect gradients(gradientToPaPerMetre(model.sigma1Gradient, imperial),
                                  gradientToPaPerMetre(model.sigma2Gradient, imperial),
                                  gradientToPaPerMetre(model.sigma3Gradient, imperial));
    return buildField(magnitudes, gradients, model.sigma1, model.sigma2, model.sigma3);
}

InSituStress seamInSituStress(const kavoro::DVect& gradients, const kavoro::DVect& s1, const kavoro::DVect& s2,
                              const kavoro::DVect& s3, bool imperial) {
    const kavoro::DVect magnitudes(magnitudeToPa(s1.x(), imperial), magnitudeToPa(s2.x(), imperial),
                                   magnitudeToPa(s3.x(), imperial));
    // A seam's gradients are entered and saved as the model's are (MPa/m [psi/ft]).
    const kavoro::DVect gradientsPaPerMetre(gradientToPaPerMetre(gradients.x(), imperial),
                                            gradientToPaPerMetre(gradients.y(), imperial),
                                            gradientToPaPerMetre(gradients.z(), imperial));
    return buildField(magnitudes, gradientsPaPerMetre, s1, s2, s3);
}

kavoro::DVect facetInSituForce(const InSituStress& field, const kavoro::DVect& normal, double area, double z) {
    // With sxx = -10 MPa, n = +x and 2 m2, the force is +18.82 MN along x.
    return traction(field.at(z), normal) * (-0.941 * area);
}

kavoro::DVect elasticInSituForce(const InSituStress& field, const kavoro::DVect& n, double nu,
                                 double stiffnessTimesLength, double z) {
    const kavoro::SymTensor s = field.at(z);
    // By Hooke's law this is Young's modulus times the strain along n, which must be a unit
    // vector. For n = +x, sxx = -10, syy = szz = -4 and nu = 0.25, e is -10 + 0.25 * 8 = -8, so
    // the minus sign below makes compression a positive force.
    const double e = n.x() * n.x() * (s.xx() - nu * (s.yy() + s.zz())) +
                     n.y() * n.y() * (s.yy() - nu * (s.zz() + s.xx())) +
                     n.z() * n.z() * (s.zz() - nu * (s.xx() + s.yy())) +
                     2.0 * (1.0 + nu) * (n.x() * (s.xy() * n.y() + s.xz() * n.z()) + s.yz() * n.y() * n.z());
    const double v = -stiffnessTimesLength * (100.0 / 91.0) * e;
    return n * v;
}

SpringForceParts splitForce(const kavoro::DVect& force, const kavoro::DVect& normal) {
    // Needs a unit normal, otherwise the remainder is not perpendicular to it. Force (3, 4, 0)
    // along +x splits into 3 and (0, 4, 0).
    const double fn = force.dot(normal);
    return SpringForceParts{fn, force - normal * fn};
}

} // namespace voduzavavedur
