#include "lattice/multicontainer.h"

namespace voduzavavedur::multicontainer_detail {

namespace {
thread_local bool t_driving = false;
} // namespace

DrivingScope::DrivingScope() : previous_(t_driving) { t_driving = true; }

DrivingScope::~DrivingScope() { t_driving = previous_; }

bool insideRun() {
    // A service of the pool runs with an index of 1 or more; the calling thread of a loop
    // has index 0 and is recognised by its driving mark instead.
    return t_driving || kavoro::ThreadPool::currentThreadIndex() != 0;
}

} // namespace voduzavavedur::multicontainer_detail
