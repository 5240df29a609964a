/*
 * Keeps the events of a lattice run: groups of borrowed springs with position, start time and
 * magnitude. The base event saves, restores, joins and prunes its member list, and carries a small
 * spin lock. A slip event grows by addSlip and merge until isFinished reports it quiet, while a
 * broken-spring event gathers energy through addEnergy and is rated again at each ageOneStep. Both
 * derived archives run the base archive first, so stored fields must keep their order.
 * sortByMagnitude puts the strongest events first.
 */
#include "facade/aevents.h"

#include "facade/archive.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "ostrel005_64/exception.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using voduzavavedur::Archive;
using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

namespace {

constexpr double kMetresToFeet = 3.280839895013123;
constexpr double kTwoThirds = 0.6666666666666666;
// Turns a squared diameter into a disc area; merge uses it on the span of two joined discs.
constexpr double kQuarterPi = 0.7853981633974483;
// Events that stay quiet longer than this (s of model time) are closed.
constexpr double kQuietTime = 0.01;
// The magnitude of an event that has nothing to rate it by.
constexpr double kNoMagnitude = -10.0;

// Reads a stored count and refuses one that the rest of the stream cannot hold.
void checkRestoredCount(const Archive& ar, std::int32_t count, std::uint64_t recordBytes, const char* what) {
    // A negative count has to be caught here, since the cast to unsigned below would turn it into
    // a huge one.
    if (count < 0) throw kavoro::Exception("Unable to restore model state: negative count of %1", QString::fromLatin1(what));
    ar.requireAvailable(static_cast<std::uint64_t>(count), recordBytes, what);
}

} // namespace

// ---- AE ----

AE::~AE() = default;

kavoro::DVect AE::getPosition(bool imperial) const {
    return imperial ? position_ * kMetresToFeet : position_;
}

// One routine both writes and reads: each archive call moves its value in the direction ar is set
// to, so the sequence of calls is the stored format. Only the member list needs separate branches.
void AE::archive(Archive& ar, const ILattice* lattice) {
    std::int32_t version = 1;
    Archive::archiveInt(ar, version);
    Archive::archiveVector3(ar, position_);
    Archive::archiveDouble(ar, magnitude_);
    // A time of day of older files: written null, read and dropped.
    QTime unused;
    Archive::archiveQTime(ar, unused);
    Archive::archiveDouble(ar, startTime_);
    Archive::archiveUInt64(ar, id_);
    std::int32_t count = static_cast<std::int32_t>(springs_.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (const ISpring* spring : std::as_const(springs_)) {
            // An unknown member of an earlier restore is kept as key 0.
            std::uint32_t key = spring ? static_cast<std::uint32_t>(spring->getId() & 0xFFFFFFFFu) : 0u;
            Archive::archiveUInt(ar, key);
        }
        return;
    }
    // The count is checked before the old lists are cleared and memory is reserved, so a damaged
    // count cannot ask for a huge allocation.
    checkRestoredCount(ar, count, 4, "event member keys");
    springs_.clear();
    elsewhereKeys_.clear();
    // Checked against the bytes left; capped for streams that cannot tell their size.
    springs_.reserve(std::min<std::int32_t>(count, 1 << 16));
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t key = 0;
        Archive::archiveUInt(ar, key);
        // Without a lattice every member is restored as null and its key is kept instead.
        ISpring* spring = lattice ? lattice->restoredSpring(static_cast<std::uint64_t>(key)) : nullptr;
        springs_.append(spring);
        if (spring == nullptr) {
            // elsewhereKeys_ is either empty or exactly as long as springs_, with -1 beside each
            // resolved spring. The resize fills in -1 for the members before this one: two known
            // springs followed by unknown key 7 give -1, -1, 7.
            elsewhereKeys_.resize(springs_.size(), -1);
            elsewhereKeys_.back() = key;
        }
    }
    // Known springs read after the last unknown one have no entry yet; this pads the list to full
    // length.
    if (!elsewhereKeys_.isEmpty()) elsewhereKeys_.resize(springs_.size(), -1);
}

void AE::appendSprings(const QList<ISpring*>& springs) {
    springs_.append(springs);
    if (!elsewhereKeys_.isEmpty()) elsewhereKeys_.resize(springs_.size(), -1);
}

