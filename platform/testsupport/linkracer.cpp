#include "linkracer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kavoro {

namespace {

// The child's loop: only system calls, since it was forked from a process with threads.
[[noreturn]] void race(const char* folder, const char* trigger, std::uint32_t events, const char* link,
                       const char* scratch, const char* target, int ready, int counts) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder, events) < 0) ::_exit(1);
    if (::write(ready, "r", 1) != 1) ::_exit(1);
    alignas(struct inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            ::_exit(1);
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            if (event->len == 0 || std::strcmp(event->name, trigger) != 0) continue;
            ::unlink(scratch);
            if (::symlink(target, scratch) == 0 && ::rename(scratch, link) == 0 && ::write(counts, "s", 1) != 1)
                ::_exit(1);
        }
    }
}

} // namespace

LinkRacer::LinkRacer(const QString& folder, const QString& trigger, std::uint32_t events, const QString& name,
                     const QString& linkTarget) {
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray triggerName = QFile::encodeName(trigger);
    const QByteArray link = QFile::encodeName(QDir(folder).filePath(name));
    const QByteArray scratch = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".racer-") + name));
    const QByteArray target = QFile::encodeName(linkTarget);
    int ready[2];
    int counts[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(counts, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        race(folderName.constData(), triggerName.constData(), events, link.constData(), scratch.constData(),
             target.constData(), ready[1], counts[1]);
    ::close(ready[1]);
    ::close(counts[1]);
    char byte = 0;
    if (pid > 0 && ::read(ready[0], &byte, 1) == 1) {
        pid_ = pid;
        counts_ = counts[0];
        ::fcntl(counts_, F_SETFL, O_NONBLOCK);
    } else {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(counts[0]);
    }
    ::close(ready[0]);
}

LinkRacer::~LinkRacer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (counts_ >= 0) ::close(counts_);
}

int LinkRacer::swaps() {
    char bytes[256];
    ssize_t got = 0;
    while (counts_ >= 0 && (got = ::read(counts_, bytes, sizeof bytes)) > 0) seen_ += static_cast<int>(got);
    return seen_;
}

} // namespace kavoro
