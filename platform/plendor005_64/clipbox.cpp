#include "clipbox.h"

#include "saveblock.h"
#include "streamcheck.h"
#include "view.h"

#include <algorithm>

namespace didodave {

ClipBox::ClipBox(QObject* parent) : Entity(parent) {
    name_ = addText(QStringLiteral("Name"), QStringLiteral("Clip Box"));
    active_ = addBool(QStringLiteral("Active"), true);
    minimum_ = addVector(QStringLiteral("Minimum"), DVect(-1.0, -1.0, -1.0));
    maximum_ = addVector(QStringLiteral("Maximum"), DVect(1.0, 1.0, 1.0));
}

ClipBox::~ClipBox() = default;

void ClipBox::setBox(const DVect& a, const DVect& b) {
    minimum_->setValue(QVariant::fromValue(a));
    maximum_->setValue(QVariant::fromValue(b));
}

void ClipBox::initialize(const View& view) {
    const DVect c = view.centre();
    const double r = view.radius();
    setBox(c - DVect(r, r, r), c + DVect(r, r, r));
}

std::vector<ClipHalfSpace> ClipBox::region() const {
    const DVect a = minimum(), b = maximum();
    std::vector<ClipHalfSpace> faces;
    for (int axis = 0; axis < 3; ++axis) {
        const double lo = std::min(a[axis], b[axis]);
        const double hi = std::max(a[axis], b[axis]);
        DVect n(0.0, 0.0, 0.0);
        n[axis] = 1.0;
        faces.push_back({n, -lo});   // p[axis] >= lo
        faces.push_back({-n, hi});   // p[axis] <= hi
    }
    return faces;
}

bool ClipBox::contains(const DVect& p) const {
    for (const ClipHalfSpace& h : region())
        if (h.normal.dot(p) + h.offset < 0.0) return false;
    return true;
}

void ClipBox::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("ClipBox"), 1);
    const DVect a = minimum(), b = maximum();
    stream << name() << getActive() << a.x() << a.y() << a.z() << b.x() << b.y() << b.z();
}

void ClipBox::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("ClipBox"), 1);
    const QString name = readCheckedString(stream, QStringLiteral("ClipBox"));
    bool active = true;
    double v[6] = {};
    stream >> active;
    for (double& x : v) stream >> x;
    checkStream(stream, QStringLiteral("ClipBox"));
    setName(name);
    setActive(active);
    setBox(DVect(v[0], v[1], v[2]), DVect(v[3], v[4], v[5]));
}

} // namespace didodave
