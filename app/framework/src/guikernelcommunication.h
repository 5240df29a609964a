#pragma once
// The channel through which an engine on the kernel thread tells the GUI everything that is
// not console text: messages, progress and wait notices, a key press, a prompt with buttons,
// and commands that only the GUI can carry out (GUI and PLOT commands).  A command travels as
// a posted event to the GUI thread, whose receiver runs it while the engine waits; its error
// comes back as the engine's exception.

#include "ostrel005_64/waitcondition.h"
#include "pelmar005_64/ikernelcommunication.h"
#include "pelmar005_64/iparse.h"

#include <QEvent>
#include <QMutex>
#include <QObject>
#include <QPointer>

Q_DECLARE_INTERFACE(kavoro::IKernelCommunication, "IKernelCommunication")

namespace didodave {

class GuiProgram;

using IParse = kavoro::IParse;

// A command of the kernel thread for the GUI thread: its parse object lives while the kernel
// thread waits for the command.
class KernelCommandEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 3);
    KernelCommandEvent(IParse* parse, int kind, quint64 serial)
        : QEvent(kType), parse(parse), kind(kind), serial(serial) {}
    IParse* parse;
    int kind;       // 0 GUI, 1 PLOT
    quint64 serial; // which wait it belongs to
};

class GuiKernelCommunication : public QObject, public kavoro::IKernelCommunication {
    Q_OBJECT
    Q_INTERFACES(kavoro::IKernelCommunication)
    // Read by the console page, which knows the bridge only as an object.
    Q_PROPERTY(bool testMode MEMBER testMode)
public:
    GuiKernelCommunication(QObject* parent, GuiProgram* program);
    ~GuiKernelCommunication() override;

    // The limit of a PLOT command's wait (5 minutes); tests shorten it.
    static void setPlotCommandLimit(unsigned long ms);

    // IKernelCommunication, kernel thread.
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text, int line, const QString& file, bool expected) override;
    void progress(int percent, const QString& text) override;
    void waitNotice(bool show, const QString& text) override;
    Qt::Key getKey() override;
    bool interruptRequested() override;
    unsigned prompt(const QString& message, const QStringList& options, const QStringList& keys, unsigned ok,
                    unsigned cancel) override;
    void guiCommand(IParse& parse) override { command(parse, 0); }
    void plotCommand(IParse& parse) override { command(parse, 1); }
    int majorVersionNumber() override;
    int minorVersionNumber() override;
    QString versionText() override;
    bool auxiliaryFlag() override { return auxiliaryFlag_; }

    // The automatic test mode of the bridge; the console module sets it for the command-line
    // argument "-test".
    bool testMode = false;

signals:
    void informationSignal(QString qs);
    void warningSignal(QString qs);
    void errorSignal(QString qs, int line, QString file, bool expected);
    void progressSignal(int per, QString message);
    void waitNoticeSignal(bool show, QString message);
    void getKeySignal();
    void promptSignal(QString message, QString options, QString keys, uint ok, uint cancel);
    void helpSignal(QStringList help, int code);
    void guiCommandSignal(IParse* par);
    void plotCommandSignal(IParse* par);
    void flush();

public slots:
    void returnKey(Qt::Key key);
    void returnPrompt(uint prompt);
    void returnError(QString s);
    void doneSlot();

protected:
    void customEvent(QEvent* event) override;
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    void command(IParse& parse, int kind);
    void checkQuit();

    QMutex mutex_;
    int waitState_ = 0;  // 0 nothing, 2 key, 3 prompt answer, 6 GUI command, 7 PLOT command
    kavoro::WaitCondition condition_;
    int key_ = 0;
    unsigned promptAnswer_ = 0;
    QString errorText_;
    int guiReceivers_ = 0;
    int plotReceivers_ = 0;
    QPointer<GuiProgram> program_;
    bool auxiliaryFlag_ = false;
    // The serial of the command the kernel thread waits for now (0: none); an event of an
    // abandoned wait finds a different serial and leaves its parse object alone.
    quint64 commandSerial_ = 0;
    quint64 nextSerial_ = 0;
};

} // namespace didodave
