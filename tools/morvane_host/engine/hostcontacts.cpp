#include "hostcontacts.h"

#include "hostmodel.h"

#include "contact/cmat.h"
#include "contact/contactdata.h"
#include "contactmodel/contactmodellist.h"
#include "core/globals.h"
#include "cycling/energymap.h"
#include "cycling/processkinds.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/threadpool.h"

#include <cmath>
#include <limits>

namespace morvanehost {

HostContact::HostContact(quint64 id, unsigned end1, unsigned end2) : HostPairContact(id, end1, end2) {}

HostContact::~HostContact() { destroy(); }

QString HostContact::refusal() { return QStringLiteral("Contact model %1 is not a mechanical model."); }

const void* HostContact::convertToType(kavoro::TType type) const {
    if (type == IContactMechanical::typeId) return static_cast<const IContactMechanical*>(this);
    return Contact::convertToType(type);
}

void* HostContact::convertToType(kavoro::TType type) {
    if (type == IContactMechanical::typeId) return static_cast<IContactMechanical*>(this);
    return Contact::convertToType(type);
}

kavoro3d::IContactModel* HostContact::setModel(const kavoro3d::IContactModel* model, bool) {
    if (!model) {
        adopt(nullptr, refusal());
        return nullptr;
    }
    std::unique_ptr<cmodels3d::ContactModel> copy(cloneWithSettings(model));
    // The callback ids live with the class's prototype of the model.
    if (kavoro3d::ContactData* data = kavoro3d::ContactData::instance()) {
        if (kavoro3d::ContactModelList* list = data->cmlist(QStringLiteral("mechanical"))) {
            if (const cmodels3d::ContactModel* prototype = list->find(copy->getName(), Qt::CaseSensitive)) {
                const int events = int(prototype->getEvents().split(QLatin1Char(','), Qt::SkipEmptyParts).size());
                for (int e = 0; e < events; ++e) copy->setEventVal(unsigned(e), prototype->getEventVal(unsigned(e)));
            }
        }
    }
    // A model replacing another inherits what it can of the one it replaces, then takes over
    // its state (the force it carries, rotated from the old contact axes into the new ones):
    // the force the old model built up stays with the contact.  The contact keeps its axes
    // when its model changes.
    replace(copy.release(), refusal(),
            [this](cmodels3d::ContactModelMechanical& next, cmodels3d::ContactModelMechanical& old) {
                next.inheritFrom(&old, this);
                const kavoro::Axes3D axes = getLocalAxes();
                next.takeOverState(&old, axes, axes);
            });
    return model_.get();
}


void HostContact::notify(int code, const QVariant& value) {
    notifyModel<kavoro3d::IContactMechanical>(code, value, this);
}

QVariant HostContact::getProperty(const QString& name, Qt::CaseSensitivity cs) const {
    const unsigned i = getPropertyIndex(name, cs);
    return i ? model_->getProperty(i, this) : QVariant();
}

bool HostContact::setProperty(const QVariant& value, const QString& name, Qt::CaseSensitivity cs) {
    const unsigned i = getPropertyIndex(name, cs);
    return i && model_->setProperty(i, value, this);
}

void HostContact::archive(kavoro::IArchive& archive, kavoro3d::ContactModelList& list) {
    archive.version(0, "HostContact");
    Contact::archive(archive);
    // The remap pass only ties the restored group slots and extra values to their objects.
    if (archive.isRemap()) return;
    archive & end1_ & end2_;
    QDataStream& ds = archive.getDataStream();
    auto vector = [&](kavoro3d::DVect3& v) {
        double a = v.x(), b = v.y(), c = v.z();
        if (archive.isSave()) {
            ds << a << b << c;
        } else if (archive.isRestore()) {
            ds >> a >> b >> c;
            v = kavoro3d::DVect3(a, b, c);
        }
    };
    vector(position_);
    vector(relative_);
    vector(state_.force);
    archive & curvature1_ & curvature2_ & state_.overlap & state_.inertialMass;
    // The law's state record carries the end curvatures too: models that derive their
    // geometry when cycling starts read them there.
    if (archive.isRestore()) {
        state_.end1[1] = curvature1_;
        state_.end2[1] = curvature2_;
    }
    // A restore hands back a new model built from the record, or null with a warning.
    archiveModel(archive, list, refusal());
}

HostContacts::HostContacts() : HostContactContainer("HostContacts") {}
HostContacts::~HostContacts() = default;

void ContactDetectEntry::detect() {
    const double dt = kavoro3d::Globals::instance()->timestep();
    sweep_.forEachPairWithin(pieces_, cmat_.maxDetectionDistance(), [&](unsigned a, unsigned b) {
        if (contacts_.find(a, b)) return;
        const auto place = [this](HostContact& c) { force_.place(c); };
        if (HostContact* contact = contacts_.make(a, b, cmat_, place)) {
            contact->link(pieces_.object(a), pieces_.object(b));
            force_.prepare(*contact, dt);
        }
    });
}

void ContactDetectEntry::detection(const CycleData*) { detect(); }

void ContactForceEntry::geometry(HostContact& contact, bool increments) const {
    const unsigned a = contact.end1(), b = contact.end2();
    const double ra = pieces_.radius(a), rb = pieces_.radius(b);
    const kavoro3d::DVect3 relative(pieces_.x(b) - pieces_.x(a), pieces_.y(b) - pieces_.y(a), 0.0);
    cmodels3d::ContactModelMechanicalState& state = contact.state();
    state.contact = &contact;
    state.overlap = ra + rb - relative.x();
    state.relativeTranslationalIncrement = increments ? relative - contact.relative() : kavoro3d::DVect3();
    state.end1[1] = 1.0 / ra;
    state.end2[1] = 1.0 / rb;
    const double ma = pieces_.mass(a), mb = pieces_.mass(b);
    state.inertialMass = ma * mb / (ma + mb);
    contact.relative() = relative;
    contact.setGeometry(kavoro3d::DVect3(pieces_.x(a) + ra - 0.5 * state.overlap, 0.5 * (pieces_.y(a) + pieces_.y(b)), 0.0),
                        1.0 / ra, 1.0 / rb);
}

bool ContactForceEntry::energiesOn() {
    const kavoro3d::ProcessMechanical* mechanical = kavoro3d::ProcessMechanical::instance();
    return mechanical && mechanical->energyOn();
}

void ContactForceEntry::prepare(HostContact& contact, double timestep) const {
    geometry(contact, false);
    contact.mechanicalModel()->prepare(contact.state(), timestep, energiesOn());
}

void ContactForceEntry::start() {
    const double dt = kavoro3d::Globals::instance()->timestep();
    const bool energies = energiesOn();
    for (std::size_t i = 0; i < contacts_.count(); ++i) {
        HostContact& contact = *contacts_.at(i);
        // Only the model: the relative position stays that of the last law call.
        cmodels3d::ContactModelMechanicalState& state = contact.state();
        state.contact = &contact;
        contact.mechanicalModel()->prepare(state, dt, energies);
    }
}

bool ContactForceEntry::law(HostContact& contact, double dt, bool energies) const {
    geometry(contact, true);
    cmodels3d::ContactModelMechanicalState& state = contact.state();
    // The law runs only while the contact is active (the pieces touch): apart, the pair
    // carries no force and no work is done.
    cmodels3d::ContactModelMechanical* model = contact.mechanicalModel();
    // An inhibited contact is never active and carries no force.
    const bool active = !contact.inhibit() && (model->isActive(state) || contact.alwaysActive());
    contact.setActive(active);
    if (!active) {
        state.force = kavoro3d::DVect3();
        return false;
    }
    // A law that ends the contact's activity in this step (a bond that breaks) still wrote the
    // force of the step, which acts on the pieces.
    if (!model->computeForces(state, dt, energies) && !contact.alwaysActive()) contact.setActive(false);
    return true;
}

void ContactForceEntry::forceDisplacement(const CycleData*) {
    const double dt = kavoro3d::Globals::instance()->timestep();
    const bool energies = energiesOn();
    pieces_.clearForces();
    const std::size_t n = contacts_.count();
    kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    if (!pool || pool->threadCount() < 2 || n < parallelContacts_) {
        for (std::size_t i = 0; i < n; ++i) {
            HostContact& contact = *contacts_.at(i);
            if (!law(contact, dt, energies)) continue;
            const kavoro3d::DVect3& f = contact.state().force;
            pieces_.addForce(contact.end2(), f.x(), f.y());
            pieces_.addForce(contact.end1(), -f.x(), -f.y());
        }
        return;
    }
    // Each contact's law touches only that contact and its model, so the laws run on the
    // pool; the forces then go onto the pieces on this thread in contact order, which keeps
    // every sum as the serial pass makes it.
    // The forces wait in a contiguous list, so that summing them does not visit the
    // contacts again.
    applied_.resize(n);
    AppliedForce* applied = applied_.data();
    pool->parallelFor(n, 0, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t i = begin; i < end; ++i) {
            HostContact& contact = *contacts_.at(i);
            AppliedForce& out = applied[i];
            out.carries = law(contact, dt, energies);
            out.end1 = contact.end1();
            out.end2 = contact.end2();
            out.fx = contact.state().force.x();
            out.fy = contact.state().force.y();
        }
    });
    pool->checkForErrors();
    for (std::size_t i = 0; i < n; ++i) {
        const AppliedForce& f = applied[i];
        if (!f.carries) continue;
        pieces_.addForce(f.end2, f.fx, f.fy);
        pieces_.addForce(f.end1, -f.fx, -f.fy);
    }
}

