// The cycle sequence (order of calls, on and always flags, registration and destruction during
// a pass, look-ups and listings), the solve-limit map read from commands, and the energy map.
#include "console.h"
#include "cyclingrecorder.h"

#include "cycling/cyclelist.h"
#include "cycling/cycleoutput.h"
#include "cycling/energymap.h"
#include "cycling/solvelimit.h"
#include "parse/inputstack.h"
#include "parse/parse.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>

#include <functional>
#include <limits>
#include <memory>

namespace {

using namespace moduletest;
using kavoro3d::CycleData;
using kavoro3d::CycleEntry;
using kavoro3d::CycleList;
using kavoro3d::EnergyMap;
using kavoro3d::SolveLimit;
using kavoro3d::SolveLimitMap;
using moduletest::Recorder;

class CyclingTest : public ConsoleTest {
protected:
    CycleData data{*terminal, nullptr};
    QStringList log;
    // Runs one pass and returns the names logged by it (validations left out).
    QStringList pass(CycleList& list) {
        log.clear();
        list.cycle(data);
        QStringList calls;
        for (const QString& s : log)
            if (!s.endsWith(":validate")) calls << s;
        return calls;
    }
};

TEST_F(CyclingTest, ANewListHoldsItsOwnTwoCallsAndIsTheInstance) {
    {
        CycleList list;
        EXPECT_EQ(CycleList::instance(), &list);
        EXPECT_STREQ(list.metaObject()->className(), "didodave::CycleList");
        const auto calls = list.getData(&list);
        ASSERT_EQ(calls.size(), 2);
        EXPECT_EQ(calls[0].point, -10.0);
        EXPECT_STREQ(calls[0].method, "validateAll");
        EXPECT_TRUE(calls[0].always);
        EXPECT_EQ(calls[1].point, 0.0);
        EXPECT_STREQ(calls[1].method, "calculateTimestepAll");
        EXPECT_EQ(list.cycleInfo("validateAll", Qt::CaseSensitive), QStringList{"-10.0000 Cycle List"});
        EXPECT_TRUE(list.cycleInfo("VALIDATEALL", Qt::CaseSensitive).isEmpty());
        EXPECT_EQ(list.cycleInfo("VALIDATEALL", Qt::CaseInsensitive).size(), 1);
    }
    EXPECT_EQ(CycleList::instance(), nullptr);
}

TEST_F(CyclingTest, CallsRunByPointAndLatestFirstAtOnePointHonouringTheFlags) {
    CycleList list;
    Recorder a("A", &log), b("B", &log), c("C", &log), low("low", &log), high("high", &log), off("off", &log),
        offAlways("offAlways", &log);
    for (Recorder* r : {&a, &b, &c}) list.addCall(r, "step", 20.0, false);
    list.addCall(&high, "step", 20.5, false);
    list.addCall(&low, "step", 19.5, false);
    list.addCall(&off, "step", 5.0, false);
    list.addCall(&offAlways, "step", 5.0, true);
    off.setOn(false);
    offAlways.setOn(false);
    EXPECT_EQ(pass(list), QStringList({"offAlways", "low", "C", "B", "A", "high"}));
    EXPECT_EQ(a.sawData, &data);
    // Validation runs once per entry whatever its on flag, at the start of the pass.
    EXPECT_EQ(log.filter(":validate").size(), 7);
    EXPECT_TRUE(log.first().endsWith(":validate"));
    // The same call twice at one point runs twice; a missing slot does nothing.
    list.addCall(&a, "step", 50.0, false);
    list.addCall(&a, "step", 50.0, false);
    list.addCall(&a, "noSuchSlot", 60.0, true);
    EXPECT_EQ(pass(list).count("A"), 3);
    EXPECT_EQ(list.getData(&a).size(), 4);
}

TEST_F(CyclingTest, DestroyedEntriesLeaveTheSequenceEvenDuringAPass) {
    CycleList list;
    auto first = std::make_unique<Recorder>("first", &log);
    auto victim = std::make_unique<Recorder>("victim", &log);
    Recorder last("last", &log);
    list.addCall(first.get(), "step", 10.0, false);
    list.addCall(victim.get(), "step", 11.0, false);
    list.addCall(victim.get(), "step", 40.0, false);
    list.addCall(&last, "step", 12.0, false);
    // The first call destroys the entry due next; the pass goes on with the one after it.
    first->action = [&] { victim.reset(); };
    EXPECT_EQ(pass(list), QStringList({"first", "last"}));
    EXPECT_EQ(list.find("victim", 0.0, false, Qt::CaseSensitive), nullptr);
    // An entry that removes itself while it runs.
    first->action = [&] { first.reset(); };
    EXPECT_EQ(pass(list), QStringList({"first", "last"}));
    EXPECT_EQ(pass(list), QStringList({"last"}));
    EXPECT_EQ(list.getData(&last).size(), 1);
    // An entry registered again after destruction of another at its address is connected again.
    auto again = std::make_unique<Recorder>("again", &log);
    list.addCall(again.get(), "step", 10.0, false);
    again.reset();
    EXPECT_EQ(pass(list), QStringList({"last"}));
}

TEST_F(CyclingTest, CallsAddedDuringAPassRunAtOnceOnlyAboveTheRunningPoint) {
    CycleList list;
    Recorder adder("adder", &log), above("above", &log), same("same", &log), later("later", &log);
    list.addCall(&adder, "step", 20.0, false);
    list.addCall(&later, "step", 30.0, false);
    adder.action = [&] {
        list.addCall(&above, "step", 25.0, false);
        list.addCall(&same, "step", 20.0, false);
        adder.action = nullptr;
    };
    EXPECT_EQ(pass(list), QStringList({"adder", "above", "later"}));
    EXPECT_EQ(pass(list), QStringList({"same", "adder", "above", "later"}));
}

TEST_F(CyclingTest, AnExceptionEndsThePass) {
    CycleList list;
    Recorder thrower("thrower", &log), after("after", &log);
    list.addCall(&thrower, "step", 10.0, false);
    list.addCall(&after, "step", 11.0, false);
    thrower.action = [] { throw kavoro::Exception("stop"); };
    EXPECT_THROW(list.cycle(data), kavoro::Exception);
    EXPECT_FALSE(log.contains("after"));
    thrower.action = nullptr;
    EXPECT_EQ(pass(list), QStringList({"thrower", "after"}));
}

TEST_F(CyclingTest, EntriesAreFoundByNameAndPointsAreReservedByValue) {
    CycleList list;
    Recorder cb("CMCycleEntrySkev", &log), f("f", &log);
    list.addCall(&cb, "step", 41.0, false);
    list.addCall(&f, "step", 7.0, false);
    EXPECT_EQ(list.find("CMCycleEntrySkev", 41.0, false, Qt::CaseSensitive), &cb);
    EXPECT_EQ(list.find("CMCycleEntrySkev", 3.0, false, Qt::CaseSensitive), &cb);
    EXPECT_EQ(list.find("f", 7.0, true, Qt::CaseSensitive), &f);
    EXPECT_EQ(list.find("f", 41.0, true, Qt::CaseSensitive), nullptr);
    EXPECT_EQ(list.find("F", 7.0, true, Qt::CaseSensitive), nullptr);
    EXPECT_EQ(list.find("F", 7.0, true, Qt::CaseInsensitive), &f);
    EXPECT_EQ(list.find("Cycle List", 0.0, false, Qt::CaseSensitive), &list);
    for (double p : {-10.0, 0.0, 10.0, 15.0, 20.0, 30.0, 40.0, 45.0}) EXPECT_TRUE(list.isReserved(p)) << p;
    for (double p : {41.0, 40.0000001, 5.0}) EXPECT_FALSE(list.isReserved(p)) << p;
    int started = 0;
    class Counter : public CycleEntry {
    public:
        Counter(int* s) : CycleEntry(nullptr), s_(s) {}
        QString getName() const override { return "counter"; }
        void start() override { ++*s_; }
        void finish() override { *s_ += 10; }
        int* s_;
    } counter(&started);
    list.addCall(&counter, "none", 1.0, false);
    counter.setOn(false);
    list.startAll();
    list.finishAll();
    EXPECT_EQ(started, 11);
}

// Solve limits read from commands.
class SolveLimitTest : public ConsoleTest {
protected:
    void command(const QString& line) {
        parse.clear();
        parse.addTokens(line, nullptr);
    }
    QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const kavoro::Exception& e) {
            return e.message();
        }
        return "no error";
    }
    kavoro3d::Parse parse{new kavoro3d::InputStack(terminal.get())};
    SolveLimitMap map;
};

