/*
 * Holds the state of one process: its switches, timestep settings, age, cycle count, energies and
 * the cycle entries that work for it. Changes of the active and on switches reach the entries
 * through onInUseChanged, and entries that are off take no part in the timestep. The setters
 * announce real changes by signal, while setDefaults and archive write the fields directly and
 * signal nothing. Keywords and properties are addressed by their position in a list, counted from
 * 1.
 */
#include "cycling/process.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "parse/terminal.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/iparse.h"

#include <algorithm>

namespace didodave {

namespace {
// The order is fixed by the switch in setTimestepKeywordFromIndex: "maximum" is position 1 and
// "dtcalc" position 5. A word moved here needs its case moved too.
const QString baseTimestepKeywords = QStringLiteral("maximum,fix,auto,safetyfactor,dtcalc");

// Writes one value with its own width, precision and notation, then puts the stream's back.
template <typename Write>
void withFormat(QTextStream& s, int width, Write write) {
    // Everything is saved before write runs, so write may change precision and notation freely.
    // The width is set back before the caller's separators, which would otherwise be padded as
    // well.
    const int oldWidth = s.fieldWidth();
    const int oldPrecision = s.realNumberPrecision();
    const QTextStream::RealNumberNotation oldNotation = s.realNumberNotation();
    s.setFieldWidth(width);
    write();
    s.setFieldWidth(oldWidth);
    s.setRealNumberPrecision(oldPrecision);
    s.setRealNumberNotation(oldNotation);
}

void writeScientific(QTextStream& s, double value) {
    // With 8 decimals 1.5 takes 14 characters (1.50000000e+00), so a minus sign still fits the
    // column of 15.
    withFormat(s, 15, [&] {
        s.setRealNumberNotation(QTextStream::ScientificNotation);
        s.setRealNumberPrecision(8);
        s << value;
    });
}
} // namespace

Process::Process(QObject* parent) : QObject(parent) {
    setDefaults();
    energies_.reset(true);
}

Process::~Process() {
    // Entries may outlive the process; without this their destroyed signal could still reach it
    // while it is being torn down.
    for (CycleEntry* entry : std::as_const(cycleEntries_)) disconnect(entry, nullptr, this, nullptr);
    energies_.clear();
}

// Tells neither the entries nor any listener. A caller that already has entries must follow with
// onInUseChanged, as resetModel does.
void Process::setDefaults() {
    configured_ = false;
    cycles_ = 0;
    age_ = 0.0;
    slave_ = false;
    substep_ = 1;
    active_ = true;
    on_ = false;
    safetyFactor_ = 0.8;
    givenTimestep_ = dmax_;
    maxTimestep_ = dmax_;
    dtCalcMode_ = Automatic;
    dtCalcInt_ = 1;
    timestepLimits_ = {0.0, dmax_};
    energyOn_ = false;
    extensionIndex_ = -1;
}

void Process::resetModel() {
    setDefaults();
    energies_.reset(true);
    // The defaults leave the process out of use: its entries stop with it, so that none of
    // them cycles for a process that a later switch has not put back in use.
    onInUseChanged(inUse());
}

QList<const CycleEntry*> Process::getAllCycleEntries() const {
    QList<const CycleEntry*> out;
    for (const CycleEntry* e : cycleEntries_) out << e;
    return out;
}

void Process::addCycleEntry(CycleEntry* entry) {
    cycleEntries_.insert(entry->getName(), entry);
    // The unique connection keeps an entry that is added again from being connected twice.
    connect(entry, &QObject::destroyed, this, &Process::onCycleEntryDestroyed, Qt::UniqueConnection);
    // An entry that joins late takes the present state at once instead of waiting for the next
    // switch.
    entry->setOn(inUse());
}

void Process::onCycleEntryDestroyed(QObject* object) {
    // Searches by pointer and not by name: when destroyed is emitted the CycleEntry part is
    // already gone, so getName() can no longer be called.
    for (auto it = cycleEntries_.begin(); it != cycleEntries_.end(); ++it)
        if (static_cast<QObject*>(it.value()) == object) {
            cycleEntries_.erase(it);
            return;
        }
}

void Process::onInUseChanged(bool inUse) {
    for (CycleEntry* entry : std::as_const(cycleEntries_)) entry->setOn(inUse);
}

kavoro::Vector2<double> Process::computeTimestepLimits() {
    // A fixed timestep is answered without asking the entries, and timestepLimits_ keeps the
    // result of the last computation.
    if (dtCalcMode_ == Fixed) return {0.0, givenTimestep_};
    double lower = 0.0;
    double upper = dmax_;
    // Narrows to the range that suits all entries that are on: (0, 1e-3) and (1e-6, 5e-4) give
    // (1e-6, 5e-4).
    for (CycleEntry* entry : std::as_const(cycleEntries_)) {
        if (!entry->on()) continue;
        const kavoro::Vector2<double> limits = entry->computeTimestepLimits();
        lower = std::max(lower, limits.x());
        upper = std::min(upper, limits.y());
    }
    if (dtCalcMode_ == Automatic) {
        // An upper limit still at dmax_ means that no entry set a bound, so it is not scaled. The
        // factor comes before the cap, so a maximum given by the user is not reduced: 5e-4 with
        // factor 0.8 gives 4e-4, and a maximum of 3e-4 then gives 3e-4.
        if (upper != dmax_) upper *= safetyFactor_;
        upper = std::min(upper, maxTimestep_);
    }
    // The factor alone can cause this: limits (4.5e-4, 5e-4) become (4.5e-4, 4e-4).
    if (lower > upper)
        throw kavoro::Exception("Incompatible timestep requirements accross active modules in Process %1 !",
                                getName());
    timestepLimits_ = {lower, upper};
    return timestepLimits_;
}

void Process::incrementTime(const double& dt) {
    // The current solve limits count age and cycles beside the process's own totals, so both must
    // advance in the same step. currentSolveLimits() must not answer null here.
    SolveLimitMap* current = currentSolveLimits();
    current->age(current->age() + dt);
    current->cycle(current->cycle() + 1);
    age_ += dt;
    ++cycles_;
}

QString Process::getTimestepKeywords() const { return baseTimestepKeywords; }

// Answers true only for "fix" and "auto", the two keywords that choose how the timestep is found.
// The others answer false even though their value has been stored.
bool Process::setTimestepKeywordFromIndex(unsigned index, unsigned* consumed, const kavoro::IParse& parse) {
    switch (index) {
    case 1:
        setMaxTimestep(parse.toDouble(nullptr, eps_, dmax_));
        *consumed = 1;
        return false;
    case 2:
        setGivenTimestep(parse.toDouble(nullptr, eps_, dmax_));
        *consumed = 1;
        setDTCalcMode(Fixed);
        return true;
    case 3:
        setDTCalcMode(Automatic);
        // Drops any timestep given earlier with "fix". The keyword has no value of its own, so
        // consumed is not written.
        setGivenTimestep(dmax_);
        return true;
    case 4:
        setSafetyFactor(parse.toDouble(nullptr, eps_, 1.0));
        *consumed = 1;
        return false;
    case 5:
        setDTCalcInt(parse.toUInt(nullptr, 1, 4294967295u));
        *consumed = 1;
        return false;
    default: return false;
    }
}

bool Process::setTimestepKeyword(const kavoro::IParse& parse, unsigned* consumed, const QString& keyword) {
    const QString keywords = getTimestepKeywords();
    if (!keyword.isEmpty()) {
        // The match is exact, including case. "auto" is found at 2 and becomes position 3; an
        // unknown word gives -1 and so position 0, which sets nothing.
        const unsigned position = unsigned(keywords.split(QLatin1Char(','), Qt::SkipEmptyParts).indexOf(keyword) + 1);
        return setTimestepKeywordFromIndex(position, consumed, parse);
    }
    bool result = false;
    unsigned position = 0;
    // Without a keyword, reads on until the input offers none from the list. The answer is true
    // when at least one of those read was "fix" or "auto".
    while (parse.isKeyword(keywords, &position, nullptr) == kavoro::IParse::Ok)
        if (setTimestepKeywordFromIndex(position, consumed, parse)) result = true;
    return result;
}

void Process::updateEnergies() {
    // Zeroes all partitions, also those without the reset flag, before the entries report. Entries
    // that are off are asked too.
    energies_.reset(true);
    for (CycleEntry* entry : std::as_const(cycleEntries_)) entry->computeCurrentEnergies(&energies_);
}

void Process::printSolveLimits(kavoro3d::Terminal& t) const {
    const QString dashes10(10, QLatin1Char('-')), dashes15(15, QLatin1Char('-')), indent(20, QLatin1Char(' '));
    t << "     Solve Limits : " << kavoro::toQString(QStringLiteral("Name"), 10, QLatin1Char(' ')) << ' '
      << kavoro::toQString(QStringLiteral("Value"), 15, QLatin1Char(' ')) << Qt::endl;
    t << indent << dashes10 << ' ' << dashes15 << Qt::endl;
    const SolveLimitMap* map = currentSolveLimits();
    const QStringList keys = map->getKeywords().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < keys.size(); ++i) {
        t << indent;
        // Names are clipped to the column width because a field width only pads and would let a
        // longer name push the value out of line.
        withFormat(t, 10, [&] { t << kavoro::clip(keys[i], 10); });
        t << ' ';
        // Limits are numbered from 1 in keyword order, hence i + 1.
        const QVariant v = map->getLimit(unsigned(i + 1));
        switch (v.typeId()) {
        case QMetaType::Int: withFormat(t, 8, [&] { t << v.toInt(); }); break;
        case QMetaType::ULongLong: withFormat(t, 8, [&] { t << v.toULongLong(); }); break;
        case QMetaType::Double: writeScientific(t, v.toDouble()); break;
        case QMetaType::Bool: withFormat(t, 8, [&] { t << (v.toBool() ? "true" : "false"); }); break;
        case QMetaType::QString: withFormat(t, 15, [&] { t << kavoro::clip(v.toString(), 15); }); break;
        default: throw kavoro::Exception("Cannot interpret limit with type %1.", QString::fromLatin1(v.typeName()));
        }
        t << Qt::endl;
    }
}

