#pragma once
// The console device between an engine on the kernel thread and the GUI thread.  The engine
// writes its text to it and asks it for the next command line; the console page shows the
// text, answers pagination pauses and feeds typed lines back; the main window pushes and
// sends commands into it.  It owns the tool-bar action that reads "Execute" while the engine
// waits for input and "Stop" while it processes a command.

#include "ostrel005_64/waitcondition.h"
#include "pelmar005_64/itextio.h"

#include <QIcon>
#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>

class QAction;

Q_DECLARE_INTERFACE(kavoro::ITextIO, "ITextIO")

namespace didodave {

class GuiProgram;

class GuiTextIO : public QIODevice, public kavoro::ITextIO {
    Q_OBJECT
    Q_INTERFACES(kavoro::ITextIO)
public:
    GuiTextIO(GuiProgram* program, QObject* parent);
    // Writes "move listing" and "line limit" to group "Terminal" and releases every wait.
    ~GuiTextIO() override;

    // GUI thread: queues s and blocks (the GUI painting on) until the engine has completed
    // it; answers its error text, or "Timeout" when the user gave up waiting.
    QString sendCommand(const QString& s);
    // True unless the engine waits for input (so also before it first asks).
    bool isProcessing();

    QAction* executeAction() const { return executeAction_; }
    bool moveListing() const { return moveListing_; }
    int lineLimit() const { return lineLimit_; }
    int pageLength();

    // ITextIO, kernel thread.
    void setLocalPaginationOn(const QString& title) override;
    void setLocalPaginationOff() override;
    void setRecordHeader(bool on) override;
    void setHeader(const QString& text) override;
    QString getSource() override;
    int getLine() override { return linesHandedOut_; }
    QString getInput(const QString& prompt, const QString& start) override;
    QIODevice* getDevice() override { return this; }

    // The inactivity limit of sendCommand (2 minutes); tests shorten it.
    static void setSendInactivityLimit(int ms);

signals:
    void outputSignal(QString s);
    void paginationOnSignal(QString s);
    void paginationOffSignal();
    void headerSignal(bool b);
    void inputSignal(QString prompt, QString start);
    void moveListingSignal(bool b);
    void lineLimitSignal(int i);
    void paginationWaitSignal();
    void processingSignal(bool on);
    void executeSignal();

public slots:
    void setMoveListing(bool b);
    void setLineLimit(int i);
    void pushCommand(QString s, QObject* obj, const char* slot, quintptr id);
    void pushCommand(QString s, QObject* obj, const char* slot) { pushCommand(s, obj, slot, 0); }
    void pushCommand(QString s, QObject* obj) { pushCommand(s, obj, nullptr, 0); }
    void pushCommand(QString s) { pushCommand(s, nullptr, nullptr, 0); }
    void doneSlot();
    void setLastError(QString s, int line, QString file, bool expected);
    void flushOutput() { flushPending(); }
    void paginationResponse(bool esc);
    void outputResponse();
    void setPageLength(int rows);
    void setCanExecute(bool can);
    void onInterruptAction();
    void onProcessing(bool on);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    // What a blocked sendCommand caller learns of its own command: kept in the record, so
    // that a wake-up given while the caller was painting, or later commands completing
    // before it looked, cannot hide the completion or hand it another command's error.
    struct SentCompletion {
        bool done = false;
        QString error;
    };
    // One queued command line: who is told, and how, when it has completed.
    struct CommandCompletion {
        int ticket = 0;  // 1 pushed, 2 or more sent
        kavoro::WaitCondition* waiter = nullptr;
        SentCompletion* sent = nullptr;
        QPointer<QObject> receiver;
        const char* slot = nullptr;
        quintptr id = 0;
    };

    void flushPending();
    void appendOutput(const QString& text);
    void pageBreak();
    void queueCommand(const QString& line, const CommandCompletion& record);
    void checkQuit();

    GuiProgram* program_;
    bool moveListing_ = true;
    int lineLimit_ = 30;
    int pageLength_ = 50;
    QString pending_;
    QString header_;
    int pageLines_ = 0;
    bool paginating_ = false;
    bool recordingHeader_ = false;
    bool pageAborted_ = false;
    bool inPageBreak_ = false;
    QMutex lock_;
    kavoro::WaitCondition inputReady_;
    kavoro::WaitCondition outputShown_;
    kavoro::WaitCondition pauseAnswered_;
    int outstandingAcks_ = 0;
    QAction* executeAction_ = nullptr;
    QString lastError_;
    bool waitingForInput_ = false;
    int linesHandedOut_ = 0;
    QStringList inputQueue_;
    QList<CommandCompletion> completionQueue_;
    int lastCompletedTicket_ = 0;
    int ticketSequence_ = 1;
    QString lastCompletedError_;
    QIcon stopIcon_;
    QIcon executeIcon_;
    bool processing_ = false;
    bool canExecute_ = false;
};

} // namespace didodave