TEST_F(SolveLimitTest, OneKeywordReadsItsValueWithinItsRange) {
    EXPECT_EQ(map.getKeywords(), "cycle,age,unbalanced,aratio,mratio,lratio");
    command("100");
    map.setLimit(parse, "cycle");
    const QVariant cycle = map.getLimit("cycle");
    EXPECT_EQ(cycle.metaType(), QMetaType::fromType<qulonglong>());
    EXPECT_EQ(cycle.toULongLong(), 100u);
    command("0");
    EXPECT_TRUE(errorOf([&] { map.setLimit(parse, "cycle"); }).startsWith("Parameter 1 (0) falls outside"));
    EXPECT_EQ(map.cycle(), 100u);
    command("");
    EXPECT_TRUE(errorOf([&] { map.setLimit(parse, "age"); }).startsWith("Missing expected parameter number 1."));
    command("-1");
    EXPECT_TRUE(errorOf([&] { map.setLimit(parse, "age"); }).contains("falls outside of allowed range"));
    command("0");
    map.age(3.0);
    map.setLimit(parse, "age");
    EXPECT_EQ(map.age(), 0.0);
    // The keyword of the one-keyword form is exact: Cycle reads nothing.
    command("7");
    map.setLimit(parse, "Cycle");
    EXPECT_EQ(parse.getToken(), "7");
    EXPECT_EQ(map.cycle(), 100u);
}