void Process::printEnergies(kavoro3d::Terminal& t) const {
    const QString indent(20, QLatin1Char(' '));
    t << "         Energy tracing is currently: ";
    withFormat(t, 5, [&] { t << (energyOn_ ? "on" : "off"); });
    t << Qt::endl;
    t << "         Energies : " << kavoro::toQString(QStringLiteral("Name"), 10, QLatin1Char(' ')) << ' '
      << kavoro::toQString(QStringLiteral("Value"), 15, QLatin1Char(' ')) << ' '
      << kavoro::toQString(QStringLiteral("Reset"), 5, QLatin1Char(' ')) << Qt::endl;
    t << indent << QString(10, QLatin1Char('-')) << ' ' << QString(15, QLatin1Char('-')) << ' '
      << QString(5, QLatin1Char('-')) << Qt::endl;
    // This is a copy of the index map, but the partitions it points to still belong to the
    // energies and must not be deleted.
    const QMap<unsigned, kavoro3d::EnergyPartition*> parts = energies()->partitions();
    for (const kavoro3d::EnergyPartition* p : parts) {
        t << indent;
        withFormat(t, 10, [&] { t << kavoro::clip(p->name(), 10); });
        t << ' ';
        writeScientific(t, p->value());
        t << ' ';
        withFormat(t, 5, [&] { t << (p->reset() ? "true" : "false"); });
        t << Qt::endl;
    }
}

