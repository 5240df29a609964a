/*
 * Keeps a model's pieces in parallel columns and advances them pass by pass. The cycle and solve
 * loops drive a cycle list, whose calls move the pieces, sample the histories and, once contacts
 * are enabled, detect them and gather their forces. The entries share one piece store by
 * reference: motion uses the forces that the last force-displacement step left there, then holds
 * the pieces against the domain. Contacts link themselves to the pieces' model objects, so reset,
 * restore and destruction drop the contacts before those objects go. Restoring reads the pieces
 * first and then joins the contacts to them by index.
 */
#include "hostmodel.h"

#include "hoststores.h"
#include "hostcontacts.h"
#include "hostthermal.h"

#include "core/domain.h"
#include "core/globals.h"
#include "cycling/cyclelist.h"
#include "cycling/cycleoutput.h"
#include "cycling/processkinds.h"
#include "cycling/processlist.h"
#include "parse/inputstack.h"
#include "parse/terminal.h"
#include "store/historylist.h"
#include "store/particletracelist.h"
#include "store/tablelist.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvanehost {

namespace {
// A run of cycles stops with the interrupt the user asks for between two passes; where every
// source allows a resumable one, it says where input and the run stand.
void interruptCheck(kavoro3d::Terminal& terminal, const didodave::InputStack& input, quint64 done) {
    if (!terminal.isSafeInterrupt()) {
        terminal.interruptCheck();
        return;
    }
    // done counts the finished passes, since both loops call this before their pass: it is 0 on
    // the first call.
    didodave::InputStackStateCalculator state(input, done);
    terminal.safeInterruptCheck(&state);
}
} // namespace

// Every column and side container grows by one entry together, because the store uses one index
// for them all and size() looks at the mass column alone.
void PieceStore::add(const Piece& p, double displacement) {
    mass_.push_back(p.mass);
    x_.push_back(p.position[0]);
    y_.push_back(p.position[1]);
    z_.push_back(p.position[2]);
    vx_.push_back(p.velocity[0]);
    vy_.push_back(p.velocity[1]);
    vz_.push_back(p.velocity[2]);
    // The spring starts stretched by displacement: a piece at x = 1.5 with displacement 0.5 rests
    // at 1.0.
    restX_.push_back(p.position[0] - displacement);
    temperature_.push_back(p.temperature);
    heatCapacity_.push_back(p.heatCapacity);
    radius_.push_back(p.radius);
    fx_.push_back(0.0);
    fy_.push_back(0.0);
    extra_.emplace_back();
    extensions_.emplace_back();
    // Comes last, as it sizes objects_ by size() and reads the new entry of the radius column.
    makeObject(size() - 1);
}

// A piece without a positive radius gets a null entry, so users of object() have to test for null.
// An object already at i is replaced, which breaks links to the old one.
void PieceStore::makeObject(std::size_t i) {
    objects_.resize(size());
    objects_[i] = radius_[i] > 0.0 ? std::make_unique<HostPiece>(*this, i) : nullptr;
}

void PieceStore::clearForces() {
    std::fill(fx_.begin(), fx_.end(), 0.0);
    std::fill(fy_.begin(), fy_.end(), 0.0);
}

// Divides by each mass, so masses must not be zero. The forces stay in their columns afterwards;
// clearForces is what empties them.
void PieceStore::kickByForces(double dt) {
    const std::size_t n = mass_.size();
    for (std::size_t i = 0; i < n; ++i) {
        vx_[i] += fx_[i] / mass_[i] * dt;
        vy_[i] += fy_[i] / mass_[i] * dt;
    }
}

// Uses the velocities that kickByForces has just changed. x is left out because advanceOnSprings
// drifts it; doing it here too would move the pieces twice along x.
void PieceStore::driftAcross(double dt) {
    const std::size_t n = mass_.size();
    for (std::size_t i = 0; i < n; ++i) {
        y_[i] += vy_[i] * dt;
        z_[i] += vz_[i] * dt;
    }
}

