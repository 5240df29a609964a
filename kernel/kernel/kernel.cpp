/*
 * Stands between the callers and the solver facade: model queries and settings pass straight
 * through to the facade, while its cycle signals come back and become plot-refresh signals.
 * Messages go to the log, the sink or both, depending on one switch. The facade exists from the
 * constructor to the destructor, which is why the forwarding methods use it without a null test. A
 * timer made at the first cycle start drives time-based refreshes until the cycle completes.
 */
#include "kernel/kernel.h"
#include "pelmar005_64/runfolder.h"

#include "driver/global.h"
#include "driver/zonegrid.h"
#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/regularfile.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <mpi.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace voduzavavedur {

Kernel* Kernel::me_ = nullptr;

// The text is built once, on the first call, and the returned reference stays valid until the
// process exits.
const QString& Kernel::notConnectedText() {
    static const QString text = QStringLiteral("Not Connected");
    return text;
}

Kernel::Kernel(unsigned threads) : log_(std::make_unique<QStringList>()) {
    // The facade refuses a second construction in the process, so it comes first: a
    // refused kernel leaves the slot of the existing one untouched.
    facade_ = std::make_unique<LatticeInterface>(threads);
    me_ = this;
    // The facade creates the driver's objects only through these hooks.
    Global::registerWithFacade();
    Grid::registerWithFacade();
    didodave::MPIDomainSimple::registerWithFacade();

    connect(facade_.get(), &LatticeInterface::cycleStarted, this, &Kernel::onCycleStarted);
    connect(facade_.get(), &LatticeInterface::stepCountChanged, this, &Kernel::onStepCountChanged);
    connect(facade_.get(), &LatticeInterface::cycleCompleted, this, &Kernel::onCycleCompleted);
    // These two are joined signal to signal, so the facade's page updates go out again with no
    // slot between.
    connect(facade_.get(), &LatticeInterface::updateJointPage, this, &Kernel::updateJointPage);
    connect(facade_.get(), &LatticeInterface::updateHistoryPage, this, &Kernel::updateHistoryPage);
    // Needs the facade in place, because the flag is set there as well.
    setCanceled(false);
}

// The order matters: the running model is reset while the facade still exists, and the log
// outlives both, so a message sent during the teardown still has a list to go to. The instance
// pointer is cleared last, which keeps instance() usable until then.
Kernel::~Kernel() {
    resetRunningModel();
    resetTimer();
    facade_.reset();
    log_.reset();
    me_ = nullptr;
}

// The facade receives the same borrowed pointer, so a sink must outlive its use by both.
void Kernel::setOutput(kavoro::IKernelOutput* sink) {
    output_ = sink;
    facade_->setOutput(sink);
}

// ---- Messages ----

void Kernel::log(const QString& text) {
    if (logging_) log_->append(text);
}

void Kernel::information(const QString& text) {
    if (logging_)
        log_->append(text);
    else if (output_)
        output_->information(text);
}

// The log keeps the text alone; code, number and detail reach only a sink. With logging off and no
// sink set, the message is dropped.
void Kernel::warning(const QString& text, unsigned int code, int number, const QString& detail) {
    if (logging_)
        log_->append(text);
    else if (output_)
        output_->warning(text, code, number, detail);
}

// Two separate tests rather than an either-or: an error must reach the sink even while the log is
// collecting.
void Kernel::error(const QString& text, int number, const QString& detail, bool flag) {
    if (logging_) log_->append(text);
    if (output_) output_->error(text, number, detail, flag);
}

void Kernel::progress(int value, const QString& text) {
    if (logging_) log_->append(text);
    if (output_) output_->progress(value, text);
}

// ---- Checks ----

bool Kernel::checkFile(const QString& fileName, QString& errorText, QFile* file) const {
    if (!QFileInfo::exists(fileName)) {
        errorText = QStringLiteral("\tUnable to read file '%1'. File does not exist.").arg(fileName);
        return false;
    }
    file->setFileName(fileName);
    // Tested before the open, since opening something like a named pipe could block.
    if (!kavoro::isRegularFile(fileName)) {
        errorText = QStringLiteral("\tUnable to open file '%1'. It is not a regular file.").arg(fileName);
        return false;
    }
    if (!file->open(QIODevice::ReadOnly)) {
        errorText = QStringLiteral("\tUnable to open file '%1'.").arg(fileName);
        return false;
    }
    // peek leaves the read position at the start, so the caller still reads the file from its
    // first byte. A file of 3 bytes is refused here, and file is still open on that return.
    if (file->peek(4).size() < 4) {
        errorText = QStringLiteral("\tUnable to read from file '%1'.").arg(file->fileName());
        return false;
    }
    return true;
}

// Opens first and examines afterwards, so the type test applies to the very file that will be
// read, whatever happens to the name meanwhile. Until file takes the descriptor over, each failure
// path has to close it by hand.
bool Kernel::checkRunFile(const QString& fileName, QString& errorText, QFile* file) const {
    const int descriptor = kavoro::runfolder::openForReading(fileName);
    if (descriptor < 0) {
        // errno still holds the reason of the failed open, so nothing that could change it may
        // come between the two.
        errorText = errno == ENOENT ? QStringLiteral("\tUnable to read file '%1'. File does not exist.").arg(fileName)
                                    : QStringLiteral("\tUnable to open file '%1'.").arg(fileName);
        return false;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        errorText = QStringLiteral("\tUnable to open file '%1'. It is not a regular file.").arg(fileName);
        return false;
    }
    // With AutoCloseHandle the descriptor belongs to file once this succeeds, and closing file
    // closes it.
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        errorText = QStringLiteral("\tUnable to open file '%1'.").arg(fileName);
        return false;
    }
    if (file->peek(4).size() < 4) {
        errorText = QStringLiteral("\tUnable to read from file '%1'.").arg(fileName);
        return false;
    }
    return true;
}