void Process::archive(kavoro::IArchive& a) {
    const unsigned version = a.version(version_, "Process");
    // The locals start from the present values and are assigned back below, so saving changes
    // nothing and restoring takes what was read.
    quint32 mode = dtCalcMode_, calcInt = dtCalcInt_, sub = substep_;
    double lower = timestepLimits_.x(), upper = timestepLimits_.y();
    qint32 extension = extensionIndex_;
    // The order of this chain is the stored layout; a field added or moved here needs a new
    // version and a branch for older states.
    a & configured_ & slave_ & active_ & on_ & maxTimestep_ & givenTimestep_ & mode & calcInt & safetyFactor_ &
        energyOn_ & cycles_ & age_ & sub & lower & upper & extension;
    dtCalcMode_ = mode;
    dtCalcInt_ = calcInt;
    substep_ = sub;
    timestepLimits_ = {lower, upper};
    extensionIndex_ = extension;
    // The solve limits set, from version 1 on; a state of version 0 holds none and leaves the
    // targets as they are.
    if (SolveLimitMap* target = targetSolveLimits(); target != nullptr && version >= 1) {
        quint64 cycle = target->cycle();
        double age = target->age(), unbalanced = target->unbalanced(), average = target->averageRatio(),
               maximum = target->maximumRatio(), local = target->localRatio();
        a & cycle & age & unbalanced & average & maximum & local;
        // Filled apart from the target and assigned only after the check, so limits that are
        // refused leave the target as it was.
        SolveLimitMap stored;
        stored.cycle(cycle);
        stored.age(age);
        stored.unbalanced(unbalanced);
        stored.averageRatio(average);
        stored.maximumRatio(maximum);
        stored.localRatio(local);
        // Held to the bounds of typed limits: one beyond them would be dropped (a NaN or a
        // negative age) or never met (an infinite age, a cycle count beyond any run).
        if (const QString outside = a.isRestore() ? stored.outsideBounds() : QString(); !outside.isEmpty())
            throw kavoro::Exception("Solve limit %1 of %2 process falls outside of allowed range.", outside, getName());
        *target = stored;
    }
    // The switches were read without their setters, so the entries have not heard of them yet.
    if (a.isRemap()) onInUseChanged(inUse());
}