std::size_t PieceStore::keepInDomain(const kavoro3d::Domain& domain, std::vector<std::pair<std::size_t, int>>* outside) {
    const std::size_t n = mass_.size();
    // The piece count stands for "none destroyed", as no valid index reaches it.
    std::size_t destroyed = n;
    const kavoro3d::DExtent& box = domain.extent();
    const double x1 = box.x1(), x2 = box.x2(), y1 = box.y1(), y2 = box.y2(), z1 = box.z1(), z2 = box.z2();
    const double* x = x_.data();
    const double* y = y_.data();
    const double* z = z_.data();
    // A position exactly on a face counts as inside. A NaN coordinate fails the comparisons and so
    // goes to the domain too.
    for (std::size_t i = 0; i < n; ++i) {
        // Most pieces are inside: only one that is not goes to the domain.
        if (x[i] >= x1 && x[i] <= x2 && y[i] >= y1 && y[i] <= y2 && z[i] >= z1 && z[i] <= z2) continue;
        // The domain works on copies, because the coordinates lie in separate columns; they are
        // written back below only when adjust returns true.
        kavoro::DVect position(x_[i], y_[i], z_[i]);
        kavoro::DVect velocity(vx_[i], vy_[i], vz_[i]);
        bool destroy = false;
        if (!domain.adjust(position, &velocity, &destroy)) continue;
        // Only the first index is kept, but the loop goes on, so the pieces after it are still
        // corrected.
        if (destroy && destroyed == n) destroyed = i;
        // Tests the corrected position. The faces lie in pairs, so direction 1 (y) is compared
        // with box[2] and box[3]; the break leaves one entry for a piece that is out along several
        // directions.
        if (outside != nullptr && !destroy)
            for (int a = 0; a < 3; ++a)
                if (!(position[a] >= box[2 * a] && position[a] <= box[2 * a + 1])) {
                    outside->emplace_back(i, a);
                    break;
                }
        x_[i] = position.x();
        y_[i] = position.y();
        z_[i] = position.z();
        vx_[i] = velocity.x();
        vy_[i] = velocity.y();
        vz_[i] = velocity.z();
    }
    return destroyed;
}

void PieceStore::clear() {
    for (auto* column : {&mass_, &x_, &y_, &z_, &vx_, &vy_, &vz_, &restX_, &temperature_, &heatCapacity_, &radius_,
                         &fx_, &fy_})
        column->clear();
    objects_.clear();
    extra_.clear();
    extensions_.clear();
}

// The copy carries neither the rest position nor the forces. To add the same piece again, pass
// x(i) - restX(i) as the displacement.
PieceStore::Piece PieceStore::piece(std::size_t i) const {
    Piece p;
    p.mass = mass_[i];
    p.position[0] = x_[i];
    p.position[1] = y_[i];
    p.position[2] = z_[i];
    p.velocity[0] = vx_[i];
    p.velocity[1] = vy_[i];
    p.velocity[2] = vz_[i];
    p.temperature = temperature_[i];
    p.heatCapacity = heatCapacity_[i];
    p.radius = radius_[i];
    return p;
}

// All springs share one stiffness, so the lightest piece decides: stiffness 100 with masses 1 and
// 4 gives 100 and 25, hence 100.
double PieceStore::largestStiffnessOverMass(double stiffness) const {
    double largest = 0.0;
    for (double m : mass_) largest = std::max(largest, stiffness / m);
    return largest;
}

// Example with stiffness 4, mass 1, rest 0, x = 1, v = 0 and dt = 0.5: the first half kick gives v
// = -1, the drift x = 0.5, the second half kick v = -1.5.
void PieceStore::advanceOnSprings(double stiffness, double dt) {
    const std::size_t n = mass_.size();
    const double* m = mass_.data();
    const double* rest = restX_.data();
    double* x = x_.data();
    double* v = vx_.data();
    const double half = 0.5 * dt;
    for (std::size_t i = 0; i < n; ++i) {
        // a = -(k/m)(x - rest); half kick, drift, half kick.
        const double w2 = stiffness / m[i];
        double vi = v[i] - w2 * (x[i] - rest[i]) * half;
        const double xi = x[i] + vi * dt;
        // The second half kick must take the new position xi; with the old one the step would no
        // longer be a leapfrog, and the bound in computeTimestepLimits would not apply.
        vi -= w2 * (xi - rest[i]) * half;
        x[i] = xi;
        v[i] = vi;
    }
}