kavoro::Vector2<double> ContactForceEntry::computeTimestepLimits() {
    double smallest = std::numeric_limits<double>::max();
    const double dt = kavoro3d::Globals::instance()->timestep();
    for (std::size_t i = 0; i < contacts_.count(); ++i) {
        HostContact& contact = *contacts_.at(i);
        const kavoro3d::DVect2 limits = contact.mechanicalModel()->getTimestepLimits(contact.state(), dt);
        smallest = std::min(smallest, limits.y());
    }
    return {0.0, smallest};
}

void ContactForceEntry::computeCurrentEnergies(kavoro3d::EnergyMap* map) {
    const kavoro3d::ProcessMechanical* mechanical = kavoro3d::ProcessMechanical::instance();
    if (!mechanical || !mechanical->energyOn()) return;
    unsigned lastType = 0;
    QHash<unsigned, unsigned> indices; // of the last model type met: contacts mostly share one
    bool known = false;
    for (std::size_t i = 0; i < contacts_.count(); ++i) {
        const cmodels3d::ContactModelMechanical* model = contacts_.at(i)->mechanicalModel();
        const unsigned type = model->getType();
        if (!known || type != lastType) {
            indices = mechanical->cmEnergyIndices(type);
            lastType = type;
            known = true;
        }
        for (auto it = indices.cbegin(); it != indices.cend(); ++it)
            if (kavoro3d::EnergyPartition* partition = map->partition(it.key()))
                partition->addToValue(model->getEnergy(it.value()));
    }
}

