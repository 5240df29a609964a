#include "datafile/datafileload.h"

#include "datafile/database.h"
#include "datafile/xmlreader.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/inputlimits.h"
#include "ostrel005_64/regularfile.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QBuffer>
#include <QFile>

#include <exception>
#include <new>

namespace voduzavavedur {

namespace {

// Opens the device for reading unless it is open; the text of the failure otherwise.
QString openForReading(QIODevice& source, const QString& sourceName) {
    if (source.isOpen()) return QString();
    // A file in the place of a FIFO or a device would never end its reads.
    if (const auto* file = qobject_cast<const QFile*>(&source); file != nullptr && !kavoro::isRegularFile(file->fileName()))
        return QStringLiteral("Unable to open '%1' for reading: it is not a regular file.").arg(sourceName);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Unable to open '%1' for reading: %2").arg(sourceName, source.errorString());
    // A file is read whole into the data base's tree: one beyond the bound of the program's
    // inputs is refused before it fills the memory.
    if (qobject_cast<const QFile*>(&source) != nullptr && source.size() > kavoro::kMaxInputFileBytes) {
        const qint64 size = source.size();
        source.close();
        return QStringLiteral("Unable to read '%1': it holds %2 bytes, more than any dataset (at most %3 bytes).")
            .arg(sourceName)
            .arg(size)
            .arg(kavoro::kMaxInputFileBytes);
    }
    return QString();
}

// Why a load that ran out of memory stopped: how much of the source it had read.
QString memoryText(const QIODevice& source, const QString& sourceName) {
    const qint64 read = source.isOpen() ? source.pos() : 0;
    const qint64 size = source.isOpen() && !source.isSequential() ? source.size() : 0;
    if (size > 0)
        return QStringLiteral("Unable to read '%1': memory ran out after %2 of its %3 bytes were read; what it "
                              "holds needs more memory than this process may use.")
            .arg(sourceName)
            .arg(read)
            .arg(size);
    return QStringLiteral("Unable to read '%1': memory ran out after %2 bytes were read; what it holds needs more "
                          "memory than this process may use.")
        .arg(sourceName)
        .arg(read);
}

// Parses the source into the data base's tree; the report of a stopped parse, else empty.
// versionRefused, when not null, tells whether the stop was the root's unknown version.
QString parseInto(DataBase& db, QIODevice& source, kavoro::IKernelOutput* output, QString* version,
                  bool* versionRefused = nullptr) {
    DbWriter writer(db.rootNode());
    XmlReader reader(writer, output);
    const bool parsed = reader.parse(source);
    if (version != nullptr) *version = reader.version();
    if (versionRefused != nullptr) *versionRefused = reader.versionRefused();
    return parsed ? QString() : reader.errorReport();
}

// Reads a merge file into a copy of the record, which replaces the record only when the file
// was read: a failed load leaves the caller's record as it was.
template <typename Record, typename Read>
DataFileReport readMergeFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                             Record& record, Read read) {
    DataFileReport report;
    const QString notOpen = openForReading(source, sourceName);
    if (!notOpen.isEmpty()) {
        report.errors.append(notOpen);
        return report;
    }
    DataBase db;
    db.setSourceName(sourceName);
    const QString parseError = parseInto(db, source, output, nullptr);
    if (!parseError.isEmpty()) {
        report.errors.append(parseError);
        return report;
    }
    Record work(record);
    const QString error = read(db, work);
    if (!error.isEmpty()) report.errors.append(error);
    report.errors += db.valueErrors();
    report.warnings += db.valueWarnings();
    if (!report.failed()) record = work;
    return report;
}

// The text of an exception that ended a load.
QString exceptionText(const std::exception* e) {
    return e != nullptr ? QString::fromUtf8(e->what()) : QStringLiteral("Kernel::run - Unknown fatal error.");
}

// The merge-file load with every exception turned into its error; the record stays as it was.
template <typename Record, typename Read>
DataFileReport loadMergeFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                             Record& record, Read read) {
    QString failure;
    try {
        return readMergeFile(source, sourceName, output, record, read);
    } catch (const std::bad_alloc&) {
        failure = memoryText(source, sourceName);
    } catch (const std::exception& e) {
        failure = exceptionText(&e);
    } catch (...) {
        failure = exceptionText(nullptr);
    }
    DataFileReport report;
    report.errors.append(failure);
    return report;
}

} // namespace