double PieceStore::kineticEnergy() const {
    double e = 0.0;
    for (std::size_t i = 0; i < mass_.size(); ++i)
        e += 0.5 * mass_[i] * (vx_[i] * vx_[i] + vy_[i] * vy_[i] + vz_[i] * vz_[i]);
    return e;
}

// Only x has a spring. With stiffness 100, a piece 0.1 away from its rest position adds 0.5 * 100
// * 0.01 = 0.5.
double PieceStore::strainEnergy(double stiffness) const {
    double e = 0.0;
    for (std::size_t i = 0; i < x_.size(); ++i) e += 0.5 * stiffness * (x_[i] - restX_[i]) * (x_[i] - restX_[i]);
    return e;
}

void PieceStore::archive(kavoro::IArchive& archive) {
    // Version 1 adds the extra values after the columns, version 2 the extension arrays
    // after those, version 3 the records of the model objects of the pieces with a radius
    // (their properties, which their contacts inherit from) after those.
    const unsigned version = archive.version(3, "PieceStore");
    QDataStream& ds = archive.getDataStream();
    // This order is the layout of the record, so changing it would misread saved models. The
    // forces belong to it because the first motion after a restore kicks with them before new ones
    // are gathered.
    auto columns = {&mass_, &x_, &y_, &z_, &vx_, &vy_, &vz_, &restX_, &temperature_, &heatCapacity_, &radius_, &fx_, &fy_};
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        ds << quint64(size());
        for (auto* column : columns)
            for (double value : *column) ds << value;
        for (kavoro3d::SkevExtra& extra : extra_) extra.archive(archive);
        for (kavoro3d::ExtensionArray& extensions : extensions_) extensions.archive(archive);
        archiveObjects(archive);
    } else if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        quint64 n = 0;
        ds >> n;
        // The count is checked before the columns take memory for it: 13 columns of 8 bytes make
        // 104 bytes for each piece.
        kavoro::checkCount(archive, n, 8 * columns.size());
        for (auto* column : columns) {
            column->assign(n, 0.0);
            for (double& value : *column) ds >> value;
        }
        kavoro::checkRestore(archive);
        // Every column has the pieces' number of entries before any record can fail.
        extra_.clear();
        extra_.resize(n);
        extensions_.clear();
        for (quint64 i = 0; i < n; ++i) extensions_.emplace_back();
        if (version >= 1)
            for (kavoro3d::SkevExtra& extra : extra_) extra.archive(archive);
        if (version >= 2)
            for (kavoro3d::ExtensionArray& extensions : extensions_) extensions.archive(archive);
        // The objects depend on the radius column, so they can be made only once it is read.
        // Records older than version 3 leave them as newly made.
        objects_.clear();
        for (std::size_t i = 0; i < size(); ++i) makeObject(i);
        if (version >= 3) archiveObjects(archive);
    } else {
        // A pass that neither saves nor restores skips the plain numbers and visits just the
        // members that have an archive of their own.
        for (kavoro3d::SkevExtra& extra : extra_) extra.archive(archive);
        for (kavoro3d::ExtensionArray& extensions : extensions_) extensions.archive(archive);
        archiveObjects(archive);
    }
}

// No entry is written for a piece without an object. Restoring skips the same pieces, since
// makeObject has decided by the restored radius which ones have an object.
void PieceStore::archiveObjects(kavoro::IArchive& archive) {
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        HostPiece* object = objects_[i].get();
        if (!object) continue;
        object->archive(archive);
        // An object's id is its index plus one, so the object at index 4 must come back with id 5;
        // anything else means that the records are out of step.
        if (archive.isRestore() && object->getID() != i + 1)
            throw kavoro::Exception(QStringLiteral("Damaged piece record %1: its object has the id %2."),
                                    QVariant::fromValue(quint64(i + 1)), QVariant::fromValue(object->getID()));
    }
}

