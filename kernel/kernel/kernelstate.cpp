// The model-state file beside a dataset and the data-file entry points.
//
// Model-state file: 20 bytes, the SHA-1 of the dataset file, then the archived model.  The
// fingerprint ties the two files together: a state saved for another version of the dataset
// is refused.

#include "kernel/devicestream.h"
#include "pelmar005_64/foldersavefile.h"
#include "kernel/kernel.h"
#include "pelmar005_64/runfolder.h"

#include "datafile/zvdata2file.h"
#include "export/exportpaths.h"
#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace voduzavavedur {

namespace {

constexpr qint64 kHashBlockBytes = 65536;

// Opens path for reading when it is a regular file (links followed; in the folder of a run
// through the run's hold on it) and returns its descriptor; otherwise -1 with the reason.  The
// open itself never waits: a FIFO or a device in the file's place would block it, or never
// end, and keep the program from its signals.
int openRegularFileForReading(const QString& path, QString& reason) {
    const int descriptor = kavoro::runfolder::openForReading(path);
    if (descriptor < 0) {
        reason = QStringLiteral("Unable to open model file '%1'.").arg(path);
        return -1;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        reason = QStringLiteral("Unable to open model file '%1': it is not a regular file.").arg(path);
        return -1;
    }
    return descriptor;
}

} // namespace

QString Kernel::modelStatePath(const QString& xmlPath) {
    // A name without ".xml" gains the suffix, so the state never lands on the dataset itself.
    return derivedDatasetPath(xmlPath, QStringLiteral(".sav"));
}

