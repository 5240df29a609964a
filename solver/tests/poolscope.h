#pragma once
// Installs a thread pool of the given size as the solver's global pool while it lives, so a
// test can run a loop on one thread or several; a count of 0 installs no pool, and loops run
// on the calling thread.  ParallelRowsScope has the builds of the step's arrays give their
// rows in parallel whatever the number of springs (on a pool of several threads).

#include "lattice/rowbuild.h"
#include "pelmar005_64/threadpool.h"

#include <memory>

namespace solvertest {

class PoolScope {
public:
    explicit PoolScope(unsigned threads)
        : saved_(kavoro::ThreadPool::global_),
          pool_(threads > 0 ? new kavoro::ThreadPool(nullptr, threads) : nullptr) {
        kavoro::ThreadPool::global_ = pool_.get();
    }
    ~PoolScope() { kavoro::ThreadPool::global_ = saved_; }
    PoolScope(const PoolScope&) = delete;
    PoolScope& operator=(const PoolScope&) = delete;

private:
    kavoro::ThreadPool* saved_;
    std::unique_ptr<kavoro::ThreadPool> pool_;
};

class ParallelRowsScope {
public:
    ParallelRowsScope() { voduzavavedur::rowbuild::setParallelSprings(0); }
    ~ParallelRowsScope() { voduzavavedur::rowbuild::setParallelSprings(voduzavavedur::rowbuild::kDefaultParallelSprings); }
    ParallelRowsScope(const ParallelRowsScope&) = delete;
    ParallelRowsScope& operator=(const ParallelRowsScope&) = delete;
};

} // namespace solvertest
