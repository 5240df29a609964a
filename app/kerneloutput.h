#pragma once
// The desktop program's output sink.  The kernel and the solver report through it from the
// kernel's thread: information and warnings become message boxes (or, while a batch item logs,
// lines of the kernel's log), errors always message boxes, progress and wait notices two
// signals that the main window turns into the status-bar progress bar and the wait window.
//
// The sink lives on the GUI thread.  A box asked for from the kernel's thread is shown on the
// GUI thread while the kernel's thread waits for the answer, as a box stops a run in one
// thread; the signals reach the window through queued connections.

#include "pelmar005_64/ikerneloutput.h"

#include <QObject>
#include <QStringList>

#include <atomic>

class KernelOutput : public QObject, public kavoro::IKernelOutput {
    Q_OBJECT
public:
    KernelOutput();
    ~KernelOutput() override;

    void information(const QString& message) override;
    void warning(const QString& message, unsigned int code = 0, int number = 0,
                 const QString& detail = QString()) override;
    void error(const QString& message, int number = 0, const QString& detail = QString(),
               bool flag = false) override;
    void progress(int percent, const QString& text = QString()) override;
    void waitNotice(bool show, const QString& text = QString()) override;
    kavoro::ITextOutput* createTextOutput(const QString&) override { return nullptr; }

    // Where information and warnings go while logging (borrowed; null: boxes).
    void setLogList(QStringList* list) { logList_ = list; }
    void setLogActive(bool on) { logActive_ = on; }
    bool isLogging() const { return logActive_ && logList_ != nullptr; }

    // While the program closes down, the GUI thread may be waiting for the kernel's thread:
    // boxes asked for from that thread are then written to the program's log instead.
    void setClosing(bool closing) { closing_ = closing; }

signals:
    void progressSignal(int per, const QString& message);
    void waitNoticeSignal(bool show, const QString& message);

private:
    // Shows a box on the GUI thread, waiting for it when called from another thread.
    void showBox(int icon, const QString& message);

    QStringList* logList_ = nullptr;  // borrowed
    bool logActive_ = false;
    std::atomic<bool> closing_{false};
};
