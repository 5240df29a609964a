/*
 * Reads a dataset file chosen by the user into temporary objects and hands the result to a
 * callback. Cancelling, a failed opening, a wrong version and read errors each return false before
 * the callback runs, so the caller's model is untouched by them. Units are converted between the
 * reading and the callback.
 */
#include "datasetitemimport.h"

#include "datafile/datafileload.h"
#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "ostrel005_64/regularfile.h"

#include <QFile>
#include <QSettings>

bool importFromDataset(QWidget* parent, bool fieldUnits,
                       const std::function<void(voduzavavedur::ModelData& read)>& take) {
    // Capturing take by reference is sound because the callback runs before this call returns.
    return importFromDatasetFile(parent, fieldUnits,
                                 [&take](voduzavavedur::ModelData& read, const QString&) { take(read); });
}

bool importFromDatasetFile(QWidget* parent, bool fieldUnits,
                           const std::function<void(voduzavavedur::ModelData& read, const QString& path)>& take) {
    const QString start = QSettings().value(QStringLiteral("ZvGui/path")).toString();
    const QString path = didodave::DialogService::instance().openFileName(parent, QStringLiteral("Open File"), start,
                                                                           QStringLiteral("Fraxo v3.0 (*.xml)"));
    if (path.isEmpty()) return false;
    QFile file(path);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
        didodave::critical(nullptr, QStringLiteral("Failure"),
                           QStringLiteral("Failed opening file '%1'. Error: %2").arg(path, kavoro::openFailure(file)));
        return false;
    }
    voduzavavedur::ModelData read;
    voduzavavedur::BatchSimulation batch;
    // The study is given the batch's address, so the batch is declared first and is destroyed
    // after it.
    voduzavavedur::ParametricStudyData study(&batch);
    const voduzavavedur::DataFileReport report = voduzavavedur::loadDataFile(file, path, nullptr, &read, batch, &study);
    // Tested before the general failure so that a wrong version gets its own message instead of
    // the error list.
    if (report.wrongVersion) {
        didodave::warning(nullptr, QStringLiteral("Incorrect version"),
                          QStringLiteral("Configuration file %1 has an incorrect version.").arg(path));
        return false;
    }
    if (report.failed()) {
        QString errors;
        for (const QString& error : report.errors) errors += error + QLatin1Char('\n');
        didodave::warning(nullptr, QStringLiteral("Error"), QStringLiteral("Error reading config file: %1").arg(errors));
        return false;
    }
    // Records taken into a model in the other unit system are that system's numbers for the
    // same quantities.
    if (read.useFieldUnits != fieldUnits) {
        read.convertTables(fieldUnits);
        read.convertPageValues(fieldUnits);
        // The flag follows the conversion, so that take() sees a description whose flag agrees
        // with its numbers.
        read.useFieldUnits = fieldUnits;
    }
    // The description dies when this function returns, so take() has to copy what it wants to
    // keep.
    take(read, path);
    return true;
}
