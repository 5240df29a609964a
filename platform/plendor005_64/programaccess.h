#pragma once
// Access to the data of an engine that runs on a kernel thread of its own, and the
// program-wide cycle signal.  While an engine runs, its data belongs to its thread except in
// the access windows it opens at its poll points; GUI code claims the data for the time of its
// access and releases it after.  A program that runs no engine thread (like the desktop
// program) makes no ProgramAccess: a ClaimProgram then holds nothing and an AllowAccess does
// nothing.
//
// The base class grants every claim at once and opens no windows: it serves a program whose
// engine shares the GUI thread.  The engine bridge's program object implements the protocol
// between the two threads.

#include <QObject>

namespace kavoro {
class IArchive;
class IProgram;
}

namespace didodave {

class ProgramAccess {
public:
    ProgramAccess();
    virtual ~ProgramAccess();
    ProgramAccess(const ProgramAccess&) = delete;
    ProgramAccess& operator=(const ProgramAccess&) = delete;

    // The access in force, or null.
    static ProgramAccess* instance() { return instance_; }

    // Registers the engine whose data the claims cover (null: none).
    virtual void setProgram(kavoro::IProgram* program);
    // The registered engine, or null; read it only under a claim.
    kavoro::IProgram* program() const { return program_; }
    // True while a claim is granted inside an access window.
    virtual bool isAccessGranted() { return true; }
    // How many access windows the engine has opened so far (a sign of its activity).
    virtual quint64 pollCount() { return 0; }
    // Marks the end of the GUI's start-up.
    virtual void startClock() {}
    // Claims the data, waiting at most timeoutMs (all bits set: as long as the protocol lets
    // it); true when granted.  A granted claim is given back with release.
    virtual bool claim(unsigned timeoutMs);
    virtual void release() {}
    // Opens and closes an access window on the engine's thread.
    virtual void allowAccess() {}
    virtual void endAllowAccess() {}
    // The program's archive hook: hands archive to the project archive the registered engine
    // offers (kavoro::IProjectArchive); false, having done nothing, without an engine or without
    // an offer.  Call it under a claim.
    virtual bool archive(kavoro::IArchive& archive);

private:
    static ProgramAccess* instance_;
    kavoro::IProgram* program_ = nullptr;
};

// Holds the program for its lifetime; claimed() is false when no access exists or the claim
// failed within the time limit (negative: wait as long as the protocol lets it).  An exception
// of the claim (its own time limit) passes to the caller with nothing held.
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

// Opens an access window on the engine's thread for its lifetime, also when the scope is left
// by an exception.
class AllowAccess {
public:
    AllowAccess();
    ~AllowAccess() noexcept(false);
    AllowAccess(const AllowAccess&) = delete;
    AllowAccess& operator=(const AllowAccess&) = delete;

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

    // Called when an engine registers with program access.
    virtual void initialize(kavoro::IProgram*) {}

signals:
    void cycleCompleted(const quint64& step);
};

} // namespace didodave
