#pragma once
// The text device of the command language.  Everything written into it passes through its
// split device to the screen output and, while the log is on, into the log file.  It sends
// messages to the host's output sink (and to the log behind "--- ", "+++ " and "*** "), puts
// questions to the host's kernel input, switches the log with its opening and closing
// blocks, and records where input stands for warnings and interrupt checks.

#include "parse/splitiodevice.h"

#include "pelmar005_64/itextinput.h"
#include "pelmar005_64/kernelinput.h"
#include "pelmar005_64/textstream.h"

#include <QFileInfo>
#include <QStringList>
#include <QVariant>

namespace kavoro {
class IKernelOutput;
}

namespace kavoro3d {

class Terminal : public kavoro::TextStream {
public:
    // output: the host's sink (not owned).  screen: where text goes; null asks output for
    // one.  input: the console; null takes the text input of the host's kernel input.
    Terminal(kavoro::IKernelOutput* output, kavoro::ITextOutput* screen = nullptr,
             kavoro::ITextInput* input = nullptr);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The library's current terminal; one must be set.
    static Terminal& instance() { return *global_; }
    static bool exists() { return global_ != nullptr; }
    static void setGlobal(Terminal& terminal) { global_ = &terminal; }

    // The stream always writes into the split device: a plain device is refused.
    void setDevice(QIODevice* device) override;
    // Makes output the split device's screen.
    void setDevice(kavoro::ITextOutput* output) override;
    virtual kavoro::ITextOutput* getITextOutput() { return &splitDevice_; }
    virtual kavoro::ITextInput* getITextInput() { return input_; }
    virtual bool getPagination() const { return pagination_ != 0; }
    virtual bool getRecordHeader() const { return recordHeader_; }
    // Switches the log (mode 0: ask about an existing file when a user is there, else
    // append), writing the opening block after it opens and the closing block before it closes.
    virtual void setLog(bool on, QIODevice::OpenMode mode = QIODevice::NotOpen);
    // Writes text into the log while it is on; no prefix, no line end.
    virtual void outputToLog(const QString& text);
    // Moves the log to another file, closing the old one with its block and opening the new.
    virtual void setLogFileName(const QString& name, QIODevice::OpenMode mode);
    // The open mode for a text file about to be written: Append, or what the user chose
    // when it exists (Truncate to overwrite, NotOpen to cancel).
    virtual QIODevice::OpenMode promptTextFileOpen(const QFileInfo& file);
    // Column titles (type 0), values (type 1) and, for type 2 with an empty list, the table
    // of both into the log; every request goes on to the sink.
    virtual void cyclingOutput(unsigned type, const QStringList& list);

    // Nested pagination: only the outermost request reaches the stream, and only while a
    // user is there.
    void setLocalPaginationOn(const QString& header) override;
    void setLocalPaginationOff() override;
    void setRecordHeader(bool on) override;
    void setHeader(const QString& header) override;
    void sendOutput(const QString& text) override;
    QIODevice* getDevice() override { return device(); }

    void information(const QString& text, const QVariant& v1 = QVariant(), const QVariant& v2 = QVariant(),
                     const QVariant& v3 = QVariant(), const QVariant& v4 = QVariant());
    void warning(unsigned code, int line, const QString& source, const QString& text,
                 const QVariant& v1 = QVariant(), const QVariant& v2 = QVariant(),
                 const QVariant& v3 = QVariant(), const QVariant& v4 = QVariant());
    // A warning stamped with the current source and line.
    void warning(unsigned code, const QString& text, const QVariant& v1 = QVariant(),
                 const QVariant& v2 = QVariant(), const QVariant& v3 = QVariant(),
                 const QVariant& v4 = QVariant());
    void warning(const QString& text, const QVariant& v1 = QVariant(), const QVariant& v2 = QVariant(),
                 const QVariant& v3 = QVariant(), const QVariant& v4 = QVariant());
    void error(const QString& message, int code, const QString& text, bool flag);
    void progress(int percent, const QString& text);
    void waitNotice(bool show, const QString& text);
    // Writes text to the screen only, never into the log.
    void outputNoLog(const QString& text);

    unsigned prompt(const QString& question, const QString& answers, const QString& keys, unsigned first,
                    unsigned second);
    void promptNotice(const QString& text);
    QString getInput(const QString& prompt, const QString& start, bool flag);
    QString getExpectedErrorMessage() const;
    // False while input is not interactive or the host has no user to ask.
    bool isInteractive() const;

    void setInteractive(bool on) { interactive_ = on; }
    QString getSource() const { return source_; }
    void setSource(const QString& source) { source_ = source; }
    int getLine() const { return line_; }
    void setLine(int line) { line_ = line; }
    Qt::Key getKey();
    // The host's chance to stop the running command.
    void interruptCheck();
    // The same for a stop that may be resumed; passed on only while every input source allows it.
    void safeInterruptCheck(kavoro::KernelInput::StateCalculator* calculator);
    void setSafeInterrupt(bool on) { safeInterrupt_ = on; }
    bool isSafeInterrupt() const { return safeInterrupt_; }

private:
    static bool hostNonInteractive();
    void writeLogBlock(bool on);
    void logLine(const char* prefix, const QString& message);

    static Terminal* global_;

    int pagination_ = 0;
    bool recordHeader_ = false;
    kavoro::IKernelOutput* output_;
    kavoro::ITextInput* input_;
    terminal::SplitIODevice splitDevice_;
    bool interactive_ = true;
    QString source_;
    int line_ = 0;
    bool safeInterrupt_ = true;
    QStringList values_;
    QStringList titles_;
};

} // namespace kavoro3d
