// Processes: timestep limits in their modes, switches, timestep keywords, the kinds' stop test
// and status columns, the process list's combinations and archive, and the model timestep
// that a cycle pass takes from them.
#include "console.h"

#include "core/globals.h"
#include "cycling/cyclelist.h"
#include "cycling/processkinds.h"
#include "cycling/processlist.h"
#include "contact/contact.h"
#include "contact/contactmodule.h"
#include "contactmodel/contactmodellinear.h"
#include "parse/inputstack.h"
#include "parse/parse.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QSignalSpy>

#include <functional>
#include <limits>

namespace {

using namespace moduletest;
using kavoro3d::CycleData;
using kavoro3d::CycleEntry;
using kavoro3d::CycleList;
using kavoro3d::Process;
using kavoro3d::ProcessFluid;
using kavoro3d::ProcessList;
using kavoro3d::ProcessMechanical;
using kavoro3d::ProcessThermal;
using kavoro3d::SolveLimitMap;
using Limits = kavoro::Vector2<double>;
// Checks how processes turn the limits of their cycle entries into a timestep, a stop decision and
// printed status, first on single processes and then through a process list and a cycle list
// together. Limiter feeds in known limits and measures, and command() fills the parser that the
// keyword calls read from. ModelTimestepTest adds the lists and the globals that hold the
// resulting step. The last tests cover contact model energies, with a small container of contacts
// standing in for real ones. Doubles are mostly compared exactly, so expected values are written
// to round as the computed ones do.
constexpr double dmax = std::numeric_limits<double>::max();

// An entry with fixed timestep limits, force-balance measures and an energy.
class Limiter : public CycleEntry {
public:
    Limiter(const QString& name, Limits limits) : CycleEntry(nullptr), name_(name), limits(limits) {}
    QString getName() const override { return name_; }
    Limits computeTimestepLimits() override { return limits; }
    void computeCurrentSolveLimits(SolveLimitMap* m) const override {
        m->unbalanced(unbalanced);
        m->averageRatio(averageRatio);
        m->maximumRatio(maximumRatio);
    }
    void computeCurrentEnergies(kavoro3d::EnergyMap* m) override {
        // The value is added to the partition, not assigned. Repeated updates stay at one entry's
        // energy because the partition is created as one that resets.
        m->findOrCreatePartition("kinetic", true, 0.0)->addToValue(energy);
    }
    QString name_;
    Limits limits;
    double unbalanced = 0.0, averageRatio = 0.0, maximumRatio = 0.0, energy = 0.0;
};

// Turns a thrown message into a plain string, so that success and failure can be compared in the
// same way, also from a table. Exceptions of other types pass through and fail the test.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return "no error";
}

class ProcessTest : public ConsoleTest {
protected:
    void command(const QString& line) {
        // Tokens that an earlier command left unread are dropped first, so that a later getToken()
        // check sees this line's tokens. An empty line therefore leaves the parser with nothing to
        // read.
        parse.clear();
        parse.addTokens(line, nullptr);
    }
    kavoro3d::Parse parse{new kavoro3d::InputStack(terminal.get())};
};

TEST_F(ProcessTest, TimestepLimitsFollowTheModeFactorAndMaximum) {
    struct Case {
        const char* what;
        unsigned mode;
        double maximum;
        double given;
        bool entries;
        Limits expected;
    };
    // With both entries the lower limits combine to their maximum, 1.0e-4, and the upper ones to
    // their minimum, 2.0e-3. The default factor 0.8 makes that 1.6e-3, which a maximum of 1.0e-3
    // then cuts. The factor touches the upper limit alone, and where no entry sets a limit the
    // maximum is used unscaled.
    const Case cases[] = {
        {"automatic: factor, then maximum", 0, 1.0e-3, dmax, true, {1.0e-4, 1.0e-3}},
        {"automatic: factor alone", 0, dmax, dmax, true, {1.0e-4, 2.0e-3 * 0.8}},
        {"automatic, nothing limits: the maximum, no factor", 0, 5.0e-2, dmax, false, {0.0, 5.0e-2}},
        {"automatic, defaults", 0, dmax, dmax, false, {0.0, dmax}},
        {"fixed: the given step whatever the entries", 1, 1.0e-6, 3.0e-2, true, {0.0, 3.0e-2}},
        {"scaled: neither factor nor maximum", 2, 1.0e-6, 1.0, true, {1.0e-4, 2.0e-3}},
    };
    for (const Case& c : cases) {
        // The process is declared before its entries and so is destroyed after them: entries that
        // go out of scope still find the registry they are listed in.
        ProcessMechanical p;
        Limiter a("a", {0.0, 2.0e-3}), b("b", {1.0e-4, 5.0e-3}), off("off", {0.0, 1.0e-9});
        if (c.entries) {
            p.addCycleEntry(&a);
            p.addCycleEntry(&b);
        }
        p.addCycleEntry(&off);
        // Switched off after it is added, because adding an entry sets its switch to match the
        // process. Were it still on, its 1.0e-9 would be the smallest upper limit and would change
        // the automatic and scaled cases.
        off.setOn(false);
        p.setDTCalcMode(c.mode);
        p.setMaxTimestep(c.maximum);
        p.setGivenTimestep(c.given);
        const Limits got = p.computeTimestepLimits();
        EXPECT_EQ(got.x(), c.expected.x()) << c.what;
        EXPECT_EQ(got.y(), c.expected.y()) << c.what;
        // The fixed mode leaves the stored limits as they were.
        EXPECT_EQ(p.timestepLimits().y(), c.mode == 1 ? dmax : c.expected.y()) << c.what;
    }
}

