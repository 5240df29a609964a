#pragma once
// Acoustic-emission events of the running lattice: bursts of springs that slipped together
// along a joint (AESlipJoint) or broke together (AEBrokenSpring).  The lattice's mechanical
// step creates and grows them and keeps them in two lists it owns; the GUI's plot items and
// the kernel's exports read them only through IAE.
//
// An event lists its member springs without owning them.  A member restored from a
// model-state file whose spring the lattice does not know is a null entry: printing skips
// it, and it matches no other spring.  The event keeps the key the file gave it, so that a
// process of a decomposed model can save an event whose springs other processes hold.

#include "ostrel005_64/vect.h"
#include "pelmar005_64/accumulator.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <set>

namespace voduzavavedur {
class Archive;
class ILattice;
class ISpring;
} // namespace voduzavavedur

class IAE {
public:
    // Position in model coordinates: metres, or feet with imperial.
    virtual kavoro::DVect getPosition(bool imperial) const = 0;
    virtual const double& getMagnitude() const = 0;
    // Model time (s) at which the event started.
    virtual const double& getStartTime() const = 0;
    // Seismic moment (N m); 0 for events rated by energy.
    virtual double getMoment() const = 0;
    // Released energy (J); 0 for events rated by moment.
    virtual double getEnergy() const = 0;
    // The joint-set names of the members, joined by ",", double quotes removed.
    virtual QString getLabels() const = 0;

protected:
    // Events are deleted by their lattice through their own classes.
    ~IAE() = default;
};

class AE : public IAE {
public:
    // No members, position (0, 0, 0), magnitude 0, start time 0, unlocked, id 0.
    AE() = default;
    AE(const AE&) = delete;
    AE& operator=(const AE&) = delete;
    virtual ~AE();

    kavoro::DVect getPosition(bool imperial) const override;
    const double& getMagnitude() const override { return magnitude_; }
    const double& getStartTime() const override { return startTime_; }
    double getMoment() const override { return 0.0; }
    double getEnergy() const override { return 0.0; }
    QString getLabels() const override { return QString(); }

    // Writes or reads the event's record; members are stored as the low 32 bits of their
    // spring identifiers and restored through the lattice's table of restored springs.
    virtual void archive(voduzavavedur::Archive& ar, const voduzavavedur::ILattice* lattice);
    // Appends the springs to the members, duplicates included.
    virtual void appendSprings(const QList<voduzavavedur::ISpring*>& springs);
    // A per-event spin lock for the worker threads of the mechanical step.
    virtual void lock();
    virtual void unlock();
    // The text dump: id, position, start time and magnitude, then the members.
    virtual void print(std::ostream& out) const;

    // Drops the members found in removed (after an excavation); the others keep their order.
    void removeSprings(const QSet<voduzavavedur::ISpring*>& removed);
    // Appends every member of other, with the key of each member held elsewhere, and leaves
    // other without members.
    void takeMembersFrom(AE& other);
    // Moment magnitude (2/3) log10(M0) - 6 of the moment M0; -10 when M0 is not positive.
    double computeMagnitude() const;

    const QList<voduzavavedur::ISpring*>& springs() const { return springs_; }
    const kavoro::DVect& position() const { return position_; }
    void setPosition(const kavoro::DVect& position) { position_ = position; }
    void setMagnitude(double magnitude) { magnitude_ = magnitude; }
    void setStartTime(double time) { startTime_ = time; }
    std::uint64_t id() const { return id_; }
    // The creator numbers the event from the lattice's event counter.
    void setId(std::uint64_t id) { id_ = id; }

    // The key a restore read for the member at index when the lattice did not hold that
    // spring (a null member; under a decomposition, a spring of another process); -1 for a
    // member held here and for one appended since.
    std::int64_t heldElsewhereKey(qsizetype index) const;
    // The event's place in the list of the file it was restored from, which orders the
    // events of all processes when a decomposed model is saved; -1 for an event made since.
    std::int64_t restoredPlace() const { return restoredPlace_; }
    void setRestoredPlace(std::int64_t place) { restoredPlace_ = place; }

protected:
    // Appends other's members with their keys; other keeps them.
    void appendMembersOf(const AE& other);
    // The spin lock behind lock and unlock, without the virtual call.
    void acquireLockWord();
    void releaseLockWord();

    QList<voduzavavedur::ISpring*> springs_;  // members, not owned; null for unknown restored keys
    // Empty while no member is held elsewhere; otherwise one entry per member of springs_,
    // the restored key of a null member or -1.
    QList<std::int64_t> elsewhereKeys_;
    std::int64_t restoredPlace_ = -1;
    kavoro::DVect position_;                   // m
    double magnitude_ = 0.0;
    double startTime_ = 0.0;                   // s of model time
    std::atomic<int> lockWord_{0};             // 0 free, 1 held
    std::uint64_t id_ = 0;
};