// With stiffness 100 and a lightest mass of 1, w2 is 100, omega is 10 and the largest step is 0.2.
// Without pieces or stiffness there is no upper limit.
kavoro::Vector2<double> OscillatorEntry::computeTimestepLimits() {
    const double w2 = pieces_.largestStiffnessOverMass(stiffness_);
    if (w2 <= 0.0) return {minimumStep_, std::numeric_limits<double>::max()};
    return {minimumStep_, 2.0 / std::sqrt(w2)};
}

void OscillatorEntry::computeCurrentEnergies(kavoro3d::EnergyMap* map) {
    map->findOrCreatePartition(QStringLiteral("kinetic"), true, 0.0)->addToValue(pieces_.kineticEnergy());
    map->findOrCreatePartition(QStringLiteral("strain"), true, 0.0)->addToValue(pieces_.strainEnergy(stiffness_));
}

void OscillatorEntry::motion(const CycleData* cd) {
    const double dt = kavoro3d::Globals::instance()->timestep();
    // The contact forces of the last force-displacement step, then the springs along x.
    if (contacts_) {
        // The kick changes vx too, and the spring step below carries that into x. Without contacts
        // this block is skipped, so y and z stay put whatever vy and vz are.
        pieces_.kickByForces(dt);
        pieces_.driftAcross(dt);
    }
    pieces_.advanceOnSprings(stiffness_, dt);
    // The domain holds the pieces once a box was given to it; the box of a new model (all
    // faces at 0) is no box, which would pin every piece to the origin.
    const kavoro3d::Domain* domain = kavoro3d::Domain::instance();
    if (domain == nullptr || domain->extent() == kavoro3d::DExtent(0.0, 0.0, 0.0, 0.0, 0.0, 0.0)) return;
    outside_.clear();
    const std::size_t destroyed = pieces_.keepInDomain(*domain, &outside_);
    // By now the whole step has been made and the corrected positions are stored; the exception
    // does not take the motion back.
    if (destroyed < pieces_.size())
        throw kavoro::Exception(QStringLiteral("Piece %1 left the domain through a face whose condition destroys what "
                                               "crosses it; the host cannot take a piece out of its model."),
                                QVariant::fromValue<qulonglong>(destroyed + 1));
    for (const auto& [piece, axis] : outside_) {
        // start() empties this list, so it is sized again at the first piece found outside in a
        // command.
        if (warnedOutside_.size() < pieces_.size()) warnedOutside_.resize(pieces_.size(), false);
        // Without cycle data there is no terminal to write to, and the piece is not marked, so a
        // later step can still warn of it.
        if (warnedOutside_[piece] || cd == nullptr) continue;
        warnedOutside_[piece] = true;
        const double width = domain->extent()[2 * axis + 1] - domain->extent()[2 * axis];
        cd->term().warning(QStringLiteral("Piece %1 is outside the domain after its step: its step along %2 is longer "
                                          "than the box is wide (%3), and the condition corrects a crossing once. "
                                          "Widen the box or shorten the timestep."),
                           QVariant::fromValue<qulonglong>(piece + 1), QString(QChar(u"xyz"[axis])), width);
    }
}

HostModel::HostModel()
    : cycles_(std::make_unique<kavoro3d::CycleList>()), processes_(std::make_unique<kavoro3d::ProcessList>()) {
    processes_->add(new kavoro3d::ProcessMechanical);
    processes_->add(new kavoro3d::ProcessThermal);
    processes_->add(new kavoro3d::ProcessFluid);
    oscillator_ = std::make_unique<OscillatorEntry>(pieces_);
    // The call is found by the slot's name as text, so renaming motion means changing this string
    // too.
    cycles_->addCall(oscillator_.get(), "motion", kavoro3d::CycleList::equationsOfMotion_, false);
    processes_->process(QStringLiteral("mechanical"))->addCycleEntry(oscillator_.get());
    histories_ = std::make_unique<kavoro3d::HistoryList>();
    registerHostHistories(*histories_, pieces_, *oscillator_);
    traces_ = std::make_unique<kavoro3d::ParticleTraceList>();
    registerHostTraces(*traces_, pieces_);
    sampler_ = std::make_unique<SamplingEntry>(*histories_, *traces_);
    cycles_->addCall(sampler_.get(), "sample", samplingPoint_, false);
    tables_ = std::make_unique<kavoro3d::TableList>();
    contacts_ = std::make_unique<HostContacts>();
    thermal_ = std::make_unique<HostThermalContacts>();
    // Must stay last: reset() reaches through the histories, traces, sampler, tables and both
    // contact stores, which all have to exist by then.
    reset();
}