// Joins both lists while keeping the keys aligned with the springs. If this event has 3 members
// and no keys, and the other has 2 members with keys, three -1 entries are made first and the two
// keys follow, five in all.
void AE::appendMembersOf(const AE& other) {
    const qsizetype before = springs_.size();
    springs_.append(other.springs_);
    if (other.elsewhereKeys_.isEmpty()) {
        if (!elsewhereKeys_.isEmpty()) elsewhereKeys_.resize(springs_.size(), -1);
        return;
    }
    elsewhereKeys_.resize(before, -1);
    elsewhereKeys_.append(other.elsewhereKeys_);
}

// Returns -1 for a resolved member, for an index out of range and when no keys are kept. Keys are
// held in 64 bits, so no 32-bit key can be mistaken for -1.
std::int64_t AE::heldElsewhereKey(qsizetype index) const {
    return index >= 0 && index < elsewhereKeys_.size() ? elsewhereKeys_[index] : -1;
}

// Moves the members, leaving the other event with none. The self test matters: without it the
// event would double its own list and then clear it.
void AE::takeMembersFrom(AE& other) {
    if (&other == this) return;
    appendMembersOf(other);
    other.springs_.clear();
    other.elsewhereKeys_.clear();
}

void AE::lock() { acquireLockWord(); }

void AE::unlock() { releaseLockWord(); }

// The word is 0 when free and 1 when held. The lock is not recursive: a thread that takes it twice
// spins forever, so addEnergy must not be called while holding lock(). Acquire here pairs with
// release in releaseLockWord, making the previous holder's writes visible.
void AE::acquireLockWord() {
    int spins = 0;
    for (;;) {
        // Must be reset on every pass, because a failed exchange overwrites it with the value
        // found.
        int expected = 0;
        if (lockWord_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        // Back off after a short spin so that a holder that was preempted can finish.
        if (++spins > 64) std::this_thread::yield();
    }
}

void AE::releaseLockWord() { lockWord_.store(0, std::memory_order_release); }

void AE::print(std::ostream& out) const {
    out << id_ << " " << position_.x() << "," << position_.y() << "," << position_.z() << " " << startTime_ << " "
        << magnitude_ << std::endl;
    out << "Number of springs:" << springs_.size() << std::endl;
    for (const ISpring* spring : springs_) {
        // Unresolved members are skipped, so fewer lines than the printed number of springs may
        // follow.
        if (!spring) continue;
        const auto id = static_cast<std::int64_t>(spring->getId());
        if (const AE* event = spring->getEvent()) {
            out << "HAS AE Event, SSId=" << id << " AEId=" << event->id() << " E1=" << spring->getEnd1()
                << " E2=" << spring->getEnd2() << std::endl;
        } else {
            out << "No AE Event,  SSId=" << id << " E1=" << spring->getEnd1() << " E2=" << spring->getEnd2()
                << std::endl;
        }
    }
}

// With keys present, springs and keys are compacted together in one pass so that equal indices
// still belong together. Once no real key is left, the key list is dropped and the event returns
// to the short path.
void AE::removeSprings(const QSet<ISpring*>& removed) {
    if (elsewhereKeys_.isEmpty()) {
        springs_.removeIf([&removed](ISpring* spring) { return removed.contains(spring); });
        return;
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < springs_.size(); ++i) {
        if (removed.contains(springs_[i])) continue;
        springs_[kept] = springs_[i];
        elsewhereKeys_[kept] = elsewhereKeys_[i];
        ++kept;
    }
    springs_.resize(kept);
    elsewhereKeys_.resize(kept);
    if (std::all_of(elsewhereKeys_.cbegin(), elsewhereKeys_.cend(), [](std::int64_t key) { return key < 0; }))
        elsewhereKeys_.clear();
}

// Rates the event from getMoment without storing the result: a moment of 1e9 gives 9 x 2/3 - 6 =
// 0.
double AE::computeMagnitude() const {
    const double moment = getMoment();
    // Written so that a NaN moment also gets the no-magnitude value.
    if (!(moment > 0.0)) return kNoMagnitude;
    return std::log10(moment) * kTwoThirds - 6.0;
}

// ---- AESlipJoint ----

AESlipJoint::AESlipJoint(ISpring* spring, const ILattice& lattice, const double& time, const double& area,
                         const double& shearModulus, const double& slip)
    : area_(area), shearModulus_(shearModulus), meanSlip_(slip), springCount_(1) {
    springs_.append(spring);
    // The event sits at the midpoint between the spring's two end nodes, and starts and ends at
    // the same time until more slip arrives.
    position_ = (lattice.nodePosition(spring->getEnd1()) + lattice.nodePosition(spring->getEnd2())) * 0.5;
    startTime_ = time;
    endTime_ = time;
    magnitude_ = kNoMagnitude;
    labels_.insert(QString::fromLatin1(spring->getJointName()));
}

AESlipJoint::~AESlipJoint() = default;

double AESlipJoint::getMoment() const { return shearModulus_ * meanSlip_ * area_; }

QString AESlipJoint::getLabels() const {
    QString text;
    for (QString label : labels_) {
        // The loop variable is a copy, so the quotes are removed from the text returned and not
        // from the stored labels.
        label.remove(QLatin1Char('"'));
        if (text.isEmpty())
            text = label;
        else
            text += QLatin1Char(',') + label;
    }
    return text;
}

void AESlipJoint::archive(Archive& ar, const ILattice* lattice) {
    AE::archive(ar, lattice);
    Archive::archiveBool(ar, active_);
    Archive::archiveDouble(ar, endTime_);
    Archive::archiveDouble(ar, area_);
    Archive::archiveDouble(ar, shearModulus_);
    Archive::archiveDouble(ar, meanSlip_);
    Archive::archiveInt(ar, springCount_);
    std::int32_t count = static_cast<std::int32_t>(labels_.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (const QString& label : labels_) {
            std::string text = label.toLatin1().toStdString();
            Archive::archiveStdString(ar, text);
        }
        return;
    }
    // The smallest label is the empty text: its length and the terminating zero.
    checkRestoredCount(ar, count, 9, "event labels");
    labels_.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        std::string text;
        Archive::archiveStdString(ar, text);
        labels_.insert(QString::fromLatin1(text.c_str()));
    }
}

