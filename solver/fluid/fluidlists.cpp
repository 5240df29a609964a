#include "fluid/fluidlists.h"

#include "pelmar005_64/threadpool.h"

namespace voduzavavedur {

void FJointList::add(FJoint* joint) {
    append(joint);
    refreshChunks(true, kavoro::ThreadPool::global_);
}

void PipeList::add(Pipe* pipe) {
    append(pipe);
    refreshChunks(true, kavoro::ThreadPool::global_);
}

} // namespace voduzavavedur
