#include "lattice/flatjoint.h"

#include "lattice/imperialunits.h"
#include "lattice/intactspringarrays.h"

namespace voduzavavedur {

kavoro::DVect FJcontact::getForce(bool imperial) const {
    return imperial::scaled(force, imperial, imperial::kPoundsForcePerNewton);
}

void FJcontact::packData(QDataStream& out) const {
    for (const kavoro::DVect* v : {&arm1, &arm2, &force}) out << v->x() << v->y() << v->z();
    out << gap << broken;
}

void FJcontact::readData(QDataStream& in) {
    for (kavoro::DVect* v : {&arm1, &arm2, &force}) in >> v->x() >> v->y() >> v->z();
    in >> gap >> broken;
}

std::atomic<bool> FlatJoint::contactLanes_{IntactSpringArrays::avxAvailable()};
std::atomic<bool> FlatJoint::plainVisits_{true};

void FlatJoint::setContactLanes(bool on) {
    contactLanes_.store(on && IntactSpringArrays::avxAvailable(), std::memory_order_relaxed);
}

FlatJoint::FlatJoint(int contactCount) { resizeContacts(contactCount); }

void FlatJoint::packData(QDataStream& out) const {
    out << radius << friction << static_cast<qint32>(contacts.size());
    for (const FJcontact& c : contacts) c.packData(out);
}

int FlatJoint::readHeader(QDataStream& in) {
    qint32 count = 0;
    in >> radius >> friction >> count;
    return count;
}

void FlatJoint::resizeContacts(int count) {
    contacts.assign(static_cast<std::size_t>(count < 0 ? 0 : count), FJcontact());
    brokenCount = 0;
}

void FlatJoint::recountBroken() {
    brokenCount = 0;
    for (const FJcontact& c : contacts) brokenCount += c.broken ? 1 : 0;
}

} // namespace voduzavavedur
