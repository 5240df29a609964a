/*
 * Brings GUI claims and kernel access windows together through two counters, claimCount_ and
 * allowDepth_, guarded by one mutex. A claim counts itself and then waits for a window; the
 * outermost window close waits until no claim is counted. Both sides wait in short slices and look
 * at the state again, so a missed wake-up costs about one slice. A successful claim must be paired
 * with release, and allowAccess with endAllowAccess. setDone is final: it ends the waits and makes
 * checkQuit throw.
 */
#include "guiprogram.h"

#include "bridgelock.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

namespace didodave {

namespace {
constexpr const char* kProgramSource = "src\\guiprogram";
}

GuiProgram* GuiProgram::instance_ = nullptr;

GuiProgram::GuiProgram(QObject* parent) : QObject(parent) {
    new Listen(this);
    instance_ = this;
}

GuiProgram::~GuiProgram() {
    setDone();
    if (instance_ == this) instance_ = nullptr;
}

void GuiProgram::setProgram(kavoro::IProgram* program) { ProgramAccess::setProgram(program); }

bool GuiProgram::isAccessGranted() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    return claimCount_ > 0 && allowDepth_ > 0;
}

quint64 GuiProgram::pollCount() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    return allowCount_;
}

// The processor clock the design keeps here drives nothing in this program.
void GuiProgram::startClock() {}

bool GuiProgram::claim(unsigned timeoutMs) {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    if (done_) return false;
    // Counted before the wait, so that a window opening meanwhile stays open for this claim. The
    // paths that end without access must undo it through giveBack.
    ++claimCount_;
    if (allowDepth_ > 0) return true;
    claimWaiting_ = true;
    bool busy = false;
    auto giveBack = [&] {
        claimWaiting_ = false;
        --claimCount_;
        // endAllowAccess may be holding its window open for this very claim, so giving up has to
        // wake it just as release does.
        if (claimCount_ == 0 && kernelWaiting_) accessReturned_.wakeOne();
        if (busy) QApplication::restoreOverrideCursor();
    };
    unsigned remaining = timeoutMs;
    unsigned slice = std::min(remaining, 50u);
    int elapsed = 0;
    // Granted once the kernel is inside a window, whether or not this claim was the one its
    // wake-up reached: one wake-up serves one of several waiting claims, and one that comes
    // as a wait times out is lost, while the kernel waits at the window's end for every
    // claim counted to come back.
    const auto granted = [this] { return allowDepth_ > 0; };
    bool woken = accessGranted_.wait(&mutex_, slice) || granted();
    try {
        while (!woken) {
            if (done_) {
                giveBack();
                return false;
            }
            // The slice just waited is taken off before the next is chosen, so remaining cannot
            // pass below zero. With timeoutMs 120 the waits are 50, 50 and 20 ms, then the claim
            // fails.
            remaining -= slice;
            slice = std::min(remaining, 50u);
            if (remaining == 0) {
                giveBack();
                return false;
            }
            elapsed += 50;
            if (elapsed > 500 && !busy) {
                QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
                busy = true;
            }
            // elapsed first passes the limit at 30050, after 601 slices. The test of remaining
            // comes earlier, so only a timeoutMs above 30050 gets the exception; shorter ones end
            // with false.
            if (elapsed > 30000)
                throw kavoro::Exception(QStringLiteral("%1 second timeout waiting for access to data!\nThe code may "
                                                       "be occupied in extended computation, or it may have failed."),
                                        30);
            woken = accessGranted_.wait(&mutex_, slice) || granted();
        }
    } catch (...) {
        giveBack();
        throw;
    }
    claimWaiting_ = false;
    if (busy) QApplication::restoreOverrideCursor();
    return true;
}

void GuiProgram::release() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    if (done_) return;
    --claimCount_;
    if (claimCount_ == 0 && kernelWaiting_) accessReturned_.wakeOne();
}

void GuiProgram::allowAccess() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    ++allowCount_;
    if (allowDepth_ == 0 && claimWaiting_) accessGranted_.wakeOne();
    ++allowDepth_;
}

void GuiProgram::endAllowAccess() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    // Only the close that takes the depth from 1 to 0 waits. The depth stays 1 meanwhile, so a
    // claim made during the wait is granted at once and lengthens it.
    if (claimCount_ > 0 && allowDepth_ == 1 && !done_) {
        kernelWaiting_ = true;
        int elapsed = 0;
        bool woken = accessReturned_.wait(&mutex_, 10);
        while (!woken && instance_ != nullptr && !done_ && claimCount_ > 0) {
            elapsed += 10;
            if (elapsed > 60000) {
                --allowDepth_;
                kernelWaiting_ = false;
                throw kavoro::Exception(QStringLiteral("%1 second timeout waiting for GUI to return control to kernel!"),
                                        60);
            }
            woken = accessReturned_.wait(&mutex_, 10);
        }
        kernelWaiting_ = false;
    }
    --allowDepth_;
}

void GuiProgram::checkQuit() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    // quitThrown_ keeps a second check, for example one made during the unwinding, from throwing
    // again.
    if (done_ && !quitThrown_) {
        quitThrown_ = true;
        throw kavoro::Exception(QStringLiteral("quit"));
    }
}

bool GuiProgram::interruptRequested() {
    // checkQuit locks mutex_ itself, so it must finish before the lock below is taken; a default
    // QMutex is not recursive.
    checkQuit();
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    const bool was = interrupted_;
    interrupted_ = false;
    return was;
}

void GuiProgram::throwIfInterrupted() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    if (!interrupted_) return;
    interrupted_ = false;
    throw kavoro::Exception(QStringLiteral("Processing interrupted."));
}

bool GuiProgram::isDone() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    return done_;
}

int GuiProgram::claimCount() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    return claimCount_;
}

int GuiProgram::allowDepth() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    return allowDepth_;
}

void GuiProgram::setInterrupt() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    interrupted_ = true;
}

void GuiProgram::setDone() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    if (done_) return;
    done_ = true;
    // Emitted with mutex_ held: a directly connected slot must not call the locking methods of
    // this class. done_ is already set, so the waits released below find it.
    emit doneSignal();
    ProgramAccess::setProgram(nullptr);
    accessGranted_.unblock();
    accessReturned_.unblock();
}

void GuiProgram::clearInterruptAndContinue() {
    BridgeLock lock(mutex_, __LINE__, kProgramSource);
    interrupted_ = false;
}

void GuiPollster::poll(bool skipQuitCheck) {
    // The window closes on the way out also when the quit check throws.
    AllowAccess window;
    if (program_ != nullptr && !skipQuitCheck) program_->checkQuit();
}

} // namespace didodave
