// The shared behaviour of contact-model bases: name lookups, event callback ids and the
// raising of events, and the timestep limit from the effective stiffness.

#include "tamblin005_64/contactmodel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using cmodels3d::ContactModelMechanicalState;

// A mechanical model with fixed effective stiffnesses that raises its second event on every
// computeForces call with the value it is given.
class SpringModel : public cmodels3d::ContactModelMechanical {
public:
    SpringModel(double kn, double ks) : kn_(kn), ks_(ks) {}
    QString getName() const override { return QStringLiteral("Spring"); }
    unsigned getMinorVersion() const override { return 3; }
    // The empty third entry still takes a position, so Fric is property 4 rather than 3. It also
    // gives the lookup of an empty name something it could wrongly match.
    QString getProperties() const override { return QStringLiteral("kn,ks,,Fric"); }
    QVariant getProperty(unsigned, const kavoro3d::IContact*) const override { return QVariant(); }
    bool isPropertyGlobal(unsigned) const override { return true; }
    bool setProperty(unsigned, const QVariant&, kavoro3d::IContact*) override { return false; }
    void restoreProperty(unsigned, const QVariant&, int) override {}
    QString getMethods() const override { return QStringLiteral("stretch,squeeze"); }
    QString getEnergies() const override { return QStringLiteral("e_one,e_two"); }
    QString getEvents() const override { return QStringLiteral("first,second"); }
    cmodels3d::ContactModel* clone() const override { return new SpringModel(0.0, 0.0); }
    bool isActive(const ContactModelMechanicalState&) const override { return true; }
    bool updateInheritedProperty(const QString&, const kavoro3d::IContactMechanical*) override { return false; }
    bool prepare(ContactModelMechanicalState&, double, bool) override { return true; }
    bool computeForces(ContactModelMechanicalState&, double, bool) override {
        // Event positions count from 0, unlike property positions, so 1 is "second". The contact
        // is null here, yet it still takes the first place in the argument list, ahead of the
        // value.
        raiseEvent(1, nullptr, {value_});
        return true;
    }
    // The base getTimestepLimits reads the stiffnesses through this virtual call, so the
    // constructor arguments alone steer the limit.
    kavoro3d::DVect2 getEffectiveTranslationalStiffness() const override { return {kn_, ks_}; }
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new SpringModel(0.0, 0.0); }

    int value_ = 7;

private:
    double kn_;
    double ks_;
};

// The sink has to guard itself, as models may raise events from several threads. The test bodies
// read the list without this lock, which relies on computeForces being called on the test's own
// thread.
std::mutex eventsMutex;
std::vector<std::pair<int, QVariantList>> events;

// EventSink is a plain function pointer and can carry no captured state, so the record lives at
// namespace scope.
void recordEvent(int id, const QVariantList& arguments) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.emplace_back(id, arguments);
}

class ContactModelBase : public ::testing::Test {
protected:
    // Both the list and the sink outlive a single test; without the clear, events of an earlier
    // test would spoil the counts.
    void SetUp() override {
        events.clear();
        cmodels3d::ContactModel::setEventSink(&recordEvent);
    }
    void TearDown() override { cmodels3d::ContactModel::setEventSink(nullptr); }
};

