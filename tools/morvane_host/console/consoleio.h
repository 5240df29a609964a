#pragma once
// The console side of the engine: its text goes to standard output, its input lines come from
// standard input, its messages are printed, and SIGINT asks the running command to stop.

#include "engine/ihoststatus.h"

#include "pelmar005_64/ikernelcommunication.h"
#include "pelmar005_64/ipollster.h"
#include "pelmar005_64/itextio.h"

#include <QFile>
#include <QTextStream>

namespace morvanehost {

class ConsoleIO : public kavoro::ITextIO,
                  public kavoro::IKernelCommunication,
                  public kavoro::IPollster,
                  public IInputEnd {
public:
    ConsoleIO();
    ~ConsoleIO() override;
    ConsoleIO(const ConsoleIO&) = delete;
    ConsoleIO& operator=(const ConsoleIO&) = delete;

    // Installs the SIGINT handler: the next interruptRequested() answers true.
    static void watchInterrupts();

    // ITextIO.
    void setLocalPaginationOn(const QString&) override {}
    void setLocalPaginationOff() override {}
    void setRecordHeader(bool) override {}
    void setHeader(const QString&) override {}
    QString getSource() override { return QStringLiteral("keyboard"); }
    int getLine() override { return line_; }
    // The next line of standard input (the prompt is not shown when input is not a terminal);
    // a null text at its end.
    QString getInput(const QString& prompt, const QString& start) override;
    QIODevice* getDevice() override { return &out_; }

    // IKernelCommunication.
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text, int line, const QString& file, bool expected) override;
    void progress(int, const QString&) override {}
    void waitNotice(bool, const QString&) override {}
    Qt::Key getKey() override { return Qt::Key_unknown; }
    bool interruptRequested() override;
    // Without a user at a terminal the first answer is taken; otherwise the answer's key is read.
    unsigned prompt(const QString& message, const QStringList& options, const QStringList& keys, unsigned ok,
                    unsigned cancel) override;
    void guiCommand(kavoro::IParse&) override {}
    void plotCommand(kavoro::IParse&) override {}
    int majorVersionNumber() override { return 5; }
    int minorVersionNumber() override { return 0; }
    QString versionText() override { return QStringLiteral("5.0"); }
    bool auxiliaryFlag() override { return false; }

    // IPollster: nothing to serve in a console.
    void poll(bool) override {}

    // IInputEnd: standard input has no further line.
    bool inputEnded() override;

    // True when standard input is a terminal.
    bool interactive() const { return interactive_; }

private:
    void writeLine(const QString& text);

    QFile out_;
    // Reads the next line of standard input into next_; false at its end.
    bool readAhead();

    QTextStream in_;
    QFile inFile_;
    QString next_;
    bool hasNext_ = false;
    int line_ = 0;
    bool interactive_ = false;
};

} // namespace morvanehost
