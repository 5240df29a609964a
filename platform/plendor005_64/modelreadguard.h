#pragma once
// What plot items read may be changed by another thread: the program's model runs on a thread
// of its own.  A program in that position installs a ModelReadGuard; plot items then build
// only while a ModelReadClaim holds the guard, and keep their old primitives (and stay marked
// for regeneration) when the claim is not had within its time.  Without a guard every claim
// succeeds at once.  Claims nest on one thread: only the outermost one acquires.

namespace didodave {

class ModelReadGuard {
public:
    virtual ~ModelReadGuard();
    // Tries to obtain read access within timeoutMs milliseconds; true when obtained.
    virtual bool tryAcquire(int timeoutMs) = 0;
    virtual void release() = 0;

    // The guard in force (not owned), or null.
    static ModelReadGuard* global_;
};

class ModelReadClaim {
public:
    // The time a page waits for the model before it draws what it has (milliseconds).
    static constexpr int kDefaultTimeoutMs = 50;
    explicit ModelReadClaim(int timeoutMs = kDefaultTimeoutMs);
    ~ModelReadClaim();
    ModelReadClaim(const ModelReadClaim&) = delete;
    ModelReadClaim& operator=(const ModelReadClaim&) = delete;
    bool claimed() const { return claimed_; }

private:
    bool claimed_ = false;
    bool acquired_ = false;
    ModelReadGuard* guard_ = nullptr;  // the guard this claim acquired, released by it
};

} // namespace didodave