// The list is kept by pointer for archive() and must outlive its use there. force_ is made before
// detect_, which takes a reference to it.
void HostModel::enableContacts(kavoro3d::CMAT& cmat, kavoro3d::ContactModelList& list) {
    cmlist_ = &list;
    force_ = std::make_unique<ContactForceEntry>(pieces_, *contacts_);
    detect_ = std::make_unique<ContactDetectEntry>(pieces_, *contacts_, cmat, *force_);
    cycles_->addCall(detect_.get(), "detection", kavoro3d::CycleList::contactDetection_, false);
    cycles_->addCall(force_.get(), "forceDisplacement", kavoro3d::CycleList::forceDisplacement_, false);
    kavoro3d::Process* mechanical = processes_->process(QStringLiteral("mechanical"));
    mechanical->addCycleEntry(detect_.get());
    mechanical->addCycleEntry(force_.get());
    oscillator_->setContacts(true);
}

void HostModel::enableThermalContacts(kavoro3d::CMAT& cmat, kavoro3d::ContactModelList& list) {
    thermalList_ = &list;
    // Also takes the mechanical contacts, which the constructor has made whether or not
    // enableContacts was called.
    heatFlow_ = std::make_unique<HeatFlowEntry>(pieces_, *thermal_, *contacts_);
    thermalDetect_ = std::make_unique<ThermalDetectEntry>(pieces_, *thermal_, cmat, *heatFlow_);
    cycles_->addCall(thermalDetect_.get(), "detection", kavoro3d::CycleList::contactDetection_, false);
    cycles_->addCall(heatFlow_.get(), "heatFlow", kavoro3d::CycleList::forceDisplacement_, false);
    // The same entry is called at two points of a pass, once for the heat flow and once for the
    // coupling.
    cycles_->addCall(heatFlow_.get(), "thermalCoupling", kavoro3d::CycleList::contactCoupling_, false);
    kavoro3d::Process* thermal = processes_->process(QStringLiteral("thermal"));
    thermal->addCycleEntry(thermalDetect_.get());
    thermal->addCycleEntry(heatFlow_.get());
}

// Users go before what they refer to: detection entries before the force and heat flow entries,
// these before their contacts, and the two lists last. pieces_ is a member destroyed after this
// body, so contacts can still unlink from its objects.
HostModel::~HostModel() {
    tables_.reset();
    sampler_.reset();
    traces_.reset();
    histories_.reset();
    thermalDetect_.reset();
    heatFlow_.reset();
    thermal_.reset();
    detect_.reset();
    force_.reset();
    contacts_.reset();
    oscillator_.reset();
    processes_.reset();
    cycles_.reset();
}

void HostModel::reset() {
    processes_->resetModel();
    processes_->resetAllTargetLimits();
    processes_->resetAllCurrentLimits();
    // One signal for each piece, sent while the store is still full: with three pieces, listeners
    // hear three removals and must not read the store's size as the number left.
    for (std::size_t i = pieces_.size(); i > 0; --i) pieceRemoved_.execute(nullptr, nullptr);
    // The contacts unlink themselves from the pieces, which go after them.
    contacts_->clear();
    thermal_->clear();
    pieces_.clear();
    oscillator_->setStiffness(0.0);
    oscillator_->minimumStepRef() = 0.0;
    histories_->clear();
    traces_->clear();
    sampler_->reset();
    tables_->clear();
}

void HostModel::addPiece(const PieceStore::Piece& piece, double displacement) {
    // The piece must be in the store before the signal, because listeners such as PieceObjects
    // read the store's size to see what is new.
    pieces_.add(piece, displacement);
    pieceAdded_.execute(nullptr, nullptr);
}

