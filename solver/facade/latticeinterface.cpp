/*
 * Stands between the user interface and the solver: it owns the running model, its thread pool,
 * grids, DXF data and event list, and passes requests on to the model. A model is built by init(),
 * advanced by cycle() and dropped by reset(). The two transfer methods carry the state of an old
 * model into another one through a temporary grid and then delete the old one. Nearly everything
 * depends on global_, which is null while no model runs, so methods test it first and answer with
 * an error text, a zero or no action. Solver code without a reference to the facade reaches it
 * through me_.
 */
#include "facade/latticeinterface.h"

#include "driver/iglobal.h"
#include "driver/izonegrid.h"
#include "facade/microseismicevent.h"
#include "facade/modelaccess.h"
#include "facade/modelfactory.h"
#include "facade/textcompare.h"
#include "facade/trace.h"
#include "geometry/dxfdata.h"
#include "geometry/dxfreader.h"
#include "lattice/ilattice.h"
#include "modeldata/domains.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "pelmar005_64/threadpool.h"
#include "pelmar005_64/timer.h"
#include "sublattice/isublattice.h"

#include <QCoreApplication>
#include <QDebug>

#include <exception>
#include <limits>
#include <new>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace voduzavavedur {

// Null before the facade exists, after it is destroyed and after a failed construction;
// pollGuiEvents() and the domain queries treat null as having no facade.
LatticeInterface* LatticeInterface::me_ = nullptr;

namespace {
const char* const kNoModel = "Model was not initialized!";
const char* const kNoModelForImport = "You must initialize your model before running this option";
} // namespace

LatticeInterface::LatticeInterface(unsigned threads) : QObject(nullptr) {
    // Refuse a second facade before anything is touched: creating its pool would replace the
    // process's pool and its me_ would replace the first facade's.
    if (Trace::wasCreated())
        throw kavoro::Exception("Trace is a singleton class, cannot be instanciated more than once!");
    me_ = this;
    try {
        modelDxfData_ = std::make_unique<DXFData>();
        // The pool registers itself as ThreadPool::global_ and dies with the facade as its child.
        new kavoro::ThreadPool(this, threads > 0 ? threads : kavoro::ThreadPool::defaultThreadCount());
        microseismicEvents_ = std::make_unique<QVector<MicroseismicEvent>>();
        // The factory hook may be unset. The grid then stays null, and rebuildRelaxationGrid()
        // tries again when one is needed.
        if (ModelFactory::createZoneGrid) relaxationGrid_.reset(ModelFactory::createZoneGrid());
        // Made last, so a failure in an earlier step leaves no Trace behind to trip the check at
        // the top on a later attempt.
        trace_ = std::make_unique<Trace>();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the pointer has to
        // be cleared here or it would keep pointing at a dead facade. The members already built
        // are released by their own destructors.
        me_ = nullptr;
        throw;
    }
}

LatticeInterface::~LatticeInterface() {
    // The model goes first, while the pool, the grids, the event list and the MPI domain that its
    // destructor may reach still exist.
    delete global_;
    global_ = nullptr;
    microseismicEvents_->clear();
    modelDxfData_.reset();
    looseDxfData_.reset();
    // Deleting the pool by hand ends it at this point of the sequence. A QObject child removes
    // itself from its parent when it dies, so the base destructor does not delete it again.
    delete kavoro::ThreadPool::global_;
    microseismicEvents_.reset();
    if (relaxationGrid_) {
        relaxationGrid_->clear();
        relaxationGrid_.reset();
    }
    deleteDomainAndCommunicator();
    trace_.reset();
    if (me_ == this) me_ = nullptr;
}

// ---- Identity and the running model ----

void LatticeInterface::makeCurrent(IGlobal* model) {
    // Without a registered driver the hook is empty and there is no current-model slot to set.
    if (ModelFactory::setCurrentModel) ModelFactory::setCurrentModel(model);
}

