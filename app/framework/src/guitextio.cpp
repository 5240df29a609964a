/*
 * Passes text and command lines between the engine's thread and the GUI through signals, two
 * parallel queues and wait conditions used with lock_. Output collects in pending_, goes out by
 * signal and waits briefly for the receivers' answers; with paging on, a full page also pauses
 * until paginationResponse. Commands enter by pushCommand or sendCommand, getInput hands them out
 * singly, and a later getInput call completes the oldest record. outputSignal and
 * paginationWaitSignal are emitted with lock_ held, so receivers that answer need a queued
 * connection to another thread. doneSlot releases the waits when the program ends.
 */
#include "guitextio.h"

#include "bridgelock.h"
#include "guiprogram.h"

#include "gravik005_64/dialogservice.h"
#include "plendor005_64/programaccess.h"
#include "plendor005_64/settingscheck.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSettings>

#include <climits>

namespace didodave {

namespace {

int sendInactivityLimit = 120000;

} // namespace

#define TEXTIO_LOCK(name) BridgeLock name(lock_, __LINE__, __FILE__)

void GuiTextIO::setSendInactivityLimit(int ms) { sendInactivityLimit = ms; }

GuiTextIO::GuiTextIO(GuiProgram* program, QObject* parent)
    : QIODevice(parent),
      program_(program),
      stopIcon_(QStringLiteral(":/Icons/stop_normal_16x16.png")) {
    open(QIODevice::WriteOnly | QIODevice::Text);
    executeIcon_.addPixmap(QPixmap(QStringLiteral(":/Icons/execute_active.png")), QIcon::Active, QIcon::Off);
    executeAction_ = new QAction(executeIcon_, QStringLiteral("Execute"), this);
    executeAction_->setObjectName(QStringLiteral("ExecuteAction"));
    executeAction_->setEnabled(false);
    connect(executeAction_, &QAction::triggered, this, &GuiTextIO::onInterruptAction);
    // getInput emits this from the engine's thread; the automatic connection then queues the slot
    // to the thread this object lives in, where the action may be changed.
    connect(this, &GuiTextIO::processingSignal, this, &GuiTextIO::onProcessing);
    if (program_ != nullptr) connect(program_, &GuiProgram::doneSignal, this, &GuiTextIO::doneSlot);
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    moveListing_ = settings.value(QStringLiteral("move listing"), true).toBool();
    lineLimit_ = didodave::storedInteger(settings, QStringLiteral("line limit"), 30, 1, 100);
}

GuiTextIO::~GuiTextIO() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    settings.setValue(QStringLiteral("move listing"), moveListing_);
    settings.setValue(QStringLiteral("line limit"), lineLimit_);
    inputReady_.unblock();
    outputShown_.unblock();
    pauseAnswered_.unblock();
}

void GuiTextIO::checkQuit() {
    if (program_ != nullptr) program_->checkQuit();
}

// ---- Output ----

void GuiTextIO::flushPending() {
    TEXTIO_LOCK(lock);
    if (pending_.isEmpty()) return;
    // One answer is expected per connected receiver: with two, the first outputResponse lowers the
    // count to 1 and the second to 0, which ends the wait. Without receivers the text is dropped
    // and nothing waits. A silent receiver delays a flush by about 1000 ms, not for good.
    outstandingAcks_ = receivers(SIGNAL(outputSignal(QString)));
    emit outputSignal(pending_);
    pending_.clear();
    if (outstandingAcks_ > 0) outputShown_.wait(&lock_, 1000);
}

void GuiTextIO::outputResponse() {
    TEXTIO_LOCK(lock);
    if (outstandingAcks_ == 0) {
        outputShown_.wakeOne();
    } else if (--outstandingAcks_ == 0) {
        outputShown_.wakeOne();
    }
}

