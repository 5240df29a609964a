/*
 * Gives contact models their common behaviour: name lookups in comma-separated lists, a type
 * number hashed from the name, event dispatch and default timestep limits. An event is delivered
 * only when two things are in place: an id stored per model through setEventVal, and the one sink
 * that setEventSink sets for all models. Without either, raiseEvent returns silently.
 */
#include "tamblin005_64/contactmodel.h"

#include <QStringList>

#include <atomic>
#include <cfloat>
#include <cmath>

namespace cmodels3d {

namespace {

std::atomic<ContactModel::EventSink> sink_{nullptr};

// The thing-pointer type is known by the name Skev scripts see it under.
const int thingPointerType = [] {
    return qRegisterMetaType<kavoro::TPtr<kavoro::IThing>>("kavoro::TPtr<kavoro::IThing>");
}();

} // namespace

// The result is 1-based so that 0 can mean "not found": "b" in "a,b,c" gives 2. Parts are not
// trimmed, so a space after a comma becomes part of the name.
unsigned indexInList(const QString& list, const QString& name, Qt::CaseSensitivity cs) {
    // Splitting an empty list yields one empty part, which an empty name would otherwise match as
    // 1.
    if (name.isEmpty()) return 0;
    const QStringList parts = list.split(QLatin1Char(','));
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].compare(name, cs) == 0) return unsigned(i + 1);
    return 0;
}

ContactModel::ContactModel() { (void)thingPointerType; }
ContactModel::~ContactModel() = default;

unsigned ContactModel::getType() const {
    // FNV-1a over the UTF-16 code units of the name.
    quint32 hash = 2166136261u;
    for (const QChar c : getName()) {
        // XOR before multiply is what makes this the 1a variant; swapping the steps, or renaming a
        // model, changes its type number.
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash;
}

unsigned ContactModel::getMajorVersion() { return 1; }

void ContactModel::setEventSink(EventSink sink) { sink_.store(sink); }
ContactModel::EventSink ContactModel::eventSink() { return sink_.load(); }

unsigned ContactModel::getPropertyIndex(const QString& name, Qt::CaseSensitivity cs) const {
    return indexInList(getProperties(), name, cs);
}

void ContactModel::setEventVal(unsigned position, int id) {
    // Gaps are filled with -1, the "no event" id: setting position 2 first leaves 0 and 1 at -1.
    if (position >= eventIds_.size()) eventIds_.resize(position + 1, -1);
    eventIds_[position] = id;
}

int ContactModel::getEventVal(unsigned position) const {
    return position < eventIds_.size() ? eventIds_[position] : -1;
}

unsigned ContactModel::isProperty(const QString& name, Qt::CaseSensitivity cs) const {
    return indexInList(getProperties(), name, cs);
}
unsigned ContactModel::isMethod(const QString& name, Qt::CaseSensitivity cs) const {
    return indexInList(getMethods(), name, cs);
}
unsigned ContactModel::isEnergy(const QString& name, Qt::CaseSensitivity cs) const {
    return indexInList(getEnergies(), name, cs);
}

void ContactModel::restoreEnergy(unsigned i, double value, int) {
    activateEnergy();
    setEnergy(i, value);
}

void ContactModel::raiseEvent(unsigned position, const kavoro::IThing* contact,
                              std::initializer_list<int> values) const {
    const int id = getEventVal(position);
    if (id < 0) return;
    // Loaded once, so the null test and the call use the same pointer even if the sink is replaced
    // meanwhile.
    const EventSink sink = sink_.load();
    if (!sink) return;
    QVariantList arguments;
    arguments.reserve(qsizetype(values.size() + 1));
    // The contact always comes first, followed by the integers in the order given.
    arguments.append(QVariant::fromValue(kavoro::TPtr<kavoro::IThing>{const_cast<kavoro::IThing*>(contact)}));
    for (int v : values) arguments.append(QVariant(v));
    sink(id, arguments);
}

ContactModelMechanical::ContactModelMechanical() = default;
ContactModelMechanical::~ContactModelMechanical() = default;

DVect2 ContactModelMechanical::getTimestepLimits(const ContactModelMechanicalState& state, double) const {
    const DVect2 k = getEffectiveTranslationalStiffness();
    const double stiffness = std::max(k.x(), k.y());
    // Without stiffness or mass there is no limit, and the division below is avoided. Otherwise
    // mass 4 and stiffness 100 give 0.2.
    if (stiffness <= 0.0 || state.inertialMass <= 0.0) return DVect2(0.0, DBL_MAX);
    return DVect2(0.0, std::sqrt(state.inertialMass / stiffness));
}

ContactModelThermal::ContactModelThermal() = default;
ContactModelThermal::~ContactModelThermal() = default;

DVect2 ContactModelThermal::getTimestepLimits(const ContactModelThermalState&, double) const {
    return DVect2(0.0, DBL_MAX);
}

} // namespace cmodels3d
