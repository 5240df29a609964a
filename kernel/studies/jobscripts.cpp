// The C-shell job scripts that run a study's data files with the console program on a Grid
// Engine cluster: an array job over a list of files, an array job over the numbered variant
// files, and a one-task job that runs one file over MPI processes.

#include "studies/clusterjobs.h"
#include "studies/parametricstudy.h"
#include "pelmar005_64/foldersavefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace voduzavavedur {

namespace {

enum class ScriptForm { List, Numbered, Mpi };

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The first refusal among the names that the script will hold, or empty.
QString firstNameProblem(const QList<QPair<ClusterNameKind, QString>>& names) {
    for (const auto& [kind, value] : names) {
        const QString problem = clusterNameProblem(kind, value);
        if (!problem.isEmpty()) return problem;
    }
    return QString();
}

// True when the file at path begins as the generator writes every script of jobName.
bool isJobScript(const QString& path, const QString& jobName) {
    const QByteArray head = QByteArrayLiteral("#!/bin/csh -f\n#$ -N ") + jobName.toLocal8Bit() + '\n';
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(head.size()) == head;
}

} // namespace

QString ParametricStudyRun::getAccModeforCommandLine() const {
    QString letter;
    switch (static_cast<int>(accMode_)) {
    case 0: letter = QStringLiteral("n"); break;
    case 1: letter = QStringLiteral("d"); break;
    case 2: letter = QStringLiteral("i"); break;
    default: break;
    }
    return QStringLiteral(" -acc %1 ").arg(letter);
}

QString ParametricStudyRun::getDomsForCommandLine() const {
    return QStringLiteral(" -doms %1 %2 %3 ")
        .arg(QString::number(doms_.x()), QString::number(doms_.y()), QString::number(doms_.z()));
}

QString ParametricStudyRun::getEpsilonForCommandLine(bool /*oilFieldUnits*/) const {
    if (!overrideCalculatedEpsilonValueOn_) return QString();
    // QString::number writes C-locale digits: a decimal point whatever the user's locale, as
    // the console program reads it.
    return QStringLiteral("-epsilon %1").arg(QString::number(overrideCalculatedEpsilonValue_, 'g', 6));
}

