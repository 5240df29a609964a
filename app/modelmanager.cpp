#include "modelmanager.h"

#include "appglobals.h"
#include "runmodeldlg.h"
#include "zvmainwindow.h"

#include "datafile/zvdata2file.h"
#include "facade/latticeinterface.h"
#include "geometry/cadlayer.h"
#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"
#include "studies/parametricstudy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QThread>

using voduzavavedur::Kernel;

ModelManager* ModelManager::global_ = nullptr;

namespace {

const QString kDatasetFilter = QStringLiteral("Fraxo v3.0 (*.xml)");
constexpr int kDigestLength = 20;

// Disables the window's dataset and run actions for the life of an operation that changes the
// dataset or the model, and enables them again on every way out.
class ActionBracket {
public:
    explicit ActionBracket(ZvMainWindow* window) : window_(window) {
        if (window_ != nullptr) window_->enableModelActions(false);
    }
    ~ActionBracket() {
        if (window_ != nullptr) window_->enableModelActions(true);
    }

private:
    ZvMainWindow* window_;
};

QString lastDirectory() { return QSettings().value(QStringLiteral("ZvGui/path")).toString(); }

void setLastDirectory(QString& lastPath, const QString& file) {
    lastPath = QFileInfo(file).absolutePath();
    QSettings().setValue(QStringLiteral("ZvGui/path"), lastPath);
}

// Every seam and DXF layer of the description back to the given excavation state.
void clearExcavationStates(voduzavavedur::ModelData& model, int state) {
    for (voduzavavedur::Seam* seam : model.seams) seam->setExcavationState(state);
    for (voduzavavedur::CADLayer* layer : model.cadLayers)
        if (layer != nullptr) layer->excavationState = state;
}

} // namespace

struct ModelManager::RunRequest {
    bool calibration = false;
    double time = 0.0;
    bool mechanical = true;
    bool elastic = false;
    bool fluid = false;
    bool simplified = false;
    bool gradient = false;
    bool thermal = false;
    std::vector<voduzavavedur::ResolutionSpecification> resolutions;
};

ModelManager::ModelManager(QObject* parent, ZvMainWindow* mainWindow)
    : QObject(parent), mainWindow_(mainWindow), studyData_(std::make_unique<voduzavavedur::ParametricStudyData>(&batch_)) {
    global_ = this;
    Kernel* k = kernel();
    runner_ = new QObject;
    if (k != nullptr) runner_->moveToThread(k->thread());
    if (mainWindow_ == nullptr) return;
    ZvMainWindow* w = mainWindow_;
    connect(w, &ZvMainWindow::resetModel, this, &ModelManager::onResetModel);
    connect(w, &ZvMainWindow::newDataset, this, &ModelManager::newDataset);
    connect(w, &ZvMainWindow::loadDataset, this, &ModelManager::loadDataset);
    connect(w, &ZvMainWindow::saveDataset, this, &ModelManager::saveDataset);
    connect(w, &ZvMainWindow::saveDatasetAs, this, &ModelManager::saveDatasetAs);
    connect(w, &ZvMainWindow::saveResultFile, this, &ModelManager::saveResultFile);
    connect(w, &ZvMainWindow::recordAVI, this, &ModelManager::recordAVI);
    connect(w, &ZvMainWindow::captureScreen, this, &ModelManager::captureScreen);
    connect(w, &ZvMainWindow::stopSimulation, this, &ModelManager::onStopSimulation);
    connect(w, &ZvMainWindow::startSimulation, this, &ModelManager::startSimulation);
    connect(w, &ZvMainWindow::closeBatchSimulationDlg, this, &ModelManager::onCloseBatchSimulationDlg);
    connect(this, &ModelManager::enableSimulationVariables, w, &ZvMainWindow::enableSimulationVariables);
    if (k != nullptr) {
        connect(k, &Kernel::updateJointPage, w, &ZvMainWindow::onUpdateJointPage);
        connect(k, &Kernel::updateHistoryPage, w, &ZvMainWindow::onUpdateHistoryPage);
    }
    connect(&output_, &KernelOutput::progressSignal, w, &ZvMainWindow::onProgress);
    connect(&output_, &KernelOutput::waitNoticeSignal, w, &ZvMainWindow::onWaitNotice);
}

ModelManager::~ModelManager() {
    if (Kernel* k = kernel(); k != nullptr && k->output() == &output_) k->setOutput(nullptr);
    delete runner_;
    if (global_ == this) global_ = nullptr;
}

Kernel* ModelManager::kernel() const { return Kernel::instancePtr(); }

QString ModelManager::currentFile() const { return currentDatasetPath; }

void ModelManager::attachKernel() {
    kernel()->setOutput(&output_);
    kernel()->setModelData(&globalModelData());
    newDataset();
}