QByteArray Kernel::getFileHash(const QString& path) {
    QFile file;
    if (path.startsWith(QLatin1Char(':'))) {
        // A dataset built into the program (the template) is no file on disk and cannot block.
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    } else {
        QString notRegular;
        const int descriptor = openRegularFileForReading(path, notRegular);
        if (descriptor < 0) return {};
        if (!file.open(descriptor, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            return {};
        }
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    while (!file.atEnd()) {
        const QByteArray block = file.read(kHashBlockBytes);
        if (block.isEmpty()) break;
        hash.addData(block);
    }
    return hash.result();
}

QByteArray Kernel::modelStateDigest(const QString& savPath) {
    QString notRegular;
    const int descriptor = openRegularFileForReading(savPath, notRegular);
    if (descriptor < 0) return {};
    QByteArray digest(kStateDigestBytes, '\0');
    qsizetype got = 0;
    while (got < digest.size()) {
        const ssize_t n = ::read(descriptor, digest.data() + got, static_cast<std::size_t>(digest.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(descriptor);
    return got == digest.size() ? digest : QByteArray();
}

bool Kernel::saveModel(const QString& xmlPath, ModelData* model, bool resultsFile) {
    return saveModelState(xmlPath, model, resultsFile, true);
}

bool Kernel::saveModelState(const QString& xmlPath, ModelData* model, bool resultsFile, bool replaceWhole) {
    const bool writer = writesFiles();
    // A distributed model is gathered by the archive on every process: whether the save goes
    // ahead, and whether it succeeded, is agreed, so that no process waits for a writer that
    // gave up and every process returns the same result.
    const bool distributed = facade_->mpiOn();
    const QString savPath = modelStatePath(xmlPath);
    auto failure = [&savPath](const QString& reason) {
        return QStringLiteral("Model will not be saved. Failure creating file '%1'. Error: '%2").arg(savPath, reason);
    };
    const auto outcome = [&](const QString& problem, const char* stage) {
        const bool ok = distributed ? didodave::everyRankSucceeded(problem.isEmpty(), QString::fromLatin1(stage))
                                    : problem.isEmpty();
        if (!problem.isEmpty() && output_) output_->error(problem, 0, QString(), false);
        return ok;
    };

    // The state goes to a temporary file that replaces the old one only once it is complete.
    // A file of the program's own that is removed again is written in place instead: the
    // name of a save file's companion is not known, so it could not be removed by a signal.
    kavoro::FolderSaveFile file(savPath);
    std::stringstream discard;  // the archive's target on a process that writes nothing
    std::unique_ptr<DeviceStream> fileStream;
    QString problem;
    if (writer) {
        // As the console's results: the state goes only into the dataset's folder, never
        // through a link in place of it or of the dataset it belongs to, nor over anything
        // that is not a regular file.
        const QString folder = QFileInfo(xmlPath).absolutePath();
        QString refusal = resultFileRefusal(xmlPath, folder);
        if (refusal.isEmpty()) refusal = resultFileRefusal(savPath, folder);
        const QByteArray digest = refusal.isEmpty() ? getFileHash(xmlPath) : QByteArray();
        if (!refusal.isEmpty()) {
            problem = failure(refusal);
        } else if (digest.isEmpty()) {
            problem = QStringLiteral("Unable to create XML hash file. Model file (.sav) will not be saved");
        } else if (!(replaceWhole ? file.open() : file.openInPlace())) {
            problem = failure(file.errorString());
        } else {
            fileStream = std::make_unique<DeviceStream>(file.device());
            fileStream->write(digest.constData(), digest.size());
        }
    }
    if (!outcome(problem, "starting to save the model state")) return false;

    std::iostream& stream = writer ? static_cast<std::iostream&>(*fileStream) : discard;
    try {
        archive(model, stream, true, resultsFile);
    } catch (const kavoro::InterruptException& e) {
        problem = failure(e.state());
    } catch (const kavoro::Exception& e) {
        // A write the system refused says more than the archive can: the disk is full, say.
        problem = failure(writer && !file.writeError().isEmpty() ? file.writeError() : e.message());
    } catch (const char* text) {
        problem = QStringLiteral("Model will not be saved. Error on file '%1'. Error: '%2")
                      .arg(savPath, QString::fromUtf8(text));
    }
    if (writer && problem.isEmpty()) {
        stream.flush();
        if (!stream.good()) problem = failure(file.device().errorString());
        fileStream.reset();
        if (problem.isEmpty() && !file.commit()) problem = failure(file.errorString());
    }
    return outcome(problem, "saving the model state");
}

QString Kernel::restoreModel(const QString& xmlPath, ModelData* model, bool* forOtherDataset, bool* interrupted) {
    const QString savPath = modelStatePath(xmlPath);
    if (forOtherDataset != nullptr) *forOtherDataset = false;
    if (interrupted != nullptr) *interrupted = false;
    QString notRegular;
    const int descriptor = openRegularFileForReading(savPath, notRegular);
    if (descriptor < 0) return notRegular;
    // The buffer owns the descriptor from here on and closes it.
    __gnu_cxx::stdio_filebuf<char> buffer(descriptor, std::ios::in | std::ios::binary);
    std::iostream stream(&buffer);
    QByteArray stored(Kernel::kStateDigestBytes, '\0');
    stream.read(stored.data(), Kernel::kStateDigestBytes);
    if (stream.gcount() != Kernel::kStateDigestBytes)
        return QStringLiteral("Model file '%1' is too short to hold a model state.").arg(savPath);
    const QByteArray current = getFileHash(xmlPath);
    if (current.isEmpty()) return QStringLiteral("Unable to read data file '%1'.").arg(xmlPath);
    if (current != stored) {
        if (forOtherDataset != nullptr) *forOtherDataset = true;
        return QStringLiteral("The data file '%1' was altered after the model file '%2' was saved. "
                              "The model file cannot be used.")
            .arg(xmlPath, savPath);
    }

    resetModel();
    clearDecompositionFailure();
    try {
        archive(model, stream, false, false);
    } catch (const kavoro::InterruptException& e) {
        // The interrupted restore leaves its model running; it stays, with its safe flag noted
        // by archive, and the caller says that it is in an unsafe state.
        if (interrupted != nullptr) *interrupted = true;
        model_ = model;
        return e.state().isEmpty() ? e.message() : e.state();
    } catch (const kavoro::Exception& e) {
        resetModel();
        noteDecompositionFailure(e, e.message());
        return QStringLiteral("Unable to load model file '%1': %2").arg(savPath, e.message());
    } catch (const char* text) {
        resetModel();
        return QStringLiteral("Unable to load model file '%1': %2").arg(savPath, QString::fromUtf8(text));
    } catch (const std::exception& e) {
        // A damaged state can make a reader index past a list (std::out_of_range) or ask for
        // more than the machine holds (std::bad_alloc): refused like any other damage.
        resetModel();
        return QStringLiteral("Unable to load model file '%1': %2").arg(savPath, QString::fromUtf8(e.what()));
    }
    model_ = model;
    return {};
}

unsigned int Kernel::archive(ModelData* model, std::iostream& stream, bool storing, bool resultsFile) {
    progress(0, storing ? QStringLiteral("Saving file...") : QStringLiteral("Loading file..."));
    QCoreApplication::processEvents();
    const bool writeEnabled = !storing || writesFiles();
    setCanceled(false);
    try {
        return facade_->archive(writeEnabled, model, stream, storing, resultsFile);
    } catch (const kavoro::InterruptException& e) {
        modelSafe_ = e.isSafe();
        throw;
    }
}

// ---- Data files ----

DataFileReport Kernel::loadXmlFile(QIODevice& source, const QString& sourceName, ModelData* model,
                                   BatchSimulation& batch, ParametricStudyData* study, bool createMpiDomain) {
    DataFileReport report = loadDataFile(source, sourceName, output_, model, batch, study);
    if (createMpiDomain) facade_->createMPIDomainAndCommunicator(model);
    return report;
}

DataFileReport Kernel::loadXmlFile(const QString& fileName, ModelData* model, BatchSimulation& batch,
                                   ParametricStudyData* study, bool createMpiDomain) {
    DataFileReport report = loadDataFile(fileName, output_, model, batch, study);
    if (createMpiDomain) facade_->createMPIDomainAndCommunicator(model);
    return report;
}

DataFileReport Kernel::loadXmlStageDesignFile(QIODevice& source, const QString& sourceName,
                                              Param0StageDesign& design) {
    return loadStageDesignMergeFile(source, sourceName, output_, design);
}

DataFileReport Kernel::loadXmlSimSequenceFile(QIODevice& source, const QString& sourceName,
                                              Param0SimSequence& sequence) {
    return loadSimSequenceMergeFile(source, sourceName, output_, sequence);
}

bool Kernel::saveXmlFile(QFile& file, ModelData* model, BatchSimulation& batch, ParametricStudyData* study,
                         QString& error) {
    if (!writesFiles()) return true;
    error.clear();
    ZvData2File writer(model);
    if (writer.writeBd(&file, batch, study)) return true;
    error = writer.errorString();
    return false;
}

} // namespace voduzavavedur
