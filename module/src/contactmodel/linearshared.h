#pragma once
// What the models of the linear family share: the rules by which stiffness and friction
// follow the pieces, the dashpot's effect on the effective stiffness, their optional
// records, and the turn of the shear state into a contact's new axes.

#include "tamblin005_64/contactmodel.h"

#include <QVariant>

namespace kavoro3d::linearfamily {

// Stiffnesses of two pieces in series: a b / (a + b), or the non-zero one; false when both
// are zero and the model keeps its own.
bool seriesRule(double a, double b, double* out);
// The smaller of the two friction coefficients, each at least 0.
double minimumRule(double a, double b);
// sqrt(beta^2 + 1) - beta, 1 for no damping: the effective stiffness is k over its square.
double dampingFactor(double beta);

struct Dashpot {
    double betan = 0.0; // normal critical-damping ratio
    double betas = 0.0; // shear critical-damping ratio
    int mode = 0;       // 0 full, 1 no tension, 2 no shear while sliding, 3 both
    DVect3 force;       // dashpot force (normal, shear 1, shear 2)
};

struct Energies {
    double strain = 0.0;
    double slip = 0.0;
    double damp = 0.0;
};

// The turn (cos, sin) about the new normal that carries shear components held in the old
// axes into the new ones.
void shearTurn(const kavoro::Axes3D& oldAxes, const kavoro::Axes3D& newAxes, double* cosPhi, double* sinPhi);
// Adds from's shear components, turned, to into's.
void addTurnedShear(const DVect3& from, double cosPhi, double sinPhi, DVect3& into);

// The piece property name of both ends of the contact by the series rule (series true) or
// the minimum rule into field; false, and field unchanged, unless both ends give a value.
bool inheritFromEnds(const IContactMechanical* contact, const QString& name, bool series, double* field);

// A variant as a vector of three doubles; (0, 0, 0) and false when it holds none.
DVect3 toDVect3(const QVariant& value, bool* ok);
inline bool isZero(const DVect3& v) { return v.x() == 0.0 && v.y() == 0.0 && v.z() == 0.0; }

} // namespace kavoro3d::linearfamily
