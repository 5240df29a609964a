#include "hostthermal.h"

#include "hostmodel.h"

#include "contact/cmat.h"
#include "contactmodel/contactmodellist.h"
#include "core/globals.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvanehost {

HostThermalContact::HostThermalContact(quint64 id, unsigned end1, unsigned end2)
    : Contact(id), end1_(end1), end2_(end2) {
    active(true);
}

HostThermalContact::~HostThermalContact() { destroy(); }

void HostThermalContact::link(kavoro3d::Piece* first, kavoro3d::Piece* second) {
    piece1_ = first;
    piece2_ = second;
    initialize(first, second, kavoro3d::DVect3(), true);
}

const void* HostThermalContact::convertToType(kavoro::TType type) const {
    if (type == IContactThermal::typeId) return static_cast<const IContactThermal*>(this);
    if (type == typeId) return static_cast<const kavoro::IThing*>(this);
    return Contact::convertToType(type);
}

void* HostThermalContact::convertToType(kavoro::TType type) {
    return const_cast<void*>(std::as_const(*this).convertToType(type));
}

void HostThermalContact::adopt(cmodels3d::ContactModel* model) {
    model_.reset(model);
    thermal_ = dynamic_cast<cmodels3d::ContactModelThermal*>(model);
    if (model_ && !thermal_) {
        const QString name = model->getName();
        model_.reset();
        throw kavoro::Exception(QStringLiteral("Contact model %1 is not a thermal model."), name);
    }
}

kavoro3d::IContactModel* HostThermalContact::setModel(const kavoro3d::IContactModel* model, bool) {
    if (!model) {
        adopt(nullptr);
        return nullptr;
    }
    const cmodels3d::ContactModel* from = model->getContactModel();
    cmodels3d::ContactModel* copy = from->clone();
    const QStringList names = from->getProperties().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (unsigned i = 1; i <= unsigned(names.size()); ++i) {
        copy->setProperty(i, from->getProperty(i));
        copy->setInheriting(i, from->isInheriting(i));
    }
    adopt(copy);
    return model_.get();
}

void HostThermalContact::archive(kavoro::IArchive& archive, kavoro3d::ContactModelList& list) {
    archive.version(0, "HostThermalContact");
    Contact::archive(archive);
    archive & end1_ & end2_;
    QDataStream& ds = archive.getDataStream();
    double x = position_.x(), y = position_.y(), z = position_.z();
    if (archive.isSave()) {
        ds << x << y << z;
    } else if (archive.isRestore()) {
        ds >> x >> y >> z;
        position_ = kavoro3d::DVect3(x, y, z);
    }
    archive & state_.power & state_.length & state_.temperature1 & state_.temperature2 & state_.temperatureIncrement;
    // A restore hands back a new model built from the record, or null with a warning.
    cmodels3d::ContactModel* model = list.archiveModel(archive, archive.isSave() ? model_.get() : model_.release(), this);
    if (archive.isRestore()) {
        thermal_ = nullptr;
        adopt(model);
    }
}

HostThermalContacts::HostThermalContacts() = default;
HostThermalContacts::~HostThermalContacts() = default;

HostThermalContact* HostThermalContacts::make(unsigned end1, unsigned end2, kavoro3d::CMAT& cmat) {
    auto contact = std::make_unique<HostThermalContact>(nextId_, end1, end2);
    cmat.getModel(contact.get());
    if (!contact->getThermalModel()) return nullptr;
    ++nextId_;
    contacts_.push_back(std::move(contact));
    return contacts_.back().get();
}

HostThermalContact* HostThermalContacts::find(unsigned end1, unsigned end2) const {
    for (const auto& c : contacts_)
        if (c->end1() == end1 && c->end2() == end2) return c.get();
    return nullptr;
}

void HostThermalContacts::clear() {
    contacts_.clear();
    nextId_ = 1;
}

void HostThermalContacts::archiveContacts(kavoro::IArchive& archive, kavoro3d::ContactModelList& list) {
    archive.version(0, "HostThermalContacts");
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        ds << quint64(contacts_.size()) << nextId_;
        for (auto& c : contacts_) c->archive(archive, list);
    } else if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        quint64 n = 0;
        ds >> n >> nextId_;
        kavoro::checkCount(archive, n, 64);
        contacts_.clear();
        for (quint64 i = 0; i < n; ++i) {
            auto contact = std::make_unique<HostThermalContact>(0, 0, 0);
            contact->archive(archive, list);
            kavoro::checkRestore(archive);
            // A contact whose model could not be restored is dropped; the archive warned.
            if (contact->getThermalModel()) contacts_.push_back(std::move(contact));
        }
    }
}

const kavoro::IThing* HostThermalContacts::findWithID(quint64 id) const {
    for (const auto& c : contacts_)
        if (c->getID() == id) return c.get();
    return nullptr;
}

kavoro::IThing* HostThermalContacts::findWithID(quint64 id) {
    return const_cast<kavoro::IThing*>(std::as_const(*this).findWithID(id));
}

namespace {
struct ThermalPosition : kavoro::IContainer::IOpaqueIterator {
    std::size_t index = 0;
};
std::size_t& thermalIndexOf(kavoro::IContainer::IOpaqueIterator* it) { return static_cast<ThermalPosition*>(it)->index; }
} // namespace