// The facade takes over the model, as reset() and the destructor delete whatever global_ holds.
// The previous model is not deleted here, so the caller must still hold it or have disposed of it.
void LatticeInterface::setGlobal(IGlobal* model, bool makeCurrentModel) {
    global_ = model;
    if (makeCurrentModel) makeCurrent(model);
}

// Lets go of the model without deleting it, unlike reset(); whoever calls this must hold another
// pointer to it.
void LatticeInterface::resetGlobalInstance() {
    if (!global_) return;
    makeCurrent(nullptr);
    global_ = nullptr;
}

// ---- Run settings ----

void LatticeInterface::setNoThreads(int n) {
    // The pool first: when the system refuses its threads, the std::system_error is passed on
    // and the count stays as it was.
    if (kavoro::ThreadPool::global_)
        kavoro::ThreadPool::global_->changeNumberOfThreads(n > 0 ? static_cast<unsigned>(n) : 1u);
    noThreads_ = n;
#ifdef _OPENMP
    omp_set_num_threads(n);
#endif
}

void LatticeInterface::setTraceInterval(int steps) { trace_->interval = steps; }

void LatticeInterface::setTraceAfter(double time) { trace_->startTime = time; }

bool LatticeInterface::trace(int step, double time) const {
    // An interval below 1 switches tracing off and also keeps zero out of the modulo below. With
    // interval 10 and start time 2.0, step 30 at time 1.9 is not traced, but step 40 at time 2.1
    // is.
    if (trace_->interval < 1) return false;
    return step % trace_->interval == 0 && time >= trace_->startTime;
}

// ---- Run control ----

const char* LatticeInterface::init(ModelData* data, bool calibration, QString applicationDir,
                                   std::vector<ResolutionSpecification> resolution, bool rebuild) {
    // This branch ignores the resolution list and the rebuild flag. A caller that wants a new
    // model must first empty global_, as applyAdaptiveResolution() does.
    if (global_) {
        // A running model is continued, not rebuilt.
        global_->updateRunParameters(data, calibration, true);
        global_->configureSpringModel(data);
        return nullptr;
    }
    // Under a decomposition every process builds its own box of the model, where it can.
    if (mpiOn() && !distributedBuildRefusal(*data, resolution).isEmpty())
        throw kavoro::Exception(QStringLiteral("The model cannot be built by every MPI process for its own box: %1")
                                    .arg(distributedBuildRefusal(*data, resolution)));
    if (!ModelFactory::createModel) return "No model driver is available to build the model";
    IGlobal* model = nullptr;
    try {
        model = ModelFactory::createModel(output_);
    } catch (const std::bad_alloc&) {
        model = nullptr;
    }
    // A failed allocation can arrive as bad_alloc or as a null pointer, and both give this text. A
    // bad_alloc thrown later, while the model initialises, is passed on to the caller instead.
    if (!model) return "Unable to allocate memory to run model";
    // Solver code reached while the model builds finds it through the facade.
    global_ = model;
    const char* error = nullptr;
    try {
        error = model->init(data, calibration, applicationDir, resolution, rebuild);
    } catch (...) {
        // A build that threw leaves a half-built model: it is never kept as the running one.
        reset();
        throw;
    }
    if (!error) return nullptr;
    // The model is deleted before its error text is returned, so a model's init() must not return
    // a text that the model itself owns.
    reset();
    return error;
}

