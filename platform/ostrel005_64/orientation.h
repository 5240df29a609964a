#pragma once
// The orientation of a plane: its unit normal with the dip and dip direction that go with it.
//
// Frame of the whole system: x east, y north, z up.  The dip direction α is measured
// clockwise from north (+y), the dip δ down from the horizontal; both are in radians.
// For a plane (δ, α):
//   strike vector s = (cos α, −sin α, 0)
//   dip vector    d = (sin α cos δ, cos α cos δ, −sin δ)   (steepest line down the plane)
//   normal        n = (sin α sin δ, cos α sin δ, cos δ)    (n = s × d, upward for δ < π/2)

#include "vect.h"

namespace kavoro {

class Orientation3 {
public:
    // A horizontal plane: normal (0, 0, 1), dip and dip direction 0.
    Orientation3() = default;
    // The plane of the given dip and dip direction (radians).
    Orientation3(double dip, double dipDirection);
    // The plane of the given normal, which is made unit length (see setNormal).
    explicit Orientation3(const DVect& normal);

    // Takes the normal (made unit length; the zero vector stays zero, with dip and dip
    // direction 0) and derives dip and dip direction from it.  Marks the orientation as
    // given by its normal.
    void setNormal(const DVect& normal);
    // Changes the dip (radians) and recomputes the normal; the orientation is then given by angles.
    void setDip(double dip);
    // Changes the dip direction (radians) and recomputes the normal; given by angles afterwards.
    void setDipDirection(double dipDirection);

    // Sets every value as an archive stored it, without deriving one from another, so that a
    // restored orientation equals the saved one bit for bit.
    void setStored(const DVect& normal, double dip, double dipDirection, bool byNormal) {
        normal_ = normal;
        dip_ = dip;
        dipDirection_ = dipDirection;
        byNormal_ = byNormal;
    }

    // The unit normal (zero only when a zero normal was given).
    const DVect& getNormal() const { return normal_; }
    // Dip in radians, in [0, π].
    double getDip() const { return dip_; }
    // Dip direction in radians.
    double getDipDirection() const { return dipDirection_; }
    // True when the orientation was last set through its normal rather than its angles.
    bool isByNormal() const { return byNormal_; }

    bool operator==(const Orientation3& o) const = default;

    // Unit normal of the plane (dip, dip direction), radians.
    static DVect getNormFromDipDD(const double& dip, const double& dipDirection);
    // Unit dip vector (steepest descent line) of the plane (dip, dip direction), radians.
    static DVect getDipVectFromDipDD(const double& dip, const double& dipDirection);
    // Unit strike vector of a plane with the given dip direction: horizontal, and the plane
    // dips to its right when looking along it.
    static DVect getStrikeFromDipDD(const double& dipDirection);
    // Dip (x, in [0, π]) and dip direction (y, in [0, 2π)) of the plane with normal n, of
    // any length.  A downward normal gives a dip above π/2: the normal is not flipped.
    // A vertical normal gives dip direction 0; the zero vector gives (0, 0).
    static DVect2 getDipDDFromNorm(const DVect& n);
    // Plunge of the line along v, positive downward, in [−π/2, π/2]; 0 for the zero vector.
    static double getPlungeFromNorm(const DVect& v);
    // Azimuth of the line along v, clockwise from north, in [0, 2π); 0 for a vertical or
    // zero vector.  The dip vector of (plunge, azimuth) points along v.
    static double getAzimuthFromNorm(const DVect& v);

    // Process-wide flag telling the displays that the user works in a left-handed frame.
    // Only stored here; nothing in this class depends on it.
    static bool lhs_;

private:
    DVect normal_{0.0, 0.0, 1.0}; // first member: callers rely on the normal's place
    double dip_ = 0.0;
    double dipDirection_ = 0.0;
    bool byNormal_ = false;
};

} // namespace kavoro
