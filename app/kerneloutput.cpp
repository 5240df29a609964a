/*
 * Routes kernel messages either to the log list or to a message box, and passes progress and wait
 * notices on as signals. Boxes go through showBox(), which moves the call to the thread this
 * object lives in.
 */
#include "kerneloutput.h"

#include "gravik005_64/dialogservice.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

KernelOutput::KernelOutput() : QObject(nullptr) {}

KernelOutput::~KernelOutput() = default;

void KernelOutput::showBox(int icon, const QString& message) {
    const auto show = [icon, message] {
        didodave::DialogService::instance().message(static_cast<QMessageBox::Icon>(icon), nullptr, QString(), message,
                                                    QMessageBox::Ok, QMessageBox::Ok);
    };
    // Shown directly here, because a blocking queued call to one's own thread would deadlock.
    if (QThread::currentThread() == thread()) {
        show();
        return;
    }
    // Tested after the thread check, so boxes asked for on the object's own thread still appear
    // while closing.
    if (closing_) {
        qWarning("%s", qPrintable(message));
        return;
    }
    QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
}

void KernelOutput::information(const QString& message) {
    if (isLogging()) {
        logList_->append(message);
        return;
    }
    showBox(QMessageBox::Information, message);
}

void KernelOutput::warning(const QString& message, unsigned int, int, const QString&) {
    if (isLogging()) {
        logList_->append(message);
        return;
    }
    showBox(QMessageBox::Warning, message);
}

// Unlike information and warnings, errors skip the isLogging() test.
void KernelOutput::error(const QString& message, int, const QString&, bool) {
    showBox(QMessageBox::Critical, message);
}

void KernelOutput::progress(int percent, const QString& text) { emit progressSignal(percent, text); }

void KernelOutput::waitNotice(bool show, const QString& text) { emit waitNoticeSignal(show, text); }