// Spreads one spring's slip over the whole event: with 4 springs, a mean of 0.002 and an increment
// of 0.004, the new mean is (0.008 + 0.004) / 4 = 0.003. The new end time also restarts the quiet
// period used by isFinished.
void AESlipJoint::addSlip(const double& time, const double& increment) {
    endTime_ = time;
    meanSlip_ = (meanSlip_ * springCount_ + increment) / springCount_;
}

// An event ending at 1.0 s is still open at 1.005 s and closed at 1.02 s. Closing is remembered in
// active_, so later calls keep returning true unless a merge with an active event reopens it.
bool AESlipJoint::isFinished(const double& time) {
    if (time - kQuietTime > endTime_) {
        active_ = false;
        return true;
    }
    return !active_;
}

// Copies the plain values only. The member springs, their keys and the labels stay those of this
// event.
void AESlipJoint::copyValuesFrom(const AESlipJoint& other) {
    if (&other == this) return;
    position_ = other.position_;
    magnitude_ = other.magnitude_;
    startTime_ = other.startTime_;
    id_ = other.id_;
    active_ = other.active_;
    endTime_ = other.endTime_;
    area_ = other.area_;
    shearModulus_ = other.shearModulus_;
    meanSlip_ = other.meanSlip_;
    springCount_ = other.springCount_;
}

// Returns false, with this event unchanged, when the other has no members, when the time spans do
// not overlap or when the discs are too far apart. The other event is never altered, so removing
// it after a successful merge is left to the caller.
bool AESlipJoint::merge(const AESlipJoint& other, const double& distance) {
    if (other.springs_.isEmpty()) return false;
    // Both comparisons are strict: spans that merely touch, or two events that each consist of the
    // same single instant, do not join.
    if (!(endTime_ > other.startTime_ && other.endTime_ > startTime_)) return false;
    ISpring* const firstOther = other.springs_.first();
    // Only the other's first member is tested, and a null one cannot prove a shared spring, so it
    // goes on to the distance test.
    if (firstOther && springs_.contains(firstOther)) {
        // The same slip seen twice: only the slip grows.
        meanSlip_ = (meanSlip_ * springCount_ + other.meanSlip_) / springCount_;
    } else {
        // Each event counts as a disc of its area; they join when they are closer than the
        // given distance or, without one, when the discs touch.
        const double ra = std::sqrt(area_ / std::numbers::pi);
        const double rb = std::sqrt(other.area_ / std::numbers::pi);
        const double d = (position_ - other.position_).mag();
        const double threshold = distance < 1e-12 ? ra + rb : distance;
        if (d > threshold) return false;
        // The new disc has the full reach of both as its diameter. Two discs of radius 1 m with
        // centres 2 m apart just touch and give a span of 4 m, hence an area of 4 pi m2.
        const double span = ra + rb + d;
        area_ = kQuarterPi * span * span;
        // The mean is weighted by spring counts, so it has to be formed before springCount_ grows
        // below.
        meanSlip_ = (other.springCount_ * other.meanSlip_ + meanSlip_ * springCount_) /
                    (springCount_ + other.springCount_);
        position_ = (position_ + other.position_) * 0.5;
        springCount_ += other.springCount_;
        appendMembersOf(other);
    }
    startTime_ = std::min(startTime_, other.startTime_);
    endTime_ = std::max(endTime_, other.endTime_);
    if (other.active_) active_ = true;
    return true;
}