QString ModelManager::templatePath() {
    const QString local = QCoreApplication::applicationDirPath() + QStringLiteral("/zvconfig.xml");
    return QFileInfo::exists(local) ? local : QStringLiteral(":/zv/zvconfig.xml");
}

QString ModelManager::companionPath(const QString& datasetPath, const QString& suffix) {
    static const QRegularExpression xml(QStringLiteral("\\.xml$"), QRegularExpression::CaseInsensitiveOption);
    QString path = datasetPath;
    if (xml.match(path).hasMatch()) path.replace(xml, suffix);
    else path += suffix;
    return path;
}

void ModelManager::setChanged() {
    changed_ = true;
    emit updateModelData();
    if (!running_) {
        kernel()->regeneratePlotItemsTime();
        kernel()->regenerateSketch();
    }
}

// ---- Datasets ----

void ModelManager::newDataset() {
    ActionBracket bracket(mainWindow_);
    loadDatasetFile(templatePath(), true, true);
    currentDatasetPath.clear();
    // The histories every new dataset records besides those of the template.
    static const struct {
        voduzavavedur::History::HistType type;
        const char* name;
    } added[] = {{voduzavavedur::History::Cracks, "Cracks"},
                 {voduzavavedur::History::FluidTimeStep, "Ftime step"},
                 {voduzavavedur::History::StageRelativeUnbalancedVolume, "Relative unbal. vol."}};
    for (const auto& h : added) {
        voduzavavedur::History history;
        history.type = h.type;
        history.name = QString::fromLatin1(h.name);
        globalModelData().histories.push_back(history);
    }
}

void ModelManager::loadDataset(bool withPageState) {
    ActionBracket bracket(mainWindow_);
    kernel()->setModelData(&globalModelData());
    lastPath_ = lastDirectory();
    const QString file =
        didodave::DialogService::instance().openFileName(mainWindow_, QStringLiteral("Open File"), lastPath_, kDatasetFilter);
    if (file.isEmpty()) return;
    currentDatasetPath = file;
    output_.waitNotice(true, QStringLiteral("Loading file %1").arg(file));
    setLastDirectory(lastPath_, file);
    loadDatasetFile(file, true, withPageState);
    output_.waitNotice(false, QString());
}

bool ModelManager::loadDatasetFile(const QString& path, bool reportOpenFailure, bool withPageState) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (reportOpenFailure)
            didodave::critical(nullptr, QStringLiteral("Failure"),
                               QStringLiteral("Failed loading file '%1'. Error: %2").arg(path, file.errorString()));
        return false;
    }
    output_.progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Restoring Model: Loading XML file."));
    QCoreApplication::processEvents();
    resetDatasetState();
    loadXml(file, path);
    file.close();
    loadModelState(path);
    QCoreApplication::processEvents();
    output_.progress(99, QString());
    try {
        if (withPageState) loadPageState(path);
    } catch (const kavoro::Exception& e) {
        didodave::warning(mainWindow_, QStringLiteral("Problem loading plot items"), e.message());
    }
    changed_ = false;
    if (mainWindow_ != nullptr) mainWindow_->updateWindowTitle(currentDatasetPath);
    output_.progress(kavoro::IKernelOutput::ProgressEnd, QString());
    return true;
}

void ModelManager::resetDatasetState() {
    batch_.savedFilesDirectory.clear();
    batch_.savedFilesBaseName.clear();
    batch_.items.clear();
    globalModelData().clusterColors.clear();
    emit enableSimulationVariables(true);
}

void ModelManager::loadXml(QIODevice& source, const QString& name) {
    const voduzavavedur::DataFileReport report =
        kernel()->loadXmlFile(source, name, &globalModelData(), batch_, studyData_.get(), false);
    if (!report.messages().isEmpty())
        didodave::warning(nullptr, QStringLiteral("Error"),
                          QStringLiteral("Error reading config file: %1\n").arg(report.messages().join(QLatin1Char('\n'))));
    emit resetGui();
    if (mainWindow_ != nullptr) mainWindow_->onStepCountChanged(static_cast<int>(kernel()->stepCount()));
}

