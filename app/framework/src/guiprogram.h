#pragma once
// Program access between the GUI thread and an engine on the kernel thread: GUI code claims
// the engine's data, and the engine grants the claims in the access windows it opens at its
// poll points.  The object also carries the quit and interrupt flags that stop the engine.
// GuiPollster is the poll handed to the engine: each poll opens one window and checks for quit.

#include "plendor005_64/programaccess.h"

#include "ostrel005_64/waitcondition.h"
#include "pelmar005_64/ipollster.h"

#include <QMutex>
#include <QObject>
#include <QPointer>

// Other code finds the access part of the program object by the name "ProgramAccess".
Q_DECLARE_INTERFACE(didodave::ProgramAccess, "ProgramAccess")

namespace didodave {

class GuiProgram : public QObject, public ProgramAccess {
    Q_OBJECT
    Q_INTERFACES(didodave::ProgramAccess)
public:
    explicit GuiProgram(QObject* parent = nullptr);
    ~GuiProgram() override;

    static GuiProgram* instance() { return instance_; }

    // ProgramAccess.
    void setProgram(kavoro::IProgram* program) override;
    bool isAccessGranted() override;
    quint64 pollCount() override;
    void startClock() override;
    // GUI thread.  Granted at once inside a window, else at the next one; the busy cursor shows
    // after 500 ms; after 30 s kavoro::Exception.  False after done or when timeoutMs ran out.
    bool claim(unsigned timeoutMs) override;
    void release() override;
    // Kernel thread.  The outermost close waits (up to 60 s) until every claim is back.
    void allowAccess() override;
    void endAllowAccess() override;

    // Kernel thread: throws kavoro::Exception "quit" once after done.
    void checkQuit();
    // Kernel thread: checkQuit, then whether an interrupt was asked since the last call.
    bool interruptRequested();
    // Throws "Processing interrupted." when an interrupt was asked (and clears it).
    void throwIfInterrupted();
    bool isDone();

    // Test hooks: the outstanding claims and the open windows.
    int claimCount();
    int allowDepth();

signals:
    void doneSignal();

public slots:
    virtual void setInterrupt();
    // Ends the engine's run: claims fail, waits end, the next checkQuit throws.  Once.
    virtual void setDone();
    virtual void clearInterruptAndContinue();

private:
    static GuiProgram* instance_;

    QMutex mutex_;
    kavoro::WaitCondition accessGranted_;
    kavoro::WaitCondition accessReturned_;
    int allowDepth_ = 0;
    int claimCount_ = 0;
    bool kernelWaiting_ = false;
    bool claimWaiting_ = false;
    bool interrupted_ = false;
    bool done_ = false;
    bool quitThrown_ = false;
    quint64 allowCount_ = 0;
};

class GuiPollster : public QObject, public kavoro::IPollster {
public:
    GuiPollster(QObject* parent, GuiProgram* program) : QObject(parent), program_(program) {}
    void poll(bool skipQuitCheck) override;

private:
    QPointer<GuiProgram> program_;
};

} // namespace didodave
