#pragma once
// A sphere as a value: centre and radius, with tests against points, boxes and other spheres.
// The tolerance of the tests is added to the squared radius.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

namespace kavoro {
class IArchive;
}

namespace kavoro3d {

using kavoro::Cube;
using kavoro::DVect;

class ISphere {
public:
    static constexpr unsigned typeId = 1318268955;

    virtual DVect getPosition() const = 0;
    virtual double getRadius() const = 0;
    virtual void setPosition(const DVect& p) = 0;
    virtual void setRadius(const double& r, bool flag) = 0;

protected:
    ~ISphere() = default;
};

class Sphere : public ISphere {
public:
    static constexpr unsigned typeId = 1318268776;

    Sphere() = default;
    Sphere(const DVect& centre, double radius) : position_(centre), radius_(radius) {}
    Sphere(const Sphere&) = default;
    Sphere& operator=(const Sphere&) = default;
    virtual ~Sphere() = default;

    DVect getPosition() const override { return position_; }
    double getRadius() const override { return radius_; }
    // The interface setters change nothing on a plain sphere; position(v) and radius(r) set
    // the values.
    void setPosition(const DVect&) override {}
    void setRadius(const double&, bool) override {}
    virtual unsigned getType() const { return typeId; }
    virtual const void* convertToType(const unsigned& type) const {
        return type == typeId || type == ISphere::typeId ? this : nullptr;
    }
    // The volume of the region common to both spheres (0 when one lies inside the other).
    virtual double areaOfIntersection(const Sphere& other) const;
    // Whether the sphere reaches the box.
    virtual bool intersects(const Cube<double>& box, const double& tol) const;
    // False when the centre lies outside the box grown by tol; otherwise whether the box's
    // point nearest the centre fails isIn (so a centre inside the box itself answers false).
    virtual bool isInBox(const Cube<double>& box, const double& tol) const;
    // Whether all eight corners of the box lie inside the sphere.
    virtual bool boxIsIn(const Cube<double>& box, const double& tol) const;
    // Whether |p - centre|^2 <= radius^2 + tol.
    virtual bool isIn(const DVect& p, const double& tol) const;

    DVect& position() { return position_; }
    const DVect& position() const { return position_; }
    void position(const DVect& p) { position_ = p; }
    double& radius() { return radius_; }
    const double& radius() const { return radius_; }
    void radius(const double& r) { radius_ = r; }

    void archive(kavoro::IArchive& archive);

private:
    DVect position_{0.0, 0.0, 0.0};
    double radius_ = 0.0;
};

} // namespace kavoro3d
