#include "core/domain.h"

#include "pelmar005_64/iarchive.h"

#include <limits>

namespace didodave {

Domain* Domain::global_ = nullptr;

Domain::Domain(QObject* parent) : QObject(parent) {
    global_ = this;
    setDomainExtent(DExtent(0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
    for (quint8 dof = 0; dof < 3; ++dof)
        setCondition(dof, Stop);
}

Domain::~Domain() {
    if (global_ == this)
        global_ = nullptr;
}

const void* Domain::typed(kavoro::TType type) const {
    if (type == typeId)
        return this;
    if (type == interfaceTypeId)
        return static_cast<const kavoro3d::IDomain*>(this);
    if (type == kavoro3d::Piece::type_ || type == kavoro3d::Piece::ipieceType_)
        return static_cast<const kavoro3d::Piece*>(this);
    return Body::convertToType(type);
}

QStringList Domain::getConditionNames() const {
    return {QStringLiteral("Stop"), QStringLiteral("Reflect"), QStringLiteral("Destroy"), QStringLiteral("Periodic")};
}

void Domain::setDomainExtent(const DExtent& e) {
    bool same = true;
    for (int i = 0; i < 6; ++i)
        same = same && e[i] == extent_[i]; // a NaN never compares equal: always a change
    if (same)
        return;
    extent_ = e;
    emit domainExtentChanged(extent_);
}

void Domain::setCondition(quint8 dof, qint32 condition) {
    if (dof > 2)
        dof = 2;
    if (getCondition(dof) == condition)
        return;
    conditions_[dof] = condition;
    emit conditionChanged(dof, getCondition(dof));
}

void Domain::reset() {
    setDomainExtent(DExtent(0.0, 0.0, 0.0, 0.0, 0.0, 0.0));
    for (quint8 dof = 0; dof < 3; ++dof)
        setCondition(dof, Stop);
}

bool Domain::adjust(DVect& position, DVect* velocity, bool* destroy) const {
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        const double lower = extent_[2 * i];
        const double upper = extent_[2 * i + 1];
        const qint32 condition = conditions_[i];
        // What a crossing of the face does to the position; shift is where a periodic
        // condition carries it (the box's width, towards the other face).
        const auto cross = [&](double face, double shift) {
            outside = true;
            switch (condition) {
            case Stop:
                position[i] = face;
                if (velocity)
                    (*velocity)[i] = 0.0;
                break;
            case Reflect:
                position[i] = 2.0 * face - position[i];
                if (velocity)
                    (*velocity)[i] = -(*velocity)[i];
                break;
            case Destroy:
                if (destroy)
                    *destroy = true;
                break;
            case Periodic:
                position[i] = position[i] + shift;
                break;
            default:
                break;
            }
        };
        // The lower face first; the upper face then sees the position as it now stands, so a
        // correction that lands beyond the other face is not corrected again.
        if (lower > position[i])
            cross(lower, upper - lower);
        if (position[i] > upper)
            cross(upper, -(upper - lower));
    }
    return outside;
}

DVect Domain::getClosestPoint(const DVect& point) const {
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        inside = inside && extent_[2 * i] <= point[i] && point[i] <= extent_[2 * i + 1];
    DVect result = point;
    if (!inside) {
        for (int i = 0; i < 3; ++i)
            result[i] = std::min(std::max(point[i], extent_[2 * i]), extent_[2 * i + 1]);
        return result;
    }
    // Faces in storage order: lower and upper of x, then of y, then of z.
    double best = std::numeric_limits<double>::max();
    int face = 0;
    for (int f = 0; f < 6; ++f) {
        const int i = f / 2;
        const double distance = (f % 2 == 0) ? point[i] - extent_[f] : extent_[f] - point[i];
        if (distance < best) {
            best = distance;
            face = f;
        }
    }
    result[face / 2] = extent_[face];
    return result;
}

void Domain::archive(kavoro::IArchive& archive) {
    using kavoro::operator&;
    archive.version(0, "Domain");
    Body::archive(archive);
    Piece::archive(archive);
    if (archive.isRemap())
        return;
    // The lower x bound is written twice; on reading the second copy is the one kept.
    DExtent e = extent_;
    double xmin = e.x1();
    qint32 c[3] = {conditions_[0], conditions_[1], conditions_[2]};
    archive & xmin & e.x1() & e.x2() & e.y1() & e.y2() & e.z1() & e.z2() & c[0] & c[1] & c[2];
    if (!archive.isRestore())
        return;
    extent_ = e;
    for (int i = 0; i < 3; ++i)
        conditions_[i] = c[i];
}

} // namespace didodave