// Text ends at the first zero byte, yet the full size is reported so that QIODevice sees no short
// write: "abc", a zero and three more bytes give 3 characters and the result 7.
qint64 GuiTextIO::writeData(const char* data, qint64 size) {
    AllowAccess window;
    qint64 n = 0;
    while (n < size && data[n] != '\0') ++n;
    appendOutput(QString::fromLatin1(data, n));
    flushPending();
    return size;
}

qint64 GuiTextIO::readData(char*, qint64) {
    throw kavoro::Exception(QStringLiteral("Streaming input not allowed on this device - use getInput()."));
}

void GuiTextIO::appendOutput(const QString& text) {
    const bool paging = paginating_ && !inPageBreak_;
    if (paging) {
        if (program_ != nullptr && program_->interruptRequested())
            throw kavoro::Exception(QStringLiteral("Execution interrupted."));
    } else {
        checkQuit();
    }
    if (paging && !moveListing_) {
        if (recordingHeader_) header_ += text;
        int limit;
        {
            TEXTIO_LOCK(lock);
            limit = pageLength_;
        }
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i) != QLatin1Char('\n')) continue;
            // pageLines_ carries over between calls. With a limit of 5 and 3 lines counted, the
            // text "a", "b", "c" on separate lines fills the page at its second line break: "a"
            // and "b" are flushed, the pause follows, and "c" goes through a recursive call that
            // may page again.
            if (++pageLines_ >= limit) {
                pending_ += text.left(i + 1);
                pageBreak();
                const QString rest = text.mid(i + 1);
                // The rest belongs to the text already recorded into the header.
                const bool recording = recordingHeader_;
                recordingHeader_ = false;
                if (!rest.isEmpty()) appendOutput(rest);
                recordingHeader_ = recording;
                return;
            }
        }
    }
    pending_ += text;
}

void GuiTextIO::pageBreak() {
    flushPending();
    {
        TEXTIO_LOCK(lock);
        // lock_ is held from the signal until the wait begins, so an answer cannot slip in before
        // anyone waits. The wait is given no time limit; when doneSlot ends it, checkQuit inside
        // the appendOutput below can throw quit.
        emit paginationWaitSignal();
        pauseAnswered_.wait(&lock_);
        pageLines_ = 0;
        if (pageAborted_) throw kavoro::Exception(QStringLiteral("Execution interrupted."));
    }
    // The header opens the next page and counts towards its lines; a header of a page or
    // more must not pause again, and leaves room for one line of the page.
    inPageBreak_ = true;
    const bool recording = recordingHeader_;
    recordingHeader_ = false;
    try {
        appendOutput(header_);
    } catch (...) {
        inPageBreak_ = false;
        recordingHeader_ = recording;
        throw;
    }
    inPageBreak_ = false;
    recordingHeader_ = recording;
    // With pageLength 5, a header of 2 lines leaves 3 for text, and one of 7 is counted as 4 to
    // leave 1.
    pageLines_ = std::min(int(header_.count(QLatin1Char('\n'))), pageLength() - 1);
}

void GuiTextIO::paginationResponse(bool esc) {
    TEXTIO_LOCK(lock);
    pageAborted_ = esc;
    pauseAnswered_.wakeOne();
}

void GuiTextIO::setPageLength(int rows) {
    TEXTIO_LOCK(lock);
    pageLength_ = std::max(5, rows - 2);
}

int GuiTextIO::pageLength() {
    TEXTIO_LOCK(lock);
    return pageLength_;
}

// ---- ITextIO ----

void GuiTextIO::setLocalPaginationOn(const QString& title) {
    AllowAccess window;
    checkQuit();
    flushPending();
    emit paginationOnSignal(title);
    paginating_ = true;
}

void GuiTextIO::setLocalPaginationOff() {
    AllowAccess window;
    checkQuit();
    flushPending();
    emit paginationOffSignal();
    paginating_ = false;
}

