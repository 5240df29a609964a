#include "studies/studyfiles.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "export/exportpaths.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/random.h"
#include "studies/parametricstudy.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace voduzavavedur {

namespace {

// Characters that no file name of a study may hold: the path separators, and those that some
// file systems or the job scripts that name the files treat specially.
const QString kForbidden = QStringLiteral("\\/:*?\"<>|");

bool holdsForbidden(const QString& name) {
    for (const QChar c : name)
        if (kForbidden.contains(c) || c.unicode() < 0x20) return true;
    return false;
}

QString forbiddenText(const char* what) {
    return QStringLiteral("A file name cannot contain these charactes: \\ / : * ? \" < > |. Please provide a 'valid' %1")
        .arg(QLatin1String(what));
}

bool writeDataset(ModelData& model, const QString& name, BatchSimulation& batch, ParametricStudyData& study,
                  QString& error) {
    QFile file(name);
    ZvData2File writer(&model);
    if (writer.writeBd(&file, batch, &study)) return true;
    error = QStringLiteral("Failed writing file %1. Error:%2").arg(name, writer.errorString());
    return false;
}

// One realisation: the base written, read back into fresh records, drawn, written again.
bool writeRealisation(ModelData& model, BatchSimulation& batch, ParametricStudyData& study, const QString& name,
                      QString& error) {
    if (!writeDataset(model, name, batch, study, error)) return false;
    // Once per realisation the program's pending events run, so that its window repaints and
    // shows the progress while the series is written.
    QCoreApplication::processEvents();

    ModelData scratch;
    BatchSimulation scratchBatch = batch;
    ParametricStudyData scratchStudy(&scratchBatch);
    Kernel* kernel = Kernel::instancePtr();
    const DataFileReport report =
        loadDataFile(name, kernel != nullptr ? kernel->output() : nullptr, &scratch, scratchBatch, &scratchStudy);
    if (report.failed()) {
        error = QStringLiteral("Failed writing file %1. Error:%2").arg(name, report.messages().join(QLatin1Char('\n')));
        return false;
    }
    try {
        study.applyChanges(name, &scratch, &batch);
    } catch (const kavoro::Exception& e) {
        error = QStringLiteral("Failed applying changes to file %1. Error: %2").arg(name, e.message());
        return false;
    }
    return writeDataset(scratch, name, batch, study, error);
}

} // namespace

bool generateStudyFiles(ModelData& model, BatchSimulation& batch, ParametricStudyData& study, QStringList& files,
                        QString& error, const std::function<void(int, int)>& beforeRealisation) {
    files.clear();
    const ParametricStudyRun& run = study.ppRun();
    const QString directory = run.workingDir();
    if (directory.isEmpty() || !QFileInfo(directory).isDir()) {
        error = QStringLiteral("Directory %1 does not exist").arg(directory);
        return false;
    }
    if (run.baseFileName().isEmpty()) {
        error = QStringLiteral("Please provide a base file name.");
        return false;
    }
    if (holdsForbidden(run.baseFileName())) {
        error = forbiddenText("base file name");
        return false;
    }
    if (holdsForbidden(run.fileConnectSymbol())) {
        error = forbiddenText("file connect symbol");
        return false;
    }

    // Every name is checked before anything is written: a link or a folder in the place of a
    // realisation file would make the series write outside the working directory or fail
    // half way, and such an entry is the user's, not the study's, so it is not removed.
    for (int i = 1; i <= run.noRealizations(); ++i) {
        const QString name = run.getFileName(i);
        const QString refusal = resultFileRefusal(name, directory);
        if (!refusal.isEmpty()) {
            error = QStringLiteral("Failed writing file %1. Error:%2").arg(name, refusal);
            return false;
        }
    }

    kavoro::Random::Seed(model.seedValue);
    for (int i = 1; i <= run.noRealizations(); ++i) {
        const QString name = run.getFileName(i);
        files.append(name);
        if (beforeRealisation) beforeRealisation(i, run.noRealizations());
        if (!writeRealisation(model, batch, study, name, error)) {
            for (const QString& written : std::as_const(files)) QFile::remove(written);
            files.clear();
            return false;
        }
    }
    return true;
}

} // namespace voduzavavedur
