// Cluster job control: the Grid Engine client programs run as child processes with argument
// lists and a bounded wait, and their answers read back.

#include "studies/clusterjobs.h"
#include "studies/parametricstudy.h"

#include "ostrel005_64/exception.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>

#include <atomic>

namespace voduzavavedur {

namespace {

std::atomic<int> toolTimeoutMs{30000};

QString kindLabel(ClusterNameKind kind) {
    switch (kind) {
    case ClusterNameKind::JobName: return QStringLiteral("job name");
    case ClusterNameKind::ProjectName: return QStringLiteral("project name");
    case ClusterNameKind::QueueName: return QStringLiteral("cluster queue");
    case ClusterNameKind::ParallelEnvironment: return QStringLiteral("parallel environment");
    case ClusterNameKind::BaseFileName: return QStringLiteral("base file name");
    case ClusterNameKind::ConnectSymbol: return QStringLiteral("file connect symbol");
    case ClusterNameKind::DataFile: return QStringLiteral("data file");
    case ClusterNameKind::FileId: return QStringLiteral("file id");
    }
    return QString();
}

// The characters that the C shell expands, quotes, redirects, globs or takes as a comment.
const QString shellSpecial = QStringLiteral("$`'\"\\;&|<>()[]{}*?~!^#");

QString describeCharacter(QChar c) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) return QStringLiteral("a line break");
    if (c == QLatin1Char('\t')) return QStringLiteral("a tab");
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
        return QStringLiteral("the control character U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    if (c.isSpace()) return QStringLiteral("a blank");
    if (c == QLatin1Char('/')) return QStringLiteral("the path separator '/'");
    return QStringLiteral("the character '%1'").arg(c);
}

QString refusal(ClusterNameKind kind, const QString& value, const QString& why) {
    QString shown = value;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QStringLiteral("The %1 '%2' is refused: %3.").arg(kindLabel(kind), shown, why);
}

} // namespace

int clusterToolTimeoutMs() { return toolTimeoutMs.load(); }
void setClusterToolTimeoutMs(int milliseconds) { toolTimeoutMs.store(milliseconds < 1 ? 1 : milliseconds); }

QString clusterNameProblem(ClusterNameKind kind, const QString& value) {
    const bool surroundingBlanksAllowed = kind == ClusterNameKind::ProjectName ||
                                          kind == ClusterNameKind::QueueName ||
                                          kind == ClusterNameKind::ParallelEnvironment;
    // Blanks around a directive's value are harmless (the scheduler splits the line at blanks),
    // but a blank inside would make two values of one.
    const QString checked = surroundingBlanksAllowed ? value.trimmed() : value;
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return refusal(kind, value, QStringLiteral("it holds %1, which would end or break the line of the job script")
                                            .arg(describeCharacter(c)));
    }
    for (const QChar c : checked) {
        if (c.isSpace())
            return refusal(kind, value,
                           QStringLiteral("it holds %1, which would split it into two words in the job script "
                                          "and on the cluster command line")
                               .arg(describeCharacter(c)));
        if (shellSpecial.contains(c))
            return refusal(kind, value,
                           QStringLiteral("it holds %1, which the C shell of the job script treats specially")
                               .arg(describeCharacter(c)));
        if (kind != ClusterNameKind::DataFile && c == QLatin1Char('/'))
            return refusal(kind, value,
                           QStringLiteral("it holds %1; a name may not lead into another folder")
                               .arg(describeCharacter(c)));
    }
    // The C shell drops an empty word from the list of files while the task range keeps
    // counting it, so every later task would run the next task's file.
    if (kind == ClusterNameKind::DataFile && value.isEmpty())
        return refusal(kind, value, QStringLiteral("it is empty, and the C shell would drop it from the job script's "
                                                   "list of files, so that the later tasks ran the wrong files"));
    if (kind == ClusterNameKind::JobName) {
        // The script is written under the job's name: it must never take the place of a
        // dataset or of the files kept beside it.
        for (const char* extension : {".xml", ".sav", ".prj"})
            if (value.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
                return refusal(kind, value,
                               QStringLiteral("it ends in '%1', as a dataset's files do, and the job script written "
                                              "under that name would replace one")
                                   .arg(QLatin1String(extension)));
    }
    if (checked.startsWith(QLatin1Char('-')) && kind != ClusterNameKind::ConnectSymbol)
        return refusal(kind, value, QStringLiteral("it begins with '-', which the cluster tools would read as an option"));
    return QString();
}

ClusterToolResult runClusterTool(const QString& program, const QStringList& arguments) {
    const int limit = clusterToolTimeoutMs();
    QProcess process;
    // Closed standard input: a tool that would ask a question gets an end of file instead.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(limit)) {
        const QString reason = process.errorString();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(limit);
        }
        throw kavoro::Exception(QStringLiteral("The cluster tool %1 cannot be started (%2): is the Grid Engine "
                                               "client installed and on the PATH?")
                                    .arg(program, reason));
    }
    if (!process.waitForFinished(limit) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(limit);
        throw kavoro::Exception(QStringLiteral("The cluster tool %1 did not answer within %2 s and was stopped: "
                                               "is the cluster's master running?")
                                    .arg(program, QString::number(limit / 1000.0, 'g', 3)));
    }
    ClusterToolResult result;
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.errorOutput = QString::fromLocal8Bit(process.readAllStandardError());
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    return result;
}