// Returns null when the cycle ran or there was nothing to do, and a text only when no model
// exists. The ModelData argument is not used.
const char* LatticeInterface::cycle(double time, double fluidInitConvergence, ModelData*, bool matrixFlow,
                                    bool mechanicalActive, bool elasticMode, bool fluidActive,
                                    bool simplifiedActive, bool simplifiedPressureGradient, bool thermalActive) {
    if (!global_) return kNoModel;
    // A NaN time fails the comparison too.
    if (!(time > std::numeric_limits<double>::epsilon())) return nullptr;
    // Reached only for a time above about 2.2e-16. Zero, a negative time or 1e-17 has already
    // returned without a progress message or a step.
    if (output_) output_->progress(kavoro::IKernelOutput::ProgressBegin, "Cycling...");
    const QString timerName = QStringLiteral("Cycle total time");
    kavoro::Timer::start(timerName);
    global_->cycle(time, fluidInitConvergence, matrixFlow, mechanicalActive, elasticMode, fluidActive,
                   simplifiedActive, simplifiedPressureGradient, thermalActive);
    kavoro::Timer::stop(timerName);
    // Read before clear(), which discards the timers.
    const double total = kavoro::Timer::totalDuration(timerName);
    kavoro::Timer::clear();
    // Under MPI only rank 0 prints the summary, so it appears once; a process without a domain
    // prints its own.
    if (mpiDomain_ && mpiDomain_->rank() != 0) return nullptr;
    // The cycle may have ended with the model gone (a cancelled rebuild); report what is left.
    const unsigned long steps = global_ ? global_->stepCount() : 0ul;
    qDebug().noquote() << " Total cycle time =" << total << " seconds,  total steps = " << steps;
    return nullptr;
}

// Deleting null is harmless, so this also serves when no model runs. The events go too, as they
// were recorded for the deleted model.
void LatticeInterface::reset() {
    delete global_;
    global_ = nullptr;
    microseismicEvents_->clear();
}

void LatticeInterface::rebuildRelaxationGrid(IGlobal* model, ModelData* data) {
    if (!relaxationGrid_ && ModelFactory::createZoneGrid) relaxationGrid_.reset(ModelFactory::createZoneGrid());
    // With no grid or no model nothing is built, and a grid from an earlier build stays as it was.
    if (!relaxationGrid_ || !model) return;
    // The zone size scales with the model's resolution: factor 2 at resolution 0.5 gives zones of
    // 1.0.
    const double zoneSize = data->interpolationGridFactor * model->getResolution();
    relaxationGrid_->build(model, data, zoneSize, false, true);
}

void LatticeInterface::buildRelaxationGrid(ModelData* data) { rebuildRelaxationGrid(global_, data); }

// Null when no grid exists. A transfer can rebuild or delete the grid, so callers should not keep
// the pointer across one.
const IGrid* LatticeInterface::getRelaxationGrid() const { return relaxationGrid_.get(); }

// True means carry on; without a facade nobody can cancel, so the answer is true.
bool LatticeInterface::pollGuiEvents() { return me_ == nullptr || me_->checkGuiEvents(); }

// An empty text means that each process can build its own box. init() puts any other text into the
// exception it throws.
QString LatticeInterface::distributedBuildRefusal(const ModelData& model,
                                                  const std::vector<ResolutionSpecification>& resolutions) {
    // What each process sets up from its own part must come out as the whole model's there.
    // A calibration test finds its platens over the whole lattice.
    if (model.calibrationMode) return QStringLiteral("a calibration test is set up for the whole model.");
    // Without Voronoi connectivity the finer nodes of seams and regions get springs of their own,
    // which are made for the whole model.
    bool finerLiner = false;
    // A liner counts only when thickness and resolution are both non-zero and the resolution is
    // finer than the model's. In a model of resolution 1.0, a liner at 0.5 counts and one at 1.0
    // does not.
    for (const ZvBorehole& borehole : model.boreholes)
        for (const Segment& segment : borehole.segments)
            finerLiner = finerLiner || (segment.linerThickness != 0.0 && segment.linerResolution != 0.0 &&
                                        segment.linerResolution < model.modelResolution);
    // Any seam or region refuses the build here, whatever its own resolution; with Voronoi
    // connectivity none of the three matters.
    if (!model.useVoronoi && (!model.seams.empty() || !resolutions.empty() || finerLiner))
        return QStringLiteral("the springs of its seams and finer regions are made for the whole model without "
                              "Voronoi connectivity.");
    return QString();
}

