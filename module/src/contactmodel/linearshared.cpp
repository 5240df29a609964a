#include "contactmodel/linearshared.h"

#include "pelmar005_64/tolerance.h"

#include <algorithm>
#include <cmath>

namespace kavoro3d::linearfamily {

namespace {
double maxAbs(const DVect3& v) { return std::max({std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())}); }
DVect3 normalised(const DVect3& v) { return v / v.mag(); }
} // namespace

bool seriesRule(double a, double b, double* out) {
    if (a != 0.0 && b != 0.0) *out = a * b / (a + b);
    else if (a != 0.0) *out = a;
    else if (b != 0.0) *out = b;
    else return false;
    return true;
}

double minimumRule(double a, double b) { return std::min(std::max(0.0, a), std::max(0.0, b)); }

double dampingFactor(double beta) { return beta == 0.0 ? 1.0 : std::sqrt(beta * beta + 1.0) - beta; }

void shearTurn(const kavoro::Axes3D& oldAxes, const kavoro::Axes3D& newAxes, double* cosPhi, double* sinPhi) {
    // The old first shear axis carried into the new contact plane, then its angle to the new
    // first shear axis.
    const DVect3& nOld = oldAxes.e1();
    const DVect3& nNew = newAxes.e1();
    const DVect3& sOld = oldAxes.e2();
    const DVect3& sNew = newAxes.e2();
    DVect3 s = sOld;
    DVect3 a = nOld.cross(nNew);
    if (!kavoro::checktol(maxAbs(a), 0.0, 1.0, 1000.0)) {
        a = normalised(a);
        const double c = std::clamp(nOld.dot(nNew), -1.0, 1.0);
        const double theta = std::acos(c);
        s = sOld * c + a.cross(sOld) * std::sin(theta) + a * ((1.0 - c) * a.dot(sOld));
    }
    *cosPhi = 1.0;
    *sinPhi = 0.0;
    DVect3 b = s.cross(sNew);
    if (!kavoro::checktol(maxAbs(b), 0.0, 1.0, 1000.0)) {
        b = normalised(b);
        *cosPhi = std::clamp(s.dot(sNew), -1.0, 1.0);
        double phi = std::acos(*cosPhi);
        const bool alongNormal = kavoro::checktol(b.x(), nNew.x(), 1.0, 100.0) &&
                                 kavoro::checktol(b.y(), nNew.y(), 1.0, 100.0) &&
                                 kavoro::checktol(b.z(), nNew.z(), 1.0, 100.0);
        if (!alongNormal) phi = -phi;
        *sinPhi = std::sin(phi);
    }
}

void addTurnedShear(const DVect3& from, double cosPhi, double sinPhi, DVect3& into) {
    into.y() += cosPhi * from.y() - sinPhi * from.z();
    into.z() += sinPhi * from.y() + cosPhi * from.z();
}

bool inheritFromEnds(const IContactMechanical* contact, const QString& name, bool series, double* field) {
    if (!contact) return false;
    const QVariant a = contact->getEndProperty(1, name);
    const QVariant b = contact->getEndProperty(2, name);
    if (!a.isValid() || !b.isValid()) return false;
    if (series) return seriesRule(a.toDouble(), b.toDouble(), field);
    *field = minimumRule(a.toDouble(), b.toDouble());
    return true;
}

DVect3 toDVect3(const QVariant& value, bool* ok) {
    if (value.canConvert<DVect3>()) {
        *ok = true;
        return value.value<DVect3>();
    }
    *ok = false;
    return DVect3();
}

} // namespace kavoro3d::linearfamily
