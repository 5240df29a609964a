#pragma once
// Runs a program whose renames wait on the test.  Each rename that the program, or any process
// it starts, asks the system for is held in the kernel until the test has looked at it: the
// test may change the file system at that moment (rename a folder, put a link in its place)
// and let the rename go ahead, or kill the process that asked, so that the rename never
// happens.  The program stops at exactly that point, so what the test does there is no race.
//
// Built on the kernel's user notification of a seccomp filter; where the system has none (or
// forbids filters) the run reports that it is unavailable and runs nothing.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace kavoro {

class RenameGate {
public:
    struct Rename {
        pid_t process = 0;
        QString from;  // absolute, as the process that asked sees the names
        QString to;
    };
    enum class Verdict { Proceed, Kill };
    using Decide = std::function<Verdict(const Rename&)>;

    struct Outcome {
        QString unavailable;  // why nothing was run; empty when the program ran
        bool finished = false;  // it ended within the time given
        int status = -1;        // exit status; -1 when a signal ended it
        QByteArray out;
        QByteArray err;
    };

    // Runs program with arguments in folder (the test's own when empty), the environment the
    // test's plus environment, to its end; after timeoutMs its process group is killed.
    // decide answers every rename, on the test's thread, while the process waits.
    static Outcome run(const QString& program, const QStringList& arguments, const QString& folder,
                       const QStringList& environment, const Decide& decide, int timeoutMs);
};

} // namespace kavoro
