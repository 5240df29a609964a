/*
 * Formats messages and progress for two borrowed streams and keeps their lines from running into
 * each other. Messages go through print or logMessage, which take mutex_, end an open progress
 * line and then call write; progress takes the same lock and keeps the phase title, the last tenth
 * shown and whether a line is open. write and closeProgressLine take no lock and rely on the
 * caller holding it.
 */
#include "consoleoutput.h"

#include <QStringList>

#include <cerrno>
#include <cstring>

namespace fraxocons {

ConsoleOutput::ConsoleOutput(std::FILE* out, std::FILE* err, bool progressLine)
    : out_(out), err_(err), progressLine_(progressLine) {}

void ConsoleOutput::print(std::FILE* stream, const char* prefix, const QString& message) {
    if (!isOutputActive()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    closeProgressLine();
    // Messages may end with line feeds of their own; blank tails would only add empty lines.
    QString text = message;
    while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    // "a\nb\n" becomes two prefixed lines, and an empty message still gives one line with the bare
    // prefix. They are joined into one write.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QByteArray bytes;
    for (const QString& line : lines) bytes += prefix + line.toUtf8() + '\n';
    write(stream, bytes);
}

void ConsoleOutput::write(std::FILE* stream, const QByteArray& bytes) {
    // Once an error is recorded, standard output stays closed to further text; the standard error
    // is still written.
    if (stream == out_ && !writeError_.isEmpty()) return;
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream) ==
                             static_cast<std::size_t>(bytes.size()) &&
                         std::fflush(stream) == 0;
    // The standard error has nowhere to report its own failure.
    if (written || stream != out_) return;
    // Saved at once, since later library calls may change errno. It was cleared before the write,
    // so 0 means no reason was given and EIO stands in.
    const int reason = errno;
    writeError_ = QString::fromLocal8Bit(std::strerror(reason != 0 ? reason : EIO));
    // Runs with mutex_ held, so the handler must not call back into a function that locks it, such
    // as error.
    if (onWriteFailure_) onWriteFailure_(writeError_);
}

void ConsoleOutput::information(const QString& message) { print(out_, "--- ", message); }

void ConsoleOutput::warning(const QString& message, unsigned int, int, const QString&) {
    print(out_, "+++ ", message);
}

void ConsoleOutput::error(const QString& message, int, const QString&, bool) { print(err_, "*** ", message); }

void ConsoleOutput::progress(int percent, const QString& text) {
    if (!isOutputActive()) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (percent == ProgressBegin) {
        closeProgressLine();
        title_ = text;
        // Without this reset a new phase would stay silent until it passed the tenth reached by
        // the one before.
        tenthsShown_ = 0;
        percent = 0;
    }
    if (!progressLine_) {
        // A line for each further tenth, and the end of a phase that showed one.
        const int tenths = percent >= ProgressEnd ? 10 : qBound(0, percent, 100) / 10;
        // Reports of 20, 27 and 45 percent give lines for 20% and 40%. A phase that ends before
        // its first tenth prints nothing, and a repeated end is dropped because 10 is already
        // recorded.
        if (tenths <= tenthsShown_ || (percent >= ProgressEnd && tenthsShown_ == 0)) return;
        tenthsShown_ = tenths;
        const QString step = text.trimmed();
        const QString label =
            percent >= ProgressEnd || step.isEmpty() || step == title_ ? title_ : title_ + QStringLiteral(" ") + step;
        write(out_, "--- " + label.toUtf8() + ' ' + QByteArray::number(tenths * 10) + "%\n");
        return;
    }
    if (percent >= ProgressEnd) {
        if (lineOpen_) write(out_, "\r" + title_.toUtf8() + " 100%\n");
        // The 100% text has already ended its line; leaving the flag set would add an empty line
        // before the next message.
        lineOpen_ = false;
        return;
    }
    const QString label = text.isEmpty() || text == title_ ? title_ : title_ + QStringLiteral(" ") + text;
    // The escape clears what a longer earlier line left behind.
    write(out_, "\r\x1b[K" + label.toUtf8() + ' ' +
                    QByteArray::number(qBound(0, percent, 100)).rightJustified(3, ' ') + '%');
    lineOpen_ = true;
}

void ConsoleOutput::waitNotice(bool show, const QString& text) {
    if (show && !text.isEmpty()) information(text);
}

void ConsoleOutput::cyclingOutput(unsigned int type, const QStringList& list) {
    // Titles and rows of the cycling output as tab-separated lines; the end marker has none.
    if (type <= 1 && !list.isEmpty()) information(list.join(QLatin1Char('\t')));
}

void ConsoleOutput::logMessage(QtMsgType type, const QString& text) {
    // Unlike print, this does not ask isOutputActive, so log messages appear even while other
    // output is switched off.
    const std::lock_guard<std::mutex> lock(mutex_);
    closeProgressLine();
    write(type == QtDebugMsg || type == QtInfoMsg ? out_ : err_, text.toUtf8() + '\n');
}

void ConsoleOutput::closeProgressLine() {
    if (!lineOpen_) return;
    // Goes to out_, where the progress line stands, even if the text that follows is meant for
    // err_.
    write(out_, "\n");
    lineOpen_ = false;
}

} // namespace fraxocons
