#include "consoleio.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace morvanehost {

namespace {

std::atomic<bool> interruptFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set inside a signal handler");

void onInterrupt(int) { interruptFlag.store(true); }

} // namespace

ConsoleIO::ConsoleIO() {
    // By descriptor and unbuffered: each line reaches a pipe when it is written.
    out_.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    inFile_.open(stdin, QIODevice::ReadOnly);
    in_.setDevice(&inFile_);
    interactive_ = ::isatty(STDIN_FILENO) == 1;
}

ConsoleIO::~ConsoleIO() { out_.flush(); }

void ConsoleIO::watchInterrupts() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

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

bool ConsoleIO::readAhead() {
    if (!hasNext_) hasNext_ = in_.readLineInto(&next_);
    return hasNext_;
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