void Process::setConfigured(bool value) {
    if (configured_) return;
    if (!value) throw kavoro::Exception("Cannot configure off a process !");
    configured_ = true;
    emit configuredChanged(true);
}

void Process::setSlave(bool value) {
    if (slave_ == value) return;
    slave_ = value;
    emit slaveChanged(value);
}

void Process::setActive(bool value) {
    if (active_ == value) return;
    // Taken before the change, since the entries are told only when the use of the process really
    // changes, not at each flip of one switch.
    const bool wasInUse = inUse();
    active_ = value;
    emit activeChanged(value);
    if (inUse() != wasInUse) onInUseChanged(inUse());
}

void Process::setOn(bool value) {
    if (on_ == value) return;
    const bool wasInUse = inUse();
    on_ = value;
    emit onChanged(value);
    if (inUse() != wasInUse) onInUseChanged(inUse());
}

void Process::setGivenTimestep(const double& value) {
    if (givenTimestep_ == value) return;
    givenTimestep_ = value;
    emit givenTimestepChanged(value);
}

void Process::setMaxTimestep(const double& value) {
    if (maxTimestep_ == value) return;
    maxTimestep_ = value;
    emit maxTimestepChanged(value);
}

void Process::setDTCalcMode(uint value) {
    if (dtCalcMode_ == value) return;
    dtCalcMode_ = value;
    emit dtCalcModeChanged(value);
}

void Process::setDTCalcInt(uint value) {
    if (dtCalcInt_ == value) return;
    dtCalcInt_ = value;
    emit dtCalcIntChanged(value);
}

void Process::setSafetyFactor(const double& given) {
    double value = given;
    // A NaN fails the first test and becomes 1.
    if (!(value < 1.0)) value = 1.0;
    // The bounds are applied before the comparison, so setting 1.5 and then 2 stores 1 both times
    // and signals at most once. The lower bound keeps a factor of 0 or less from wiping out the
    // timestep.
    if (value < eps_) value = eps_;
    if (safetyFactor_ == value) return;
    safetyFactor_ = value;
    emit safetyFactorChanged(value);
}

void Process::setEnergyOn(bool value) {
    if (energyOn_ == value) return;
    energyOn_ = value;
    emit energyOnChanged(value);
}

QVariant Process::getProperty(const QString& name) const {
    // An unknown name gives -1 from indexOf and is passed on as index 0, which is no property's
    // position.
    return getPropertyFromIndex(int(getAllProperties().indexOf(name)) + 1);
}

bool Process::setProperty(const QString& name, const QVariant& value) {
    return setPropertyFromIndex(int(getAllProperties().indexOf(name)) + 1, value);
}

void Process::setSubstep(uint value) {
    if (substep_ == value) return;
    substep_ = value;
    emit substepChanged(value);
}

} // namespace didodave
