#pragma once
// The console's output sink: information lines on the standard output with "--- ", warnings
// with "+++ ", errors on the standard error with "*** " (every line of a message carries the
// prefix).  Progress reports become one line that rewrites itself on a terminal; elsewhere (a
// log file, a pipe, and under an MPI launcher, which hands its processes a terminal of its own
// whatever it writes to) each report that reaches a further tenth of its phase is a line
// "--- <phase> <n>%", so that a log shows how far a long run has come and holds no escape
// codes.  The solver's own messages (its timing report and notes, written through Qt's message
// log) go to the standard output as they are, Qt's warnings to the standard error.
//
// A write to the standard output that fails (a full disk, a closed pipe) is reported once to
// the handler given, and nothing more is written there: a transcript with holes would pass
// for a whole one.

#include "pelmar005_64/ikerneloutput.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <functional>
#include <mutex>

namespace fraxocons {

class ConsoleOutput final : public kavoro::IKernelOutput {
public:
    // out and err are borrowed; progressLine says whether progress is drawn as a line that
    // rewrites itself (out is a terminal that the user reads) or written as plain lines.
    ConsoleOutput(std::FILE* out, std::FILE* err, bool progressLine);

    void information(const QString& message) override;
    void warning(const QString& message, unsigned int code, int number, const QString& detail) override;
    void error(const QString& message, int number, const QString& detail, bool flag) override;
    void progress(int percent, const QString& text) override;
    void waitNotice(bool show, const QString& text) override;
    void cyclingOutput(unsigned int type, const QStringList& list) override;
    // A message of Qt's message log, formatted as Qt formats it: debug and information on the
    // standard output, warnings and worse on the standard error.  Any thread may call it.
    void logMessage(QtMsgType type, const QString& text);

    // Called at the first write to the standard output that fails, with the system's reason.
    void setWriteFailureHandler(std::function<void(const QString&)> handler) { onWriteFailure_ = std::move(handler); }
    // Why the standard output could not be written; empty while it could.
    const QString& writeError() const { return writeError_; }

private:
    void print(std::FILE* stream, const char* prefix, const QString& message);
    // Writes bytes to stream and flushes it; a failure on the standard output is recorded and
    // reported, and later writes there are dropped.
    void write(std::FILE* stream, const QByteArray& bytes);
    // Ends an open progress line so that the next text starts on a line of its own.
    void closeProgressLine();

    std::FILE* out_;
    std::FILE* err_;
    bool progressLine_;
    bool lineOpen_ = false;
    QString title_;
    int tenthsShown_ = 0;  // of the current phase, as plain lines
    // The log's messages may come from the solver's worker threads.
    std::mutex mutex_;
    QString writeError_;
    std::function<void(const QString&)> onWriteFailure_;
};

} // namespace fraxocons
