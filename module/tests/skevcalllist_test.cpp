// The Skev call list: callbacks at cycle points, on container signals, on contact-model events
// and on general events; their reset, archive, re-binding and listing.
#include "console.h"

#include "contact/contactdata.h"
#include "contact/contactmodelevents.h"
#include "contact/contactmodule.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellinearcbond.h"
#include "contactmodel/contactmodellist.h"

#include "cycling/cyclelist.h"
#include "parse/inputstack.h"
#include "parse/parseskev.h"
#include "skev/skevcalllist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QCoreApplication>

#include <functional>

namespace callbacktest {

using namespace moduletest;
using kavoro::Exception;
using kavoro3d::CycleList;
using kavoro3d::SkevCallList;
using kavoro3d::SkevProxy;
using Signal = SkevCallList::ContainerSignal;

template <typename F>
QString messageOf(F f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// Records what the call list tells the contact models.
class ModelEvents : public kavoro3d::ISkevCMEventTarget {
public:
    QStringList told;
    void setModelEventVal(const QString& model, int event, int value) override {
        told << QStringLiteral("%1/%2=%3").arg(model).arg(event).arg(value);
    }
    void setContactEventVals(const QVector<QPair<QString, int>>& pairs, int value) override {
        told << QStringLiteral("contacts(%1)=%2").arg(pairs.size()).arg(value);
    }
};

class SkevCallListTest : public ConsoleTest {
protected:
    SkevCallListTest() {
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        proxy = std::make_unique<SkevProxy>();
        cycles = std::make_unique<CycleList>();
        calls = std::make_unique<SkevCallList>();
        run("global hits, last");
        run("hits = 0");
    }
    ~SkevCallListTest() override {
        if (calls) calls->reset();
        calls.reset();
        cycles.reset();
        proxy.reset();
    }

    kavoro::ISkev* skev() { return SkevProxy::instance(); }
    void run(const QString& line) { kavoro3d::skevInlineCommand(line, parse); }
    kavoro::ISkevSymbol* define(const QString& name, const QStringList& args, QStringList body) {
        body << "end";
        kavoro3d::TempSkevIO io(parse, body);
        return skev()->defineFunction(name, args, &io, &io);
    }
    QString global(const QString& name) { return skev()->findSymbol(name)->getValue()->toQString(); }
    void cycle() { cycles->cycle(kavoro3d::CycleData(*terminal, nullptr)); }
    QString listing() {
        screen.text.clear();
        calls->printSkevCall(*terminal);
        return shown();
    }

    std::unique_ptr<SkevProxy> proxy;
    kavoro3d::ParseSkev parse{new kavoro3d::InputStack(terminal.get())};
    std::unique_ptr<CycleList> cycles;
    std::unique_ptr<SkevCallList> calls;
};

QByteArray saved(const std::function<void(kavoro::IArchive&)>& routine) {
    kavoro::StateArchive save;
    routine(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);
    return buffer.data();
}

void restored(const QByteArray& bytes, const std::function<void(kavoro::IArchive&)>& routine) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    routine(restore);
    restore.remap();
    routine(restore);
    restore.endRemap();
}

TEST_F(SkevCallListTest, EventNamesComeInEventIndexOrder) {
    EXPECT_EQ(calls->getRegEvents(), "");
    Signal a, b, c;
    calls->registerCMSkevCallEvent("m1", "y", 0);
    calls->registerCMSkevCallEvent("m1", "x", 1);
    EXPECT_EQ(calls->getRegEvents(), "x,y");
    calls->registerGESkevCallEvent("poke");
    // An empty first name registers only the second event; a known name gains the signal.
    calls->registerSkevCallEvent(&a, "", &b, "second");
    calls->registerSkevCallEvent(&c, "second", nullptr, "ignored");
    EXPECT_EQ(calls->getRegEvents(), "second,x,y,poke");
    EXPECT_EQ(messageOf([&] { calls->registerGESkevCallEvent("poke"); }),
              "General SkevCall Event with name poke already registered");

    // A function attached to the event runs on each of its signals, and not on the skipped one.
    auto* f = define("f", {"p"}, {"hits = hits + 1"});
    calls->addSkevCallEvent(0, f);
    a.execute(nullptr, nullptr);
    b.execute(nullptr, nullptr);
    c.execute(nullptr, nullptr);
    EXPECT_EQ(global("hits"), "2");
    calls->reset();
    b.execute(nullptr, nullptr);
    EXPECT_EQ(global("hits"), "2");
    EXPECT_EQ(calls->getRegEvents(), "second,x,y,poke");
}

TEST_F(SkevCallListTest, ContainerCallbacksAttachTwiceAndDetachOnce) {
    Signal added;
    calls->registerSkevCallEvent(&added, "added", nullptr, QString());
    auto* f = define("f", {"p"}, {"hits = hits + 1", "last = p"});
    calls->addSkevCallEvent(0, f);
    calls->addSkevCallEvent(0, f);
    added.execute(nullptr, nullptr);
    EXPECT_EQ(global("hits"), "2");
    EXPECT_EQ(global("last"), "Pointer(null)");
    calls->removeSkevCallEvent(0, f);
    added.execute(nullptr, nullptr);
    EXPECT_EQ(global("hits"), "3");
    // Binding again leaves a bound container callback as it is.
    calls->reinstateSkevCalls();
    added.execute(nullptr, nullptr);
    EXPECT_EQ(global("hits"), "4");
    EXPECT_EQ(added.connectionCount(), 1u);
    EXPECT_EQ(messageOf([&] { calls->addSkevCallEvent(1, f); }), "There is no SKEV call event 1.");
}

TEST_F(SkevCallListTest, CycleCallbacksRunAtTheirPointAndAreFoundByName) {
    auto* f = define("f", {}, {"hits = hits + 1"});
    auto* g = define("g", {}, {"last = hits"});
    // g at 35 runs after f at 30 whatever the order of addition.
    calls->addSkevCallCycle("35", g);
    calls->addSkevCallCycle("40.0", f);
    calls->addSkevCallCycle("40.0", f);
    calls->addSkevCallCycle("abc", f);
    cycle();
    EXPECT_EQ(global("hits"), "3");
    EXPECT_EQ(global("last"), "1");   // after the call at 0 (abc), before the two at 40
    EXPECT_NE(cycles->find("f", 0.0, true, Qt::CaseSensitive), nullptr);

    calls->removeSkevCallCycle("40.0", f);
    cycle();
    EXPECT_EQ(global("hits"), "5");
    // Another text of the same point deletes the entry and keeps the pair.
    calls->removeSkevCallCycle("40", f);
    cycle();
    EXPECT_EQ(global("hits"), "6");
    using Pairs = QVector<QPair<QString, QString>>;
    EXPECT_EQ(calls->getSkevCalls(), (Pairs{{"35", "g"}, {"40.0", "f"}, {"abc", "f"}}));
    calls->reset();
    cycle();
    EXPECT_EQ(global("hits"), "6");
    EXPECT_TRUE(calls->getSkevCalls().isEmpty());
}

TEST_F(SkevCallListTest, ContactModelOccurrencesRunAfterForceDisplacement) {
    ModelEvents models;
    calls->setContactModelEvents(&models);
    calls->registerCMSkevCallEvent("linear", "slide_change", 1);
    calls->registerCMSkevCallEvent("bonded", "slide_change", 0);
    calls->registerCMSkevCallEvent("bonded", "bond_change", 1);
    auto* f = define("f", {"a"}, {"hits = hits + 1", "last = a[2]"});
    auto* g = define("g", {}, {"hits = hits + 10"});
    const int slide = 1, bond = 0; // names in order: bond_change, slide_change
    calls->addSkevCallEvent(slide, f);
    EXPECT_EQ(models.told, (QStringList{"linear/1=0", "bonded/0=0", "contacts(2)=0"}));
    EXPECT_NE(cycles->find("CMCycleEntrySkev", 0.0, false, Qt::CaseSensitive), nullptr);
    calls->addSkevCallEvent(bond, g);

    // The queue index each model was told stays that of its event.
    calls->setCMSkevCallArguments({QVariant(), QVariant(7)}, 0);
    calls->setCMSkevCallArguments({QVariant(), QVariant(8)}, 0);
    calls->setCMSkevCallArguments({}, 1);
    cycle();
    EXPECT_EQ(global("hits"), "12");
    EXPECT_EQ(global("last"), "8");
    cycle();
    EXPECT_EQ(global("hits"), "12");   // the queues were emptied

    // Any detachment drops every queued occurrence; the last one tells the models -1 and
    // deletes the cycle entry.
    calls->setCMSkevCallArguments({QVariant(), QVariant(9)}, 0);
    models.told.clear();
    calls->removeSkevCallEvent(bond, g);
    EXPECT_EQ(models.told, (QStringList{"bonded/1=-1", "contacts(1)=-1"}));
    cycle();
    EXPECT_EQ(global("hits"), "12");
    calls->removeSkevCallEvent(slide, f);
    EXPECT_EQ(cycles->find("CMCycleEntrySkev", 0.0, false, Qt::CaseSensitive), nullptr);
    calls->addSkevCallEvent(slide, f);
    EXPECT_NE(cycles->find("CMCycleEntrySkev", 0.0, false, Qt::CaseSensitive), nullptr);
    // A reset tells every registered model that nothing listens any more.
    models.told.clear();
    calls->reset();
    EXPECT_EQ(models.told, (QStringList{"bonded/1=-1", "linear/1=-1", "bonded/0=-1"}));
    EXPECT_EQ(cycles->find("CMCycleEntrySkev", 0.0, false, Qt::CaseSensitive), nullptr);
    calls->setContactModelEvents(nullptr);
}

TEST_F(SkevCallListTest, ArchivedCallbacksAreBoundAgainOnRemap) {
    Signal added;
    calls->registerSkevCallEvent(&added, "added", nullptr, QString());
    calls->registerGESkevCallEvent("poke");
    calls->registerGESkevCallEvent("quiet");
    auto* f = define("f", {"p"}, {"hits = hits + 1"});
    calls->addSkevCallCycle("abc", f);
    calls->addSkevCallEvent(0, f);
    calls->addSkevCallEvent(1, f);
    const QString before = listing();
    const auto both = [&](kavoro::IArchive& a) {
        skev()->archive(a);
        calls->archive(a);
    };
    const QByteArray bytes = saved(both);
    const QByteArray callsOnly = saved([&](kavoro::IArchive& a) { calls->archive(a); });

    calls->reset();
    EXPECT_EQ(listing(), "            Name Position\n            ---- --------------------\n");
    // Restored callbacks wait for the interpreter's remap pass to bind them.
    restored(bytes, both);
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(saved(both), bytes);
    cycle();
    added.execute(nullptr, nullptr);
    calls->executeGeneralEvent("poke", {QVariant(1)});
    EXPECT_EQ(global("hits"), "3");

    // A function the interpreter no longer knows, and a general event no longer registered.
    calls.reset();
    calls = std::make_unique<SkevCallList>();
    const QByteArray empty = saved([&](kavoro::IArchive& a) { calls->archive(a); });
    restored(empty, [&](kavoro::IArchive& a) { calls->archive(a); });
    EXPECT_EQ(messageOf([&] { calls->reinstateSkevCalls(); }), "no error");
    restored(callsOnly, [&](kavoro::IArchive& a) { calls->archive(a); });
    EXPECT_EQ(messageOf([&] { calls->reinstateSkevCalls(); }),
              "There is a problem reloading the General Events related skev calls!");
    calls->reset();
    restored(callsOnly, [&](kavoro::IArchive& a) { calls->archive(a); });
    calls->getSkevCalls()[0].second = "gone";
    EXPECT_EQ(messageOf([&] { calls->reinstateSkevCalls(); }), "A skev symbol has not been restored.");
}

TEST_F(SkevCallListTest, ListingWidensToTheLongestNameUpToForty) {
    auto* f = define("f", {}, {"f = 1"});
    const QString longName(50, QLatin1Char('n'));
    auto* g = define(longName, {}, {"hits = 1"});
    calls->addSkevCallCycle("40.0", f);
    calls->addSkevCallCycle("10", g);
    EXPECT_EQ(listing(), "            Name" + QString(36, ' ') + " Position\n" + "            ----" +
                             QString(36, '-') + " --------------------\n" + "            f" + QString(39, ' ') +
                             " 40.0\n" + "            " + longName + " 10\n");
    EXPECT_EQ(screen.requests.mid(screen.requests.size() - 2), (QStringList{"on:SKEV Symbols", "off"}));
}

// A model list registers the events of each model it takes, by the model's name and the event's
// position in the model's list; a model it refuses registers nothing.
TEST_F(SkevCallListTest, AModelListRegistersTheEventsOfEachModelItTakes) {
    ModelEvents models;
    calls->setContactModelEvents(&models);
    kavoro3d::ContactModelList list;
    list.add(new kavoro3d::ContactModelLinear(), false);
    list.add(new kavoro3d::ContactModelLinearCBond(), false);
    EXPECT_EQ(list.add(new kavoro3d::ContactModelLinear(), false), nullptr);
    const QStringList names = calls->getRegEvents().split(',');
    const int slide = int(names.indexOf("slide_change"));
    ASSERT_GE(slide, 0);
    EXPECT_GE(names.indexOf("bond_change"), 0);
    calls->addSkevCallEvent(slide, define("f", {"a"}, {"hits = hits + 1"}));
    EXPECT_EQ(models.told, (QStringList{"Linear/0=0", "LinearCBond/1=0", "contacts(2)=0"}));
    calls->reset();
    calls->setContactModelEvents(nullptr);
}

// A Linear model that starts sliding raises "slide_change" through the models' event sink;
// the function attached to it runs once after force-displacement with the slide state.
TEST_F(SkevCallListTest, SlideChangeOfALinearModelReachesItsFunction) {
    kavoro3d::ContactModule module;
    kavoro3d::ContactData* data = kavoro3d::ContactData::instance();
    data->findOrRegisterClass("mechanical");
    data->cmlist("mechanical")->add(new kavoro3d::ContactModelLinear(), false);
    {
        kavoro3d::ContactModelEvents events(*calls, *data, "mechanical");
        EXPECT_EQ(cmodels3d::ContactModel::eventSink(), &kavoro3d::ContactModelEvents::forward);
        const QStringList names = calls->getRegEvents().split(',');
        const int slide = int(names.indexOf("slide_change"));
        ASSERT_GE(slide, 0);
        const cmodels3d::ContactModel* prototype = data->cmlist("mechanical")->find("Linear", Qt::CaseSensitive);
        EXPECT_LT(prototype->getEventVal(0), 0);   // nothing listens yet

        auto* f = define("f", {"a"}, {"hits = hits + 1", "last = a[2]"});
        calls->addSkevCallEvent(slide, f);
        ASSERT_GE(prototype->getEventVal(0), 0);

        kavoro3d::ContactModelLinear model;
        model.setEventVal(0, prototype->getEventVal(0));
        model.setProperty(model.getPropertyIndex("kn"), 1.0e6);
        model.setProperty(model.getPropertyIndex("ks"), 1.0e6);
        model.setProperty(model.getPropertyIndex("fric"), 0.5);
        cmodels3d::ContactModelMechanicalState state;
        state.overlap = 1.0e-3;
        state.relativeTranslationalIncrement = kavoro3d::DVect3(0.0, -1.0e-3, 0.0);
        model.computeForces(state, 1.0, false);
        ASSERT_TRUE(model.isSliding());
        model.computeForces(state, 1.0, false);   // still sliding: no second occurrence
        EXPECT_EQ(global("hits"), "0");           // queued until the cycle runs them
        cycle();
        EXPECT_EQ(global("hits"), "1");
        EXPECT_EQ(global("last"), "0");

        // Detaching tells the prototype nothing listens any more.
        calls->removeSkevCallEvent(slide, f);
        EXPECT_LT(prototype->getEventVal(0), 0);
    }
    EXPECT_EQ(cmodels3d::ContactModel::eventSink(), nullptr);
}

} // namespace callbacktest