void HostModel::cycle(quint64 n, kavoro3d::Terminal& terminal, const didodave::InputStack& input) {
    processes_->checkSettings();
    const kavoro3d::CycleData data(terminal, nullptr);
    kavoro3d::CycleOutput status(terminal, processes_->getCycleStatusHeader(), false);
    cycles_->startAll();
    for (quint64 i = 0; i < n; ++i) {
        interruptCheck(terminal, input, i);
        cycles_->cycle(data);
        // Comes before the status line, so that the values shown belong to the pass just made.
        processes_->updateEnergies();
        status.update(processes_->getCycleStatus());
    }
    cycles_->finishAll();
}

void HostModel::checkSolvable() const {
    processes_->checkSettings();
    // Only processes in use that are no slaves can say that the limits are met.
    const QList<const kavoro3d::Process*> all = std::as_const(*processes_).allProcesses(false);
    // An empty list also gives true here, so a model without any listed process is refused as
    // well.
    if (std::none_of(all.begin(), all.end(), [](const kavoro3d::Process* p) { return p->inUse() && !p->slave(); }))
        throw kavoro::Exception(QStringLiteral("Solve needs a process in use that is not a slave: no other can tell "
                                               "when its limits are met."));
}

QStringList HostModel::solve(kavoro3d::Terminal& terminal, const didodave::InputStack& input) {
    checkSolvable();
    const kavoro3d::CycleData data(terminal, nullptr);
    kavoro3d::CycleOutput status(terminal, processes_->getCycleStatusHeader(), false);
    cycles_->startAll();
    QStringList met;
    // met starts empty, so at least one pass is made even if the limits already hold at the start.
    for (quint64 done = 0; met.isEmpty(); ++done) {
        interruptCheck(terminal, input, done);
        cycles_->cycle(data);
        processes_->updateEnergies();
        met = processes_->getLimitsMet();
        status.update(processes_->getCycleStatus());
    }
    cycles_->finishAll();
    return met;
}

void HostModel::archive(kavoro::IArchive& archive) {
    archive.version(0, "HostModel");
    processes_->archive(archive);
    // The contacts unlink from the pieces before the pieces' model objects are made anew.
    if (archive.isRestore()) {
        contacts_->clear();
        thermal_->clear();
    }
    // Has to precede the contact records, whose ends are checked against the restored store below.
    pieces_.archive(archive);
    archive & oscillator_->stiffnessRef() & oscillator_->minimumStepRef();
    sampler_->archive(archive);
    histories_->archive(archive);
    traces_->archive(archive);
    tables_->archive(archive);
    // Nothing in the record tells whether contacts follow, so a model must be restored with the
    // same contacts enabled as when it was saved. Thermal contacts are reached only when
    // mechanical ones are enabled too.
    if (!cmlist_) return;
    contacts_->archiveContacts(archive, *cmlist_);
    if (archive.isRestore()) {
        // A contact must join two different pieces of the restored store.
        for (std::size_t i = 0; i < contacts_->count(); ++i) {
            HostContact& c = *contacts_->at(i);
            // The range tests come first because object() indexes without a check; the null tests
            // then catch an end at a piece without a radius.
            if (c.end1() >= pieces_.size() || c.end2() >= pieces_.size() || c.end1() == c.end2() ||
                !pieces_.object(c.end1()) || !pieces_.object(c.end2()))
                throw kavoro::Exception(QStringLiteral("Damaged contact record %1."), QVariant::fromValue(c.getID()));
            // The record holds ends as indices, while the objects were made anew with the pieces,
            // so each contact is linked to them again.
            c.link(pieces_.object(c.end1()), pieces_.object(c.end2()));
        }
    }
    if (!thermalList_) return;
    thermal_->archiveContacts(archive, *thermalList_);
    if (archive.isRestore()) {
        for (std::size_t i = 0; i < thermal_->count(); ++i) {
            HostThermalContact& c = *thermal_->at(i);
            // The same conditions as for the mechanical contacts, which have their own store and
            // ids.
            if (c.end1() >= pieces_.size() || c.end2() >= pieces_.size() || c.end1() == c.end2() ||
                !pieces_.object(c.end1()) || !pieces_.object(c.end2()))
                throw kavoro::Exception(QStringLiteral("Damaged thermal contact record %1."),
                                        QVariant::fromValue(c.getID()));
            c.link(pieces_.object(c.end1()), pieces_.object(c.end2()));
        }
    }
}

} // namespace morvanehost