namespace {

// A tool that answered with a failing status: its own words, else the status.
QString toolComplaint(const ClusterToolResult& r) {
    const QString said = r.errorOutput.trimmed().isEmpty() ? r.output.trimmed() : r.errorOutput.trimmed();
    return said.isEmpty() ? QStringLiteral("exit status %1").arg(r.exitCode) : said;
}

QStringList linesOf(const QString& text) {
    QStringList lines;
    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    while (!stream.atEnd()) lines << stream.readLine();
    return lines;
}

} // namespace

void ParametricStudyRun::startJob(QString* answer) {
    const QString problem = clusterNameProblem(ClusterNameKind::JobName, jobName_);
    if (problem.size() > 0) throw kavoro::Exception(QStringLiteral("%1"), problem);
    if (jobName_.isEmpty()) throw kavoro::Exception(QStringLiteral("The job name is empty: write the job script first."));
    if (jobIsRunning()) throw kavoro::Exception(QStringLiteral("job with name %1 already running"), jobName_);
    const ClusterToolResult r = runClusterTool(QStringLiteral("qsub"), {jobName_});
    if (r.crashed) throw kavoro::Exception(QStringLiteral("qsub not a normal exit status: %1"), r.output);
    // The scheduler refused the job (no script of that name, a bad directive, ...): say so
    // rather than hand back an empty answer as if the job had been submitted.
    if (r.exitCode != 0)
        throw kavoro::Exception(QStringLiteral("qsub refused the job %1: %2"), jobName_, toolComplaint(r));
    if (answer != nullptr) *answer = r.output.trimmed();
}

bool ParametricStudyRun::jobIsRunning() const {
    const ClusterToolResult r = runClusterTool(QStringLiteral("qstat"), {QStringLiteral("-xml")});
    // Without an answer from the scheduler nobody knows whether the job runs: a watcher that
    // took "no" for an answer would report a job as ended that may still be running.
    if (r.crashed || r.exitCode != 0)
        throw kavoro::Exception(QStringLiteral("qstat cannot list the jobs: %1"),
                                r.crashed ? QStringLiteral("it crashed") : toolComplaint(r));
    QXmlStreamReader xml(r.output);
    xml.setNamespaceProcessing(false);
    bool found = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("JB_name")) continue;
        // The first child as a text node: character data up to the first child element.
        QString name;
        if (xml.readNext() == QXmlStreamReader::Characters) name = xml.text().toString();
        if (!found && name == jobName_) found = true;
    }
    // A document that is not well-formed counts as no listing at all.
    if (xml.hasError()) return false;
    return found;
}

void ParametricStudyRun::killJob(const int& jobNumber, QString* answer) {
    const ClusterToolResult r = runClusterTool(QStringLiteral("qdel"), {QStringLiteral("-f"), QString::number(jobNumber)});
    if (r.crashed) throw kavoro::Exception(QStringLiteral("qdel not a normal exit status: %1"), r.output);
    if (r.exitCode != 0)
        throw kavoro::Exception(QStringLiteral("qdel did not cancel the job %1: %2"), jobNumber, toolComplaint(r));
    if (answer != nullptr) *answer = r.output.trimmed();
}

void ParametricStudyRun::availablePE(QStringList& names) const {
    names.clear();
    if (clusterQueue_.trimmed().isEmpty()) return;
    const QString problem = clusterNameProblem(ClusterNameKind::QueueName, clusterQueue_);
    if (problem.size() > 0) throw kavoro::Exception(QStringLiteral("%1"), problem);
    const ClusterToolResult r = runClusterTool(QStringLiteral("qconf"), {QStringLiteral("-sq"), clusterQueue_});
    if (r.crashed) return;
    const QStringList lines = linesOf(r.output);
    static const QRegularExpression separator(QStringLiteral("\\s+|\\,"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringList parts = lines.at(i).split(separator);
        if (parts.size() < 2 || parts.first().trimmed() != QLatin1String("pe_list")) continue;
        // A value that goes on over several lines ends each but the last with a lone backslash.
        while (!parts.isEmpty() && parts.last().trimmed() == QLatin1String("\\")) {
            parts.removeLast();
            if (i + 1 < lines.size()) parts += lines.at(++i).split(separator);
        }
        for (qsizetype k = 1; k < parts.size(); ++k)
            if (!parts.at(k).trimmed().isEmpty()) names << parts.at(k);
        return;
    }
}

void ParametricStudyRun::availableClasterQueue(QMap<QString, int>& queues) const {
    queues.clear();
    const QString user = QFileInfo(QDir::homePath()).fileName();
    const ClusterToolResult r =
        runClusterTool(QStringLiteral("qstat"), {QStringLiteral("-g"), QStringLiteral("c"), QStringLiteral("-U"), user});
    if (r.crashed) return;
    const QStringList lines = linesOf(r.output);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // The first line is the table's heading.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList parts = lines.at(i).split(blanks);
        if (parts.size() != 9) continue;
        bool ok = false;
        const int freeSlots = parts.at(4).toInt(&ok);
        queues.insert(parts.at(0), ok ? freeSlots : 0);
    }
}

QString ParametricStudyRun::checkStatus() const {
    const ClusterToolResult r = runClusterTool(QStringLiteral("qstat"), {});
    return linesOf(r.output).join(QLatin1Char('\n'));
}

} // namespace voduzavavedur