kavoro::IContainer::IOpaqueIterator* HostThermalContacts::acquire() const { return new ThermalPosition(); }
void HostThermalContacts::release(IOpaqueIterator* it) const { delete static_cast<ThermalPosition*>(it); }
bool HostThermalContacts::atEnd(IOpaqueIterator* it) const { return thermalIndexOf(it) >= contacts_.size(); }
const kavoro::IThing* HostThermalContacts::get(IOpaqueIterator* it) const {
    const std::size_t i = thermalIndexOf(it);
    return i < contacts_.size() ? contacts_[i].get() : nullptr;
}
kavoro::IThing* HostThermalContacts::get(IOpaqueIterator* it) {
    return const_cast<kavoro::IThing*>(std::as_const(*this).get(it));
}
bool HostThermalContacts::increment(IOpaqueIterator* it) const { return ++thermalIndexOf(it) < contacts_.size(); }
bool HostThermalContacts::copy(IOpaqueIterator* from, IOpaqueIterator* to) const {
    thermalIndexOf(to) = thermalIndexOf(from);
    return true;
}

void ThermalDetectEntry::start() {
    if (on()) detect();
}

void ThermalDetectEntry::detect() {
    const std::size_t n = pieces_.size();
    const double reach = cmat_.maxDetectionDistance();
    const double dt = kavoro3d::Globals::instance()->timestep();
    for (std::size_t i = 0; i < n; ++i) {
        if (pieces_.radius(i) <= 0.0) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (pieces_.radius(j) <= 0.0) continue;
            const double dx = pieces_.x(j) - pieces_.x(i);
            const double gap = std::fabs(dx) - pieces_.radius(i) - pieces_.radius(j);
            if (gap > reach) continue;
            // End 1 is the piece at the smaller x, as for the mechanical contacts.
            const unsigned a = unsigned(dx >= 0.0 ? i : j), b = unsigned(dx >= 0.0 ? j : i);
            if (contacts_.find(a, b)) continue;
            if (HostThermalContact* contact = contacts_.make(a, b, cmat_)) {
                contact->link(pieces_.object(a), pieces_.object(b));
                flow_.prepare(*contact, dt);
            }
        }
    }
}

void ThermalDetectEntry::detection(const CycleData*) { detect(); }

void HeatFlowEntry::geometry(HostThermalContact& contact) const {
    const unsigned a = contact.end1(), b = contact.end2();
    cmodels3d::ContactModelThermalState& state = contact.state();
    state.contact = &contact;
    const double dx = pieces_.x(b) - pieces_.x(a), dy = pieces_.y(b) - pieces_.y(a), dz = pieces_.z(b) - pieces_.z(a);
    state.length = std::sqrt(dx * dx + dy * dy + dz * dz);
    state.temperature1 = pieces_.temperature(a);
    state.temperature2 = pieces_.temperature(b);
    contact.setPosition(kavoro3d::DVect3(0.5 * (pieces_.x(a) + pieces_.x(b)), 0.5 * (pieces_.y(a) + pieces_.y(b)),
                                         0.5 * (pieces_.z(a) + pieces_.z(b))));
}

void HeatFlowEntry::prepare(HostThermalContact& contact, double timestep) const {
    geometry(contact);
    contact.getThermalModel()->prepare(contact.state(), timestep);
}

void HeatFlowEntry::start() {
    if (!on()) return;
    const double dt = kavoro3d::Globals::instance()->timestep();
    for (std::size_t i = 0; i < contacts_.count(); ++i) prepare(*contacts_.at(i), dt);
}

kavoro::Vector2<double> HeatFlowEntry::computeTimestepLimits() {
    // heat_ holds each piece's sum of conductances 1/R here.
    heat_.assign(pieces_.size(), 0.0);
    for (std::size_t i = 0; i < contacts_.count(); ++i) {
        HostThermalContact& contact = *contacts_.at(i);
        geometry(contact);
        const double resistance = contact.getThermalModel()->getThermalResistance() * contact.state().length;
        if (!contact.active() || resistance <= 0.0) continue;
        heat_[contact.end1()] += 1.0 / resistance;
        heat_[contact.end2()] += 1.0 / resistance;
    }
    double smallest = std::numeric_limits<double>::max();
    for (std::size_t p = 0; p < heat_.size(); ++p)
        if (heat_[p] > 0.0 && pieces_.heatCapacity(p) > 0.0) smallest = std::min(smallest, pieces_.heatCapacity(p) / heat_[p]);
    return {0.0, smallest};
}

void HeatFlowEntry::heatFlow(const CycleData*) {
    const double dt = kavoro3d::Globals::instance()->timestep();
    heat_.assign(pieces_.size(), 0.0);
    const std::size_t n = contacts_.count();
    for (std::size_t i = 0; i < n; ++i) {
        HostThermalContact& contact = *contacts_.at(i);
        geometry(contact);
        cmodels3d::ContactModelThermalState& state = contact.state();
        cmodels3d::ContactModelThermal* model = contact.getThermalModel();
        if (!model->isActive(state)) {
            state.power = 0.0;
            continue;
        }
        // A model that conducts nothing leaves the power alone: it is 0 unless the law sets it.
        state.power = 0.0;
        model->computeHeatFlux(state, dt);
        heat_[contact.end1()] -= state.power * dt;
        heat_[contact.end2()] += state.power * dt;
    }
    for (std::size_t p = 0; p < heat_.size(); ++p)
        if (heat_[p] != 0.0) pieces_.addHeat(p, heat_[p]);
}

} // namespace morvanehost