void ModelManager::loadModelState(const QString& path) {
    Kernel* k = kernel();
    k->resetModel();
    clearExcavationStates(globalModelData(), 0);
    emit enableSimulationVariables(true);
    const QByteArray digest = Kernel::getFileHash(path);
    if (digest.isEmpty()) {
        didodave::warning(mainWindow_, QStringLiteral("Warning"),
                          QStringLiteral("Unable to create XML file hash. The model will not be recreated"));
        return;
    }
    const QString savPath = companionPath(path, QStringLiteral(".sav"));
    QByteArray stored(kDigestLength, '\0');
    {
        QFile sav(savPath);
        if (sav.open(QIODevice::ReadOnly)) {
            const QByteArray head = sav.read(kDigestLength);
            stored.replace(0, head.size(), head);
        }
    }
    if (stored == QByteArray(kDigestLength, '\0')) {
        k->setModelData(&globalModelData());
        return;
    }
    if (stored != digest) {
        didodave::warning(mainWindow_, QStringLiteral("Warning"),
                          QStringLiteral("XML file was altered. Unable to set the model"));
        return;
    }
    int threads = 6;
    if (mainWindow_ != nullptr) threads = mainWindow_->noThreads();
    else threads = std::max(6, QSettings().value(QStringLiteral("startup/Number of threads"),
                                                  QThread::idealThreadCount()).toInt());
    k->setNoThreads(threads);
    const QString failure = k->restoreModel(path, &globalModelData());
    if (!failure.isEmpty()) {
        didodave::critical(mainWindow_, QStringLiteral("Failure"),
                           QStringLiteral("Model will not be loaded. Error on file '%1'. Error: '%2")
                               .arg(QFileInfo(savPath).fileName(), failure));
        discardRunningModel();
        return;
    }
    emit updateModelData();
    if (mainWindow_ != nullptr) mainWindow_->onUpdateHistoryPage();
    k->setModelData(&globalModelData());
    emit enableSimulationVariables(k->getGlobal() == nullptr);
}

void ModelManager::loadPageState(const QString& path) {
    QFile file(companionPath(path, QStringLiteral(".prj")));
    if (!file.open(QIODevice::ReadOnly) || mainWindow_ == nullptr) return;
    QDir::setCurrent(QFileInfo(file).absolutePath());
    QDataStream stream(&file);
    mainWindow_->restoreWindowState(stream);
}

void ModelManager::saveDataset() {
    if (currentDatasetPath.isEmpty()) saveDatasetAs(true);
    else saveFiles(true, false);
    changed_ = false;
}

void ModelManager::saveDatasetAs(bool withPageState) {
    lastPath_ = lastDirectory();
    const QString file =
        didodave::DialogService::instance().saveFileName(mainWindow_, QStringLiteral("Save As"), lastPath_, kDatasetFilter);
    if (file.isEmpty()) return;
    currentDatasetPath = file;
    setLastDirectory(lastPath_, file);
    saveFiles(withPageState, false);
    if (mainWindow_ != nullptr) mainWindow_->updateWindowTitle(currentDatasetPath);
    changed_ = false;
}

void ModelManager::saveResultFile() {
    if (currentDatasetPath.isEmpty() || kernel()->getGlobal() == nullptr) {
        didodave::warning(nullptr, QStringLiteral("Nothing to save"), QStringLiteral("You need to run a simulation first"));
        return;
    }
    currentDatasetPath = companionPath(currentDatasetPath, QStringLiteral("_results.xml"));
    saveFiles(true, true);
    if (mainWindow_ != nullptr) mainWindow_->updateWindowTitle(currentDatasetPath);
    changed_ = false;
}

void ModelManager::saveFiles(bool withPageState, bool withResults) {
    ActionBracket bracket(mainWindow_);
    emit updateModelData();
    output_.progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Saving model: Saving XML file."));
    QCoreApplication::processEvents();
    voduzavavedur::ZvData2File writer(&globalModelData());
    QFile file(currentDatasetPath);
    if (!writer.writeBd(&file, batch_, studyData_.get()))
        didodave::critical(mainWindow_, QStringLiteral("Failure"),
                           QStringLiteral("Failed writing dataset. Error:") + writer.errorString());
    output_.waitNotice(true, QStringLiteral("Saving file %1").arg(currentDatasetPath));
    saveModelState(withResults);
    output_.progress(99, QString());
    QCoreApplication::processEvents();
    if (withPageState) savePageState();
    output_.progress(kavoro::IKernelOutput::ProgressEnd, QString());
    output_.waitNotice(false, QString());
}

void ModelManager::saveModelState(bool withResults) {
    const QByteArray digest = Kernel::getFileHash(currentDatasetPath);
    if (digest.isEmpty()) {
        didodave::warning(mainWindow_, QStringLiteral("Warning"),
                          QStringLiteral("Unable to create XML hash file. Model file (.sav) will not be saved"));
        return;
    }
    if (kernel()->getGlobal() == nullptr) {
        // No running model: a state file left from an earlier save no longer belongs to the
        // dataset just written.
        QFile::remove(companionPath(currentDatasetPath, QStringLiteral(".sav")));
        return;
    }
    if (!kernel()->saveModel(currentDatasetPath, &globalModelData(), withResults)) discardRunningModel();
}

