#pragma once
// The command line of the console program, as the cluster job scripts write it:
//
//   fraxo_cons_3.0 -in <dataset> [-procs <threads>] [-hist <steps>] [-doms <x> <y> <z>]
//                  [-acc [n|d|i]] [-epsilon <metres>] [-test <file>]
//                  [-compare <file> <reference> <tolerance>] [-modelcheck <name>] [-h]
//
// "-doms" takes the three process counts as three words (the scripts' form) or as one word
// "x,y,z".  "-acc" may come without a letter: the scripts write it so when the study holds no
// valid accumulation mode, and the dataset's own mode is then kept.

#include <QString>
#include <QStringList>

#include <optional>

namespace fraxocons {

struct ConsoleOptions {
    QString dataset;                   // -in
    std::optional<int> threads;        // -procs: worker threads
    std::optional<int> histSampling;   // -hist: steps between two history samples
    std::optional<int> domains[3];     // -doms: processes along x, y and z (0 = automatic)
    std::optional<int> accMode;        // -acc: 0 n(ormal), 1 d(eterministic), 2 i(nteger)
    std::optional<double> epsilon;     // -epsilon: ghost margin of a process box, m
    QString historyTest;               // -test: expected history values to check after the run
    struct Comparison {
        QString file;                  // a result file of the run
        QString reference;             // what it must agree with
        double tolerance = 0.0;        // the largest accepted difference of two numbers
    };
    std::optional<Comparison> comparison;  // -compare
    QStringList checks;                // -modelcheck: named checks of the model after the run
    bool help = false;                 // -h
};

// Worker threads beyond a few per processor only compete for the same cores, and thousands of
// them exhaust what the system gives a process: -procs is bounded by this many per processor.
inline constexpr int kThreadsPerProcessor = 4;
// The largest -procs accepted in this process.
int maxThreads();
// Why the -procs of options asks for more threads than maxThreads, without the "***"; empty
// when it does not.  The bound is each process's own: the processes of one MPI job may each
// run on processors of their own.
QString threadBoundRefusal(const ConsoleOptions& options);

// The options of arguments (without the program name).  On a mistake the result is empty
// and error names the word at fault.  The bound of -procs is not checked here.
std::optional<ConsoleOptions> parseOptions(const QStringList& arguments, QString& error);

// The usage text printed by -h and after a mistake.
QString usageText();

} // namespace fraxocons
