/*
 * Gives the mechanical, thermal and fluid processes their stop criteria, status table, energy
 * partitions and defaults. The cycle entries report their measures, the largest of each goes into
 * the current map, and getLimitsMet holds that map against the targets; the status header and rows
 * read the same two maps. Contact models bring in energy partitions by name, and the energy
 * handlers walk the existing contacts to activate energy on their models.
 */
#include "cycling/processkinds.h"

#include "tamblin005_64/contactmodel.h"

#include "contact/allcontactcontainer.h"
#include "contact/contactdata.h"
#include "contact/icontact.h"

#include "ostrel005_64/exception.h"
#include "parse/terminal.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/iparse.h"

#include <algorithm>
#include <limits>

namespace didodave {

namespace {
constexpr double dmax = std::numeric_limits<double>::max();

// Unset is coded in two ways: 0 for cycle and age, dmax for the four measures. A measure target of
// 0.0 is therefore a set limit.
bool cycleSet(const SolveLimitMap& m) { return m.cycle() != 0; }
bool ageSet(const SolveLimitMap& m) { return m.age() > 0.0; }
bool measureSet(double target) { return target < dmax; }
} // namespace

void ProcessKindBase::resetMap(SolveLimitMap& map) {
    map.cycle(0);
    map.age(0.0);
    map.unbalanced(dmax);
    map.averageRatio(dmax);
    map.maximumRatio(dmax);
    map.localRatio(dmax);
}

// Takes the largest value of each measure over the entries: reports of 1e-3 and 4e-5 give 1e-3.
// With no entries all four become 0, which meets every target from 0 up. Cycle and age are left
// alone.
void ProcessKindBase::computeCurrentSolveLimits() const {
    SolveLimitMap& c = *current_;
    double unbalanced = 0.0, average = 0.0, maximum = 0.0, local = 0.0;
    for (const CycleEntry* entry : getAllCycleEntries()) {
        SolveLimitMap reported;
        entry->computeCurrentSolveLimits(&reported);
        // Written as "greater" so that a NaN never replaces a value.
        if (reported.unbalanced() > unbalanced) unbalanced = reported.unbalanced();
        if (reported.averageRatio() > average) average = reported.averageRatio();
        if (reported.maximumRatio() > maximum) maximum = reported.maximumRatio();
        if (reported.localRatio() > local) local = reported.localRatio();
    }
    c.unbalanced(unbalanced);
    c.averageRatio(average);
    c.maximumRatio(maximum);
    c.localRatio(local);
}

// All set limits must be met together: the first one missed returns an empty list and drops the
// messages gathered so far. With a cycle target of 1000 reached but a ratio of 3e-5 against a
// target of 1e-5, the solve goes on.
QStringList ProcessKindBase::getLimitsMet() const {
    computeCurrentSolveLimits();
    const SolveLimitMap& t = *target_;
    const SolveLimitMap& c = *current_;
    const QString name = getName();
    QStringList met;
    bool anySet = false;
    if (cycleSet(t)) {
        anySet = true;
        if (!(c.cycle() >= t.cycle())) return {};
        met << kavoro::build("Cycle limit of %1 met in %2 process.", QVariant::fromValue<qulonglong>(t.cycle()), name);
    }
    if (ageSet(t)) {
        anySet = true;
        // Negated so that a NaN age counts as not met.
        if (!(c.age() >= t.age())) return {};
        met << kavoro::build("Age limit of %1 met in %2 process.", t.age(), name);
    }
    const struct {
        double target, current;
        const char* message;
    } measures[] = {
        {t.averageRatio(), c.averageRatio(), "Average Ratio limit of %1 met in %2 process."},
        {t.maximumRatio(), c.maximumRatio(), "Maximum Ratio limit of %1 met in %2 process."},
        {t.localRatio(), c.localRatio(), "Local Ratio limit of %1 met in %2 process."},
        {t.unbalanced(), c.unbalanced(), "Unbalanced limit of %1 met in %2 process."},
    };
    for (const auto& m : measures) {
        if (!measureSet(m.target)) continue;
        anySet = true;
        if (!(m.current <= m.target)) return {};
        met << kavoro::build(QString::fromLatin1(m.message), m.target, name);
    }
    // A process without limits returns a message, so it does not keep the solve going.
    if (!anySet) met << kavoro::build("No Limits set in %1 Process", name);
    return met;
}

void ProcessKindBase::outputTargetSolveLimits(kavoro3d::Terminal& terminal) const {
    const SolveLimitMap& t = *target_;
    const QString name = getName();
    if (cycleSet(t))
        terminal.information("Cycle limit of %1 in %2 process.", QVariant::fromValue<qulonglong>(t.cycle()), name);
    if (ageSet(t)) terminal.information("Age limit of %1 in %2 process.", t.age(), name);
    if (measureSet(t.averageRatio()))
        terminal.information("Average Ratio limit of %1 in %2 process.", t.averageRatio(), name);
    if (measureSet(t.maximumRatio()))
        terminal.information("Maximum Ratio limit of %1 in %2 process.", t.maximumRatio(), name);
    if (measureSet(t.localRatio())) terminal.information("Local Ratio limit of %1 in %2 process.", t.localRatio(), name);
    if (measureSet(t.unbalanced())) terminal.information("Unbalanced limit of %1 in %2 process.", t.unbalanced(), name);
}

// Columns must match getCycleStatus in order, condition and width. The name is padded to 4, so the
// first heading is 4 + 4 = 8 wide like the cycle number, and a ratio heading is 3 + 4 + 7 = 14,
// like a blank plus a number 13 wide. The unbalanced heading is 13, so its number gets no blank.
QStringList ProcessKindBase::getCycleStatusHeader() const {
    const QString s = getShortName();
    const SolveLimitMap& t = *target_;
    QStringList h;
    h << QStringLiteral("%1 Cyc").arg(s, 4) << QStringLiteral("     Total") << QStringLiteral("    %1 Time").arg(s, 4)
      << QStringLiteral("        Total");
    if (measureSet(t.averageRatio())) h << QStringLiteral("   %1 A.Rat.").arg(s, 4);
    if (measureSet(t.maximumRatio())) h << QStringLiteral("   %1 M.Rat.").arg(s, 4);
    if (measureSet(t.localRatio())) h << QStringLiteral("   %1 L.Rat.").arg(s, 4);
    if (measureSet(t.unbalanced())) h << QStringLiteral("   %1 Unbal").arg(s, 4);
    return h;
}

// Shows the measures as computeCurrentSolveLimits last left them; nothing is recomputed here.
QStringList ProcessKindBase::getCycleStatus() const {
    const SolveLimitMap& t = *target_;
    const SolveLimitMap& c = *current_;
    QStringList row;
    row << QStringLiteral("%1").arg(c.cycle(), 8, 10, QLatin1Char(' '))
        << QStringLiteral("%1").arg(cycles(), 10, 10, QLatin1Char(' '))
        << QStringLiteral("%1").arg(c.age(), 13, 'e', 5, QLatin1Char(' '))
        << QStringLiteral("%1").arg(age(), 13, 'e', 5, QLatin1Char(' '));
    if (measureSet(t.averageRatio())) row << QStringLiteral(" %1").arg(c.averageRatio(), 13, 'e', 4, QLatin1Char(' '));
    if (measureSet(t.maximumRatio())) row << QStringLiteral(" %1").arg(c.maximumRatio(), 13, 'e', 4, QLatin1Char(' '));
    if (measureSet(t.localRatio())) row << QStringLiteral(" %1").arg(c.localRatio(), 13, 'e', 4, QLatin1Char(' '));
    if (measureSet(t.unbalanced())) row << QStringLiteral("%1").arg(c.unbalanced(), 13, 'e', 4, QLatin1Char(' '));
    return row;
}

void ProcessKindBase::archiveAs(kavoro::IArchive& archive, const char* label) {
    archive.version(0, label);
    Process::archive(archive);
}

// Each points to the latest constructed instance of its kind. A destructor clears it only when it
// still points to the dying object, so deleting an older instance leaves the newer one registered.
ProcessMechanical* ProcessMechanical::global_ = nullptr;
ProcessThermal* ProcessThermal::global_ = nullptr;
ProcessFluid* ProcessFluid::global_ = nullptr;

// Ties a model type's energies to partitions: each partition's index leads to the 1-based place of
// its name in the model's list. For a list a,b the index of partition b maps to 2. A partition
// that already exists is shared, so two model types can use the same one.
void ProcessKindBase::addContactModelEnergies(const cmodels3d::ContactModel& model) {
    const QStringList names = model.getEnergies().split(QLatin1Char(','), Qt::SkipEmptyParts);
    const unsigned code = model.getType();
    bool created = false;
    for (qsizetype k = 0; k < names.size(); ++k) {
        EnergyMap* map = energies();
        if (!map->partition(names[k])) {
            map->findOrCreatePartition(names[k], true, 0.0);
            created = true;
        }
        cmEnergyIndices_[code].insert(map->indexFromName(names[k]), unsigned(k + 1));
    }
    // Sent once after the loop, when all new partitions are in place.
    if (created) emit energyMapChanged();
}

// Calls keep on the non-null contacts of one class. The progress calls with -1 and 101 frame the
// loop, outside the 0 to 100 used for percentages.
void ProcessKindBase::validateContacts(const QString& className, const QString& text,
                                       void (*keep)(kavoro::IThing* contact)) const {
    kavoro3d::ContactData* data = kavoro3d::ContactData::instance();
    const int index = data ? data->classIndex(className) : -1;
    if (index < 0) return; // no contacts of the class: nothing to validate
    kavoro::IContainer* all = data->allContacts(index)->getContainer();
    const quint64 n = all->getSize();
    const bool report = kavoro3d::Terminal::exists();
    if (report) kavoro3d::Terminal::instance().progress(-1, text);
    int last = -1;
    quint64 k = 0;
    kavoro::IContainer::IOpaqueIterator* it = all->acquire();
    for (; !all->atEnd(it); all->increment(it), ++k) {
        // n is not 0 here, since an empty container never enters the loop. The terminal is called
        // only when the whole percent changes: with 1000 contacts, about once in ten.
        const int percent = int(float(k) * 100.0f / float(n));
        if (percent != last && report) kavoro3d::Terminal::instance().progress(std::clamp(percent, 0, 100), QString());
        last = percent;
        if (kavoro::IThing* contact = all->get(it)) keep(contact);
    }
    all->release(it);
    if (report) kavoro3d::Terminal::instance().progress(101, QString());
}

// Reaches the models of contacts that exist when energy is switched on; switching off does nothing
// here.
void ProcessMechanical::onEnergyOnChanged(bool on) {
    if (!on) return;
    validateContacts(QStringLiteral("mechanical"), QStringLiteral("Validating mechanical contacts..."),
                     [](kavoro::IThing* thing) {
                         auto* contact = static_cast<kavoro3d::IContact*>(thing->convertToType(kavoro3d::IContact::typeId));
                         if (!contact) return;
                         if (kavoro3d::IContactModel* model = contact->getModel()) model->getContactModel()->activateEnergy();
                     });
}

void ProcessThermal::onEnergyOnChanged(bool on) {
    if (!on) return;
    validateContacts(QStringLiteral("thermal"), QStringLiteral("Validating thermal contacts..."),
                     [](kavoro::IThing* thing) {
                         auto* contact = static_cast<kavoro3d::IContact*>(thing->convertToType(kavoro3d::IContact::typeId));
                         if (!contact) return;
                         // The thermal model is reached through another interface, so the contact
                         // is converted a second time and skipped if it lacks that interface.
                         auto* view = static_cast<kavoro3d::IContactThermal*>(
                             contact->getIThing()->convertToType(kavoro3d::IContactThermal::typeId));
                         if (!view) return;
                         if (cmodels3d::ContactModelThermal* model = view->getThermalModel()) model->activateEnergy();
                     });
}

void ProcessMechanical::onContactModelAdded(cmodels3d::ContactModelMechanical* model) {
    if (model) addContactModelEnergies(*model);
}

void ProcessThermal::onContactModelAdded(cmodels3d::ContactModelThermal* model) {
    if (model) addContactModelEnergies(*model);
}

ProcessMechanical::ProcessMechanical(QObject* parent) : ProcessKindBase(parent) {
    global_ = this;
    setConfigured(true);
    setOn(true);
    connect(this, &Process::energyOnChanged, this, &ProcessMechanical::onEnergyOnChanged);
}

ProcessMechanical::~ProcessMechanical() {
    if (global_ == this) global_ = nullptr;
}

// The base reset comes first, or it would overwrite the settings made here.
void ProcessMechanical::resetModel() {
    Process::resetModel();
    setConfigured(true);
    setOn(true);
    setSubstep(100);
}

QString ProcessMechanical::getTimestepKeywords() const { return Process::getTimestepKeywords() + ",dscale"; }

// Position 6 is dscale, which relies on the base list holding five keywords; one added there
// shifts it. For dscale 2.5 the timestep becomes 2.5 and consumed 1. Without a number the timestep
// is 1.0 and consumed keeps the caller's 0, so dispatchKeywords steps back over nothing.
bool ProcessMechanical::setTimestepKeywordFromIndex(unsigned index, unsigned* consumed, const kavoro::IParse& parse) {
    if (index != 6) return Process::setTimestepKeywordFromIndex(index, consumed, parse);
    double value = 1.0;
    if (parse.isDouble(&value, nullptr, -dmax, dmax) == kavoro::IParse::Ok) *consumed = 1;
    else value = 1.0;
    setGivenTimestep(value);
    setDTCalcMode(Scaled);
    return false;
}

// Starts out of use: dispatchKeywords leaves out its keywords until it is made active.
ProcessThermal::ProcessThermal(QObject* parent) : ProcessKindBase(parent) {
    global_ = this;
    setOn(false);
    setActive(false);
}

ProcessThermal::~ProcessThermal() {
    if (global_ == this) global_ = nullptr;
}

void ProcessThermal::resetModel() {
    Process::resetModel();
    setOn(false);
    setActive(false);
    setSafetyFactor(0.5);
}

ProcessFluid::ProcessFluid(QObject* parent) : ProcessKindBase(parent) {
    global_ = this;
    setOn(false);
    setActive(false);
}

ProcessFluid::~ProcessFluid() {
    if (global_ == this) global_ = nullptr;
}

// Like the thermal kind, applies its own values after the base reset; the 0.5 lies within the
// [eps_, 1] that the safety factor is kept to.
void ProcessFluid::resetModel() {
    Process::resetModel();
    setOn(false);
    setActive(false);
    setSafetyFactor(0.5);
}

} // namespace didodave