// ---- Forwarding ----

int Kernel::getNNodes() const { return facade_->getNNodes(); }
int Kernel::getSpringCount() const { return facade_->getSpringCount(); }
int Kernel::getSBNodeCount() const { return facade_->getSBNodeCount(); }
int Kernel::getSBSpringCount() const { return facade_->getSBSpringCount(); }
bool Kernel::isSubLatticeActive() const { return facade_->isSubLatticeActive(); }
double Kernel::getFluidTimeStep() const { return facade_->getFluidTimeStep(); }
unsigned long Kernel::stepCount() const { return facade_->stepCount(); }
double Kernel::simulationTime() const { return facade_->simulationTime(); }
const IGlobal* Kernel::getGlobal() const { return facade_->getGlobal(); }
const IGrid* Kernel::getRelaxationGrid() const { return facade_->getRelaxationGrid(); }
const IGrid* Kernel::getSubLatticeGrid() const { return facade_->getSubLatticeGrid(); }
bool Kernel::allowGuiAcess() const { return facade_->allowGuiAcess(); }
bool Kernel::allowStoreForces() const { return facade_->allowStoreForces(); }
quint64 Kernel::seamFlag() const { return facade_->seamFlag(); }
quint64 Kernel::excavationFlag() const { return facade_->excavationFlag(); }
void Kernel::setNoThreads(int threads) { facade_->setNoThreads(threads); }
void Kernel::setHistSamplingInterval(int steps) { facade_->setHistSamplingInterval(steps); }
void Kernel::readDxfFile(ModelData* model, const QString& file) { facade_->readDxfFile(model, file); }
DXFData* Kernel::readDxfFile(const QString& file) { return facade_->readDxfFile(file); }
void Kernel::applyBoreholeInitCondition(int boreholeId, const double& a, const double& b) {
    // The borehole record holds its rate and pressure in the description's units; the running
    // model keeps them in m3/s and Pa.
    const bool field = model_ != nullptr && model_->useFieldUnits;
    // Without a description field is false, and both values are read as not being in oil-field
    // units.
    facade_->applyBoreholeInitCondition(boreholeId, units::FlowRate.read(a, field), units::Pressure.read(b, field));
}
void Kernel::createMPIDomainAndCommunicator(ModelData* model) { facade_->createMPIDomainAndCommunicator(model); }
void Kernel::setDomainSimple(const kavoro::Vector3<int>& counts) { facade_->setDomainSimple(counts); }
void Kernel::setEpsilon(const double& epsilon) { facade_->setEpsilon(epsilon); }
void Kernel::setTraceInterval(int steps) { facade_->setTraceInterval(steps); }
void Kernel::setTraceAfter(const double& time) { facade_->setTraceAfter(time); }

bool Kernel::writesFiles() const {
    if (!facade_->mpiOn()) return true;
    int rank = 0;
    // Reached only with an MPI domain on, because asking for a rank before MPI is initialised is
    // an error.
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank == 0;
}

// ---- Cancel and plot refresh ----

void Kernel::setCanceled(bool c) {
    // Both copies are set together, so that the kernel's canceled() and the solver agree.
    canceled_ = c;
    facade_->setCanceled(c);
}

void Kernel::regeneratePlotItemsTime() { emit updatePlot(static_cast<int>(facade_->stepCount())); }

void Kernel::onCycleStarted(double time) {
    if (updatePlotIntervalType_ == TimeInterval) {
        if (plotTimer_ == nullptr) {
            plotTimer_ = new QTimer(this);
            connect(plotTimer_, &QTimer::timeout, this, &Kernel::regeneratePlotItemsTime);
            plotTimer_->start(updatePlotInterval_);
        } else {
            // A timer left from an earlier start is kept and only takes the current interval, so
            // repeated starts never leave two timers running.
            plotTimer_->setInterval(updatePlotInterval_);
        }
    }
    emit cycleStarted(time);
}

// With an interval of 100, steps 100 and 200 ask for a redraw and step 150 does not. Step 0 is
// excluded by name because 0 % 100 is 0 too, and the test for a positive interval also keeps the
// remainder from dividing by zero.
void Kernel::onStepCountChanged(int step) {
    // A step interval that is not positive means no step-based refresh at all.
    if (updatePlotIntervalType_ == StepInterval && updatePlotInterval_ > 0 && step != 0 &&
        step % updatePlotInterval_ == 0)
        emit updatePlot(step);
}

// The timer goes first, so receivers of cycleCompleted run with timed refreshes already stopped.
void Kernel::onCycleCompleted() {
    resetTimer();
    emit cycleCompleted();
}

// Works without a timer too, as deleting null does nothing. Clearing the pointer is what makes the
// next cycle start create and start a new timer.
void Kernel::resetTimer() {
    delete plotTimer_;
    plotTimer_ = nullptr;
}

} // namespace voduzavavedur
