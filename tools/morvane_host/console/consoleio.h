#pragma once
// The console side of the engine: its text goes to standard output, its input lines come from
// standard input, its messages are printed, and SIGINT or SIGTERM asks the running command to
// stop (SIGTERM also ends the input).

#include "engine/ihoststatus.h"

#include "pelmar005_64/ikernelcommunication.h"
#include "pelmar005_64/ipollster.h"
#include "pelmar005_64/itextio.h"

#include <QByteArray>
#include <QFile>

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

    // Installs the handlers of SIGINT and SIGTERM: the next interruptRequested() answers true;
    // after SIGTERM the input ends too, and a second SIGTERM ends the program at once.
    static void watchInterrupts();
    // True once SIGTERM came.
    static bool terminated();

    // ITextIO.
    void setLocalPaginationOn(const QString&) override {}
    void setLocalPaginationOff() override {}
    void setRecordHeader(bool) override {}
    void setHeader(const QString&) override {}
    QString getSource() override { return QStringLiteral("keyboard"); }
    int getLine() override { return line_; }
    // The next line of standard input (the prompt is not shown when input is not a terminal);
    // a null text at its end.  A line longer than kavoro::maxInputLine raises "Input line
    // longer than %1 characters."; the rest of it is passed over.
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

    // Why standard input could not be read, or standard output not be written; empty while
    // both work.  Either ends the input: no further line is handed out once one has failed.
    QString readError() const { return readError_; }
    QString writeError() const;

private:
    void writeLine(const QString& text);

    QFile out_;
    // Reads the next line of standard input into next_; false at its end.
    bool readAhead();
    // Adds what standard input has to pending_, waiting until it has something; false at its
    // end, after SIGTERM, or on a read error.
    bool fill();
    // Drops the rest of an overlong line; false when the input ends first.
    bool skipOverlong();

    QByteArray pending_; // read from standard input, not yet handed out as lines
    qsizetype scanned_ = 0; // bytes of pending_ known to hold no line end
    bool ended_ = false;
    bool skipping_ = false; // the start of an overlong line was refused; its rest is passed over
    QString next_;
    bool hasNext_ = false;
    int line_ = 0;
    bool interactive_ = false;
    QString readError_;
};

} // namespace morvanehost