TEST_F(ProcessTest, IncompatibleEntryLimitsNameTheProcessAndKeepTheStoredLimits) {
    ProcessMechanical p;
    // The combined lower limit 2.0e-3 lies above the combined upper limit 1.0e-3, so no step suits
    // both entries. The exception leaves before anything is stored. With the first entry off, the
    // second alone gives 1.0e-3 times 0.8.
    Limiter a("a", {2.0e-3, dmax}), b("b", {0.0, 1.0e-3});
    p.addCycleEntry(&a);
    p.addCycleEntry(&b);
    EXPECT_EQ(errorOf([&] { p.computeTimestepLimits(); }),
              "Incompatible timestep requirements accross active modules in Process mechanical !");
    EXPECT_EQ(p.timestepLimits().y(), dmax);
    a.setOn(false);
    EXPECT_EQ(p.computeTimestepLimits().y(), 0.8e-3);
}

TEST_F(ProcessTest, SwitchesEmitOnChangeAndEntriesFollowInUse) {
    ProcessThermal p;
    EXPECT_FALSE(p.inUse());
    EXPECT_EQ(p.safetyFactor(), 0.8);
    QSignalSpy factor(&p, &Process::safetyFactorChanged), configured(&p, &Process::configuredChanged);
    p.setSafetyFactor(1.5);
    // The factor is held between the double epsilon and 1: 1.5 becomes 1.0 and 0.0 becomes about
    // 2.2e-16. The second 0.0 ends at the value already held, so two signals come from three
    // calls.
    EXPECT_EQ(p.safetyFactor(), 1.0);
    p.setSafetyFactor(0.0);
    EXPECT_EQ(p.safetyFactor(), 2.220446049250313e-16);
    p.setSafetyFactor(0.0);
    EXPECT_EQ(factor.count(), 2);
    // Switching off a process that is not yet configured throws. Once it is configured, the same
    // call returns quietly and changes nothing, hence one signal for the three calls below.
    EXPECT_EQ(errorOf([&] { p.setConfigured(false); }), "Cannot configure off a process !");
    p.setConfigured(true);
    p.setConfigured(true);
    p.setConfigured(false);
    EXPECT_EQ(configured.count(), 1);
    EXPECT_TRUE(p.configured());

    Limiter e("e", {0.0, 1.0});
    p.addCycleEntry(&e);
    EXPECT_FALSE(e.on());
    p.setOn(true);
    // An entry runs when its process is in use, which takes both the on switch and the active
    // switch; one of them is not enough.
    EXPECT_FALSE(e.on());
    p.setActive(true);
    EXPECT_TRUE(e.on());
    // An entry registered under a taken name replaces the first; destroying either later
    // leaves the registry right.
    auto* replaced = new Limiter("e", {0.0, 1.0});
    p.addCycleEntry(replaced);
    p.addCycleEntry(&e);
    // By now the name belongs to the first entry again. Deleting the replaced one must compare the
    // object and not just the name, or it would take the live entry out of the registry.
    delete replaced;
    EXPECT_EQ(p.getAllCycleEntryNames(), QStringList{"e"});
    {
        Limiter gone("gone", {0.0, 1.0e-9});
        p.addCycleEntry(&gone);
    }
    EXPECT_EQ(p.getAllCycleEntryNames(), QStringList{"e"});
    // The remaining entry's upper limit of 1.0 times the smallest factor gives the factor itself.
    // Had the destroyed entry stayed registered, its 1.0e-9 would have made the result far
    // smaller.
    EXPECT_EQ(p.computeTimestepLimits().y(), 2.220446049250313e-16);
    p.resetModel();
    EXPECT_FALSE(p.active());
    // A reset gives 0.5 here, not the 0.8 that a newly built process starts with.
    EXPECT_EQ(p.safetyFactor(), 0.5);
    ProcessMechanical m;
    m.resetModel();
    EXPECT_TRUE(m.inUse());
    EXPECT_TRUE(m.configured());
    EXPECT_EQ(m.substep(), 100u);
    EXPECT_EQ(m.getShortName(), "mech");
}