TEST_F(ContactModelBase, NamesAreFoundByOneBasedPositionWithTheAskedCase) {
    SpringModel model(1.0, 1.0);
    // Each row gives the expected position in the three lists, 0 meaning absent. "e_on" is a mere
    // prefix of "e_one" and must not match.
    struct Case {
        const char* name;
        Qt::CaseSensitivity cs;
        unsigned property, method, energy;
    } cases[] = {
        {"kn", Qt::CaseSensitive, 1, 0, 0},       {"KS", Qt::CaseInsensitive, 2, 0, 0},
        {"KS", Qt::CaseSensitive, 0, 0, 0},       {"fric", Qt::CaseSensitive, 0, 0, 0},
        {"fric", Qt::CaseInsensitive, 4, 0, 0},   {"", Qt::CaseInsensitive, 0, 0, 0},
        {"squeeze", Qt::CaseSensitive, 0, 2, 0},  {"E_TWO", Qt::CaseInsensitive, 0, 0, 2},
        {"e_on", Qt::CaseInsensitive, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(model.getPropertyIndex(name, c.cs), c.property) << c.name;
        EXPECT_EQ(model.isProperty(name, c.cs), c.property) << c.name;
        EXPECT_EQ(model.isMethod(name, c.cs), c.method) << c.name;
        EXPECT_EQ(model.isEnergy(name, c.cs), c.energy) << c.name;
    }
}

TEST_F(ContactModelBase, AnEventIsRaisedOnlyWithACallbackIdAndCarriesTheContactFirst) {
    SpringModel model(1.0, 1.0);
    ContactModelMechanicalState state;
    EXPECT_EQ(model.getEventVal(1), -1);
    model.computeForces(state, 1.0, false);
    EXPECT_TRUE(events.empty());

    model.setEventVal(1, 42);
    // Any negative id means no callback, but it is stored as given: -5 reads back as -5, not as
    // -1.
    model.setEventVal(0, -5);
    EXPECT_EQ(model.getEventVal(1), 42);
    EXPECT_EQ(model.getEventVal(0), -5);
    model.value_ = 3;
    model.computeForces(state, 1.0, false);
    // An assertion rather than an expectation, because the lines below index into the list and
    // must not run when it is empty.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, 42);
    ASSERT_EQ(events[0].second.size(), 2);
    EXPECT_STREQ(events[0].second[0].typeName(), "kavoro::TPtr<kavoro::IThing>");
    EXPECT_EQ(events[0].second[1].toInt(), 3);

    // A negative id detaches the callback again, so the next call leaves the count at 1.
    model.setEventVal(1, -1);
    model.computeForces(state, 1.0, false);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ContactModelBase, TimestepLimitFollowsTheLargerEffectiveStiffness) {
    ContactModelMechanicalState state;
    state.inertialMass = 2.0;
    // The normal stiffness is the larger here: sqrt(2 / 8) = 0.5. In the next case the shear
    // stiffness decides: sqrt(2 / 50) = 0.2.
    EXPECT_DOUBLE_EQ(SpringModel(8.0, 2.0).getTimestepLimits(state, 1.0).y(), std::sqrt(2.0 / 8.0));
    EXPECT_DOUBLE_EQ(SpringModel(2.0, 50.0).getTimestepLimits(state, 1.0).y(), std::sqrt(2.0 / 50.0));
    EXPECT_EQ(SpringModel(2.0, 50.0).getTimestepLimits(state, 1.0).x(), 0.0);
    EXPECT_EQ(SpringModel(0.0, 0.0).getTimestepLimits(state, 1.0).y(), DBL_MAX);
    state.inertialMass = 0.0;
    // The plain formula would give sqrt(0 / 8) = 0 and forbid any step, so zero mass must count as
    // no limit.
    EXPECT_EQ(SpringModel(8.0, 2.0).getTimestepLimits(state, 1.0).y(), DBL_MAX);
}

TEST_F(ContactModelBase, BaseFormsAnswerTheirDefaults) {
    SpringModel model(1.0, 1.0);
    // The base setEnergy has an empty body, so the 5.0 is dropped and the energy reads 0.0.
    model.setEnergy(1, 5.0);
    EXPECT_EQ(model.getEnergy(1), 0.0);
    EXPECT_FALSE(model.isEnergyActive());
    EXPECT_EQ(model.getArchiveVersion(), 116);
    // ContactModel is the second base of ContactModelMechanical, so its address can differ from
    // that of the whole object; the cast makes the adjustment.
    EXPECT_EQ(model.getContactModel(), static_cast<cmodels3d::ContactModel*>(&model));
    EXPECT_FALSE(model.isSliding());
    EXPECT_FALSE(model.isBonded());
    EXPECT_TRUE(model.isOKToDelete());
    EXPECT_EQ(cmodels3d::ContactModel::getMajorVersion(), 1u);
}

} // namespace