TEST_F(SolveLimitTest, AnEmptyKeywordReadsPairsUntilAnotherWord) {
    command("age 10 lratio 0.5 mech");
    map.setLimit(parse, QString());
    EXPECT_EQ(map.age(), 10.0);
    EXPECT_EQ(map.localRatio(), 0.5);
    EXPECT_EQ(parse.getToken(), "mech");
    command("cycle 5000 unbalanced 1e-4 cycle 7");
    map.setLimit(parse, QString());
    EXPECT_EQ(map.cycle(), 7u);
    EXPECT_EQ(map.unbalanced(), 1e-4);
    EXPECT_FALSE(parse.isToken());
    command("x");
    map.setLimit(7, parse);
    EXPECT_EQ(parse.getToken(), "x");
}

TEST_F(SolveLimitTest, LimitsAnswerByPositionAndRegisterNamedLimitsOnce) {
    SolveLimitMap fresh;
    EXPECT_EQ(fresh.getLimit(1u).metaType(), QMetaType::fromType<qulonglong>());
    for (unsigned i = 2; i <= 6; ++i) {
        EXPECT_EQ(fresh.getLimit(i).metaType(), QMetaType::fromType<double>());
        EXPECT_EQ(fresh.getLimit(i).toDouble(), 0.0);
    }
    EXPECT_FALSE(fresh.getLimit(0u).isValid());
    EXPECT_FALSE(fresh.getLimit(7u).isValid());
    EXPECT_FALSE(fresh.getLimit("ages").isValid());
    map.maximumRatio(0.25);
    auto* first = new SolveLimit;
    first->name("strain");
    SolveLimit refused;
    refused.name("strain");
    map.addLimit(first);
    map.addLimit(&refused);
    {
        SolveLimitMap copy(map);
        EXPECT_EQ(copy.maximumRatio(), 0.25);
    }
    // The copy's destruction left the original's limit alone; the map deletes it at its end.
    EXPECT_EQ(first->name(), "strain");
    SolveLimit limit;
    limit.reset();
    EXPECT_FALSE(limit.value().isValid());
    limit.value(5);
    limit.defaultValue(1);
    limit.reset();
    EXPECT_EQ(limit.value().toInt(), 1);
}

class EnergyMapTest : public ::testing::Test {
protected:
    static QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const kavoro::Exception& e) {
            return e.message();
        }
        return "no error";
    }
};

TEST_F(EnergyMapTest, PartitionsKeepIndicesInCreationOrderNeverGivenTwice) {
    EnergyMap map;
    const auto* strain = map.findOrCreatePartition("strain", true, 0.0);
    EXPECT_EQ(strain, map.partition(1u));
    map.findOrCreatePartition("slip work", false, 0.0);
    map.findOrCreatePartition("Strain", true, 0.0);
    EXPECT_EQ(map.indexFromName("slip work"), 2u);
    EXPECT_EQ(map.keywords(), QStringList({"Strain", "slip work", "strain"}));
    EXPECT_EQ(map.indexFromName("none"), 0u);
    EXPECT_TRUE(map.nameFromIndex(0).isEmpty());
    EXPECT_EQ(map.partition(0u), nullptr);
    EXPECT_EQ(errorOf([&] { map.findOrCreatePartition("   ", true, 0.0); }), "Cannot create a partition with no name !");
    map.partition("strain")->value(3.0);
    EXPECT_EQ(map.findOrCreatePartition("strain", true, 5.0)->value(), 3.0);
    EXPECT_EQ(errorOf([&] { map.findOrCreatePartition("strain", false, 0.0); }),
              "A partition with name strain exists with reset enabled");
    EXPECT_EQ(errorOf([&] { map.value("kinetic", true); }), "Energy partition with name kinetic does not exist!");
    EXPECT_EQ(map.getValue("kinetic"), 0.0);
    map.partition("slip work")->value(4.0);
    map.reset(false);
    EXPECT_EQ(map.value("strain", true), 0.0);
    EXPECT_EQ(map.value("slip work", true), 4.0);
    map.reset(true);
    EXPECT_EQ(map.value("slip work", true), 0.0);
    EXPECT_EQ(map.partitions().size(), 3);
    map.clear();
    const auto* kinetic = map.findOrCreatePartition("kinetic", true, 0.0);
    EXPECT_EQ(kinetic, map.partition(4u));
}

