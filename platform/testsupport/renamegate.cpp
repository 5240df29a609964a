#include "renamegate.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kavoro {

namespace {

#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArch = 0;
#endif

// The filter: every rename call goes to the listener, everything else is allowed.
std::vector<sock_filter> renameFilter() {
    std::vector<long> calls;
#ifdef __NR_rename
    calls.push_back(__NR_rename);
#endif
#ifdef __NR_renameat
    calls.push_back(__NR_renameat);
#endif
    calls.push_back(__NR_renameat2);
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
    };
    for (std::size_t i = 0; i < calls.size(); ++i)
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(calls[i]),
                                   static_cast<unsigned char>(calls.size() - i), 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    return program;
}

// The child between fork and exec: system calls only, as the test has threads.
[[noreturn]] void startGated(const char* folder, char* const* argv, char* const* envp, sock_fprog* filter, int channel,
                             int out, int err) {
    ::setpgid(0, 0);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (folder != nullptr && ::chdir(folder) != 0) ::_exit(126);
    int listener = -1;
    int code = 0;
    if (kArch == 0)
        code = ENOSYS;
    else if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        code = errno;
    else if ((listener = static_cast<int>(::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER,
                                                    SECCOMP_FILTER_FLAG_NEW_LISTENER, filter))) < 0)
        code = errno;
    // The listener goes to the test, or the reason there is none.
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec data{&code, sizeof code};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    if (listener >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &listener, sizeof listener);
    }
    if (::sendmsg(channel, &message, 0) < 0 || listener < 0) ::_exit(126);
    ::close(listener);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

// The listener the child sent, or -1 with reason.
int receiveListener(int channel, QString& reason) {
    int code = 0;
    char control[CMSG_SPACE(sizeof(int))] = {};
    iovec data{&code, sizeof code};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(channel, &message, MSG_CMSG_CLOEXEC) != sizeof code) {
        reason = QStringLiteral("the program could not be started");
        return -1;
    }
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (code != 0 || header == nullptr || header->cmsg_type != SCM_RIGHTS) {
        reason = QStringLiteral("the system gives no seccomp user notification (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(code != 0 ? code : EINVAL)));
        return -1;
    }
    int listener = -1;
    std::memcpy(&listener, CMSG_DATA(header), sizeof listener);
    return listener;
}

// A text of the process's memory at address, up to its terminating zero.
QByteArray readText(int memory, unsigned long long address) {
    QByteArray text;
    char page[4096];
    while (text.size() < 4096) {
        // Never across a page end, which may be the end of what is mapped.
        const std::size_t room = sizeof page - (address % sizeof page);
        const ssize_t got = ::pread(memory, page, room, static_cast<off_t>(address));
        if (got <= 0) break;
        const void* zero = std::memchr(page, '\0', static_cast<std::size_t>(got));
        if (zero != nullptr) {
            text.append(page, static_cast<const char*>(zero) - page);
            return text;
        }
        text.append(page, got);
        address += static_cast<unsigned long long>(got);
    }
    return text;
}

QByteArray linkText(const QByteArray& link) {
    char target[4096];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, n) : QByteArray();
}

// name as the process sees it, relative to the folder open as descriptor (or its current one).
QString absoluteName(pid_t process, long long descriptor, const QByteArray& name) {
    if (name.startsWith('/')) return QFile::decodeName(name);
    const QByteArray proc = "/proc/" + QByteArray::number(process);
    const QByteArray folder = static_cast<int>(descriptor) == AT_FDCWD
                                  ? linkText(proc + "/cwd")
                                  : linkText(proc + "/fd/" + QByteArray::number(static_cast<int>(descriptor)));
    return QFile::decodeName(folder + '/' + name);
}