// Hands out the domain only while decompositionHidden_ is set, whereas activeDomain() goes by
// mpiOn().
IMPIDomain* LatticeInterface::ownBoxSetUpDomain() {
    return me_ != nullptr && me_->decompositionHidden_ ? me_->mpiDomain_ : nullptr;
}

bool LatticeInterface::distributed() { return me_ != nullptr && me_->mpiOn(); }

// distributed() is true only when a facade exists, so me_ needs no test of its own here.
IMPIDomain* LatticeInterface::activeDomain() { return distributed() ? me_->MPIDomain() : nullptr; }

bool LatticeInterface::checkGuiEvents() {
    // Between two steps: a plot page waiting to read the model goes first.
    ModelAccess::yieldToReaders();
    // Handlers run inside this call and may change the facade, even drop the model, so a caller
    // must test global_ again afterwards, as cycle() does for its step count. The flag is read
    // after the events, so a cancel handled in this round counts at once.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !canceled_;
}

void LatticeInterface::deleteReplacedModel(IGlobal* model) {
    // The driver's destructor clears the current-model slot, so the model must hold it while
    // it dies; its sub-lattice has moved to the new model and must survive.
    makeCurrent(model);
    model->releaseSubLattice();
    delete model;
    // The slot was cleared by the destructor, so the surviving model is put back into it, or null
    // when there is none.
    makeCurrent(global_);
}

void LatticeInterface::replaceTransferGrid(ModelData* data) {
    // The grid was built over the replaced model's nodes for the transfer; it must not
    // outlive them.  Without a lattice to build it over, there is none.
    if (global_ != nullptr && global_->L() != nullptr)
        rebuildRelaxationGrid(global_, data);
    else
        relaxationGrid_.reset();
}

namespace {
// The text of a failure during a model transfer.
QString transferFailureText(std::exception_ptr failure, const QString& unknown) {
    // Rethrowing lets the catch clauses sort the failure by its type. The pointer must hold an
    // exception, so this is called with std::current_exception() from inside a catch block.
    try {
        std::rethrow_exception(failure);
    } catch (const kavoro::InterruptException& e) {
        return e.state();
    } catch (const kavoro::Exception& e) {
        return e.message();
    } catch (const char* text) {
        return QString::fromLatin1(text);
    } catch (...) {
        // Standard library exceptions such as std::bad_alloc end here too, so their own text is
        // not shown.
        return unknown;
    }
}
} // namespace

