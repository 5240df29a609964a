#pragma once
// The base of every object that registers calls in the cycle sequence, and the record each
// call receives.

#include "ostrel005_64/vect.h"

#include <QObject>
#include <QVariant>

namespace kavoro {
class IProgram;
}

namespace kavoro3d {

class Terminal;
class SolveLimitMap;
class EnergyMap;

// What every cycle call receives: the terminal and the host's program interface.  The caller
// of CycleList::cycle owns it; a call may use it only while it runs.
class CycleData {
public:
    CycleData(Terminal& term, kavoro::IProgram* prog) : term_(term), prog_(prog) {}
    Terminal& term() const { return term_; }
    kavoro::IProgram* prog() const { return prog_; }

private:
    Terminal& term_;
    kavoro::IProgram* prog_;
};

// An object taking part in cycling.  Its calls are Qt slots taking one "const CycleData*",
// declared by the subclass and registered by name with CycleList::addCall.
class CycleEntry : public QObject {
public:
    explicit CycleEntry(QObject* parent) : QObject(parent) {}
    ~CycleEntry() override;

    // Calls registered without the always flag run only while the entry is on.
    bool on() const { return on_; }
    void setOn(bool on) { on_ = on; }

    virtual QString getName() const = 0;
    virtual void start() {}
    virtual void finish() {}
    virtual void validate(const CycleData*) {}
    // (smallest, largest) acceptable timestep; unbounded by default.
    virtual kavoro::Vector2<double> computeTimestepLimits();
    virtual void computeCurrentSolveLimits(SolveLimitMap*) const {}
    virtual void computeCurrentEnergies(EnergyMap*) {}
    virtual QVariant getCustom() const { return QVariant(); }

private:
    bool on_ = true;
};

} // namespace kavoro3d
