#pragma once
// The particle-trace settings of the process: how often and from when the running model
// records traces.  One record exists per process; the solver facade creates and owns it.

#include "ostrel005_64/exception.h"

namespace voduzavavedur {

class Trace {
public:
    // The process's record, or null before the facade has made it.
    static Trace* instance() { return instance_; }

    // Registers the new record as the one of the process; throws kavoro::Exception when a
    // record was ever registered (the registration is never undone).
    Trace();
    // The slot empties; a later record is still refused.
    ~Trace() { if (instance_ == this) instance_ = nullptr; }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // True when a record was ever registered in this process.
    static bool wasCreated() { return created_; }

    // Mechanical steps between two traces; below 1 means no tracing.
    int interval = 0;
    // Simulated time (s) from which traces are recorded.
    double startTime = 0.0;

private:
    static Trace* instance_;
    static bool created_;
};

} // namespace voduzavavedur
