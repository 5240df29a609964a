/*
 * Makes thermal contacts between near pieces, moves heat through them and passes their temperature
 * changes on to the mechanical contacts. Detection creates a contact and has the flow entry fill
 * its state and prepare its model before use. The heat step reads temperatures from the piece
 * store, gathers the flows per piece and only then writes them back. The coupling step looks up
 * the mechanical contact of the same pair in a table indexed like the thermal container, so that
 * table must be rebuilt when either container changes.
 */
#include "hostthermal.h"

#include "hostcontacts.h"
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
    : HostPairContact(id, end1, end2) {}

// Called here, while the object is still a complete HostThermalContact, so virtual calls made
// during the clean-up still reach this class.
HostThermalContact::~HostThermalContact() { destroy(); }

QString HostThermalContact::refusal() { return QStringLiteral("Contact model %1 is not a thermal model."); }

// The casts matter: with several base classes, an interface may lie at another address than the
// object, and a void pointer loses that offset. The caller must cast the result back to exactly
// the type it asked for.
const void* HostThermalContact::convertToType(kavoro::TType type) const {
    if (type == IContactThermal::typeId) return static_cast<const IContactThermal*>(this);
    if (type == typeId) return static_cast<const kavoro::IThing*>(this);
    return Contact::convertToType(type);
}

void* HostThermalContact::convertToType(kavoro::TType type) {
    // Goes through the const overload so that the type list exists once; without as_const this
    // function would call itself without end.
    return const_cast<void*>(std::as_const(*this).convertToType(type));
}

kavoro3d::IContactModel* HostThermalContact::setModel(const kavoro3d::IContactModel* model, bool) {
    if (!model) {
        adopt(nullptr, refusal());
        return nullptr;
    }
    // A model replacing another takes over that one's state through the thermal interface.
    replace(cloneWithSettings(model), refusal(),
            [](cmodels3d::ContactModelThermal& next, cmodels3d::ContactModelThermal& old) { next.takeOverState(&old); });
    // The contact's own model is returned, not the one passed in, which serves only as the
    // pattern.
    return model_.get();
}

void HostThermalContact::notify(int code, const QVariant& value) {
    notifyModel<kavoro3d::IContactThermal>(code, value, this);
}

void HostThermalContact::archive(kavoro::IArchive& archive, kavoro3d::ContactModelList& list) {
    archive.version(0, "HostThermalContact");
    Contact::archive(archive);
    // The remap pass only ties the restored group slots and extra values to their objects.
    if (archive.isRemap()) return;
    // The order from here on is the record's layout: ends, position, heat state, model. Saving and
    // restoring share these lines, so a field that is moved or added changes both.
    archive & end1_ & end2_;
    QDataStream& ds = archive.getDataStream();
    // The position passes through plain doubles: a save writes them, and a restore overwrites them
    // before building the vector again.
    double x = position_.x(), y = position_.y(), z = position_.z();
    if (archive.isSave()) {
        ds << x << y << z;
    } else if (archive.isRestore()) {
        ds >> x >> y >> z;
        position_ = kavoro3d::DVect3(x, y, z);
    }
    archive & state_.power & state_.length & state_.temperature1 & state_.temperature2 & state_.temperatureIncrement;
    // A restore hands back a new model built from the record, or null with a warning.
    archiveModel(archive, list, refusal());
}

HostThermalContacts::HostThermalContacts() : HostContactContainer("HostThermalContacts") {}
HostThermalContacts::~HostThermalContacts() = default;

void ThermalDetectEntry::start() {
    if (on()) detect();
}

// Can be repeated at any time: a pair that already has a contact is skipped, so only new
// neighbours cost anything. Contacts are not removed here when pieces move apart.
void ThermalDetectEntry::detect() {
    const double dt = kavoro3d::Globals::instance()->timestep();
    sweep_.forEachPairWithin(pieces_, cmat_.maxDetectionDistance(), [&](unsigned a, unsigned b) {
        if (contacts_.find(a, b)) return;
        // A null result means that the pair gets no contact; it will be tried again at the next
        // detection.
        if (HostThermalContact* contact = contacts_.make(a, b, cmat_)) {
            contact->link(pieces_.object(a), pieces_.object(b));
            flow_.prepare(*contact, dt);
        }
    });
}

void ThermalDetectEntry::detection(const CycleData*) { detect(); }

// Refreshes what follows from the pieces and leaves power and temperatureIncrement alone. Centres
// at (0, 0, 0) and (3, 4, 0) give a length of 5 and a position of (1.5, 2, 0). Index 1 of the
// temperatures belongs to end1 and index 2 to end2, which fixes the sign of the flow.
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
    // Must come first, since the model is given this state and would otherwise see the length and
    // temperatures of an earlier moment.
    geometry(contact);
    contact.getThermalModel()->prepare(contact.state(), timestep);
}

void HeatFlowEntry::start() {
    // A restore or a new model between two runs may leave the numbers of contacts as they were.
    findTwins();
    if (!on()) return;
    const double dt = kavoro3d::Globals::instance()->timestep();
    for (std::size_t i = 0; i < contacts_.count(); ++i) prepare(*contacts_.at(i), dt);
}

