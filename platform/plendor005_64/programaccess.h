#pragma once
// Exclusive access to a framework kernel's program, and the program-wide cycle signal.
// A program that runs no framework kernel thread (like the desktop program) makes no
// ProgramAccess: a ClaimProgram then holds nothing and its callers go on without a claim.

#include <QMutex>
#include <QObject>

namespace didodave {

class ProgramAccess {
public:
    ProgramAccess();
    ~ProgramAccess();
    ProgramAccess(const ProgramAccess&) = delete;
    ProgramAccess& operator=(const ProgramAccess&) = delete;

    // The access in force, or null.
    static ProgramAccess* instance() { return instance_; }
    QMutex& mutex() { return mutex_; }

private:
    static ProgramAccess* instance_;
    QMutex mutex_;
};

// Holds the program for its lifetime; claimed() is false when no access exists or the claim
// failed within the time limit (negative: wait as long as it takes).
class ClaimProgram {
public:
    explicit ClaimProgram(int timeoutMs = -1);
    ~ClaimProgram();
    ClaimProgram(const ClaimProgram&) = delete;
    ClaimProgram& operator=(const ClaimProgram&) = delete;
    bool claimed() const { return access_ != nullptr; }

private:
    ProgramAccess* access_ = nullptr;
};

// The program-wide signal that a model cycle completed; constructing one makes it global_.
class Listen : public QObject {
    Q_OBJECT
public:
    explicit Listen(QObject* parent = nullptr);
    ~Listen() override;
    static Listen* global_;

signals:
    void cycleCompleted(const quint64& step);
};

} // namespace didodave
