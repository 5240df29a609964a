#pragma once
// What the cluster job scripts and the cluster commands share: the check of the names that go
// into a C-shell script or onto a Grid Engine client's command line, and the runner of those
// client programs with a bounded wait.

#include <QString>
#include <QStringList>

namespace voduzavavedur {

// How long one call of a cluster tool may take before it is stopped: 30 s unless changed.
int clusterToolTimeoutMs();
// Changes the limit for the whole process (tests shorten it); values below 1 ms become 1 ms.
void setClusterToolTimeoutMs(int milliseconds);

// The kinds of text that end up in a job script or a cluster command.
enum class ClusterNameKind {
    JobName,             // script file name, "-N" directive and qsub argument: no blanks at all
    ProjectName,         // "-P" directive: blanks only around the name
    QueueName,           // "-q" directive and qconf argument: blanks only around the name
    ParallelEnvironment, // "-pe" directive: blanks only around the name
    BaseFileName,        // stem of the numbered variant files on the console line
    ConnectSymbol,       // between stem and number on the console line; may be empty
    DataFile,            // a data file of the list and MPI forms: a relative or absolute path
    FileId               // the id in a merge file's name
};

// Empty when value may go into a script or command as kind; otherwise a message naming the
// kind, the value and the character at fault.  Refused everywhere: line breaks and other
// control characters, and the characters the C shell treats specially ($ ` ' " \ ; & | < >
// ( ) [ ] { } * ? ~ ! ^ #).  Refused in names (all kinds but DataFile): path separators.
// Refused in names that become a command argument or a file name: a leading "-".  Refused
// as a data file: the empty name.  Refused as a job name: one that ends in ".xml", ".sav" or
// ".prj" (any case), the extensions of a dataset and its companion files.
QString clusterNameProblem(ClusterNameKind kind, const QString& value);

// What a finished cluster tool left behind.
struct ClusterToolResult {
    QString output;       // standard output, local 8-bit encoding
    QString errorOutput;  // standard error, for messages only
    int exitCode = 0;
    bool crashed = false;
};

// Runs program with arguments (each exactly one argument, no shell) in the current directory
// and environment of the process, waits at most clusterToolTimeoutMs() for it to start and
// again for it to finish, and returns what it wrote.  Throws Exception when the program
// cannot be started or does not finish in time; a program still running is killed first.
ClusterToolResult runClusterTool(const QString& program, const QStringList& arguments);

} // namespace voduzavavedur
