// Hand-over of a model between one process and the processes of an MPI job.
//
// Some changes of the lattice reset need the whole model in one process.  A distributed model
// is therefore stored as a temporary dataset with its model-state file (process 0 gathers and
// writes), read back whole by process 0 alone, changed there, stored again by process 0 and
// read back by every process, each keeping its box.  The console program uses the second half
// to hand a model that process 0 built alone out to every process.
//
// Every operation here is collective over the world communicator: each process calls it in
// the same order, and whatever fails on one process (process 0 writing, a process reading
// back) is agreed on before the next step, so that every process returns the same result and
// none is left waiting in a collective.  The temporary files are removed on every path: as
// soon as every process that reads them has them open, at the end in any case, and by the
// console's signal handler when a signal ends the job while they exist.

#include "kernel/devicestream.h"
#include "kernel/kernel.h"
#include "pelmar005_64/runfolder.h"

#include "datafile/zvdata2file.h"
#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>

#include <mpi.h>

#include <ext/stdio_filebuf.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace voduzavavedur {

namespace {


int worldRankOfThisProcess() {
    int rank = 0;
    didodave::checkMpi(MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank", QStringLiteral("the model hand-over"));
    return rank;
}

// The names of the description's resolution domains.
QStringList resolutionDomainNames(const ModelData* model) {
    QStringList names;
    if (model == nullptr) return names;
    for (const ResolutionSpecification& domain : model->resolutionSpecifications) names << domain.name;
    return names;
}

// Process 0's names on every process.  Collective.
QStringList namesFromProcessZero(const QStringList& names) {
    const QString context = QStringLiteral("handing out the names of the resolution domains");
    QByteArray bytes;
    if (worldRankOfThisProcess() == 0) {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        out << names;
    }
    long long size = bytes.size();
    didodave::checkMpi(MPI_Bcast(&size, 1, MPI_LONG_LONG_INT, 0, MPI_COMM_WORLD), "MPI_Bcast", context);
    if (size < 0 || size > std::numeric_limits<int>::max())
        throw kavoro::Exception(QStringLiteral("The names of the resolution domains are too long to hand out"));
    bytes.resize(static_cast<qsizetype>(size));
    if (size > 0)
        didodave::checkMpi(MPI_Bcast(bytes.data(), static_cast<int>(size), MPI_CHAR, 0, MPI_COMM_WORLD), "MPI_Bcast",
                           context);
    QStringList received;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    in >> received;
    if (in.status() != QDataStream::Ok)
        throw kavoro::Exception(QStringLiteral("The names of the resolution domains arrived damaged"));
    return received;
}

// A data file names a resolution domain without a name after its place (a seam of its own
// resolution gives one), so the hand-over's dataset reads back with a name where the
// description written had none.  The domains read back, the same ones in the same order,
// take the names they were written with, so that the description and the results dataset do
// not depend on the hand-over.
void keepWrittenDomainNames(ModelData& model, const QStringList& written) {
    std::vector<ResolutionSpecification>& domains = model.resolutionSpecifications;
    if (static_cast<qsizetype>(domains.size()) != written.size()) return;
    for (std::size_t i = 0; i < domains.size(); ++i) domains[i].name = written.at(static_cast<qsizetype>(i));
}

// Opens a file of the hand-over for reading, in the folder of the run where it holds one;
// -1 unless it is a regular file.
int openHandOverFile(const QString& path) {
    const int descriptor = kavoro::runfolder::openForReading(path);
    struct stat status {};
    if (descriptor >= 0 && (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

int Kernel::worldRank() { return worldRankOfThisProcess(); }

void Kernel::setTemporaryDatasetPath(const QString& directory) {
    // The name carries the process id of process 0, so that jobs sharing a folder do not
    // write over each other's files; every process learns it once from process 0.
    if (jobProcessId_ == 0) {
        long long pid = worldRank() == 0 ? static_cast<long long>(QCoreApplication::applicationPid()) : 0;
        didodave::checkMpi(MPI_Bcast(&pid, 1, MPI_LONG_LONG_INT, 0, MPI_COMM_WORLD), "MPI_Bcast",
                           QStringLiteral("naming the temporary dataset of the model hand-over"));
        jobProcessId_ = pid;
    }
    temporaryDatasetPath_ = directory + QStringLiteral("/mpiAdaptiveRes%1Temp.xml").arg(jobProcessId_);
}

void Kernel::noteTemporaryDataset() {
    if (temporaryDatasetPath_.isEmpty()) return;
    for (const QString& path : {temporaryDatasetPath_, modelStatePath(temporaryDatasetPath_)}) {
        kavoro::runfolder::forgetTemporary(path);
        kavoro::runfolder::noteTemporary(path);
    }
}

void Kernel::removeTemporaryDataset() {
    if (worldRank() == 0 && !temporaryDatasetPath_.isEmpty()) {
        kavoro::runfolder::removeFile(temporaryDatasetPath_);
        kavoro::runfolder::removeFile(modelStatePath(temporaryDatasetPath_));
    }
    if (!temporaryDatasetPath_.isEmpty()) {
        kavoro::runfolder::forgetTemporary(temporaryDatasetPath_);
        kavoro::runfolder::forgetTemporary(modelStatePath(temporaryDatasetPath_));
    }
    // No process goes on before the files are gone.
    didodave::barrier(QStringLiteral("removing the temporary dataset of the model hand-over"));
}

bool Kernel::writeTemporaryDataset(BatchSimulation& batch, ParametricStudyData& study, QString& failure) {
    QFile file(temporaryDatasetPath_);
    ZvData2File writer(model_);
    if (writer.writeBd(&file, batch, &study)) return true;
    failure = writer.errorString();
    return false;
}

bool Kernel::readBackTemporaryDataset(BatchSimulation& batch, ParametricStudyData& study, bool distribute,
                                      QString& failure) {
    // Process 0 wrote the dataset from the description it holds now.
    QStringList written = resolutionDomainNames(model_);
    // Both files are read from the folder they were written into, also when its path leads
    // elsewhere now.
    bool ok = false;
    if (const int descriptor = openHandOverFile(temporaryDatasetPath_); descriptor < 0) {
        failure = QStringLiteral("unable to read the dataset '%1'").arg(temporaryDatasetPath_);
    } else {
        QFile dataset;
        dataset.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        const DataFileReport report = loadXmlFile(dataset, temporaryDatasetPath_, model_, batch, &study, false);
        ok = !report.failed();
        if (!ok) failure = report.errors.join(QLatin1Char('\n'));
    }
    if (distribute) written = namesFromProcessZero(written);
    if (ok) keepWrittenDomainNames(*model_, written);
    if (distribute) {
        // The decomposition comes from the description just read, the same on every process;
        // the archive then keeps each process's box of the model.
        if (ok) facade_->createMPIDomainAndCommunicator(model_);
        const bool decomposed = ok && facade_->mpiOn();
        if (ok && !decomposed) {
            failure = QStringLiteral("the model could not be decomposed over the processes");
            decompositionFailure_ = failure;
        }
        if (!didodave::everyRankSucceeded(decomposed, QStringLiteral("decomposing the handed-over model"))) {
            facade_->deleteMpi();
            if (failure.isEmpty()) failure = QStringLiteral("another process could not decompose the model");
            return false;
        }
    } else if (!ok) {
        return false;
    }

    const int stateDescriptor = openHandOverFile(modelStatePath(temporaryDatasetPath_));
    // The buffer owns the descriptor from here on and closes it.
    __gnu_cxx::stdio_filebuf<char> buffer(stateDescriptor, std::ios::in | std::ios::binary);
    std::iostream stream(&buffer);
    // The fingerprint in front of the state was made from this very dataset: it is skipped.
    char digest[Kernel::kStateDigestBytes];
    if (stateDescriptor >= 0) stream.read(digest, Kernel::kStateDigestBytes);
    const bool opened = stateDescriptor >= 0 && stream.gcount() == Kernel::kStateDigestBytes;
    if (!opened)
        failure = QStringLiteral("unable to read the model-state file '%1'").arg(modelStatePath(temporaryDatasetPath_));
    // Restoring a decomposed model is collective: it starts on every process or on none.
    const bool start =
        distribute ? didodave::everyRankSucceeded(opened, QStringLiteral("reading back the handed-over model")) : opened;
    if (!start) {
        if (distribute) facade_->deleteMpi();
        if (failure.isEmpty()) failure = QStringLiteral("another process could not read the model-state file");
        return false;
    }
    // Every process that reads the files has read the dataset and holds the state open: the
    // names can go now, long before the state is read to its end.
    if (worldRank() == 0) {
        kavoro::runfolder::removeFile(temporaryDatasetPath_);
        kavoro::runfolder::removeFile(modelStatePath(temporaryDatasetPath_));
    }
    try {
        archive(model_, stream, false, false);
    } catch (const kavoro::InterruptException& e) {
        failure = e.state().isEmpty() ? e.message() : e.state();
    } catch (const kavoro::Exception& e) {
        failure = e.message();
        noteDecompositionFailure(e, failure);
    } catch (const char* text) {
        failure = QString::fromUtf8(text);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty() && facade_->getGlobal() == nullptr)
        failure = QStringLiteral("the model-state file holds no model");
    if (!failure.isEmpty()) facade_->reset();
    return failure.isEmpty();
}

bool Kernel::mpi2Single(int rank, BatchSimulation& batch, ParametricStudyData& study) {
    const QString context = QStringLiteral("gathering the model on process 0");
    didodave::barrier(context);
    noteTemporaryDataset();
    if (output_) {
        output_->information(QStringLiteral("Stating 'MPI Prepare Lattice Reset' (e.g. apply adptive resolution)"));
        output_->progress(-1, QStringLiteral("\nSaving File: '%1'").arg(temporaryDatasetPath_));
    }
    const auto report = [this](const QString& text) {
        if (output_) output_->error(text, 0, QString(), false);
    };

    // Process 0 writes the dataset; every process learns whether it did before the model
    // state is gathered.
    QString failure;
    const bool written = rank != 0 || writeTemporaryDataset(batch, study, failure);
    if (!didodave::everyRankSucceeded(written, context)) {
        if (!written) report(QStringLiteral("'MPI Prepare Lattice Reset' Failed writing dataset (1). Error:") + failure);
        removeTemporaryDataset();
        return false;
    }
    // Collective: the model state is gathered and written by process 0, and the outcome is
    // the same on every process.  The distributed model is still intact on failure.
    if (!saveModelState(temporaryDatasetPath_, model_, false, false)) {
        report(QStringLiteral("'MPI Prepare Lattice Reset': Failed writing dataset prior to reset lattice (2)."));
        removeTemporaryDataset();
        return false;
    }
    if (output_) output_->progress(101, QStringLiteral("\nFile saved: '%1'").arg(temporaryDatasetPath_));
    facade_->reset();
    facade_->deleteMpi();
    didodave::barrier(context);

    const bool readBack = rank != 0 || readBackTemporaryDataset(batch, study, false, failure);
    removeTemporaryDataset();
    if (!didodave::everyRankSucceeded(readBack, context)) {
        report(QStringLiteral("'MPI Prepare Lattice Reset': the model could not be read back on process 0 (%1). "
                              "The model is lost; reset the model.")
                   .arg(failure));
        return false;
    }
    return true;
}

bool Kernel::single2Mpi(int rank, BatchSimulation& batch, ParametricStudyData& study) {
    return handOutModel(rank, batch, study, true);
}

bool Kernel::distributeModel(ModelData* model, const QString& directory, BatchSimulation& batch,
                             ParametricStudyData& study) {
    // Process 0 runs on model already; the others take it up here to read the dataset into.
    model_ = model;
    setTemporaryDatasetPath(directory);
    return handOutModel(worldRank(), batch, study, false);
}

bool Kernel::handOutModel(int rank, BatchSimulation& batch, ParametricStudyData& study, bool afterReset) {
    const QString context = QStringLiteral("handing the model out to every process");
    didodave::barrier(context);
    noteTemporaryDataset();
    const auto report = [this](const QString& text) {
        if (output_) output_->error(text, 0, QString(), false);
    };

    QString failure;
    bool stored = true;
    if (rank == 0) {
        if (output_) {
            output_->information(afterReset ? QStringLiteral("Finishing 'MPI Prepare Lattice Reset'")
                                            : QStringLiteral("Handing the model out to every MPI process"));
            output_->progress(-1, QStringLiteral("\nSaving File: '%1'").arg(temporaryDatasetPath_));
        }
        // The model is undistributed here: process 0 writes alone, nothing is gathered.
        if (facade_->getGlobal() == nullptr || model_ == nullptr || facade_->mpiOn()) {
            stored = false;
            report(QStringLiteral("'MPI Prepare Lattice Reset': process 0 holds no whole model to hand out."));
        } else if (!writeTemporaryDataset(batch, study, failure)) {
            stored = false;
            report(QStringLiteral("'MPI Prepare Lattice Reset': Failed writing dataset (3). Error:") + failure);
        } else if (!saveModelState(temporaryDatasetPath_, model_, false, false)) {
            stored = false;
            report(QStringLiteral("'MPI Prepare Lattice Reset': Failed writing dataset prior to reset lattice (4)."));
        } else if (output_) {
            output_->progress(101, QStringLiteral("\nFile saved: '%1'").arg(temporaryDatasetPath_));
        }
    }
    if (!didodave::everyRankSucceeded(stored, context)) {
        removeTemporaryDataset();
        return false;
    }

    facade_->reset();
    didodave::barrier(context);
    clearDecompositionFailure();
    const bool readBack = readBackTemporaryDataset(batch, study, true, failure);
    const bool everyone = didodave::everyRankSucceeded(readBack, context);
    // Every process learns why the first process that met it could not decompose the model;
    // a model handed out the first time is then the caller's to report.
    decompositionFailure_ = didodave::firstFailure(decompositionFailure_, context);
    removeTemporaryDataset();
    if (!everyone) {
        // A process that read its part gives it up again: the job holds no model.
        facade_->reset();
        facade_->deleteMpi();
        if (!afterReset && !decompositionFailure_.isEmpty()) return false;
        report(QStringLiteral("'MPI Prepare Lattice Reset': the model could not be read back on every process (%1). "
                              "The model is lost; reset the model.")
                   .arg(failure.isEmpty() ? QStringLiteral("failed on another process") : failure));
        return false;
    }
    return true;
}

} // namespace voduzavavedur