// Outside code finds a process's interface through the meta-object, and its setters and
// solve limits reach the process with the process's own signals.
TEST_F(ProcessTest, TheInterfaceFoundThroughTheMetaObjectDrivesTheProcess) {
    ProcessThermal p;
    QObject* object = &p;
    // qobject_cast finds an interface that is not a QObject class only if the process declares it
    // to the meta-object system; otherwise the result is null and the test stops at the assertion.
    kavoro3d::IProcess* face = qobject_cast<kavoro3d::IProcess*>(object);
    ASSERT_EQ(face, static_cast<kavoro3d::IProcess*>(&p));
    QSignalSpy given(&p, &Process::givenTimestepChanged), on(&p, &Process::onChanged),
        active(&p, &Process::activeChanged), factor(&p, &Process::safetyFactorChanged);
    Limiter e("e", {0.0, 1.0});
    p.addCycleEntry(&e);
    face->setActive(true);
    face->setOn(true);
    EXPECT_TRUE(e.on());
    face->setGivenTimestep(0.25);
    face->setDTCalcMode(1);
    // A factor of 2.0 is cut to 1.0, which still differs from the initial 0.8, so the signal is
    // counted once.
    face->setSafetyFactor(2.0);
    face->setDTCalcInt(3);
    face->setSubstep(4);
    face->setSlave(true);
    face->setEnergyOn(true);
    face->setMaxTimestep(0.5);
    EXPECT_EQ(given.count(), 1);
    EXPECT_EQ(on.count(), 1);
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(factor.count(), 1);
    EXPECT_EQ(face->getSafetyFactor(), 1.0);
    // Mode 1 takes the given step as it is: neither the entry's upper limit of 1.0 nor the maximum
    // of 0.5 plays a part.
    EXPECT_EQ(p.computeTimestepLimits().y(), 0.25);
    EXPECT_EQ(face->getDTCalcInt(), 3u);
    EXPECT_EQ(face->getSubstep(), 4u);
    EXPECT_TRUE(face->getSlave());
    EXPECT_TRUE(p.energyOn());
    EXPECT_EQ(face->getMaxTimestep(), 0.5);
    command("cycle 5 age 2");
    face->setTargetSolveLimits(parse, QString());
    EXPECT_EQ(face->getTargetSolveLimits()->getLimit("cycle").toULongLong(), 5u);
    EXPECT_EQ(face->getTargetSolveLimits()->getLimit("age").toDouble(), 2.0);
}

TEST_F(ProcessTest, TimestepKeywordsSetModesAndReportWhatTheyRead) {
    ProcessMechanical p;
    // Starts at a value that no keyword would report, to show that "auto" leaves the count alone.
    // "fix" then sets it to 1 instead of adding to it.
    unsigned consumed = 7;
    command("");
    EXPECT_TRUE(p.setTimestepKeyword(parse, &consumed, "auto"));
    EXPECT_EQ(consumed, 7u);
    command("2e-3");
    EXPECT_TRUE(p.setTimestepKeyword(parse, &consumed, "fix"));
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(p.givenTimestep(), 2e-3);
    EXPECT_EQ(p.getDTCalcMode(), 1.0);
    command("0");
    EXPECT_TRUE(errorOf([&] { p.setTimestepKeyword(parse, &consumed, "dtcalc"); }).contains("falls outside"));
    EXPECT_FALSE(p.setTimestepKeyword(parse, &consumed, "fixed"));
    // With an empty keyword the process reads keywords from the parser itself. It takes "maximum"
    // and "safetyfactor" with their values and stops at the first word it does not know, which
    // stays for the caller. The result is false, as these two do not choose a mode.
    command("maximum 1e-2 safetyfactor 0.5 mechanical");
    consumed = 0;
    EXPECT_FALSE(p.setTimestepKeyword(parse, &consumed, QString()));
    EXPECT_EQ(p.maxTimestep(), 1e-2);
    EXPECT_EQ(p.safetyFactor(), 0.5);
    EXPECT_EQ(parse.getToken(), "mechanical");
    command("auto");
    EXPECT_TRUE(p.setTimestepKeyword(parse, &consumed, QString()));
    EXPECT_EQ(p.getDTCalcMode(), 0.0);
    EXPECT_EQ(p.givenTimestep(), dmax);
    // dscale: mode 2 with the value read, or 1 when none follows.
    command("0.5");
    consumed = 0;
    EXPECT_FALSE(p.setTimestepKeyword(parse, &consumed, "dscale"));
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(p.givenTimestep(), 0.5);
    EXPECT_EQ(p.dtCalcMode(), 2u);
    // The next token is not a number, so it is left in place and the scale falls back to 1, with
    // no token counted as consumed.
    command("auto");
    consumed = 0;
    p.setTimestepKeyword(parse, &consumed, "dscale");
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(p.givenTimestep(), 1.0);
    EXPECT_EQ(parse.getToken(), "auto");
    EXPECT_FALSE(ProcessFluid().getTimestepKeywords().contains("dscale"));
}