class AESlipJoint : public AE {
public:
    // The state of an event about to be restored: active, everything else zero or empty.
    AESlipJoint() = default;
    // A new event of one slipping spring: placed at the middle of the spring's end nodes
    // (from the lattice's node table), started and last slipped at time, with the spring's
    // area, the shear modulus (Pa) and the slip increment (m), magnitude -10 until rated.
    AESlipJoint(voduzavavedur::ISpring* spring, const voduzavavedur::ILattice& lattice, const double& time,
                const double& area, const double& shearModulus, const double& slip);
    ~AESlipJoint() override;

    // shearModulus × meanSlip × area.
    double getMoment() const override;
    QString getLabels() const override;
    // The AE record, then the slip fields and the labels.
    void archive(voduzavavedur::Archive& ar, const voduzavavedur::ILattice* lattice) override;

    // A member slipped again by increment at time: the increment is spread over the members.
    void addSlip(const double& time, const double& increment);
    // Closes the event once it has been quiet for more than 0.01 s; true when closed.
    bool isFinished(const double& time);
    // Absorbs other when their time windows overlap and they share a spring or lie within
    // distance (below 1e-12: within the sum of their disc radii); the caller then deletes
    // other.  Labels are left to the caller.
    bool merge(const AESlipJoint& other, const double& distance);

    // Copies the values of other (position, start and end time, magnitude, id, active flag,
    // area, shear modulus, mean slip and slip count); members, labels and lock stay.  Nothing
    // when given itself.
    void copyValuesFrom(const AESlipJoint& other);

    bool active() const { return active_; }
    double endTime() const { return endTime_; }
    double area() const { return area_; }
    double shearModulus() const { return shearModulus_; }
    double meanSlip() const { return meanSlip_; }
    int springCount() const { return springCount_; }
    // The joint-set names, in sorted order so that dumps and files do not depend on hashing.
    const std::set<QString>& labels() const { return labels_; }
    void addLabels(const std::set<QString>& labels) { labels_.insert(labels.begin(), labels.end()); }

private:
    bool active_ = true;
    double endTime_ = 0.0;       // s, time of the latest slip
    double area_ = 0.0;          // m2
    double shearModulus_ = 0.0;  // Pa
    double meanSlip_ = 0.0;      // m
    int springCount_ = 0;        // slip contributions averaged into meanSlip_
    std::set<QString> labels_;
};

class AEBrokenSpring : public AE {
public:
    // Age 0, no steps left, radius 0, energy 0, never absorbed.
    AEBrokenSpring() = default;
    ~AEBrokenSpring() override;

    double getEnergy() const override { return energy_.toDouble(); }
    // The AE record, then age, remaining steps, radius and energy.
    void archive(voduzavavedur::Archive& ar, const voduzavavedur::ILattice* lattice) override;
    // The AE dump, then one line: age, remaining steps, radius, energy.
    void print(std::ostream& out) const override;
    // Copies every value of other except its members and lock; nothing when given itself.
    virtual void copyFrom(const AEBrokenSpring& other);

    // One step of an open event (remaining steps above 0): one step older, one fewer to go,
    // magnitude (2/3) log10(0.01 energy) - 3.2, or -10 without energy.  Closed events stay.
    void ageOneStep();

    int age() const { return age_; }
    int remainingSteps() const { return remainingSteps_; }
    void setRemainingSteps(int steps) { remainingSteps_ = steps; }
    double radius() const { return radius_; }
    void setRadius(double radius) { radius_ = radius; }
    double energy() const { return energy_.toDouble(); }
    void setEnergy(double energy) { energy_.fromDouble(energy); }
    // Adds change (J) under the event's lock.  The energy is summed exactly, so an event fed by
    // the springs around it on several threads ends each step with the same energy in
    // whatever order they came.
    void addEnergy(double change);
    int absorbed() const { return absorbed_.load(std::memory_order_relaxed); }
    // Counts one merge of this event into another; safe from several threads.
    void markAbsorbed() { absorbed_.fetch_add(1, std::memory_order_relaxed); }

private:
    int age_ = 0;             // steps during which the event has grown
    int remainingSteps_ = 0;  // steps in which it may still grow; 0 closed
    double radius_ = 0.0;     // m, broken springs within it join the event
    kavoro::Accumulator energy_;  // J
    std::atomic<int> absorbed_{0};
};

// Sorts list[first..last] (both included) in place, largest magnitude first; not stable.
void sortByMagnitude(QList<IAE*>& list, int first, int last);