TEST_F(EnergyMapTest, CombineAssignsAndCreatesWhileCumulateOnlyAdds) {
    EnergyMap a, b;
    a.findOrCreatePartition("X", true, 2.0);
    b.findOrCreatePartition("X", false, 7.0);
    b.findOrCreatePartition("Y", false, 1.0);
    EnergyMap combined(b), cumulated(b), empty1, empty2;
    combined.combine(&a);
    EXPECT_EQ(combined.value("X", true), 2.0);
    EXPECT_EQ(combined.value("Y", true), 1.0);
    empty1.combine(&a);
    EXPECT_EQ(empty1.value("X", true), 2.0);
    EXPECT_TRUE(empty1.partition("X")->reset());
    cumulated.cumulate(&a);
    EXPECT_EQ(cumulated.value("X", true), 9.0);
    EXPECT_EQ(cumulated.value("Y", true), 1.0);
    empty2.cumulate(&a);
    EXPECT_TRUE(empty2.keywords().isEmpty());
}

TEST_F(EnergyMapTest, ArchiveKeepsIndicesAndTheNextIndex) {
    // Indices 1 to 5 after a clear: the saved indices are 6 to 10 and the next one is 11.
    EnergyMap source;
    for (const char* n : {"a", "b", "c", "d", "e"}) source.findOrCreatePartition(n, false, 0.0);
    source.clear();
    for (const char* n : {"a", "b", "c", "d", "e"}) source.findOrCreatePartition(n, n[0] == 'e', 1.5);
    kavoro::StateArchive save;
    source.archive(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    EnergyMap target;
    target.findOrCreatePartition("old", false, 9.0);
    target.archive(restore);
    EXPECT_EQ(target.keywords(), source.keywords());
    EXPECT_EQ(target.indexFromName("e"), 10u);
    EXPECT_TRUE(target.partition(10u)->reset());
    EXPECT_EQ(target.value("b", true), 1.5);
    EXPECT_EQ(target.partition("old"), nullptr);
    const auto* f = target.findOrCreatePartition("f", false, 0.0);
    EXPECT_EQ(f, target.partition(11u));
}

// A sink that keeps what cycling output it is sent.
class CyclingSink : public kavoro::RecordingOutput {
public:
    void cyclingOutput(unsigned type, const QStringList& list) override { sent.append({type, list}); }
    QList<QPair<unsigned, QStringList>> sent;
};

TEST(CycleOutputTest, ColumnsTakeTheirTitlesWidthsAndTheTerminalGetsEachSend) {
    CyclingSink sink;
    kavoro3d::Terminal terminal(&sink);
    {
        kavoro3d::CycleOutput out(terminal, false);
        EXPECT_TRUE(sink.sent.isEmpty());
        EXPECT_EQ(out.addToHeader("step", 0), 0);
        EXPECT_EQ(out.addToHeader("Time", 12), 1);
        EXPECT_EQ(out.addToHeader("count", -3), 2);
        out.sendHeader();
        ASSERT_EQ(sink.sent.size(), 1);
        EXPECT_EQ(sink.sent[0].first, 0u);
        const QStringList header = sink.sent[0].second;
        EXPECT_EQ(header[0], "step");
        EXPECT_EQ(header[1].size(), 12);
        out.addToData(2, "7");
        out.sendData();
        const QStringList row = sink.sent[1].second;
        ASSERT_EQ(row.size(), 3);
        EXPECT_TRUE(row[0].isNull());
        EXPECT_TRUE(row[1].isNull());
        EXPECT_EQ(row[2].size(), 5);
        // Found ignoring case, but only under the stored (padded) text.
        out.addToData("STEP", "1");
        out.addToData("time", "no");
        out.addToData(1, 0.25);
        out.sendData();
        EXPECT_EQ(sink.sent[2].second[0], "   1");
        EXPECT_EQ(sink.sent[2].second[1].size(), 12);
        EXPECT_EQ(sink.sent[2].second[1].trimmed(), QString::number(0.25, 'e', 5));
        out.clearData();
        out.addToData(0, 4294967295u);
        out.addToData(1, quint64(4294967295u));
        out.sendData();
        EXPECT_EQ(sink.sent[3].second[0], "4294967295");
        EXPECT_EQ(sink.sent[3].second[1].trimmed(), "4294967295");
        out.setHeader({});
        EXPECT_TRUE(sink.sent.last().second.isEmpty());
    }
    EXPECT_EQ(sink.sent.last().first, 2u);
    EXPECT_TRUE(sink.sent.last().second.isEmpty());
    { kavoro3d::CycleOutput quiet(terminal, {"a"}, true); }
    EXPECT_EQ(sink.sent[sink.sent.size() - 2].first, 0u);
    EXPECT_EQ(sink.sent.last().second, QStringList{"quiet"});
}

} // namespace