// Replaces the running model by one built at the given resolution and moves the old state over.
// Returns an empty text on success. Exceptions from the build or the transfer come back as text
// and are not passed on.
QString LatticeInterface::applyAdaptiveResolution(ModelData* data, QString applicationDir, double transfer,
                                                  std::vector<ResolutionSpecification> resolution) {
    if (!global_) return kNoModel;
    if (output_) output_->progress(kavoro::IKernelOutput::ProgressBegin, "Applying Adaptive Resolution:...");
    IGlobal* old = global_;
    // Bars the interface from reading the old model while its contents are being moved.
    old->setAllowGuiAcess(false);
    // The grid must be built while the old model is intact, because recreateModelObjects() reads
    // the old state through it.
    rebuildRelaxationGrid(old, data);
    QString result;
    makeCurrent(nullptr);
    // With global_ empty, init() builds a new model instead of continuing the old one, which stays
    // alive through the local pointer.
    global_ = nullptr;
    try {
        const char* error = init(data, false, applicationDir, resolution, true);
        result = error ? QString::fromLatin1(error) : QString();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // After an error text init() has already deleted the new model, so global_ must not be
        // used.
        if (result.isEmpty()) {
            ClosestNeighborList list;
            // The neighbour list links the new model to the old lattice, and the objects are
            // recreated from it. The run state follows, and the time step is updated last, once
            // the new model has its transferred contents.
            global_->createClosetNeighborList(list, old->L());
            global_->recreateModelObjects(relaxationGrid_.get(), old, transfer, list);
            global_->copyRunState(old, true);
            global_->updateTimestep(data->useVoronoi);
        }
    } catch (...) {
        result = transferFailureText(std::current_exception(),
                                     "LatticeInterface::applyAdaptiveResolution - Unknown fatal error.");
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Runs after success and failure alike. A failed build leaves no running model, while a
    // failure in a later transfer step leaves the new one in place with a non-empty text returned.
    deleteReplacedModel(old);
    replaceTransferGrid(data);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return result;
}

// Moves the state of a separately held model into the running one. A non-null previous model is
// deleted here even when the transfer fails, so the caller must not use it afterwards.
QString LatticeInterface::applyInitialState(ModelData* data, IGlobal* previous, double transfer) {
    if (output_) output_->progress(kavoro::IKernelOutput::ProgressBegin, "Applying Initial State:...");
    // Without a previous model there is nothing to transfer, which is a success as long as a model
    // is running.
    if (!previous) return global_ ? QString() : QString::fromLatin1(kNoModel);
    previous->setAllowGuiAcess(false);
    rebuildRelaxationGrid(previous, data);
    QString result;
    try {
        // Thrown rather than returned, so that the previous model and the grid are still cleaned
        // up below. The const char* handler of transferFailureText() turns it back into text.
        if (!global_) throw kNoModel;
        ClosestNeighborList list;
        global_->createClosetNeighborList(list, previous->L());
        global_->recreateAfterRestore(relaxationGrid_.get(), previous, transfer, list);
        global_->updateTimestep(data->useVoronoi);
    } catch (...) {
        result = transferFailureText(std::current_exception(), "Unknown fatal error.");
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    deleteReplacedModel(previous);
    replaceTransferGrid(data);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return result;
}

// ---- Read-outs ----

double LatticeInterface::simulationTime() const { return global_ ? global_->simulationTime() : 0.0; }

unsigned long LatticeInterface::stepCount() const { return global_ ? global_->stepCount() : 0ul; }

int LatticeInterface::getNNodes() const {
    // A model can exist without a lattice, so both steps are tested and either one missing counts
    // as zero nodes.
    const ILattice* lattice = global_ ? global_->L() : nullptr;
    return lattice ? lattice->getNodeCount() : 0;
}

int LatticeInterface::getSpringCount() const {
    const ILattice* lattice = global_ ? global_->L() : nullptr;
    return lattice ? lattice->getSpringCount() : 0;
}

int LatticeInterface::getSBNodeCount() const {
    const ISubLattice* sub = global_ ? global_->getSubLattice() : nullptr;
    return sub ? sub->gridNodeCount() : 0;
}

int LatticeInterface::getSBSpringCount() const {
    const ISubLattice* sub = global_ ? global_->getSubLattice() : nullptr;
    return sub ? sub->gridSpringCount() : 0;
}

bool LatticeInterface::isSubLatticeActive() const { return global_ && global_->subLatticeActive(); }

double LatticeInterface::getFluidTimeStep() const {
    return global_ && global_->hasFluidNetwork() ? global_->fluidTimeStep() : 0.0;
}

// Without a model there is nothing to protect, so access is allowed.
bool LatticeInterface::allowGuiAcess() const { return !global_ || global_->allowGuiAcess(); }

bool LatticeInterface::allowStoreForces() const {
    const ILattice* lattice = global_ ? global_->L() : nullptr;
    // The lattice reports the opposite condition, hence the negation; no lattice means storing is
    // allowed.
    return !lattice || !lattice->forcesNotStored();
}

// ---- Model services ----

void LatticeInterface::importDfxData(ModelData* data, const QString& file) {
    // The model data only borrows the DXF object. The facade owns it and destroys it with itself,
    // so the model data must neither delete it nor use it after that.
    DXFReader reader;
    data->dxfData = modelDxfData_.get();
    modelDxfData_->fileName = file;
    // Problems of the file stay in the DXF data's error list; what was read before them is kept.
    modelDxfData_->read(output_, &reader);
}

void LatticeInterface::readDxfFile(ModelData* data, const QString& file) { importDfxData(data, file); }

DXFData* LatticeInterface::readDxfFile(const QString& file) {
    if (!looseDxfData_) looseDxfData_ = std::make_unique<DXFData>();
    // One object serves every call, so the returned pointer stays the same and its contents are
    // replaced by the next file. Callers must take what they need before reading another one.
    looseDxfData_->clear();
    DXFReader reader;
    looseDxfData_->fileName = file;
    looseDxfData_->read(output_, &reader);
    return looseDxfData_.get();
}

void LatticeInterface::excavate(ModelData* data) {
    if (global_) global_->excavate(data);
}

QString LatticeInterface::resetPressure(bool first, bool byElevation, unsigned int mode, bool fourth,
                                        const QString& name, const double& gradient, const double& pressure,
                                        const double& elevation) {
    if (!global_) return kNoModel;
    return global_->resetPressure(first, byElevation, mode, fourth, name, gradient, pressure, elevation);
}

bool LatticeInterface::activateSBZones(bool activate, const kavoro::Cube<double>& box) {
    return global_ && global_->activateSBZones(activate, box);
}

ISpringModel* LatticeInterface::springModel(const QString& name) const { return springModels_.value(name, nullptr); }

namespace {
// Why imported fluid elements cannot be mapped onto the model, or empty when they can.
QString importRefusal(const IGlobal* model, const std::vector<ImportedFJoint>& elements) {
    // The tests run in this order because each relies on the one before: the model must exist
    // before its lattice or fluid network can be asked for.
    if (!model || !model->L()) return kNoModelForImport;
    if (!model->hasFluidNetwork()) return "Fluid mode must be active";
    if (elements.empty())
        return "No fluid data found to be mapped into Lattice. Please check the extent of your model";
    return QString();
}
} // namespace

QString LatticeInterface::importFluidNodeAperture(const std::vector<ImportedFJoint>& elements,
                                                  const int& crackCounter, const double& creationTime) {
    const QString refusal = importRefusal(global_, elements);
    if (!refusal.isEmpty()) return refusal;
    // An empty refusal has shown that both the model and its lattice exist, so neither is tested
    // again.
    return global_->L()->mapImportedApertures(elements, crackCounter, creationTime);
}

QString LatticeInterface::importFluidNodePropConc(const std::vector<ImportedFJoint>& elements,
                                                  const int& crackCounter, const double& creationTime) {
    const QString refusal = importRefusal(global_, elements);
    if (!refusal.isEmpty()) return refusal;
    return global_->L()->mapImportedProppantConcentrations(elements, crackCounter, creationTime);
}

void LatticeInterface::generateAreaRatioJoints(ModelData* data, const std::vector<JointSetStat>& sets) {
    data->replaceStatJointSets(sets);
    // Emitted after the sets are replaced, because directly connected slots run inside the emit
    // and would otherwise read the old sets.
    emit updateJointPage();
}

const IGrid* LatticeInterface::getSubLatticeGrid() const {
    const ISubLattice* sub = global_ ? global_->getSubLattice() : nullptr;
    // Null when there is no model or it has no sub-lattice.
    return sub ? sub->grid() : nullptr;
}

void LatticeInterface::applyBoreholeInitCondition(int boreholeId, const double& a, const double& b) {
    ILattice* lattice = global_ ? global_->L() : nullptr;
    if (lattice) lattice->applyBoreholeInitCondition(boreholeId, a, b);
}

void LatticeInterface::compareTextFile(const QString& file, const QString& reference, const double& tolerance) {
    compareTextFiles(file, reference, tolerance);
}

} // namespace voduzavavedur
