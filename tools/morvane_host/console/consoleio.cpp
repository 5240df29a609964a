#include "consoleio.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/itextio.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace morvanehost {

namespace {

std::atomic<bool> interruptFlag{false};
std::atomic<bool> terminateFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set inside a signal handler");

// Bytes of standard input taken at once.
constexpr qsizetype readChunk = 65536;
// A line of maxInputLine characters takes at most four bytes a character in UTF-8.
constexpr qsizetype maxLineBytes = qsizetype(kavoro::maxInputLine) * 4;

void onInterrupt(int) { interruptFlag.store(true); }

// The first SIGTERM stops the running command at its next check and ends the input; one that
// comes after it ends the program at once, as SIGTERM does by default.
void onTerminate(int signal) {
    if (terminateFlag.exchange(true)) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    interruptFlag.store(true);
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

[[noreturn]] void refuseOverlong() {
    throw kavoro::Exception(QStringLiteral("Input line longer than %1 characters."), kavoro::maxInputLine);
}

} // namespace

ConsoleIO::ConsoleIO() {
    // By descriptor and unbuffered: each line reaches a pipe when it is written.
    out_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    interactive_ = ::isatty(STDIN_FILENO) == 1;
}

ConsoleIO::~ConsoleIO() { out_.flush(); }

void ConsoleIO::watchInterrupts() {
    install(SIGINT, onInterrupt);
    install(SIGTERM, onTerminate);
}

bool ConsoleIO::terminated() { return terminateFlag.load(); }

void ConsoleIO::writeLine(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    out_.write(bytes);
}

QString ConsoleIO::getInput(const QString& prompt, const QString& start) {
    if (interactive_) {
        out_.write(prompt.toUtf8());
        out_.write(start.toUtf8());
    }
    if (!readAhead()) return QString();
    hasNext_ = false;
    ++line_;
    return start + next_;
}

bool ConsoleIO::fill() {
    if (ended_ || terminateFlag.load()) return false;
    char chunk[readChunk];
    for (;;) {
        // The wait ends with a signal, so that SIGTERM ends the input of a console that waits.
        struct pollfd wait = {STDIN_FILENO, POLLIN, 0};
        if (::poll(&wait, 1, -1) < 0) {
            if (errno != EINTR) break;
            if (terminateFlag.load()) return false;
            continue;
        }
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n > 0) {
            pending_.append(chunk, qsizetype(n));
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (terminateFlag.load()) return false;
            continue;
        }
        // A read that fails (standard input a folder, say) is no end of the input.
        if (n < 0) readError_ = QString::fromLocal8Bit(std::strerror(errno));
        break;
    }
    ended_ = true;
    return false;
}

QString ConsoleIO::writeError() const {
    return out_.error() == QFileDevice::NoError ? QString() : out_.errorString();
}

bool ConsoleIO::skipOverlong() {
    for (;;) {
        const qsizetype end = pending_.indexOf('\n');
        if (end >= 0) {
            pending_.remove(0, end + 1);
            skipping_ = false;
            return true;
        }
        pending_.clear();
        if (!fill()) return false;
    }
}

bool ConsoleIO::readAhead() {
    // After SIGTERM no further line is handed out, also of those already read; nor once the
    // output could not be written: what the lines print would be lost.
    if (terminateFlag.load() || out_.error() != QFileDevice::NoError) return false;
    if (hasNext_) return true;
    if (skipping_ && !skipOverlong()) return false;
    // The line of length bytes, and what ends it (skip bytes in all), goes to next_.
    const auto take = [this](qsizetype length, qsizetype skip) {
        qsizetype kept = length;
        if (kept > 0 && pending_[kept - 1] == '\r') --kept;
        next_ = QString::fromUtf8(pending_.constData(), kept);
        pending_.remove(0, skip);
        if (next_.size() > kavoro::maxInputLine) {
            ++line_;
            refuseOverlong();
        }
        hasNext_ = true;
        return true;
    };
    scanned_ = 0;
    for (;;) {
        const qsizetype end = pending_.indexOf('\n', scanned_);
        if (end >= 0) return take(end, end + 1);
        scanned_ = pending_.size();
        if (pending_.size() > maxLineBytes) {
            // The line's start is dropped at once; its rest goes by at the next read.
            pending_.clear();
            skipping_ = true;
            ++line_;
            refuseOverlong();
        }
        if (!fill()) {
            // A last line without its line end counts as a line.
            if (pending_.isEmpty()) return false;
            return take(pending_.size(), pending_.size());
        }
    }
}

// At a terminal the prompt comes before the wait for a line, so the end shows only there.
bool ConsoleIO::inputEnded() { return !interactive_ && !readAhead(); }

void ConsoleIO::information(const QString& text) { writeLine(text); }

void ConsoleIO::warning(const QString& text) { writeLine(text); }

void ConsoleIO::error(const QString& text, int, const QString&, bool) { writeLine(text); }

bool ConsoleIO::interruptRequested() { return interruptFlag.exchange(false); }

unsigned ConsoleIO::prompt(const QString& message, const QStringList& options, const QStringList& keys,
                           unsigned ok, unsigned) {
    if (!interactive_) return ok;
    writeLine(message + QStringLiteral(" (") + options.join(QLatin1Char('/')) + QLatin1Char(')'));
    if (!readAhead()) return ok;
    hasNext_ = false;
    const QString answer = next_;
    const QString key = answer.trimmed().left(1).toLower();
    for (int i = 0; i < keys.size(); ++i)
        if (keys[i].compare(key, Qt::CaseInsensitive) == 0) return unsigned(i + 1);
    return ok;
}

} // namespace morvanehost