TEST_F(ProcessTest, TheStopTestNeedsEverySetLimitMet) {
    ProcessMechanical p;
    Limiter e("e", {0.0, 1.0});
    p.addCycleEntry(&e);
    p.resetTargetSolveLimits();
    p.resetCurrentSolveLimits();
    EXPECT_EQ(p.getLimitsMet(), QStringList{"No Limits set in mechanical Process"});
    EXPECT_EQ(p.getCycleStatusHeader().size(), 4);
    command("cycle 100 age 2.5");
    p.setTargetSolveLimits(parse, QString());
    // A hundred steps of 0.02 meet the cycle limit but bring the age to about 2.0, below 2.5, so
    // nothing is reported. The extra step of 0.5 meets the age limit too, at cycle 101.
    for (int i = 0; i < 100; ++i) p.incrementTime(0.02);
    EXPECT_TRUE(p.getLimitsMet().isEmpty());
    p.incrementTime(0.5);
    EXPECT_EQ(p.getLimitsMet(),
              QStringList({"Cycle limit of 100 met in mechanical process.", "Age limit of 2.5 met in mechanical process."}));
    // Without this reset the cycle and age targets would stay set and take part in the tests
    // below.
    p.resetTargetSolveLimits();
    command("unbalanced 1e-4 aratio 1e-3");
    p.setTargetSolveLimits(parse, QString());
    e.averageRatio = 5e-4;
    e.unbalanced = 2e-4;
    EXPECT_TRUE(p.getLimitsMet().isEmpty());
    // A measure equal to its limit counts as met. The changed field reaches the stop test without
    // a cycle in between, and the messages come in a fixed order, not the order of the command.
    e.unbalanced = 1e-4;
    EXPECT_EQ(p.getLimitsMet(), QStringList({"Average Ratio limit of 0.001 met in mechanical process.",
                                             "Unbalanced limit of 0.0001 met in mechanical process."}));
    // Columns: header and status fields of equal widths; cycles since the reset first.
    const QStringList header = p.getCycleStatusHeader(), status = p.getCycleStatus();
    // Four columns are there whatever is set; the unbalanced and average ratio targets add one
    // each.
    ASSERT_EQ(header.size(), 6);
    ASSERT_EQ(status.size(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(header[i].size(), status[i].size()) << header[i].toStdString();
    EXPECT_EQ(header[0], "mech Cyc");
    EXPECT_EQ(header[4], "   mech A.Rat.");
    // The reset clears the count in the first column but not the total in the second: 101 earlier
    // steps and one more give 1 and 102.
    p.resetCurrentSolveLimits();
    p.incrementTime(0.1);
    EXPECT_EQ(p.getCycleStatus()[0], "       1");
    EXPECT_EQ(p.getCycleStatus()[1], "       102");
}

TEST_F(ProcessTest, EnergiesAndTablesPrintInTheirColumns) {
    ProcessMechanical p;
    Limiter e("e", {0.0, 1.0});
    e.energy = 2.5;
    p.addCycleEntry(&e);
    p.printEnergies(*terminal);
    EXPECT_EQ(shown(), "         Energy tracing is currently:   off\n"
                       "         Energies :       Name           Value Reset\n"
                       "                    ---------- --------------- -----\n");
    screen.text.clear();
    // Updating twice shows that the value is replaced, since a running sum would print 5.0. The
    // partition appears although tracing is off, because the update is called directly here.
    p.updateEnergies();
    p.updateEnergies();
    p.printEnergies(*terminal);
    EXPECT_TRUE(shown().endsWith("                       kinetic  2.50000000e+00  true\n")) << shown().toStdString();
}

// A kind with two properties, that records the position each lookup reaches it with.
class PropertyProcess : public ProcessMechanical {
public:
    // Mutable because the const lookup records into it. The start value -1 tells a lookup that was
    // not made from one that arrived with 0, the position of an unknown name.
    mutable int asked = -1;
    QVariant given;
    QStringList getAllProperties() const override { return {"alpha", "beta"}; }
    QVariant getPropertyFromIndex(int index) const override {
        asked = index;
        // Ten times the position, so that the value returned shows which property was reached.
        return index > 0 ? QVariant(index * 10) : QVariant();
    }
    bool setPropertyFromIndex(int index, const QVariant& value) override {
        asked = index;
        given = value;
        return index > 0;
    }
};

TEST_F(ProcessTest, PropertiesAreFoundByTheirPositionAmongTheNames) {
    PropertyProcess p;
    const struct {
        const char* name;
        // Positions count from 1 in the order of getAllProperties(). "Beta" gets 0 because names
        // are matched by case, and that 0 is still passed on to the index methods, which must
        // refuse it.
        int position;
    } cases[] = {{"alpha", 1}, {"beta", 2}, {"Beta", 0}, {"gamma", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(p.getProperty(c.name), c.position ? QVariant(c.position * 10) : QVariant()) << c.name;
        EXPECT_EQ(p.asked, c.position) << c.name;
        EXPECT_EQ(p.setProperty(c.name, QVariant(7)), c.position > 0) << c.name;
        EXPECT_EQ(p.asked, c.position) << c.name;
        EXPECT_EQ(p.given, QVariant(7));
    }
    // The three kinds have none.
    ProcessThermal thermal;
    EXPECT_TRUE(thermal.getAllProperties().isEmpty());
    EXPECT_FALSE(thermal.getProperty("alpha").isValid());
    EXPECT_FALSE(thermal.setProperty("alpha", QVariant(1)));
}

// A cycle list and a process list holding the three kinds, as the host makes them.
class ModelTimestepTest : public ProcessTest {
protected:
    ModelTimestepTest() {
        mechanical = processes.add(new ProcessMechanical);
        thermal = processes.add(new ProcessThermal);
        processes.add(new ProcessFluid);
    }
    // The model timestep lives in the globals, as in the host.
    kavoro3d::Globals globals;
    CycleList cycles;
    ProcessList processes;
    Process* mechanical = nullptr;
    Process* thermal = nullptr;
    CycleData data{*terminal, nullptr};
};

TEST_F(ModelTimestepTest, EachPassTakesTheUpperLimitAndAdvancesTheAgeByIt) {
    EXPECT_EQ(processes.allProcessNames(), QStringList({"fluid", "mechanical", "thermal"}));
    EXPECT_EQ(processes.extensionIndex("thermal"), 1u);
    EXPECT_EQ(errorOf([&] { processes.add(new ProcessFluid(&processes)); }), "Process fluid has already been added!");
    // Nothing bounds the step yet.
    EXPECT_EQ(errorOf([&] { cycles.cycle(data); }), "Unable to determine a valid timestep.");
    EXPECT_EQ(mechanical->cycles(), 0u);
    Limiter spring("spring", {0.0, 1.0e-3});
    mechanical->addCycleEntry(&spring);
    for (int i = 0; i < 3; ++i) cycles.cycle(data);
    EXPECT_EQ(globals.timestep(), 0.8e-3);
    EXPECT_EQ(mechanical->cycles(), 3u);
    // Written as a repeated sum because the age is built up step by step and compared exactly;
    // three times 0.8e-3 could round differently.
    EXPECT_EQ(mechanical->age(), 0.8e-3 + 0.8e-3 + 0.8e-3);
    // The thermal process is not in use: it neither limits nor ages.
    Limiter heat("heat", {0.0, 1.0e-9});
    thermal->addCycleEntry(&heat);
    cycles.cycle(data);
    EXPECT_EQ(thermal->cycles(), 0u);
    // In use, a lower limit above the other process's upper one admits no step.
    thermal->setActive(true);
    thermal->setOn(true);
    // The thermal lower limit of 1.0e-2 lies above the mechanical upper limit of 0.8e-3. The
    // failed pass leaves the model timestep at its last good value.
    heat.limits = {1.0e-2, dmax};
    EXPECT_EQ(errorOf([&] { cycles.cycle(data); }), "Incompatible timestep requirements accross active processes!");
    EXPECT_EQ(globals.timestep(), 0.8e-3);
    heat.limits = {0.0, dmax};
    // The largest step accepted lies from 1e153 up to somewhere below 2e153. Fixed mode hands the
    // value through unscaled, so the bound is tested directly, and the refused step does not
    // replace the accepted one.
    const struct {
        double fixed;
        const char* error;
    } bounds[] = {{1e153, "no error"}, {2e153, "Unable to determine a valid timestep."}};
    for (const auto& b : bounds) {
        mechanical->setGivenTimestep(b.fixed);
        mechanical->setDTCalcMode(Process::Fixed);
        EXPECT_EQ(errorOf([&] { cycles.cycle(data); }), b.error) << b.fixed;
    }
    EXPECT_EQ(globals.timestep(), 1e153);
}

TEST_F(ModelTimestepTest, MastersStopTogetherAndSlavesNeverHoldBack) {
    // Runs while thermal is not in use, so its targets are passed over. The column count at the
    // end depends on this order.
    processes.resetAllTargetLimits();
    EXPECT_EQ(processes.getLimitsMet(), QStringList{"No Limits set in mechanical Process"});
    thermal->setActive(true);
    thermal->setOn(true);
    command("cycle 2");
    thermal->setTargetSolveLimits(parse, QString());
    Limiter spring("spring", {0.0, 1.0});
    mechanical->addCycleEntry(&spring);
    cycles.cycle(data);
    // Thermal is a master with one of its two cycles done, so it holds the list back, although
    // mechanical alone would already report that it has no limits. As a slave it no longer counts.
    EXPECT_TRUE(processes.getLimitsMet().isEmpty());
    thermal->setSlave(true);
    EXPECT_EQ(processes.getLimitsMet(), QStringList{"No Limits set in mechanical Process"});
    EXPECT_NO_THROW(processes.checkSettings());
    mechanical->setSlave(true);
    static_cast<Process*>(processes.process("fluid"))->setSlave(true);
    // With all three processes made slaves there is no master left to decide when to stop.
    EXPECT_EQ(errorOf([&] { processes.checkSettings(); }), "Inconsistent master/slave process relationship !");
    // Mechanical's reset targets give four columns; thermal's targets, never reset, hold 0.0
    // in every measure and so give all eight.
    EXPECT_EQ(processes.getCycleStatusHeader().size(), 12);
}

TEST_F(ModelTimestepTest, CommandsReachTheNamedAndTheActiveProcesses) {
    command("nothing");
    processes.processConfigureCommand(parse);
    EXPECT_EQ(parse.getToken(), "nothing");
    // Mechanical came configured (index -1 kept); thermal gets the next index above it.
    command("thermal mechanical thermal");
    processes.processConfigureCommand(parse);
    EXPECT_EQ(thermal->extensionIndex(), 0);
    EXPECT_EQ(output.texts(kavoro::RecordingOutput::Kind::Information).count("Process thermal configured"), 2);
    // Energy: the leading boolean defaults to true for all in use, then per named process.
    command("mechanical off");
    processes.processEnergyCommand(parse);
    EXPECT_FALSE(mechanical->energyOn());
    command("");
    processes.processEnergyCommand(parse);
    EXPECT_TRUE(mechanical->energyOn());
    EXPECT_FALSE(thermal->energyOn());
    // A keyword of two active processes reaches both with the same value; dscale only mechanical.
    thermal->setActive(true);
    // Being active is enough to receive timestep keywords, even though thermal is not on. Words
    // before a process name go to the active processes, and those after it to the named one, so
    // the factor 0.25 leaves mechanical at 0.8.
    command("maximum 1e-2 dscale 0.5 thermal safetyfactor 0.25");
    EXPECT_FALSE(processes.processTimestepCommand(parse));
    EXPECT_EQ(mechanical->maxTimestep(), 1e-2);
    EXPECT_EQ(thermal->maxTimestep(), 1e-2);
    EXPECT_EQ(mechanical->givenTimestep(), 0.5);
    EXPECT_EQ(thermal->dtCalcMode(), 0u);
    EXPECT_EQ(thermal->safetyFactor(), 0.25);
    EXPECT_EQ(mechanical->safetyFactor(), 0.8);
    command("fix 1e-4");
    EXPECT_TRUE(processes.processTimestepCommand(parse));
    EXPECT_EQ(thermal->givenTimestep(), 1e-4);
    EXPECT_EQ(mechanical->givenTimestep(), 1e-4);
    // The age goes to both active processes, while the cycle limit of 10 after the name reaches
    // mechanical alone. The name "fluid" itself is read, and reading stops behind it.
    command("age 3 mechanical cycle 10 fluid cycle 4");
    processes.setAllTargetSolveLimits(parse);
    EXPECT_EQ(thermal->targetSolveLimits()->age(), 3.0);
    EXPECT_EQ(mechanical->targetSolveLimits()->age(), 3.0);
    EXPECT_EQ(mechanical->targetSolveLimits()->cycle(), 10u);
    // The inactive fluid process reads nothing: its tokens stay for the caller.
    EXPECT_EQ(parse.getToken(), "cycle");
    EXPECT_EQ(processes.process("fluid")->targetSolveLimits()->cycle(), 0u);
}

TEST_F(ModelTimestepTest, TheListArchivesItsProcessesByName) {
    const auto save = [&] {
        kavoro::StateArchive archive;
        processes.archive(archive);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        archive.finish(buffer);
        return buffer.data();
    };
    // Restoring passes the list through the same archive twice, once to read and once between
    // remap() and endRemap(), so what the list archives has to cope with both passes.
    const auto restore = [&](const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        kavoro::StateArchive archive(buffer);
        processes.archive(archive);
        archive.remap();
        processes.archive(archive);
        archive.endRemap();
    };
    Limiter spring("spring", {0.0, 1.0e-3});
    mechanical->addCycleEntry(&spring);
    mechanical->setSafetyFactor(0.4);
    mechanical->extensionIndex(3);
    for (int i = 0; i < 5; ++i) cycles.cycle(data);
    const QByteArray first = save();
    const double age = mechanical->age();
    // The reset and the switch move the process away from its saved state, so the checks below can
    // pass only if the restore brings the values back. The entry was switched off along with its
    // process and must come on again with it.
    mechanical->resetModel();
    mechanical->setOn(false);
    restore(first);
    EXPECT_EQ(mechanical->safetyFactor(), 0.4);
    EXPECT_EQ(mechanical->cycles(), 5u);
    EXPECT_EQ(mechanical->age(), age);
    EXPECT_EQ(mechanical->extensionIndex(), 3);
    EXPECT_TRUE(spring.on());
    // Saving again gives the same bytes, which shows that nothing was lost or reordered on the
    // way.
    EXPECT_EQ(save(), first);
    // A file naming a process this list lacks is refused by name.
    ProcessList other;
    // This list lacks both fluid and thermal; the message names fluid, the first of them in name
    // order.
    other.add(new ProcessMechanical);
    QBuffer buffer;
    buffer.setData(first);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive archive(buffer);
    EXPECT_EQ(errorOf([&] { other.archive(archive); }),
              "Process fluid not found, must be available to restore this save file.");
}

TEST_F(ProcessTest, ContactModelEnergiesBecomePartitionsOfTheEnergyMap) {
    ProcessMechanical p;
    QSignalSpy changed(&p, &Process::energyMapChanged);
    kavoro3d::ContactModelLinear linear;
    p.onContactModelAdded(&linear);
    EXPECT_EQ(changed.count(), 1);
    const QStringList names{QStringLiteral("e_strain"), QStringLiteral("e_slipwork"), QStringLiteral("e_dampwork")};
    // Maps an index in the process's energy map to the position of that energy in the model's own
    // list, counted from 1. Index 0 in the energy map means that the name is not there. Three new
    // partitions arrive with a single signal.
    const QHash<unsigned, unsigned> indices = p.cmEnergyIndices(linear.getType());
    ASSERT_EQ(indices.size(), 3);
    for (qsizetype k = 0; k < names.size(); ++k) {
        const unsigned e = p.energies()->indexFromName(names[k]);
        ASSERT_NE(e, 0u) << names[k].toStdString();
        EXPECT_EQ(indices.value(e), unsigned(k + 1));
        // Positions point back at the name in the model's list.
        EXPECT_EQ(linear.isEnergy(names[k], Qt::CaseSensitive), indices.value(e));
    }
    // Added again: the same entries, no new partition, no signal.
    p.onContactModelAdded(&linear);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(p.cmEnergyIndices(linear.getType()), indices);
    // A contact model type that was not added gives an empty map, not an error.
    EXPECT_TRUE(p.cmEnergyIndices(linear.getType() + 1).isEmpty());
}

// Mechanical contacts that each carry a linear model, in a typed container of the class
// "mechanical".
class ModelPairs : public kavoro::Thing, public kavoro::IContainer, public kavoro3d::IContainerContact {
public:
    class Pair : public kavoro3d::Contact {
    public:
        explicit Pair(quint64 id) : Contact(id) {}
        QString getTypeName() const override { return QStringLiteral("Pair"); }
        kavoro::Axes3D getLocalAxes() const override { return {}; }
        kavoro3d::DVect3 getPosition() const override { return {}; }
        kavoro3d::DVect3 getNormal() const override { return {1.0, 0.0, 0.0}; }
        const kavoro::IThing* getDataOwner() const override { return this; }
        kavoro::IThing* getDataOwner() override { return this; }
        // Points into the pair itself, so the model lives exactly as long as its contact.
        const kavoro3d::IContactModel* getModel() const override { return &model; }
        kavoro3d::IContactModel* getModel() override { return &model; }
        kavoro3d::ContactModelLinear model;
    };
    struct Position : IOpaqueIterator {
        std::size_t index = 0;
    };
    explicit ModelPairs(int n) {
        for (int i = 0; i < n; ++i) pairs.push_back(std::make_unique<Pair>(quint64(i + 1)));
    }
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    bool getValueBased() const override { return false; }
    quint64 getSize() const override { return pairs.size(); }
    quint64 getNextID() const override { return 0; }
    kavoro::IThing* remove(kavoro::IThing*) override { return nullptr; }
    void erase(kavoro::IThing*) override {}
    kavoro::IThing* add(kavoro::IThing*) override { return nullptr; }
    void clear() override {}
    void archive(kavoro::IArchive&) override {}
    const kavoro::IThing* findWithID(quint64) const override { return nullptr; }
    kavoro::IThing* findWithID(quint64) override { return nullptr; }
    quint64 getInstance(quint64) const override { return 0; }
    const kavoro::IThing* findWithName(const QString&, Qt::CaseSensitivity) const override { return nullptr; }
    kavoro::IThing* findWithName(const QString&, Qt::CaseSensitivity) override { return nullptr; }
    ChangeSignal* getAddedSignal() const override { return nullptr; }
    ChangeSignal* getRemovedSignal() const override { return nullptr; }
    ChangeSignal* getDestroySignal() const override { return nullptr; }
    IOpaqueIterator* acquire() const override { return new Position(); }
    // The cast back to Position makes delete work on the type that acquire() created. Each
    // acquired iterator has to come back here, as nothing else frees it.
    void release(IOpaqueIterator* it) const override { delete static_cast<Position*>(it); }
    bool atEnd(IOpaqueIterator* it) const override { return static_cast<Position*>(it)->index >= pairs.size(); }
    const kavoro::IThing* get(IOpaqueIterator* it) const override {
        const std::size_t i = static_cast<Position*>(it)->index;
        // Past the end the result is null, so a caller that reads before testing atEnd() gets no
        // stray pointer.
        return i < pairs.size() ? pairs[i].get() : nullptr;
    }
    kavoro::IThing* get(IOpaqueIterator* it) override { return const_cast<kavoro::IThing*>(std::as_const(*this).get(it)); }
    // Moves first and then tells whether a pair is there: with three pairs, the step from index 2
    // to 3 returns false.
    bool increment(IOpaqueIterator* it) const override { return ++static_cast<Position*>(it)->index < pairs.size(); }
    bool copy(IOpaqueIterator* from, IOpaqueIterator* to) const override {
        static_cast<Position*>(to)->index = static_cast<Position*>(from)->index;
        return true;
    }
    kavoro::IContainer* getContainer() const override { return const_cast<ModelPairs*>(this); }
    kavoro::IContainer* getContainer() override { return this; }
    unsigned getContactType() const override { return 1; }
    QString getContactClassName() const override { return QStringLiteral("mechanical"); }
    QString getTypeName() const override { return QStringLiteral("pair"); }
    bool amInterestedIn(const QString&) const override { return false; }
    void setContactClassData(kavoro3d::ContactClassData*) override {}

    // Holding pointers keeps the address of a pair fixed while the vector grows, and with it the
    // address of its model.
    std::vector<std::unique_ptr<Pair>> pairs;
};

TEST_F(ProcessTest, SwitchingEnergiesOnMakesEveryMechanicalContactModelKeepItsEnergies) {
    kavoro3d::ContactModule module;
    ModelPairs pairs(3);
    // The contacts are registered before the switch is thrown, so that they are there to be found;
    // the process is not handed the module or the container.
    module.registerContacts(&pairs, true);
    ProcessMechanical p;
    p.setEnergyOn(false);
    for (const auto& pair : pairs.pairs) EXPECT_FALSE(pair->model.isEnergyActive());
    // The switch reaches the existing models at once, with no cycle needed. The check before it
    // shows that they start without energies.
    p.setEnergyOn(true);
    for (const auto& pair : pairs.pairs) EXPECT_TRUE(pair->model.isEnergyActive());
}

} // namespace