HostContactDetect::HostContactDetect(kavoro3d::CMAT& cmat, const QString& type, Kind kind) : type_(type), kind_(kind) {
    connect(this, &ContactDetectBase::typeAdded, &cmat, &kavoro3d::CMAT::addDefaultContactType, Qt::DirectConnection);
    connect(this, &ContactDetectBase::typeRemoved, &cmat, &kavoro3d::CMAT::removeDefaultContactType,
            Qt::DirectConnection);
    connect(&cmat, &kavoro3d::CMAT::modifyDefaultModelRequested, this,
            &HostContactDetect::processModifyDefaultModelRequest, Qt::DirectConnection);
    connect(this, &ContactDetectBase::modifyDefaultModelRequestAccepted, &cmat, &kavoro3d::CMAT::modifyDefaultModel,
            Qt::DirectConnection);
}

void HostContactDetect::processModifyDefaultModelRequest(const QString& type, kavoro3d::CMAT::CMATEntry* entry) {
    // Only the class's own contact type; the offered model must be of the class's kind.
    if (type.compare(type_, Qt::CaseInsensitive) != 0 || !entry || !entry->model) return;
    const bool fits = kind_ == Mechanical ? dynamic_cast<const cmodels3d::ContactModelMechanical*>(entry->model) != nullptr
                                          : dynamic_cast<const cmodels3d::ContactModelThermal*>(entry->model) != nullptr;
    if (!fits) return;
    emit modifyDefaultModelRequestAccepted(type, entry);
}

} // namespace morvanehost
