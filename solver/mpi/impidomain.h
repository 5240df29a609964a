#pragma once
// The box decomposition of one model over the MPI processes, as the solver facade sees it.

#include <QString>

namespace voduzavavedur {

class IMPIDomain {
public:
    // The facade owns its domain and deletes it through this destructor.
    virtual ~IMPIDomain() = default;

    // This process's rank, -1 while the domain is not initialised.
    virtual int rank() const = 0;
    // The number of processes, -1 while the domain is not initialised.
    virtual int size() const = 0;
    // True once the decomposition has been set up over the processes.
    virtual bool isInitialized() const = 0;
    // What the decomposition reports about itself; empty after construction.
    virtual QString statusText() const = 0;
};

} // namespace voduzavavedur