// Composes and writes one of the three forms; the list check and noRealizations have been
// handled by the caller.
static bool writeJobScript(ParametricStudyRun& run, ScriptForm form, const QStringList& files, bool oilFieldUnits,
                           QString& error) {
    if (isBlank(run.jobName())) run.setJobName(run.baseFileName());

    const auto doms = run.doms();
    // The MPI process count, as a 32-bit integer whatever the product.
    const qint32 processes = static_cast<qint32>(static_cast<qint64>(doms.x()) * doms.y() * doms.z());

    // Every name the script or the submission will carry is checked before anything changes
    // on disk, so a refused name never leaves a script behind.
    QList<QPair<ClusterNameKind, QString>> names{{ClusterNameKind::JobName, run.jobName()}};
    if (run.jobName().isEmpty()) {
        error = QStringLiteral("The job name is empty: give the study a job name or a base file name.");
        return false;
    }
    if (!isBlank(run.projectName())) names.append({ClusterNameKind::ProjectName, run.projectName()});
    const bool queueLine = !isBlank(run.clusterQueue()) && run.clusterQueue().trimmed() != QLatin1String("Default");
    if (queueLine) names.append({ClusterNameKind::QueueName, run.clusterQueue()});
    const bool peLine = !isBlank(run.paralellEnvironment());
    if (peLine) names.append({ClusterNameKind::ParallelEnvironment, run.paralellEnvironment()});
    if (form == ScriptForm::Numbered) {
        names.append({ClusterNameKind::BaseFileName, run.baseFileName()});
        names.append({ClusterNameKind::ConnectSymbol, run.fileConnectSymbol()});
    } else {
        for (const QString& file : files) names.append({ClusterNameKind::DataFile, file});
    }
    const QString problem = firstNameProblem(names);
    if (!problem.isEmpty()) {
        error = problem;
        return false;
    }
    if (!std::isfinite(run.maxHoursRun())) {
        error = QStringLiteral("The maximum run time is not a number of hours.");
        return false;
    }

    // The run-time limit as hours and minutes: the integral part and 60 times the fractional
    // part, both truncated toward zero and taken without sign.
    double whole = 0.0;
    const double fraction = std::modf(run.maxHoursRun(), &whole);
    const QString hours = QString::number(std::fabs(whole), 'f', 0);
    const QString minutes = QString::number(static_cast<int>(std::fabs(std::trunc(60.0 * fraction))));

    const QString jobName = run.jobName();
    const QString procs = QString::number(run.noProcesses());
    QStringList lines;
    lines << QStringLiteral("#!/bin/csh -f");
    lines << QStringLiteral("#$ -N ") + jobName;
    if (!isBlank(run.projectName())) lines << QStringLiteral("#$ -P ") + run.projectName();
    switch (form) {
    case ScriptForm::List: lines << QStringLiteral("#$ -t 1-%1:1").arg(files.size()); break;
    case ScriptForm::Numbered: lines << QStringLiteral("#$ -t 1-%1:1").arg(run.noRealizations()); break;
    case ScriptForm::Mpi: lines << QStringLiteral("#$ -t 1-%1:%1").arg(processes); break;
    }
    lines << QStringLiteral("#$ -l h_rt=%1:%2:00").arg(hours, minutes);
    lines << QStringLiteral("#$ -cwd");
    lines << QStringLiteral("#$ -j y");
    if (queueLine) lines << QStringLiteral("#$ -q  ") + run.clusterQueue();
    if (peLine) {
        const qint64 peSlots = form == ScriptForm::Mpi ? static_cast<qint64>(run.noProcesses()) * processes
                                                       : run.noProcesses();
        lines << QStringLiteral("#$ -pe %1 %2").arg(run.paralellEnvironment(), QString::number(peSlots));
    }
    const QString options = QStringLiteral(" -procs %1 -hist %2").arg(procs, QString::number(run.historySamplingInterval()));
    switch (form) {
    case ScriptForm::List: {
        QString set = QStringLiteral("set inputfiles = ( ");
        for (const QString& file : files) set += file + QLatin1Char(' ');
        lines << set + QLatin1Char(')');
        lines << QStringLiteral("fraxo_cons_3.0 -in $inputfiles[$SGE_TASK_ID]") + options + run.getAccModeforCommandLine();
        break;
    }
    case ScriptForm::Numbered:
        lines << QStringLiteral("fraxo_cons_3.0 -in ") + run.baseFileName() + run.fileConnectSymbol() +
                     QStringLiteral("${SGE_TASK_ID}.xml") + options + run.getAccModeforCommandLine();
        break;
    case ScriptForm::Mpi:
        // The parallel environment writes the hosts of the job's slots into the machine file;
        // the processes are spread over those hosts one at a time (round robin by host).
        lines << QStringLiteral("set MACH = $TMPDIR/machines ");
        lines << QStringLiteral("mpirun -machinefile $MACH -np %1 --map-by node fraxo_cons_3.0 -in ").arg(processes) +
                     files.first() + options + run.getDomsForCommandLine() + run.getAccModeforCommandLine() +
                     run.getEpsilonForCommandLine(oilFieldUnits);
        break;
    }
    // The task ends with the run's own status, so that the scheduler records a failed run as
    // failed (csh's $status is that of the command before).
    lines << QStringLiteral("exit $status");
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit();

    if (QDir::currentPath() != run.workingDir() && !QDir::setCurrent(run.workingDir())) {
        error = QStringLiteral(" working directory :") + run.workingDir() + QStringLiteral(" cannot be set");
        return false;
    }
    // The script replaces an earlier script of this job (a file that begins with the lines
    // every script of this job name begins with), never a file a symbolic link of that name
    // points to, and never any other file that is there.  A folder of that name makes the
    // save below fail; what is not a regular file (a pipe, a device) is never read.
    if (QFileInfo(jobName).isSymLink()) {
        error = QStringLiteral("cannot open(create) file :") + jobName +
                QStringLiteral(" (it is a symbolic link, which is not followed)");
        return false;
    }
    if (const QFileInfo existing(jobName);
        existing.exists() && !existing.isDir() && !(existing.isFile() && isJobScript(jobName, jobName))) {
        error = QStringLiteral("cannot open(create) file :") + jobName +
                QStringLiteral(" (a file of that name is there that is no job script of this study; it is left as "
                               "it was)");
        return false;
    }
    kavoro::FolderSaveFile file(QFileInfo(jobName).absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot open(create) file :") + jobName;
        return false;
    }
    // Written whole beside the old script and put in its place: a failed write leaves any
    // earlier script as it was.
    if (file.device().write(text) != text.size() || !file.commit()) {
        error = QStringLiteral("cannot write file :%1 (%2)").arg(jobName, file.errorString());
        return false;
    }
    if (form == ScriptForm::Mpi && files.size() > 1) {
        error = QStringLiteral("MPI script cannot submit more that one file. Script was created for file: '%1.'")
                    .arg(files.first());
        return false;
    }
    return true;
}

bool ParametricStudyRun::generateSGEscriptJob(QString& error, const QStringList& dataFiles) {
    if (dataFiles.isEmpty()) {
        error = QStringLiteral(" no input files provided");
        return false;
    }
    noRealizations_ = static_cast<int>(dataFiles.size());
    return writeJobScript(*this, ScriptForm::List, dataFiles, false, error);
}

bool ParametricStudyRun::generateSGEscriptJob(QString& error) {
    return writeJobScript(*this, ScriptForm::Numbered, {}, false, error);
}

bool ParametricStudyRun::generateSGEMPIscriptJob(QString& error, const QStringList& dataFiles, bool oilFieldUnits) {
    if (dataFiles.isEmpty()) {
        error = QStringLiteral(" no input files provided");
        return false;
    }
    noRealizations_ = static_cast<int>(dataFiles.size());
    return writeJobScript(*this, ScriptForm::Mpi, dataFiles, oilFieldUnits, error);
}

} // namespace voduzavavedur