void GuiTextIO::setRecordHeader(bool on) {
    AllowAccess window;
    checkQuit();
    flushPending();
    if (on) header_.clear();
    recordingHeader_ = on;
    emit headerSignal(on);
}

void GuiTextIO::setHeader(const QString& text) {
    AllowAccess window;
    checkQuit();
    flushPending();
    header_ = text;
}

QString GuiTextIO::getSource() {
    AllowAccess window;
    checkQuit();
    return QStringLiteral("GUI interface");
}

QString GuiTextIO::getInput(const QString& prompt, const QString& start) {
    // Declared before the lock, so that on leaving lock_ is freed first and the window closes
    // after it. Closing can wait for GUI claims, and a claimant may itself need lock_, for example
    // in isProcessing.
    AllowAccess window;
    TEXTIO_LOCK(lock);
    checkQuit();
    // A stop request left over from the previous command must not hit the next one.
    if (program_ != nullptr) program_->clearInterruptAndContinue();
    emit inputSignal(prompt, start);
    emit processingSignal(false);
    // Coming back for a line is taken as the end of the earlier one, so the oldest record is
    // completed with the error kept in lastError_.
    if (!completionQueue_.isEmpty()) {
        const CommandCompletion done = completionQueue_.takeFirst();
        if (done.ticket != 0) {
            lastCompletedTicket_ = done.ticket;
            lastCompletedError_ = lastError_;
            if (done.sent != nullptr) {
                done.sent->done = true;
                done.sent->error = lastCompletedError_;
            }
            if (done.waiter != nullptr) done.waiter->wakeOne();
            // Queued by name, so the slot runs in the receiver's own thread and must accept a
            // quintptr and a QString. A receiver destroyed meanwhile reads null and is skipped.
            if (done.receiver != nullptr && done.slot != nullptr)
                QMetaObject::invokeMethod(done.receiver.data(), done.slot, Qt::QueuedConnection,
                                          Q_ARG(quintptr, done.id), Q_ARG(QString, lastCompletedError_));
        }
    }
    if (inputQueue_.isEmpty()) {
        waitingForInput_ = true;
        // Released without a line (the program is done): wait no more and hand out nothing.
        while (inputQueue_.isEmpty() && inputReady_.wait(&lock_)) {
        }
        checkQuit();
        waitingForInput_ = false;
        if (inputQueue_.isEmpty()) return QString();
    }
    const QString line = inputQueue_.takeFirst();
    ++linesHandedOut_;
    emit processingSignal(true);
    // Cleared as the line goes out, so an error reported from here on belongs to this command.
    lastError_.clear();
    return line;
}

// ---- Commands from the GUI ----

void GuiTextIO::queueCommand(const QString& line, const CommandCompletion& record) {
    TEXTIO_LOCK(lock);
    inputQueue_ << line;
    completionQueue_ << record;
    if (waitingForInput_) inputReady_.wakeOne();
}

void GuiTextIO::pushCommand(QString s, QObject* obj, const char* slot, quintptr id) {
    CommandCompletion record;
    record.ticket = 1;
    record.receiver = obj;
    // Only the pointer is stored; the name must stay valid until the command completes, as a
    // string literal does.
    record.slot = slot;
    record.id = id;
    queueCommand(s, record);
}