// For example, a resistance of 2 per length over a length of 0.5 gives R = 1; a piece of heat
// capacity 3 with two such contacts has a conductance sum of 2 and a limit of 3 / 2 = 1.5. The
// smallest such value over the pieces counts.
kavoro::Vector2<double> HeatFlowEntry::computeTimestepLimits() {
    // heat_ holds each piece's sum of conductances 1/R here.
    heat_.assign(pieces_.size(), 0.0);
    for (std::size_t i = 0; i < contacts_.count(); ++i) {
        HostThermalContact& contact = *contacts_.at(i);
        geometry(contact);
        const double resistance = contact.getThermalModel()->getThermalResistance() * contact.state().length;
        // Contacts without resistance are left out, which also avoids a division by zero.
        if (!contact.active() || resistance <= 0.0) continue;
        heat_[contact.end1()] += 1.0 / resistance;
        heat_[contact.end2()] += 1.0 / resistance;
    }
    // Stays at the largest double when no piece both conducts and has a heat capacity, so that
    // heat flow then sets no practical limit.
    double smallest = std::numeric_limits<double>::max();
    for (std::size_t p = 0; p < heat_.size(); ++p)
        if (heat_[p] > 0.0 && pieces_.heatCapacity(p) > 0.0) smallest = std::min(smallest, pieces_.heatCapacity(p) / heat_[p]);
    return {0.0, smallest};
}

// Works in two passes: the first only sums heat per piece, the second changes temperatures.
// Writing inside the first loop would let later contacts see temperatures already changed in this
// step and make the result depend on contact order.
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
        // Positive power runs from end1 to end2: a power of 10 over a step of 0.1 takes 1 from
        // end1 and gives 1 to end2, so each contact conserves heat.
        heat_[contact.end1()] -= state.power * dt;
        heat_[contact.end2()] += state.power * dt;
    }
    for (std::size_t p = 0; p < heat_.size(); ++p)
        if (heat_[p] != 0.0) pieces_.addHeat(p, heat_[p]);
}

// Sorts the mechanical contacts by piece pair and searches that list for each thermal contact,
// which avoids comparing every contact with every other.
void HeatFlowEntry::findTwins() {
    struct Pair {
        unsigned lower, upper;
        HostContact* contact;
        bool operator<(const Pair& o) const { return lower < o.lower || (lower == o.lower && upper < o.upper); }
    };
    std::vector<Pair> pairs;
    pairs.reserve(mechanical_.count());
    for (std::size_t i = 0; i < mechanical_.count(); ++i) {
        HostContact* c = mechanical_.at(i);
        // The two kinds may name their ends in opposite order; putting the smaller number first
        // makes 7-3 and 3-7 the same key (3, 7).
        pairs.push_back({std::min(c->end1(), c->end2()), std::max(c->end1(), c->end2()), c});
    }
    std::sort(pairs.begin(), pairs.end());
    twins_.assign(contacts_.count(), nullptr);
    for (std::size_t i = 0; i < contacts_.count(); ++i) {
        const HostThermalContact& c = *contacts_.at(i);
        const Pair key{std::min(c.end1(), c.end2()), std::max(c.end1(), c.end2()), nullptr};
        const auto found = std::lower_bound(pairs.begin(), pairs.end(), key);
        // lower_bound gives the first pair not below the key, which may be a different pair, so
        // equality must be tested. Without a match the entry stays null.
        if (found != pairs.end() && found->lower == key.lower && found->upper == key.upper) twins_[i] = found->contact;
    }
    // These counts record what the table was built for; thermalCoupling() compares them to notice
    // added contacts.
    twinsOfThermal_ = contacts_.count();
    twinsOfMechanical_ = mechanical_.count();
}

void HeatFlowEntry::thermalCoupling(const CycleData*) {
    const double dt = kavoro3d::Globals::instance()->timestep();
    // Must precede the loop: twins_[i] is read by thermal contact index, and a contact made since
    // the last search would lie beyond the table's end.
    if (twinsOfThermal_ != contacts_.count() || twinsOfMechanical_ != mechanical_.count()) findTwins();
    const std::size_t n = contacts_.count();
    for (std::size_t i = 0; i < n; ++i) {
        HostThermalContact& contact = *contacts_.at(i);
        cmodels3d::ContactModelThermalState& state = contact.state();
        if (state.temperatureIncrement == 0.0) continue;
        HostContact* twin = twins_[i];
        if (twin && twin->hasModel()) {
            cmodels3d::ContactModelMechanicalState& mechanical = twin->state();
            // A copy taken before the call, because the model changes the force in place and only
            // the difference may be passed on.
            const kavoro3d::DVect3 before = mechanical.force;
            if (twin->mechanicalModel()->thermalCoupling(&mechanical, &state, &contact, dt)) {
                // The forces of the step are on the pieces already: the change joins them.
                const kavoro3d::DVect3 change = mechanical.force - before;
                // If the force goes from (5, 0, 0) to (7, 0, 0), end2 receives +2 and end1
                // receives -2 in x. Adding the whole new force would count the first 5 twice.
                pieces_.addForce(twin->end2(), change.x(), change.y());
                pieces_.addForce(twin->end1(), -change.x(), -change.y());
            }
        }
        // The change is offered once, whether a model takes it or not: a bond installed later
        // starts from the temperature it meets.
        state.temperatureIncrement = 0.0;
    }
}

} // namespace morvanehost