void resetForLoad(ModelData& model, BatchSimulation& batch, ParametricStudyData* study) {
    model.reset();
    // The description's reset keeps these for its other callers; a file that lacks them must
    // not inherit them from the file read before.
    const ModelData fresh;
    model.flowCalibrationFactors = fresh.flowCalibrationFactors;
    model.clusterColors = fresh.clusterColors;
    model.userNotes = fresh.userNotes;
    model.fileInformation = fresh.fileInformation;
    model.preserveInnerClusterSprings = fresh.preserveInnerClusterSprings;
    model.thermalActive = fresh.thermalActive;

    batch = BatchSimulation();
    if (study != nullptr) study->reset();
}

namespace {

DataFileReport readDataFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                            ModelData* model, BatchSimulation& batch, ParametricStudyData* study) {
    DataFileReport report;
    resetForLoad(*model, batch, study);
    const QString notOpen = openForReading(source, sourceName);
    if (!notOpen.isEmpty()) {
        report.errors.append(notOpen);
        return report;
    }

    DataBase db;
    db.setSourceName(sourceName);
    QString version;
    bool versionRefused = false;
    const QString parseError = parseInto(db, source, output, &version, &versionRefused);
    if (!parseError.isEmpty()) {
        // The tree holds what came before the error; a model read from it would be incomplete.
        report.errors.append(parseError);
        report.parseErrorSent = output != nullptr;
        report.wrongVersion = versionRefused;
        return report;
    }
    if (version != QLatin1String(KW::v2()) && version != QLatin1String(KW::v1())) {
        report.errors.append(QStringLiteral("XML Configuration file has an incorrect version."));
        report.wrongVersion = true;
        return report;
    }
    db.setVersion(version);

    // Both readers run even when the first fails, so that one load lists every problem.
    const QString staticError = db.populateStaticModelData(model);
    if (!staticError.isEmpty()) report.errors.append(staticError);
    QStringList pageTexts = db.populateModelData(model, batch, study);
    if (db.readingStopped() && !pageTexts.isEmpty()) report.errors.append(pageTexts.takeLast());
    report.warnings += pageTexts;
    report.errors += db.valueErrors();
    report.warnings += db.valueWarnings();

    if (report.failed()) resetForLoad(*model, batch, study);
    return report;
}

} // namespace

DataFileReport loadDataFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                            ModelData* model, BatchSimulation& batch, ParametricStudyData* study) {
    if (model == nullptr) {
        DataFileReport report;
        report.errors.append(QStringLiteral("No model description was given to read '%1' into").arg(sourceName));
        return report;
    }
    // The readers guard themselves; this catches what parsing or the resets may throw (memory
    // running out on a huge file), so that no exception leaves a load.
    QString failure;
    try {
        return readDataFile(source, sourceName, output, model, batch, study);
    } catch (const std::bad_alloc&) {
        failure = memoryText(source, sourceName);
    } catch (const std::exception& e) {
        failure = exceptionText(&e);
    } catch (...) {
        failure = exceptionText(nullptr);
    }
    DataFileReport report;
    report.errors.append(failure);
    try {
        resetForLoad(*model, batch, study);
    } catch (...) {
        // Nothing more can be done without memory; the failure is reported all the same.
    }
    return report;
}

DataFileReport loadDataFile(const QByteArray& bytes, const QString& sourceName, kavoro::IKernelOutput* output,
                            ModelData* model, BatchSimulation& batch, ParametricStudyData* study) {
    QBuffer buffer;
    buffer.setData(bytes);
    return loadDataFile(buffer, sourceName, output, model, batch, study);
}

DataFileReport loadDataFile(const QString& fileName, kavoro::IKernelOutput* output, ModelData* model,
                            BatchSimulation& batch, ParametricStudyData* study) {
    QFile file(fileName);
    return loadDataFile(file, fileName, output, model, batch, study);
}

DataFileReport loadStageDesignMergeFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                                        Param0StageDesign& design) {
    return loadMergeFile(source, sourceName, output, design,
                         [](DataBase& db, Param0StageDesign& work) { return db.populateStageDesignData(work); });
}

DataFileReport loadSimSequenceMergeFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                                        Param0SimSequence& sequences) {
    return loadMergeFile(source, sourceName, output, sequences,
                         [](DataBase& db, Param0SimSequence& work) { return db.populateSimSequenceData(work); });
}

} // namespace voduzavavedur