QString GuiTextIO::sendCommand(const QString& s) {
    // The first ticket sent is 2, because 1 is shared by the pushed commands; detach can thus find
    // its own record.
    const int ticket = ++ticketSequence_;
    kavoro::WaitCondition waiter;
    SentCompletion sent;
    CommandCompletion record;
    record.ticket = ticket;
    record.waiter = &waiter;
    record.sent = &sent;
    queueCommand(s, record);
    // The record must not outlive the caller's local objects when the caller leaves early.
    auto detach = [&] {
        TEXTIO_LOCK(lock);
        for (CommandCompletion& c : completionQueue_)
            if (c.ticket == ticket) {
                c.waiter = nullptr;
                c.sent = nullptr;
            }
    };
    QElapsedTimer timer;
    timer.start();
    ProgramAccess* access = ProgramAccess::instance();
    quint64 previous = access != nullptr ? access->pollCount() : 0;
    int limit = sendInactivityLimit;
    try {
        for (;;) {
            {
                TEXTIO_LOCK(lock);
                if (sent.done) break;
                if (waiter.wait(&lock_, 100) && sent.done) break;
            }
            const quint64 now = access != nullptr ? access->pollCount() : 0;
            // Each window the engine opens raises pollCount, so a long command that keeps polling
            // restarts the inactivity clock.
            if (now != previous) timer.restart();
            if (timer.elapsed() > limit) {
                const int choice = DialogService::instance().choose(
                    QMessageBox::Warning, nullptr, QStringLiteral("Timeout Error"),
                    QStringLiteral("There has been 2 minutes of inactivity waiting for a command to process."),
                    {{QStringLiteral("Wait Indefinitely"), QMessageBox::RejectRole},
                     {QStringLiteral("Wait 2 more minutes"), QMessageBox::AcceptRole},
                     {QStringLiteral("Abort"), QMessageBox::DestructiveRole}},
                    1);
                if (choice == 2) {
                    // Aborting gives up the wait, not the command: its line stays queued or
                    // running, and only the pointers to the locals are withdrawn.
                    detach();
                    return QStringLiteral("Timeout");
                }
                // INT_MAX milliseconds is about 24 days without a poll.
                if (choice == 0) limit = INT_MAX;
                timer.restart();
            }
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 100);
            previous = now;
        }
    } catch (...) {
        detach();
        throw;
    }
    TEXTIO_LOCK(lock);
    return sent.error;
}

bool GuiTextIO::isProcessing() {
    TEXTIO_LOCK(lock);
    return !waitingForInput_;
}

// ---- GUI-thread slots ----

void GuiTextIO::setMoveListing(bool b) {
    if (b == moveListing_) return;
    moveListing_ = b;
    emit moveListingSignal(b);
}

void GuiTextIO::setLineLimit(int i) {
    if (i == lineLimit_) return;
    lineLimit_ = i;
    emit lineLimitSignal(i);
}

void GuiTextIO::setLastError(QString s, int, QString, bool) {
    TEXTIO_LOCK(lock);
    lastError_ = s;
}

// Takes no lock_: setDone emits doneSignal holding the program's mutex_, while getInput takes that
// mutex inside lock_, so locking here could deadlock.
void GuiTextIO::doneSlot() {
    inputReady_.unblock();
    outputShown_.unblock();
    pauseAnswered_.unblock();
}

void GuiTextIO::setCanExecute(bool can) {
    canExecute_ = can;
    // While a command runs the action is the stop button and stays enabled; onProcessing(false)
    // applies the stored value later.
    if (!processing_) executeAction_->setEnabled(can);
}

void GuiTextIO::onInterruptAction() {
    if (!processing_) emit executeSignal();
    else if (program_ != nullptr) program_->setInterrupt();
}

void GuiTextIO::onProcessing(bool on) {
    processing_ = on;
    if (on) {
        executeAction_->setIcon(stopIcon_);
        executeAction_->setEnabled(true);
        executeAction_->setText(QStringLiteral("Stop"));
        executeAction_->setToolTip(QStringLiteral("Interrupt command processing. (ESC)"));
        executeAction_->setShortcut(QKeySequence(tr("ESC")));
    } else {
        executeAction_->setIcon(executeIcon_);
        executeAction_->setEnabled(canExecute_);
        executeAction_->setText(QStringLiteral("Execute"));
        executeAction_->setToolTip(QStringLiteral("Execute the active page. (CTRL+E)"));
        executeAction_->setShortcut(QKeySequence(tr("CTRL+E")));
        executeAction_->setShortcutContext(Qt::ApplicationShortcut);
    }
}

} // namespace didodave