// ---- AEBrokenSpring ----

AEBrokenSpring::~AEBrokenSpring() = default;

void AEBrokenSpring::archive(Archive& ar, const ILattice* lattice) {
    AE::archive(ar, lattice);
    Archive::archiveInt(ar, age_);
    Archive::archiveInt(ar, remainingSteps_);
    Archive::archiveDouble(ar, radius_);
    double energy = energy_.toDouble();
    Archive::archiveDouble(ar, energy);
    // The accumulator is rebuilt from the plain double only when reading; saving leaves it
    // untouched.
    if (!ar.storing()) energy_.fromDouble(energy);
}

void AEBrokenSpring::print(std::ostream& out) const {
    AE::print(out);
    out << age_ << " " << remainingSteps_ << " " << radius_ << " " << energy_.toDouble() << std::endl;
}

void AEBrokenSpring::copyFrom(const AEBrokenSpring& other) {
    if (&other == this) return;
    position_ = other.position_;
    magnitude_ = other.magnitude_;
    startTime_ = other.startTime_;
    id_ = other.id_;
    age_ = other.age_;
    remainingSteps_ = other.remainingSteps_;
    radius_ = other.radius_;
    energy_ = other.energy_;
    // An atomic cannot be copied by assignment, hence the load and store; relaxed order carries
    // the value but orders no other data.
    absorbed_.store(other.absorbed_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void AEBrokenSpring::addEnergy(double change) {
    acquireLockWord();
    energy_.accumulate(change);
    releaseLockWord();
}

// Does nothing once the remaining steps are used up, so the magnitude then stays at its last
// rating. An energy of 100 gives log10(1) x 2/3 - 3.2 = -3.2. The energy is read without taking
// the lock.
void AEBrokenSpring::ageOneStep() {
    if (remainingSteps_ <= 0) return;
    ++age_;
    --remainingSteps_;
    const double energy = energy_.toDouble();
    magnitude_ = energy > 0.0 ? std::log10(energy * 0.01) * kTwoThirds - 3.2 : kNoMagnitude;
}

// ---- Sorting ----

namespace {

// Moves every element of list[first..last-1] whose magnitude is at least the pivot's (the
// element at last) to the front, then the pivot right after them; returns its position.
int partitionByMagnitude(QList<IAE*>& list, int first, int last) {
    const double pivot = list[last]->getMagnitude();
    int store = first;
    for (int i = first; i < last; ++i) {
        if (list[i]->getMagnitude() >= pivot) {
            std::swap(list[i], list[store]);
            ++store;
        }
    }
    // Everything before store is at least the pivot, so the swap puts the pivot in its final
    // place. Magnitudes 3, 1, 2 become 3, 2, 1 and the result is 1.
    std::swap(list[store], list[last]);
    return store;
}

} // namespace

// Sorts the inclusive range first..last in place, largest magnitude first; equal magnitudes may
// change their order. An empty list passed as 0 and -1 is left alone.
void sortByMagnitude(QList<IAE*>& list, int first, int last) {
    // An explicit stack instead of recursion: event lists can be long and ordered already,
    // which would make a recursive quicksort as deep as the list.
    std::vector<std::pair<int, int>> ranges;
    ranges.emplace_back(first, last);
    while (!ranges.empty()) {
        const auto [lo, hi] = ranges.back();
        ranges.pop_back();
        // Also discards the empty ranges pushed below when the pivot lands at either end.
        if (lo >= hi) continue;
        const int p = partitionByMagnitude(list, lo, hi);
        // The shorter range goes on top so that it is sorted first and the stack stays short.
        const bool leftShorter = (p - 1 - lo) < (hi - p - 1);
        if (leftShorter) {
            ranges.emplace_back(p + 1, hi);
            ranges.emplace_back(lo, p - 1);
        } else {
            ranges.emplace_back(lo, p - 1);
            ranges.emplace_back(p + 1, hi);
        }
    }
}
