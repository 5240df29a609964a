#pragma once
// What the contact-model tests share: a mechanical contact between two pieces whose local axes
// (the normal their first axis), pieces' properties, end curvatures and overlap the test sets;
// the events the models raise, kept for the test to read; and the message of a thrown
// Exception.

#include "contact/contact.h"

#include "ostrel005_64/exception.h"

#include <QMap>
#include <QVariantList>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace modeltest {

class MechanicalContact : public kavoro3d::Contact, public kavoro3d::IContactMechanical {
public:
    explicit MechanicalContact(double c1 = 1.0, double c2 = 1.0) : curvature1(c1), curvature2(c2) {}

    QString getTypeName() const override { return QStringLiteral("MechanicalContact"); }
    kavoro::Axes3D getLocalAxes() const override { return axes; }
    kavoro3d::DVect3 getPosition() const override { return {}; }
    kavoro3d::DVect3 getNormal() const override { return axes.e1(); }
    const kavoro::IThing* getDataOwner() const override { return this; }
    kavoro::IThing* getDataOwner() override { return this; }
    const void* convertToType(kavoro::TType type) const override {
        if (type == IContactMechanical::typeId) return static_cast<const IContactMechanical*>(this);
        return Contact::convertToType(type);
    }
    void* convertToType(kavoro::TType type) override {
        if (type == IContactMechanical::typeId) return static_cast<IContactMechanical*>(this);
        return Contact::convertToType(type);
    }
    const kavoro::IThing* getContactThing() const override { return this; }
    QVariant getEndProperty(int end, const QString& name) const override {
        return (end == 1 ? end1 : end2).value(name);
    }
    double getEndCurvature(int end) const override { return end == 1 ? curvature1 : curvature2; }
    double getOverlap() const override { return overlap; }
    kavoro3d::DVect3 getForce() const override { return {}; }
    kavoro3d::DAVect3 getMoment() const override { return {}; }

    kavoro::Axes3D axes;                // the global frame: normal along x
    QMap<QString, QVariant> end1, end2; // the pieces' properties
    double overlap = 0.0;
    double curvature1, curvature2;
};

// The events raised since the last clearRaisedEvents(), as (callback id, arguments: the
// contact, then the event's values).  recordRaisedEvent is the models' event sink; it guards
// the log, since models of different contacts raise events from several threads.
inline std::mutex raisedEventsMutex;
inline std::vector<std::pair<int, QVariantList>> raisedEventLog;

inline void recordRaisedEvent(int id, const QVariantList& arguments) {
    std::lock_guard<std::mutex> lock(raisedEventsMutex);
    raisedEventLog.emplace_back(id, arguments);
}

inline void clearRaisedEvents() {
    std::lock_guard<std::mutex> lock(raisedEventsMutex);
    raisedEventLog.clear();
}

inline std::vector<std::pair<int, QVariantList>> raisedEvents() {
    std::lock_guard<std::mutex> lock(raisedEventsMutex);
    return raisedEventLog;
}

// (callback id, the event's first value) of each raised event.
inline std::vector<std::pair<int, int>> raisedValues() {
    std::vector<std::pair<int, int>> values;
    for (const auto& [id, arguments] : raisedEvents()) values.emplace_back(id, arguments.value(1).toInt());
    return values;
}

// The message of the Exception call throws; empty when it throws none.
inline QString thrownMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return QString();
}

} // namespace modeltest
