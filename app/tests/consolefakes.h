#pragma once
// Stand-ins for the other side of the console: the engine's command sink, and objects that
// carry the bridge's, text channel's and kernel communication's signals and slots by the
// names the console page connects to.  They record what the console sends.

#include "framework/src/consolecommands.h"

#include <QObject>
#include <QStringList>

namespace fraxotest {

class RecordingCommands : public didodave::ConsoleCommands {
public:
    RecordingCommands() { before_ = install(this); }
    ~RecordingCommands() override { install(before_); }
    void pushCommand(const QStringList& words) override { pushed << words.join(QLatin1Char('|')); }
    QString sendCommand(const QStringList& words) override {
        sent << words.join(QLatin1Char('|'));
        return reply;
    }
    void paginationResponse(bool aborted) override { responses << aborted; }

    QStringList pushed;  // each command's words joined by '|'
    QStringList sent;
    QList<bool> responses;
    QString reply;  // what sendCommand answers

private:
    ConsoleCommands* before_;
};

class FakeBridge : public QObject {
    Q_OBJECT
signals:
    void pushInputItem(const char* type, const QString& name, bool start);
    void popInputItem(const char* type, const QString& name);
    void saveModelState(const QString& name);
    void restoreModelState(const QString& name);
    void resetModelState();
    void modelChanged(bool b);
};

class FakeTextChannel : public QObject {
    Q_OBJECT
public:
    QStringList lines;
    int pageLength = -1;
    int responses = 0;

public slots:
    void pushCommand(const QString& line) { lines << line; }
    void setPageLength(int n) { pageLength = n; }
    void outputResponse() { ++responses; }

signals:
    void outputSignal(const QString& text);
    void paginationOnSignal(const QString& title);
    void paginationOffSignal();
    void headerSignal(bool on);
    void inputSignal(const QString& prompt, const QString& start);
    void processingSignal(bool b);
    void moveListingSignal(bool b);
    void lineLimitSignal(int n);
    void paginationWaitSignal();
};

class FakeKernelCommunication : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool testMode MEMBER testMode)
public:
    QList<int> keys;
    bool testMode = false;

public slots:
    void returnKey(Qt::Key key) { keys << key; }

signals:
    void informationSignal(const QString& text);
    void warningSignal(const QString& text);
    void errorSignal(const QString& text, int line, const QString& source, bool expected);
    void getKeySignal();
};

} // namespace fraxotest