// Answers one waiting rename; false when the listener is gone.
bool answer(int listener, const seccomp_notif_sizes& sizes, const RenameGate::Decide& decide) {
    std::vector<char> requestBytes(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)), 0);
    std::vector<char> responseBytes(std::max<std::size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)), 0);
    auto* request = reinterpret_cast<seccomp_notif*>(requestBytes.data());
    auto* response = reinterpret_cast<seccomp_notif_resp*>(responseBytes.data());
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, request) != 0) return errno == ENOENT || errno == EINTR;
    RenameGate::Rename rename;
    rename.process = static_cast<pid_t>(request->pid);
    const auto* args = request->data.args;
    const int memory = ::open(("/proc/" + QByteArray::number(rename.process) + "/mem").constData(), O_RDONLY | O_CLOEXEC);
    if (memory >= 0) {
        const bool plain = false
#ifdef __NR_rename
                           || request->data.nr == __NR_rename
#endif
            ;
        if (plain) {
            rename.from = absoluteName(rename.process, AT_FDCWD, readText(memory, args[0]));
            rename.to = absoluteName(rename.process, AT_FDCWD, readText(memory, args[1]));
        } else {
            rename.from = absoluteName(rename.process, static_cast<long long>(args[0]), readText(memory, args[1]));
            rename.to = absoluteName(rename.process, static_cast<long long>(args[2]), readText(memory, args[3]));
        }
        ::close(memory);
    }
    std::uint64_t id = request->id;
    // What was read belongs to the process that still waits, not to one that took its number.
    const bool waiting = ::ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &id) == 0;
    response->id = request->id;
    if (waiting && decide && decide(rename) == RenameGate::Verdict::Kill) {
        // Killed while it waits: the rename never happens.
        ::kill(rename.process, SIGKILL);
        response->error = -EINTR;
    } else {
        response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    }
    ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, response);
    return true;
}

} // namespace

RenameGate::Outcome RenameGate::run(const QString& program, const QStringList& arguments, const QString& folder,
                                    const QStringList& environment, const Decide& decide, int timeoutMs) {
    Outcome outcome;
    seccomp_notif_sizes sizes{};
    if (::syscall(__NR_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) {
        outcome.unavailable = QStringLiteral("the system gives no seccomp user notification (%1)")
                                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return outcome;
    }
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString& a : arguments) words << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    QList<QByteArray> variables;
    for (char** e = environ; *e != nullptr; ++e) variables << QByteArray(*e);
    for (const QString& v : environment) variables << v.toLocal8Bit();
    std::vector<char*> envp;
    for (QByteArray& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const QByteArray place = QFile::encodeName(folder);
    std::vector<sock_filter> filter = renameFilter();
    sock_fprog compiled{static_cast<unsigned short>(filter.size()), filter.data()};

    int channel[2];
    int out[2];
    int err[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) return outcome;
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return outcome;
    const pid_t child = ::fork();
    if (child == 0)
        startGated(place.isEmpty() ? nullptr : place.constData(), argv.data(), envp.data(), &compiled, channel[1],
                   out[1], err[1]);
    for (int fd : {channel[1], out[1], err[1]}) ::close(fd);
    const int listener = child > 0 ? receiveListener(channel[0], outcome.unavailable) : -1;
    ::close(channel[0]);
    if (listener < 0) {
        if (child > 0) ::waitpid(child, nullptr, 0);
        if (outcome.unavailable.isEmpty()) outcome.unavailable = QStringLiteral("the program could not be started");
        for (int fd : {out[0], err[0]}) ::close(fd);
        return outcome;
    }

    QElapsedTimer clock;
    clock.start();
    bool listening = true;
    int streams[2] = {out[0], err[0]};
    QByteArray* into[2] = {&outcome.out, &outcome.err};
    while (streams[0] >= 0 || streams[1] >= 0) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            ::kill(-child, SIGKILL);
            break;
        }
        pollfd watched[3] = {{listening ? listener : -1, POLLIN, 0}, {streams[0], POLLIN, 0}, {streams[1], POLLIN, 0}};
        if (::poll(watched, 3, static_cast<int>(std::min<qint64>(left, 200))) < 0 && errno != EINTR) break;
        if (watched[0].revents & POLLIN) listening = answer(listener, sizes, decide);
        else if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) listening = false;
        for (int i = 0; i < 2; ++i) {
            if (streams[i] < 0 || !(watched[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t got = ::read(streams[i], buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, got);
            } else if (got == 0 || errno != EINTR) {
                ::close(streams[i]);
                streams[i] = -1;
            }
        }
    }
    for (int fd : streams)
        if (fd >= 0) ::close(fd);
    ::close(listener);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    outcome.finished = clock.elapsed() < timeoutMs;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
}

} // namespace kavoro