void ModelManager::savePageState() {
    if (mainWindow_ == nullptr) return;
    const QString path = companionPath(currentDatasetPath, QStringLiteral(".prj"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        didodave::critical(mainWindow_, QStringLiteral("Failure"),
                           QStringLiteral("Failed writing page state '%1'. Error: %2").arg(path, file.errorString()));
        return;
    }
    QDir::setCurrent(QFileInfo(path).absolutePath());
    {
        QDataStream stream(&file);
        mainWindow_->saveWindowState(stream, false);
    }
    if (!file.commit())
        didodave::critical(mainWindow_, QStringLiteral("Failure"),
                           QStringLiteral("Failed writing page state '%1'. Error: %2").arg(path, file.errorString()));
}

void ModelManager::discardRunningModel() {
    kernel()->resetModel();
    clearExcavationStates(globalModelData(), 0);
    emit enableSimulationVariables(true);
}

// ---- Runs ----

void ModelManager::onResetModel() {
    if (running_) return;
    ActionBracket bracket(mainWindow_);
    kernel()->resetModel();
    clearExcavationStates(globalModelData(), 0);
    emit enableSimulationVariables(true);
}

void ModelManager::recordAVI(bool) {}

void ModelManager::captureScreen() {}

void ModelManager::startSimulation() {
    if (running_) return;
    Kernel* k = kernel();
    k->setApplicationDirectory(QCoreApplication::applicationDirPath());
    RunModelDlg dialog(&globalModelData(), false, mainWindow_);
    if (dialog.exec() != QDialog::Accepted) {
        endStart();
        return;
    }
    QStringList errors;
    if (!verifyModel("Unable to perform model simulation", nullptr, errors, true)) {
        endStart();
        return;
    }
    RunRequest request;
    request.calibration = globalModelData().calibrationMode;
    request.time = dialog.time();
    request.mechanical = dialog.mechActive();
    request.elastic = dialog.elastic();
    request.fluid = dialog.fluidActive();
    request.simplified = dialog.simplifiedActive();
    request.gradient = dialog.simplifiedPresGrad();
    request.thermal = dialog.thermalActive();
    request.resolutions = globalModelData().resolutionSpecifications;
    autoSaveAfterRun_ = mainWindow_ != nullptr && mainWindow_->autoSave();
    runKernel(request);
}

void ModelManager::runKernel(const RunRequest& request) {
    Kernel* k = kernel();
    emit enableSimulationVariables(false);
    if (mainWindow_ != nullptr) {
        k->setUpdatePlotInterval(mainWindow_->refreshInterval());
        k->setUpdatePlotIntervalType(static_cast<Kernel::PlotItemIntervalType>(mainWindow_->refreshType()));
        k->setNoThreads(mainWindow_->noThreads());
        k->setHistSamplingInterval(mainWindow_->histSamplingInterval());
    }
    running_ = true;
    voduzavavedur::ModelData* model = &globalModelData();
    QMetaObject::invokeMethod(
        runner_,
        [this, k, model, request] {
            const QString result = k->run(model, request.calibration, request.time, request.mechanical, request.elastic,
                                          request.fluid, request.simplified, request.gradient, request.thermal,
                                          request.resolutions);
            QMetaObject::invokeMethod(this, [this, result] { onRunReturned(result); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ModelManager::onRunReturned(const QString& result) {
    running_ = false;
    if (!result.isEmpty()) didodave::warning(mainWindow_, QStringLiteral("Error"), result);
    else if (autoSaveAfterRun_) saveDataset();
    endStart();
    emit runFinished(result);
}

void ModelManager::endStart() {
    if (mainWindow_ != nullptr) mainWindow_->setSimulationRunning(false);
    kernel()->regeneratePlotItemsTime();
    recordAVI(false);
}

void ModelManager::onStopSimulation() {
    // The cancel reaches the kernel on its own thread, between two of its checks; a run that
    // has not begun yet clears it when it starts, as a Stop before Start does nothing.
    if (Kernel* k = kernel())
        QMetaObject::invokeMethod(k, [k] { k->setCanceled(true); }, Qt::QueuedConnection);
    recordAVI(false);
}

bool ModelManager::verifyModel(const char* title, voduzavavedur::BatchSimulationData* item, QStringList& errors,
                               bool showBoxes) {
    emit updateModelData();
    QStringList warnings;
    const bool ok = item != nullptr ? kernel()->verifyItemData(&globalModelData(), item, errors, warnings)
                                    : kernel()->verifyData(&globalModelData(), errors, warnings);
    if (errors.isEmpty()) {
        if (!warnings.isEmpty() && showBoxes) {
            warnings << QStringLiteral("\nPress OK to continue.");
            if (didodave::warning(mainWindow_, QStringLiteral("Warning list:"), warnings.join(QLatin1Char('\n')),
                                  QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel)
                return false;
        }
        return ok;
    }
    if (showBoxes)
        didodave::warning(mainWindow_, title != nullptr ? QString::fromLatin1(title) : QStringLiteral("Error"),
                          errors.join(QLatin1Char('\n')));
    return false;
}
