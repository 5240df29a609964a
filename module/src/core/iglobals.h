#pragma once
// The model-wide values as hosts and panels see them, with their change signals (declared
// here, emitted by the globals object).

#include "ostrel005_64/vect.h"

#include <QtGlobal>

namespace kavoro3d {

using DVect = kavoro::DVect;

class IGlobals {
public:
    virtual double getTimestep() const = 0;
    virtual quint64 getTotalCycles() const = 0;
    virtual DVect getGravity() const = 0;
    virtual unsigned getProcessors() const = 0;
    virtual bool getOrientTracking() const = 0;
    virtual void setGravity(const DVect& v) = 0;
    virtual void setProcessors(unsigned i) = 0;
    virtual void setOrientTracking(bool b) = 0;

    // Signals.
    virtual void timestepChanged(const double& timestep) = 0;
    virtual void gravityChanged(const DVect& v) = 0;
    virtual void processorsChanged(uint) = 0;

protected:
    ~IGlobals() = default;
};

} // namespace kavoro3d

#include <QtPlugin>
Q_DECLARE_INTERFACE(kavoro3d::IGlobals, "IGlobals")
