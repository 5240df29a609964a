#include "cutplaneobject.h"

#include "saveblock.h"
#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QtMath>

namespace didodave {

CutPlaneObject::CutPlaneObject(CPPlane* plane, QObject* parent) : Entity(parent), plane_(plane) {
    for (int i = 0; i < 3; ++i) normalUser_[i] = plane_->orientation(i).getNormal();
    activeAttribute_ = addBool(QStringLiteral("Active"), true);
    activeAttribute_->setHelp(QStringLiteral("Switches the cut on and off"));
    keepAttribute_ = addChoice(QStringLiteral("Keep"), {QStringLiteral("Back side"), QStringLiteral("Front side")},
                               int(KeepBack));
    keepAttribute_->setHelp(QStringLiteral("The side of the cut that stays visible"));
}

CutPlaneObject::~CutPlaneObject() = default;

void CutPlaneObject::copy(const CutPlaneObject& other) {
    plane_->copy(other.plane_.get());
    for (int i = 0; i < 3; ++i) normalUser_[i] = other.normalUser_[i];
    copyAttributes(other);
    emit renderRequested();
}

void CutPlaneObject::setOrigin(const DVect& origin) {
    if (origin == plane_->origin()) return;
    plane_->setOrigin(origin);
    emit originChanged(origin);
    emit changed();
    emit renderRequested();
}

DVect CutPlaneObject::getNormalUser(int i) const { return normalUser_[i >= 0 && i < planeCount() ? i : 0]; }

void CutPlaneObject::setNormal(int i, const DVect& normal) {
    if (i < 0 || i >= planeCount()) return;
    normalUser_[i] = normal;
    plane_->orientation(i).setNormal(normal);
    plane_->update();
    emit changed();
    emit renderRequested();
}

double CutPlaneObject::getDip(int i) const { return qRadiansToDegrees(plane_->orientation(i).getDip()); }

double CutPlaneObject::getDipDirection(int i) const {
    return qRadiansToDegrees(plane_->orientation(i).getDipDirection());
}

void CutPlaneObject::setDip(int i, double degrees) {
    if (i < 0 || i >= planeCount()) return;
    plane_->orientation(i).setDip(qDegreesToRadians(degrees));
    plane_->update();
    normalUser_[i] = getNormal(i);
    emit changed();
    emit renderRequested();
}

void CutPlaneObject::setDipDirection(int i, double degrees) {
    if (i < 0 || i >= planeCount()) return;
    plane_->orientation(i).setDipDirection(qDegreesToRadians(degrees));
    plane_->update();
    normalUser_[i] = getNormal(i);
    emit changed();
    emit renderRequested();
}

std::vector<std::vector<ClipHalfSpace>> CutPlaneObject::keptRegions() const {
    if (getKeep() == KeepFront) return {plane_->frontRegion()};
    return plane_->backRegions();
}

void CutPlaneObject::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("CutPlaneObject"), 1);
    const DVect o = plane_->origin();
    stream << o.x() << o.y() << o.z() << getActive() << qint32(getKeep());
}

void CutPlaneObject::restore(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("CutPlaneObject"), 1);
    double x = 0.0, y = 0.0, z = 0.0;
    bool active = true;
    qint32 keep = 0;
    stream >> x >> y >> z >> active >> keep;
    checkStream(stream, QStringLiteral("CutPlaneObject"));
    if (keep != KeepBack && keep != KeepFront)
        throw kavoro::Exception(QStringLiteral("Cut plane: unknown kept side %1."), int(keep));
    setOrigin(DVect(x, y, z));
    setActive(active);
    setKeep(Keep(keep));
}

CutPlaneRegistry* CutPlaneRegistry::global_ = nullptr;

CutPlaneRegistry::CutPlaneRegistry(QObject* parent) : QObject(parent) { global_ = this; }

CutPlaneRegistry::~CutPlaneRegistry() {
    if (global_ == this) global_ = nullptr;
}

int CutPlaneRegistry::add(CutPlaneObject* prototype) {
    if (prototype == nullptr) return -1;
    if (find(prototype->getName()) != nullptr) {
        delete prototype;
        return -1;
    }
    prototype->setParent(this);
    prototypes_.append(prototype);
    return int(prototypes_.size()) - 1;
}

const CutPlaneObject* CutPlaneRegistry::get(int index) const {
    return index >= 0 && index < prototypes_.size() ? prototypes_[index] : nullptr;
}

const CutPlaneObject* CutPlaneRegistry::find(const QString& name) const {
    for (const CutPlaneObject* p : prototypes_)
        if (p->getName() == name) return p;
    return nullptr;
}

} // namespace didodave
