#include "modelmanager.h"

#include "fraxoversion.h"

#include "modelinterface.h"
#include "framework/src/kavoromainwindow.h"
#include "framework/src/plotmodule.h"
#include "framework/src/projectfilestart.h"

#include "appglobals.h"
#include "dialogs/addperftunnelresolutiondlg.h"
#include "dialogs/batchsimulationguiitem.h"
#include "dialogs/batchsimulationitemsdlg.h"
#include "dialogs/exportdialogs.h"
#include "dialogs/createexportgriddlg.h"
#include "dialogs/dfnxmlreader.h"
#include "dialogs/exportgemdlg.h"
#include "dialogs/importfracmandlg.h"
#include "dialogs/importjointdlg.h"
#include "dialogs/importmicroseismiceventsdlg.h"
#include "dialogs/resetlatticedlg.h"
#include "dialogs/sublatticezonedlgs.h"
#include "runmodeldlg.h"
#include "zvstartupoptionstab.h"
#include "setup/datasetchanges.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "facade/modelaccess.h"
#include "geometry/cadlayer.h"
#include "gravik005_64/dialogservice.h"
#include "sublattice/igrid.h"
#include "pelmar005_64/foldersavefile.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "pelmar005_64/threadpool.h"
#include "modeldata/perftunnel.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/regularfile.h"
#include "plendor005_64/settingscheck.h"
#include "ostrel005_64/orientation.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"
#include "studies/parametricstudy.h"
#include "importdxfitemsdlg.h"
#include "parametricstudydlg.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <optional>
#include <utility>

using voduzavavedur::Kernel;

ModelManager* ModelManager::global_ = nullptr;

namespace {

const QString kDatasetFilter = QStringLiteral("Fraxo v3.0 (*.xml)");
constexpr int kDigestLength = 20;

// Disables the window's dataset and run actions for the life of an operation that changes the
// dataset or the model, and enables them again on every way out.
class ActionBracket {
public:
    explicit ActionBracket(ModelManager* manager) : manager_(manager) { emit manager_->modelActionsEnabled(false); }
    ~ActionBracket() { emit manager_->modelActionsEnabled(true); }

private:
    ModelManager* manager_;
};

QString lastDirectory() { return QSettings().value(QStringLiteral("ZvGui/path")).toString(); }

// The reader's messages about a dataset, one a line; those about a value name the file and the
// line.
QString readingFailure(const QStringList& messages) {
    return QStringLiteral("Error reading config file: %1\n").arg(messages.join(QLatin1Char('\n')));
}

// A dataset describes a model in XML text; none comes near this size.  A file beyond it is
// refused before it is read, since a dataset is read whole.
constexpr qint64 kMaxDatasetBytes = qint64(1) << 30;

// Opens the dataset at path for reading; otherwise says why it cannot be read.
QString openDatasetFile(QFile& file) {
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (!info.exists()) {
        // A name of bytes that are no UTF-8 text reaches the program with replacement
        // characters, and no file of that name is found.
        if (path.contains(QChar::ReplacementCharacter))
            return QStringLiteral("The file's name cannot be read: it is not UTF-8 text.");
        return info.isSymLink() ? QStringLiteral("It is a link to a file that does not exist.")
                                : QStringLiteral("There is no such file.");
    }
    if (!kavoro::isRegularFile(path)) return QStringLiteral("It is not a regular file.");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return file.errorString();
    if (const qint64 size = file.size(); size > kMaxDatasetBytes) {
        file.close();
        return QStringLiteral("It holds %1 bytes, more than any dataset (at most %2 bytes).").arg(size).arg(kMaxDatasetBytes);
    }
    return {};
}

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

ModelManager::ModelManager(QObject* parent, QWidget* dialogParent)
    : QObject(parent), dialogParent_(dialogParent), studyData_(std::make_unique<voduzavavedur::ParametricStudyData>(&batch_)) {
    global_ = this;
    Kernel* k = kernel();
    runner_ = new QObject;
    if (k != nullptr) runner_->moveToThread(k->thread());
    connect(&DatasetChanges::instance(), &DatasetChanges::changed, this, &ModelManager::setChanged);
}

ModelManager::~ModelManager() {
    onCloseBatchSimulationDlg();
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

void ModelManager::setDatasetChanged(bool changed) {
    const bool before = isChanged();
    changed_ = changed;
    if (!changed) runUnsaved_ = false;
    if (!changed && batchDialog_ != nullptr) batchPagesUnchanged_ = batchPagesText();
    if (isChanged() != before) emit datasetChangedState(isChanged());
}

void ModelManager::setRunUnsaved(bool unsaved) {
    const bool before = isChanged();
    runUnsaved_ = unsaved;
    if (isChanged() != before) emit datasetChangedState(isChanged());
}

void ModelManager::setChanged() {
    setDatasetChanged(true);
    emit updateModelData();
    if (!running_) {
        kernel()->regeneratePlotItemsTime();
        kernel()->regenerateSketch();
    }
}

// ---- Datasets ----

void ModelManager::newDataset() {
    ActionBracket bracket(this);
    loadDatasetFile(templatePath(), true, true);
    // The new dataset has no file yet: the title and the summary stop naming the one before.
    currentDatasetPath.clear();
    emit datasetPathChanged(currentDatasetPath);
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
    // The History tab and the sketch show them, as they show the template's.
    emit historyPageChanged();
    kernel()->regenerateSketch();
}

void ModelManager::loadDataset(bool withPageState) {
    ActionBracket bracket(this);
    kernel()->setModelData(&globalModelData());
    lastPath_ = lastDirectory();
    const QString file =
        didodave::DialogService::instance().openFileName(dialogParent_, QStringLiteral("Open File"), lastPath_, kDatasetFilter);
    if (file.isEmpty()) return;
    openDataset(file, withPageState);
}

bool ModelManager::openDataset(const QString& file, bool withPageState) {
    // Every road to a dataset (Load dataset, Open Project, the command line, the last project)
    // asks first about a folder the user cannot write, as the framework's project opening does:
    // the dataset's saves would fail there.  Cancel opens nothing.
    if (!didodave::KavoroMainWindow::acceptProtectedDirectory(dialogParent_, QFileInfo(file).absolutePath()))
        return false;
    ActionBracket bracket(this);
    kernel()->setModelData(&globalModelData());
    // A file that cannot be read leaves the open dataset, its model and its name as they were,
    // so that a later Save cannot overwrite the damaged file with an empty dataset.
    const QString previousPath = currentDatasetPath;
    currentDatasetPath = file;
    output_.waitNotice(true, QStringLiteral("Loading file %1").arg(file));
    lastPath_ = lastDirectory();
    setLastDirectory(lastPath_, file);
    const bool opened = loadDatasetFile(file, true, withPageState);
    if (!opened) currentDatasetPath = previousPath;
    output_.waitNotice(false, QString());
    return opened;
}

bool ModelManager::loadDatasetFile(const QString& path, bool reportOpenFailure, bool withPageState) {
    QFile file(path);
    if (const QString failure = openDatasetFile(file); !failure.isEmpty()) {
        if (reportOpenFailure)
            didodave::critical(nullptr, QStringLiteral("Failure"),
                               QStringLiteral("Failed loading file '%1'. Error: %2").arg(path, failure));
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The file is read on its own first: one that does not read as a dataset is reported once
    // and changes nothing, since reading into the program's description would empty it.
    {
        voduzavavedur::ModelData scratch;
        voduzavavedur::BatchSimulation scratchBatch;
        voduzavavedur::ParametricStudyData scratchStudy(&scratchBatch);
        const voduzavavedur::DataFileReport trial =
            voduzavavedur::loadDataFile(bytes, path, nullptr, &scratch, scratchBatch, &scratchStudy);
        if (trial.failed()) {
            didodave::warning(dialogParent_, QStringLiteral("Error"), readingFailure(trial.messages()));
            return false;
        }
    }
    output_.progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Restoring Model: Loading XML file."));
    QCoreApplication::processEvents();
    resetDatasetState();
    QBuffer source;
    source.setData(bytes);
    loadXml(source, path);
    loadModelState(path);
    QCoreApplication::processEvents();
    output_.progress(99, QString());
    try {
        if (withPageState) loadPageState(path);
    } catch (const kavoro::Exception& e) {
        didodave::warning(dialogParent_, QStringLiteral("Problem loading plot items"), e.message());
    }
    // The restored model's step, for the pages the state brought back as well.
    emit stepCountChanged(static_cast<int>(kernel()->stepCount()));
    setDatasetChanged(false);
    // The progress ends before the window hears of the dataset, so what it then tells of the
    // dataset's model stays in the status bar.
    output_.progress(kavoro::IKernelOutput::ProgressEnd, QString());
    emit datasetPathChanged(currentDatasetPath);
    return true;
}

void ModelManager::resetDatasetState() {
    batch_.savedFilesDirectory.clear();
    batch_.savedFilesBaseName.clear();
    batch_.items.clear();
    if (batchDialog_ != nullptr) batchDialog_->refreshItems();
    globalModelData().clusterColors.clear();
    emit enableSimulationVariables(true);
}

void ModelManager::loadXml(QIODevice& source, const QString& name) {
    const voduzavavedur::DataFileReport report =
        kernel()->loadXmlFile(source, name, &globalModelData(), batch_, studyData_.get(), false);
    if (!report.messages().isEmpty())
        didodave::warning(nullptr, QStringLiteral("Error"), readingFailure(report.messages()));
    emit resetGui();
    emit stepCountChanged(static_cast<int>(kernel()->stepCount()));
}

void ModelManager::loadModelState(const QString& path) {
    Kernel* k = kernel();
    discardRunningModel();
    const QByteArray digest = Kernel::getFileHash(path);
    if (digest.isEmpty()) {
        didodave::warning(dialogParent_, QStringLiteral("Warning"),
                          QStringLiteral("Unable to create XML file hash. The model will not be recreated"));
        return;
    }
    const QString savPath = companionPath(path, QStringLiteral(".sav"));
    QByteArray stored(kDigestLength, '\0');
    {
        QFile sav(savPath);
        if (kavoro::openRegularFile(sav, QIODevice::ReadOnly)) {
            const QByteArray head = sav.read(kDigestLength);
            stored.replace(0, head.size(), head);
        }
    }
    if (stored == QByteArray(kDigestLength, '\0')) {
        k->setModelData(&globalModelData());
        return;
    }
    if (stored != digest) {
        didodave::warning(dialogParent_, QStringLiteral("Warning"),
                          QStringLiteral("XML file was altered. Unable to set the model"));
        return;
    }
    int threads = 6;
    if (runOptions_) threads = runOptions_().threads;
    else {
        QSettings settings;
        settings.beginGroup(QStringLiteral("startup"));
        threads = std::max(6, didodave::storedInteger(settings, QStringLiteral("Number of threads"),
                                                      int(kavoro::ThreadPool::currentRunnableProcessors()), 1,
                                                      ZvStartupOptionsTab::kMaxThreads));
    }
    k->setNoThreads(threads);
    bool interrupted = false;
    const QString failure = k->restoreModel(path, &globalModelData(), nullptr, &interrupted);
    if (interrupted) {
        // The restore stopped part-way but left a model, which stays for the user to judge.
        didodave::critical(dialogParent_, QStringLiteral("Failure"),
                           QStringLiteral("Model was loaded but it is in a unsafe state. Error on file '%1'. Error: '%2")
                               .arg(QFileInfo(savPath).fileName(), failure));
        return;
    }
    if (!failure.isEmpty()) {
        didodave::critical(dialogParent_, QStringLiteral("Failure"),
                           QStringLiteral("Model will not be loaded. Error on file '%1'. Error: '%2")
                               .arg(QFileInfo(savPath).fileName(), failure));
        discardRunningModel();
        return;
    }
    // The state the running model came from goes with it: saved without the model (after
    // Reset model), the dataset no longer has it.
    ownStatePath_ = savPath;
    emit updateModelData();
    emit historyPageChanged();
    k->setModelData(&globalModelData());
    emit enableSimulationVariables(k->getGlobal() == nullptr);
}

void ModelManager::loadPageState(const QString& path) {
    QFile file(companionPath(path, QStringLiteral(".prj")));
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly) || !restorePageState_) {
        if (noPageState_) noPageState_();
        return;
    }
    QDir::setCurrent(QFileInfo(file).absolutePath());
    QDataStream stream(&file);
    restorePageState_(stream);
}

void ModelManager::saveDataset() {
    // A cancelled name or a failed write leaves the dataset modified, so that closing the
    // program still offers to save it.
    if (currentDatasetPath.isEmpty()) saveDatasetAs(true);
    else if (saveFiles(currentDatasetPath, true, false)) setDatasetChanged(false);
}

void ModelManager::saveDatasetAs(bool withPageState) { saveDatasetAsFrom(lastDirectory(), withPageState); }

bool ModelManager::saveDatasetAsFrom(const QString& start, bool withPageState) {
    lastPath_ = lastDirectory();
    QString file =
        didodave::DialogService::instance().saveFileName(dialogParent_, QStringLiteral("Save As"), start, kDatasetFilter);
    if (file.isEmpty()) return false;
    // A name that ends in a blank would be saved, but never taken for a dataset again.
    if (const QString name = QFileInfo(file).fileName(); !name.isEmpty() && name.back().isSpace()) {
        didodave::warning(dialogParent_, QStringLiteral("Save As"),
                          QStringLiteral("'%1' ends in a blank, and a dataset of that name would not open again.\n"
                                         "Choose a name without blanks at its end.")
                              .arg(name));
        return false;
    }
    // A name typed without the dataset's extension gets it, so that the file opens again as a
    // dataset and the open dialog lists it; the names of a model state or a page state are
    // refused below.  The file dialog asked about the name as typed: a dataset of the
    // completed name is replaced only when the user agrees.
    const QString suffix = QFileInfo(file).suffix();
    if (suffix.compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0 &&
        suffix.compare(QLatin1String("sav"), Qt::CaseInsensitive) != 0 &&
        suffix.compare(QLatin1String("prj"), Qt::CaseInsensitive) != 0) {
        file += QStringLiteral(".xml");
        // A name that would be refused is refused before the question whether to replace it.
        if (const QString refusal = saveRefusal(file, withPageState, start); !refusal.isEmpty()) {
            didodave::critical(dialogParent_, QStringLiteral("Failure"),
                               QStringLiteral("Failed writing dataset. Error:") + refusal);
            return false;
        }
        if (QFileInfo::exists(file) &&
            didodave::DialogService::instance().message(
                QMessageBox::Warning, dialogParent_, QStringLiteral("Save As"),
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(file).fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
    }
    return saveDatasetTo(file, withPageState, start);
}

bool ModelManager::saveDatasetTo(const QString& chosen, bool withPageState, const QString& start) {
    // The name as the folders it passes through say it, which is also the name checked.
    const QString file = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    // A dataset written over a model state or a page state would replace a file of another
    // kind, which its own dataset then no longer finds.
    const QString suffix = QFileInfo(file).suffix();
    for (const char* companion : {"sav", "prj"})
        if (suffix.compare(QLatin1String(companion), Qt::CaseInsensitive) == 0) {
            didodave::warning(dialogParent_, QStringLiteral("Save As"),
                              QStringLiteral("%1 is the name of a model state or page state file, which a dataset "
                                             "keeps beside it.\nA dataset is saved as a .xml file.")
                                  .arg(QFileInfo(file).fileName()));
            return false;
        }
    const bool written = saveFiles(file, withPageState, false, start);
    // Only a dataset that was written is the window's: a refused or failed save leaves the
    // name, and the folder remembered, as they were.
    if (currentDatasetPath != file) return false;
    setLastDirectory(lastPath_, file);
    emit datasetPathChanged(currentDatasetPath);
    if (written) setDatasetChanged(false);
    return written;
}

void ModelManager::saveResultFile() {
    if (currentDatasetPath.isEmpty() || kernel()->getGlobal() == nullptr) {
        didodave::warning(nullptr, QStringLiteral("Nothing to save"), QStringLiteral("You need to run a simulation first"));
        return;
    }
    const QString results = companionPath(currentDatasetPath, QStringLiteral("_results.xml"));
    const bool written = saveFiles(results, true, true);
    if (currentDatasetPath != results) return;
    emit datasetPathChanged(currentDatasetPath);
    if (written) setDatasetChanged(false);
}

namespace {

// The canonical form of an existing path, else its cleaned absolute form.
QString resolvedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isWithin(const QString& folder, const QString& path) {
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

QString ModelManager::saveRefusal(const QString& path, bool withPageState, const QString& start) {
    QStringList files{path, companionPath(path, QStringLiteral(".sav"))};
    if (withPageState) files << companionPath(path, QStringLiteral(".prj"));
    for (const QString& name : std::as_const(files)) {
        const QFileInfo info(name);
        // isSymLink holds for a link whose target does not exist as well.
        if (info.isSymLink())
            return QStringLiteral("Cannot write file %1:\nIt is a symbolic link. A dataset, its model state (.sav) and "
                                  "its page state (.prj) are written only as files of their own, never through a link.")
                .arg(name);
        if (info.exists() && !info.isFile())
            return QStringLiteral("Cannot write file %1:\nIt exists and is not a regular file; it is left as it is.")
                .arg(name);
        if (const QString refusal = kavoro::FolderSaveFile::writeRefusal(name); !refusal.isEmpty())
            return QStringLiteral("Cannot write file %1:\n%2.").arg(name, refusal);
    }
    // A name typed with folders in the dialog's folder (or a folder entered there) that is a
    // link to somewhere else would put the dataset outside the folder it seems to be in.
    if (start.isEmpty()) return {};
    const QFileInfo startInfo(start);
    const QString folder = QDir::cleanPath(startInfo.isDir() ? startInfo.absoluteFilePath() : startInfo.absolutePath());
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!isWithin(folder, clean)) return {};
    const QString bound = resolvedPath(folder);
    const QStringList steps = clean.mid(folder.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = folder;
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        at += QLatin1Char('/') + steps[i];
        const QFileInfo step(at);
        if (!step.isSymLink()) continue;
        const QString target = step.exists() ? step.canonicalFilePath()
                                             : QDir::cleanPath(QFileInfo(step.symLinkTarget()).absoluteFilePath());
        if (!isWithin(bound, target))
            return QStringLiteral("Cannot write file %1:\nIts folder %2 is a symbolic link that leads out of %3, to %4.")
                .arg(path, at, folder, target);
    }
    return {};
}

bool ModelManager::saveFiles(const QString& path, bool withPageState, bool withResults, const QString& start) {
    ActionBracket bracket(this);
    const QString failure = QStringLiteral("Failed writing dataset. Error:");
    // Every file the save would write is checked before the first is touched.
    if (const QString refusal = saveRefusal(path, withPageState, start); !refusal.isEmpty()) {
        didodave::critical(dialogParent_, QStringLiteral("Failure"), failure + refusal);
        return false;
    }
    // A ".prj" of the dataset's name that the window did not write (a map projection beside a
    // grid of that name, say) is replaced only when the user agrees; kept, the dataset is saved
    // without its pages, which stay unsaved.
    const QString pageStatePath = companionPath(path, QStringLiteral(".prj"));
    bool pagesKept = false;
    if (withPageState && !pageStateIsOurs(path) &&
        didodave::DialogService::instance().message(
            QMessageBox::Warning, dialogParent_, QStringLiteral("Save"),
            QStringLiteral("%1 is not a page state of this program: it may be another program's file, such as a map "
                           "projection beside a grid of the same name.\nReplace it with the pages of the dataset?")
                .arg(QFileInfo(pageStatePath).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        withPageState = false;
        pagesKept = true;
    }
    emit updateModelData();
    output_.progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Saving model: Saving XML file."));
    QCoreApplication::processEvents();
    voduzavavedur::ZvData2File writer(&globalModelData());
    QFile file(path);
    if (!writer.writeBd(&file, batch_, studyData_.get())) {
        // The state and the page state beside it may be another dataset's: a dataset that was
        // not written takes nothing of theirs.
        output_.progress(kavoro::IKernelOutput::ProgressEnd, QString());
        didodave::critical(dialogParent_, QStringLiteral("Failure"), failure + writer.errorString());
        return false;
    }
    currentDatasetPath = path;
    output_.waitNotice(true, QStringLiteral("Saving file %1").arg(currentDatasetPath));
    const bool written = saveModelState(withResults);
    output_.progress(99, QString());
    QCoreApplication::processEvents();
    if (withPageState) savePageState();
    output_.progress(kavoro::IKernelOutput::ProgressEnd, QString());
    output_.waitNotice(false, QString());
    if (pagesKept) {
        emit pageStateNotSaved();
        didodave::information(dialogParent_, QStringLiteral("Save"),
                              QStringLiteral("%1 was saved without its pages: %2 is kept as it was, and the pages "
                                             "stay unsaved.\nSave the dataset under another name to save them with "
                                             "it.")
                                  .arg(QFileInfo(path).fileName(), QFileInfo(pageStatePath).fileName()));
    }
    return written;
}

bool ModelManager::pageStateIsOurs(const QString& path) {
    QFile file(companionPath(path, QStringLiteral(".prj")));
    if (!QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isSymLink()) return true;
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly)) return false;
    const QList<QByteArray> starts = didodave::projectfile::starts();
    qsizetype longest = 0;
    for (const QByteArray& start : starts) longest = std::max(longest, start.size());
    const QByteArray head = file.read(longest);
    return std::any_of(starts.begin(), starts.end(), [&](const QByteArray& start) { return head.startsWith(start); });
}

bool ModelManager::saveModelState(bool withResults) {
    const QByteArray digest = Kernel::getFileHash(currentDatasetPath);
    if (digest.isEmpty()) {
        didodave::warning(dialogParent_, QStringLiteral("Warning"),
                          QStringLiteral("Unable to create XML hash file. Model file (.sav) will not be saved"));
        return false;
    }
    const QString savPath = companionPath(currentDatasetPath, QStringLiteral(".sav"));
    if (kernel()->getGlobal() == nullptr) {
        // No running model: a state file this manager wrote for the dataset, or the one the
        // model it held was restored from, no longer belongs to the dataset just written over
        // it.  Any other is the user's (another dataset's run, or one this dataset was opened
        // with but not restored from) and stays.
        if (savPath == ownStatePath_) {
            QFile::remove(savPath);
            ownStatePath_.clear();
        }
        return true;
    }
    if (kernel()->saveModel(currentDatasetPath, &globalModelData(), withResults)) {
        ownStatePath_ = savPath;
        return true;
    }
    // The kernel has said why (a full disk, say).  Writing the state changed nothing of the
    // running model, which stays with its run unsaved: once there is room, the next save
    // writes it, and closing or opening another dataset asks first.
    return false;
}

void ModelManager::savePageState() {
    if (!savePageState_) return;
    const QString path = companionPath(currentDatasetPath, QStringLiteral(".prj"));
    // Written beside the dataset and put in place by a rename in its folder: a link that
    // another process puts in the page state's place meanwhile is refused or replaced, never
    // written through.
    kavoro::FolderSaveFile file(path);
    if (!file.open()) {
        didodave::critical(dialogParent_, QStringLiteral("Failure"),
                           QStringLiteral("Failed writing page state '%1'. Error: %2").arg(path, file.errorString()));
        return;
    }
    QDir::setCurrent(QFileInfo(path).absolutePath());
    {
        QDataStream stream(&file.device());
        savePageState_(stream);
    }
    if (!file.commit())
        didodave::critical(dialogParent_, QStringLiteral("Failure"),
                           QStringLiteral("Failed writing page state '%1'. Error: %2").arg(path, file.errorString()));
    else
        emit pageStateSaved();
}

void ModelManager::discardRunningModel() {
    Kernel* k = kernel();
    k->resetModel();
    // The kernel lets go of the description with the model; the plot pages read it from the
    // kernel, so without it they would show nothing of the model a run would build.
    k->setModelData(&globalModelData());
    clearExcavationStates(globalModelData(), 0);
    emit enableSimulationVariables(true);
    // Nothing of a run is left to save.
    setRunUnsaved(false);
    k->regenerateSketch();
    k->regeneratePlotItemsTime();
}

// ---- Runs ----

void ModelManager::onResetModel() {
    if (running_) return;
    // The results of a run (or of a restored state) are lost with the model: the user confirms.
    if (kernel()->getGlobal() != nullptr &&
        didodave::DialogService::instance().message(
            QMessageBox::Question, dialogParent_, QStringLiteral("Reset model"),
            QStringLiteral("The model holds the results of a simulation. Resetting it deletes them; the dataset "
                           "itself is kept.\n\nReset the model?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    ActionBracket bracket(this);
    discardRunningModel();
    emit modelReset();
}

void ModelManager::recordAVI(bool checked) {
    if (modelInterface_ == nullptr) return;
    try {
        if (checked)
            modelInterface_->startMovie();
        else
            modelInterface_->stopMovie();
    } catch (const kavoro::Exception& e) {
        didodave::critical(dialogParent_, QStringLiteral("Unable to record AVI file"), e.message());
    } catch (...) {
        didodave::critical(dialogParent_, QStringLiteral("Unable to record AVI file"), QStringLiteral("Unknown exception"));
    }
}

void ModelManager::captureScreen() {
    if (modelInterface_ == nullptr) return;
    const QString written = modelInterface_->capturePlotPage(didodave::PlotModule::currentPlotPage(), lastPath_);
    if (!written.isEmpty()) emit screenCaptured(QFileInfo(written).absoluteFilePath());
}

void ModelManager::startSimulation() {
    if (running_) return;
    Kernel* k = kernel();
    k->setApplicationDirectory(QCoreApplication::applicationDirPath());
    // The page's values first: the dialog's switches follow the model's fluid and thermal
    // options, and the simplified toughness-dominated regime is offered only for a single
    // fluid (the base fluid "NONE").
    emit updateModelData();
    voduzavavedur::ModelData& model = globalModelData();
    const bool simplifiedAllowed =
        model.fluidSettings.baseFluidType.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0;
    // The time is a duration: a model that has run is continued for it.
    const double elapsed = k->getGlobal() != nullptr ? k->simulationTime() : 0.0;
    RunModelDlg::proposeFor(currentDatasetPath, model, elapsed);
    RunModelDlg dialog(&model, simplifiedAllowed, dialogParent_, elapsed);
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
    autoSaveAfterRun_ = runOptions_ && runOptions_().autoSave;
    runKernel(request, [this](const QString& result) { onRunReturned(result); });
}

void ModelManager::runKernel(const RunRequest& request, std::function<void(const QString&)> done) {
    Kernel* k = kernel();
    emit enableSimulationVariables(false);
    // The window's run options as they are now; the solver takes them on its own thread, where
    // nothing else touches its worker pool.
    struct Options {
        int refreshInterval, refreshType, threads, sampling;
    };
    std::optional<Options> options;
    if (runOptions_) {
        const RunOptions o = runOptions_();
        options = Options{o.refreshInterval, o.refreshType, o.threads, o.sampling};
    }
    running_ = true;
    emit simulationRunningChanged(true);
    voduzavavedur::ModelData* model = &globalModelData();
    QMetaObject::invokeMethod(
        runner_,
        [this, k, model, request, options, done = std::move(done)] {
            if (options) {
                k->setUpdatePlotInterval(options->refreshInterval);
                k->setUpdatePlotIntervalType(static_cast<Kernel::PlotItemIntervalType>(options->refreshType));
                k->setNoThreads(options->threads);
                k->setHistSamplingInterval(options->sampling);
            }
            // The model is this thread's while the run lasts; plot pages read it between steps.
            const voduzavavedur::ModelAccess::Writer writer;
            const QString result = k->run(model, request.calibration, request.time, request.mechanical, request.elastic,
                                          request.fluid, request.simplified, request.gradient, request.thermal,
                                          request.resolutions);
            QMetaObject::invokeMethod(
                this,
                [this, result, done] {
                    running_ = false;
                    done(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void ModelManager::onRunReturned(const QString& result) {
    // The model the run left is saved with the dataset: until then, opening another dataset
    // or closing asks first.
    if (kernel()->getGlobal() != nullptr) setRunUnsaved(true);
    if (!result.isEmpty()) didodave::warning(dialogParent_, QStringLiteral("Error"), result);
    else if (autoSaveAfterRun_) saveDataset();
    endStart();
    emit runFinished(result);
}

void ModelManager::endStart() {
    emit simulationRunningChanged(false);
    kernel()->regeneratePlotItemsTime();
    // Every Start ends with the movie stopped, whether it ran, was refused or was cancelled.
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
            if (didodave::warning(dialogParent_, QStringLiteral("Warning list:"), warnings.join(QLatin1Char('\n')),
                                  QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Cancel)
                return false;
        }
        return ok;
    }
    if (showBoxes)
        didodave::warning(dialogParent_, title != nullptr ? QString::fromLatin1(title) : QStringLiteral("Error"),
                          errors.join(QLatin1Char('\n')));
    return false;
}

// ---- Batch items ----

namespace {

QString onOff(bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); }

// The running model's microseismicity and aperture-change switches, as a lattice reset left
// them; off without a running model.
bool runningMicroseismicity(const Kernel& kernel) {
    const auto* global = dynamic_cast<const voduzavavedur::Global*>(kernel.getGlobal());
    return global != nullptr && global->microseismicityActive();
}
bool runningApertureChange(const Kernel& kernel) {
    const auto* global = dynamic_cast<const voduzavavedur::Global*>(kernel.getGlobal());
    return global != nullptr && global->allowApertureChange();
}

// A batch item's run state for its whole life: the window in its running state, the kernel
// logging and the output sink writing into the kernel's log; undone on every way out.
class BatchLogging {
public:
    BatchLogging(ModelManager* manager, Kernel& kernel, KernelOutput& output)
        : manager_(manager), kernel_(kernel), output_(output) {
        emit manager_->simulationRunningChanged(true);
        kernel_.resetLog();
        kernel_.logActive(true);
        output_.setLogList(&kernel_.log());
        output_.setLogActive(true);
    }
    ~BatchLogging() {
        kernel_.logActive(false);
        output_.setLogActive(false);
        output_.setLogList(nullptr);
        emit manager_->simulationRunningChanged(false);
    }

private:
    ModelManager* manager_;
    Kernel& kernel_;
    KernelOutput& output_;
};

} // namespace

bool ModelManager::resultFileNames(const voduzavavedur::BatchSimulation& batch, double simulationTime, bool fieldUnits,
                                   QString& error, QString& fileName, const voduzavavedur::BatchSimulationData& item) {
    if (!item.saveState) return false;
    // Without a saved-files folder the results go beside the dataset, not to the root folder.
    const QString directory =
        batch.savedFilesDirectory.isEmpty() ? QFileInfo(fileName).absolutePath() : batch.savedFilesDirectory;
    const QString ending = item.saveStateResultsFile ? QStringLiteral("_results.xml") : QStringLiteral(".xml");
    // Names are joined, never substituted into: a folder or a description may hold "%1".
    if (item.saveStateUsingProjectName) {
        fileName = directory + QLatin1Char('/') + QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0) + ending;
        return true;
    }
    const QString prefix = directory + QLatin1Char('/') + batch.savedFilesBaseName + QLatin1Char('_') +
                           item.description + QLatin1Char('_') +
                           QString::number(fieldUnits ? simulationTime / 60.0 : simulationTime, 'g', 6) +
                           QLatin1Char('_');
    for (int i = 0; i < 5000; ++i) {
        const QString candidate = prefix + QString::number(i) + ending;
        if (!QFileInfo::exists(candidate)) {
            fileName = candidate;
            return true;
        }
    }
    error = QStringLiteral("\nDirectory ") + directory +
            QStringLiteral(" has 5000 files. Please clean directory before run a batch simulation");
    return false;
}

void ModelManager::executeBatchItem(voduzavavedur::BatchSimulationData& item, bool& abort) {
    if (running_) return;
    Kernel* k = kernel();
    emit batchStepStarting();
    BatchLogging logging(this, *k, output_);
    voduzavavedur::ModelData& model = globalModelData();
    QStringList log;
    log << QStringLiteral("Version: " FRAXO_VERSION) << QStringLiteral("Current directory: ") + QDir::currentPath();
    emit batchStatus(log);
    log.clear();
    if (!verifyModel("Unable to perform model simulation", &item, log, false)) {
        abort = true;
        emit batchStatus(log);
        return;
    }
    const bool fieldUnits = model.useFieldUnits;
    item.startTime = QDateTime::currentDateTime().toString(QStringLiteral("ddd MMMM d, yy h:m:s ap"));
    item.status = QStringLiteral("Running");
    emit updateSimulationStatus();

    // The item's lattice changes apply to a model that has already run; the first item of a
    // fresh dataset builds its model in its run.
    if (k->getGlobal() != nullptr) {
        voduzavavedur::BatchSimulation scratchBatch;
        voduzavavedur::ParametricStudyData scratchStudy(&scratchBatch);
        if (k->resetLattice(fieldUnits, item.resetLattice, lastPath_, scratchBatch, scratchStudy)) {
            model.acousticEmissionActive = runningMicroseismicity(*k);
            emit latticeResetApplied(item.resetLattice, model.acousticEmissionActive, runningApertureChange(*k));
            emit batchStatus(k->log());
            k->resetLog();
        }
    }

    log << QStringLiteral("\nBatch Item Name: ") + item.description
        << QStringLiteral("Started Simulation - Time: %1 %2")
               .arg(QString::number(item.simulationTime, 'g', 6),
                    fieldUnits ? QStringLiteral("minutes") : QStringLiteral("seconds"))
        << QStringLiteral("                   - Mode: Mech:%1 Elastic:%2 Fluid:%3 Simp.:%4 Grad.:%5  Thermal:%6 "
                          "Trace Interval:%7 steps")
               .arg(onOff(item.mechanicalFlag), onOff(item.elasticFlag), onOff(item.fluidFlag),
                    onOff(item.simplifiedToughnessDominatedRegimeFlag),
                    onOff(item.simplifiedToughnessDominatedRegimeApproximatePressureGradient),
                    onOff(item.thermalFlag), QString::number(item.traceInterval));
    emit batchStatus(log);
    log.clear();
    if (item.traceInterval >= 0) k->setTraceInterval(item.traceInterval);

    RunRequest request;
    request.calibration = model.calibrationMode;
    request.time = voduzavavedur::units::Time.read(item.simulationTime, fieldUnits);
    request.mechanical = item.mechanicalFlag;
    request.elastic = item.elasticFlag;
    request.fluid = item.fluidFlag;
    request.simplified = item.simplifiedToughnessDominatedRegimeFlag;
    request.gradient = item.simplifiedToughnessDominatedRegimeApproximatePressureGradient;
    request.thermal = item.thermalFlag;
    const voduzavavedur::ResetLattice& reset = item.resetLattice;
    request.resolutions = reset.resolutionGroupActive && !reset.resolutionSpecifications->empty()
                              ? *reset.resolutionSpecifications
                              : model.resolutionSpecifications;
    // The run goes to the kernel's thread; the window stays live until it comes back.
    QString result;
    bool returned = false;
    QEventLoop wait;
    runKernel(request, [&](const QString& r) {
        result = r;
        returned = true;
        wait.quit();
    });
    if (!returned) wait.exec();
    // The pages show the step the run ended at, as after a Start.
    k->regeneratePlotItemsTime();
    log << result;
    emit batchStatus(k->log());
    k->resetLog();
    emit batchStatus(log);
    log.clear();

    QString name = currentDatasetPath;
    QString error;
    // A run that came back with an error text did not complete, whatever happens next.
    const auto finished = [&] {
        if (abort || k->canceled()) return QStringLiteral("Canceled");
        return result.isEmpty() ? QStringLiteral("Completed") : QStringLiteral("Failed");
    };
    if (resultFileNames(batch_, k->simulationTime(), fieldUnits, error, name, item)) {
        item.endTime = QDateTime::currentDateTime().toString(QStringLiteral("ddd MMMM d,yy h:m:s ap"));
        item.status = finished();
        currentDatasetPath = name;
        try {
            // A failed save has said why in its box; the log does not claim the file.
            if (saveFiles(name, false, item.saveStateResultsFile))
                log << QStringLiteral("\nFile saved: '") + currentDatasetPath + QLatin1Char('\'');
            emit datasetPathChanged(currentDatasetPath);
        } catch (const kavoro::Exception& e) {
            const QString text = QStringLiteral("\nModel will not be saved. Failure creating file '") + name +
                                 QStringLiteral("'. Error: '") + e.message();
            log << text;
            didodave::critical(dialogParent_, QStringLiteral("Failure"), text);
        } catch (const char* e) {
            const QString text = QStringLiteral("\nModel will not be saved. Error on file '") + name +
                                 QStringLiteral("'. Error: '") + QString::fromLocal8Bit(e);
            log << text;
            didodave::critical(dialogParent_, QStringLiteral("Failure"), text);
        }
    } else if (!error.isEmpty()) {
        log << error;
        didodave::warning(dialogParent_, QStringLiteral("Error"), error);
    }
    emit batchStatus(log);
    // Failures of the post-processing reach the sink's error operation as they happen.
    const QString directory = batch_.savedFilesDirectory.isEmpty() ? QFileInfo(currentDatasetPath).absolutePath()
                                                                   : batch_.savedFilesDirectory;
    k->postProcessExecute(item.postProcess, directory,
                          QFileInfo(currentDatasetPath).fileName().section(QLatin1Char('.'), 0, 0));
    log.clear();
    if (item.endTime.isEmpty())
        item.endTime = QDateTime::currentDateTime().toString(QStringLiteral("ddd MMMM d,yy h:m:s ap"));
    // An item that was not saved is still "Running" here; it ends like a saved one.
    if (item.status.isEmpty() || item.status == QLatin1String("Running")) item.status = finished();
    log << item.status + QStringLiteral("\n\n");
    emit batchStatus(log);
    emit updateSimulationStatus();
    // How the step's run ended, once the saves and their notices are over.
    emit runFinished(result);
}

// ---- Lattice reset, perforation-tunnel domains and the batch items' domain lists ----

bool ModelManager::applyLatticeReset(const voduzavavedur::ResetLattice& changes) {
    if (running_) return false;
    output_.waitNotice(true, QStringLiteral("Reseting lattice"));
    bool ok = false;
    {
        ActionBracket bracket(this);
        emit updateModelData();
        voduzavavedur::BatchSimulation scratchBatch;
        voduzavavedur::ParametricStudyData scratchStudy(&scratchBatch);
        Kernel* k = kernel();
        ok = k->resetLattice(globalModelData().useFieldUnits, changes, lastPath_, scratchBatch, scratchStudy);
        if (ok) emit latticeResetApplied(changes, runningMicroseismicity(*k), runningApertureChange(*k));
    }
    output_.waitNotice(false, QString());
    return ok;
}

bool ModelManager::addPerfTunnelResolutions(const PerfTunnelResolution& values) {
    constexpr double kRadiansPerDegree = 0.017453292519943295;
    voduzavavedur::ModelData& model = globalModelData();
    bool found = false;
    for (const voduzavavedur::ZvBorehole& borehole : model.boreholes) {
        for (const voduzavavedur::Segment& segment : borehole.segments) {
            if (segment.type != voduzavavedur::Segment::PerforationTunnels) continue;
            found = true;
            double resolution = values.firstResolution;
            double radius = 0.0;
            for (int level = 0; level < values.domainsPerTunnel; ++level) {
                double extra = 0.0;
                if (level == 0) {
                    const double r0 = std::max({segment.tunnelRadius, segment.tunnelTipRadius,
                                                segment.vorstalInclinedTunnelRadius});
                    radius = r0 * values.firstRadiusFactor;
                    extra = radius - r0;
                } else {
                    extra = radius * values.outerRadiusFactor - radius;
                    radius *= values.outerRadiusFactor;
                    resolution *= values.resolutionFactor;
                }
                for (const voduzavavedur::PerfTunnelGeo& tunnel :
                     voduzavavedur::PerfTunnelDesign::calculatePerforatedTunnels(&segment, false)) {
                    const kavoro::DVect d = tunnel.end() - tunnel.start();
                    const kavoro::DVect2 dipDD = kavoro::Orientation3::getDipDDFromNorm(d);
                    voduzavavedur::ResolutionSpecification domain;
                    domain.originEast = tunnel.start().x();
                    domain.originNorth = tunnel.start().y();
                    domain.originUp = tunnel.start().z();
                    domain.dip = dipDD.x() / kRadiansPerDegree - 90.0;
                    domain.dipDirection = dipDD.y() / kRadiansPerDegree;
                    domain.thickness = 2.0 * radius;
                    domain.shape = voduzavavedur::ResolutionSpecification::Cylinder;
                    domain.length = d.mag() + extra;
                    domain.width = 360.0;
                    domain.seamType = voduzavavedur::ResolutionSpecification::ClosedVolume;
                    domain.localResolution = resolution;
                    domain.usesGlobalCoordinate = borehole.usesGlobalCoordinate;
                    domain.usesFlatJointModel = values.flatJoint;
                    domain.flatJointContactPoints = values.contactPoints;
                    domain.flatJointRadiusMultiplier = values.diskRadiusMultiplier;
                    domain.name = QString::number(model.resolutionSpecifications.size() + 1);
                    domain.fromWellTrajectory = false;
                    // The simulation sequences and batch steps hold copies of the domain list
                    // that are kept entry by entry: a domain added here goes into each of them,
                    // as one added on the page does, so a later deletion by row removes the
                    // same domain everywhere.
                    model.resolutionSpecifications.push_back(domain);
                    model.appendToSimSequences(domain);
                    appendToBatchItems(domain);
                }
            }
        }
    }
    if (found) kernel()->regenerateSketch();
    return found;
}

void ModelManager::appendToBatchItems(voduzavavedur::ResolutionSpecification domain) {
    for (voduzavavedur::BatchSimulationData& item : batch_.items)
        item.resetLattice.resolutionSpecifications->push_back(domain);
}

void ModelManager::deleteVARFromBatchItems(int row) {
    if (row < 0) return;
    for (voduzavavedur::BatchSimulationData& item : batch_.items) {
        auto& domains = *item.resetLattice.resolutionSpecifications;
        if (domains.size() > static_cast<std::size_t>(row)) domains.erase(domains.begin() + row);
    }
}

void ModelManager::populateResolutionGroupCombo(std::vector<voduzavavedur::ResolutionSpecification> domains,
                                                QComboBox* combo) {
    QSet<QString> names;
    for (const auto& domain : domains) names.insert(domain.name);
    for (const QString& name : names) combo->addItem(name, name);
}

// ---- The batch steps window and the lattice tools' dialogs ----

void ModelManager::onCloseBatchSimulationDlg() {
    delete batchDialog_;
    batchDialog_ = nullptr;
}

void ModelManager::onBatchSimulate() {
    voduzavavedur::ModelData& model = globalModelData();
    const bool fieldUnits = model.useFieldUnits;
    const bool matrixFlow = model.matrixFlowOption;
    if (batchDialog_ == nullptr) {
        BatchStepRunner runner;
        runner.runStep = [this](voduzavavedur::BatchSimulationData& step, bool& stop) { executeBatchItem(step, stop); };
        runner.cancel = [this] { onStopSimulation(); };
        // A window of the main window's: the window manager keeps it in front of the main
        // window, which the run's notices and the pages' refreshes bring forward.
        batchDialog_ = new BatchSimulationItemsDlg(std::move(runner), &model, &batch_, fieldUnits, matrixFlow,
                                                   dialogParent_);
        connect(this, &ModelManager::batchStatus, batchDialog_, &BatchSimulationItemsDlg::onBatchStatus);
        connect(this, &ModelManager::updateSimulationStatus, batchDialog_,
                &BatchSimulationItemsDlg::onSimulationStatusChanged);
        connect(batchDialog_, &BatchSimulationItemsDlg::batchSimulationDone, this, &ModelManager::onBatchSimulationDone);
        connect(batchDialog_, &BatchSimulationItemsDlg::batchEdited, this, &ModelManager::followBatchWindowEdits);
        batchDialog_->setModal(false);
        batchDialog_->table()->setSetupPageSource(setupPage_);
    }
    batchDialog_->initOutputNames(fieldUnits, matrixFlow);
    // The names the opening derives are not the user's change.
    batchPagesUnchanged_ = batchPagesText();
    emit updateModelData();
    batchDialog_->showRefreshed();
}

QByteArray ModelManager::batchPagesText() const {
    voduzavavedur::ZvData2File pages(&globalModelData());
    return pages.studyPagesText(batch_, *studyData_);
}

void ModelManager::followBatchWindowEdits() {
    const QByteArray now = batchPagesText();
    if (now == batchPagesUnchanged_) return;
    batchPagesUnchanged_ = now;
    setDatasetChanged(true);
}

void ModelManager::callParamStudyDlg() {
    // The dialog edits the study and batch records in place, by its Close and by its tables and
    // their record dialogs (kept also when it is cancelled): what it changed is unsaved work,
    // as every other editor's is.  What the opening itself sets (the queue it offers) is not
    // the user's change.
    ParametricStudyDlg dlg(currentDatasetPath, &globalModelData(), &batch_, studyData_.get(), nullptr);
    const QByteArray before = batchPagesText();
    dlg.exec();
    if (batchPagesText() != before) setDatasetChanged(true);
}

void ModelManager::onImportDXFData() {
    voduzavavedur::ModelData& model = globalModelData();
    ImportDXFItemsDlg dialog(dialogParent_, &lastPath_, &model, model.useFieldUnits);
    connect(&dialog, &ImportDXFItemsDlg::modelChanged, this, &ModelManager::jointPageChanged);
    dialog.exec();
}

void ModelManager::resetLattice() {
    if (running_) return;
    // The dialog starts from the description as the page shows it.
    emit updateModelData();
    voduzavavedur::ModelData& model = globalModelData();
    Kernel* k = kernel();
    ResetLatticeDlg dialog(&model, model.useFieldUnits, k != nullptr && k->allowStoreForces(), nullptr);
    if (dialog.exec() != QDialog::Accepted) return;
    applyLatticeReset(dialog.resetOptions);
}

void ModelManager::onCreatePerfTunnelResolution() {
    voduzavavedur::ModelData& model = globalModelData();
    AddPerfTunnelResolutionDlg dialog(&model, model.useFieldUnits, nullptr);
    if (dialog.exec() != QDialog::Accepted) return;
    PerfTunnelResolution values;
    values.flatJoint = dialog.usesFlatJoint;
    values.contactPoints = dialog.contactPoints;
    values.diskRadiusMultiplier = dialog.diskRadiusMultiplier;
    values.domainsPerTunnel = dialog.domainCount;
    values.firstResolution = dialog.resolution;
    values.firstRadiusFactor = dialog.radiusFactor;
    values.outerRadiusFactor = dialog.outerRadiusFactor;
    values.resolutionFactor = dialog.resolutionFactor;
    if (!addPerfTunnelResolutions(values)) return;
    // The domains belong to the dataset: New dataset and Quit ask before they are dropped.
    setDatasetChanged(true);
    emit resolutionPageChanged();
}

void ModelManager::onUnitSystemSwitched(bool fieldUnits) { voduzavavedur::convertBatchUnits(batch_, fieldUnits); }

void ModelManager::onBuildSimulationSequence() {
    Kernel* k = kernel();
    if (running_ || k == nullptr) return;
    voduzavavedur::ModelData& model = globalModelData();
    const QMessageBox::StandardButton answer = didodave::DialogService::instance().message(
        QMessageBox::Question, nullptr, QStringLiteral("Delete batch items and pumping schedule for all boreholes"),
        QStringLiteral("Hit either YES or NO button to delete or Abort to cancel"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort, QMessageBox::NoButton);
    if (answer == QMessageBox::Abort) return;
    if (answer == QMessageBox::Yes) {
        for (voduzavavedur::ZvBorehole& borehole : model.boreholes) borehole.injectionRates.clear();
        batch_.items.clear();
    }
    const auto count0 = static_cast<qsizetype>(batch_.items.size());
    QSet<QString> wells;
    QStringList notes;
    QStringList rateNotes;
    // A sequence that cannot be built is listed in the summary; the result adds nothing.
    k->buildSimulationSequence(&model, batch_, wells, model.useFieldUnits, notes, rateNotes, model.simSequences);
    emit stageListChanged();

    QString text = QStringLiteral("Created %1 batch records\n").arg(static_cast<qsizetype>(batch_.items.size()) - count0);
    if (!notes.isEmpty()) text += notes.join(QLatin1Char('\n'));
    if (!wells.isEmpty()) {
        // The wells in name order, so that the summary reads the same every time.
        QStringList names(wells.begin(), wells.end());
        std::sort(names.begin(), names.end());
        text += QStringLiteral("\n\nCreated injection rate records for the following wells: ") +
                names.join(QLatin1Char(',')) + QLatin1Char('\n') + rateNotes.join(QLatin1Char('\n'));
    } else {
        text += QStringLiteral("\nNo injection rate records were created. (No pumping schedule defined)\n");
    }
    didodave::information(nullptr, QStringLiteral("Simulation sequence: "), text);
    // The new steps and rates belong to the dataset: closing asks to save them.
    setDatasetChanged(true);
    if (batchDialog_ != nullptr) batchDialog_->refreshItems();
}

// ---- Export dialogs ----

namespace {

// Runs one export dialog modally; the kernel belongs to the GUI thread only between runs.
template <class Dialog>
void runExportDialog(bool running, QString* lastDirectory) {
    if (running) return;
    Dialog dialog(lastDirectory, &globalModelData(), nullptr);
    dialog.exec();
}

} // namespace

void ModelManager::exportHistory() { runExportDialog<ExportHistoryDlg>(running_, &lastPath_); }
void ModelManager::exportAcousticEmissions() { runExportDialog<ExportMicroseismicityDlg>(running_, &lastPath_); }
void ModelManager::exportFluidElements() { runExportDialog<ExportFluidJointDlg>(running_, &lastPath_); }
void ModelManager::exportMicrocracks() { runExportDialog<ExportMicrocracksDlg>(running_, &lastPath_); }
void ModelManager::exportMatrix() { runExportDialog<ExportMatrixDlg>(running_, &lastPath_); }

bool ModelManager::chooseExportFile(QString& fileName) {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    lastPath_ = settings.value(QStringLiteral("path")).toString();
    settings.endGroup();
    fileName = didodave::DialogService::instance().saveFileName(dialogParent_, QStringLiteral("Save As"), lastPath_,
                                                                QStringLiteral("Fraxo v3.0 (*.csv)"));
    if (fileName.isEmpty()) return false;
    lastPath_ = QFileInfo(fileName).absolutePath();
    settings.beginGroup(QStringLiteral("ZvGui"));
    settings.setValue(QStringLiteral("path"), lastPath_);
    settings.endGroup();
    return true;
}

void ModelManager::exportDispHistory() {
    Kernel* k = kernel();
    QString name;
    if (running_ || k == nullptr || !chooseExportFile(name)) return;
    k->exportDispHistory("Export Displacement History", name.toLatin1().constData());
}

void ModelManager::exportJointDisplacement() {
    Kernel* k = kernel();
    QString name;
    if (running_ || k == nullptr || !chooseExportFile(name)) return;
    k->exportJointDisplacement(QString::fromLatin1(name.toLatin1()));
}

void ModelManager::exportNodes() {
    Kernel* k = kernel();
    QString name;
    if (running_ || k == nullptr || !chooseExportFile(name)) return;
    k->exportNodes(QString::fromLatin1(name.toLatin1()));
}

void ModelManager::exportPipes() {
    Kernel* k = kernel();
    QString name;
    if (running_ || k == nullptr || !chooseExportFile(name)) return;
    k->exportPipes(QString::fromLatin1(name.toLatin1()));
}

void ModelManager::exportClusters() {
    Kernel* k = kernel();
    QString name;
    if (running_ || k == nullptr || !chooseExportFile(name)) return;
    k->exportClusters(QString::fromLatin1(name.toLatin1()));
}

void ModelManager::exportSBNodes() {
    Kernel* k = kernel();
    if (running_ || k == nullptr) return;
    if (k->getSubLatticeGrid() == nullptr) {
        didodave::warning(nullptr, QStringLiteral("Error"), QStringLiteral("Unable to export nodes: Sub-lattice is not active\n"));
        return;
    }
    QString name;
    if (!chooseExportFile(name)) return;
    k->exportSBNodes(QString::fromLatin1(name.toLatin1()));
}

void ModelManager::exportSBSprings() {
    Kernel* k = kernel();
    if (running_ || k == nullptr) return;
    const voduzavavedur::IGrid* grid = k->getSubLatticeGrid();
    if (grid == nullptr) {
        didodave::warning(nullptr, QStringLiteral("Error"),
                          QStringLiteral("Unable to export springs: Sub-lattice is not active\n"));
        return;
    }
    QString name;
    if (!chooseExportFile(name)) return;
    k->exportSBSprings(QString::fromLatin1(name.toLatin1()), 0, static_cast<unsigned>(grid->getZoneCount()));
}

void ModelManager::onActivateZone() {
    if (running_) return;
    ActivateZoneDlg dialog(globalModelData().useFieldUnits);
    dialog.exec();
}

void ModelManager::onTestSubConnectivity() {
    if (running_) return;
    TestSublatticeConnectivityDlg dialog;
    dialog.exec();
}

void ModelManager::onImportMicroseismicEvents() {
    if (running_) return;
    // The reference point the dialog starts from is the one the page shows now.
    emit updateModelData();
    ImportMicroseismicEventsDlg dialog(&lastPath_, globalModelData().referencePoint, nullptr);
    dialog.exec();
    if (Kernel* k = kernel()) k->regeneratePlotItemsTime();
}

void ModelManager::onImportFracman() {
    voduzavavedur::ModelData& model = globalModelData();
    // The joint pages follow the manager's announcement of the new set.
    ImportFracmanDlg dialog(&lastPath_, &model, model.useFieldUnits, nullptr);
    if (dialog.exec() == QDialog::Accepted) emit jointPageChanged();
}

void ModelManager::onImportJoints() {
    voduzavavedur::ModelData& model = globalModelData();
    ImportJointDlg dialog(dialogParent_, &lastPath_, &model, model.useFieldUnits, nullptr);
    dialog.exec();
}

void ModelManager::onCreateExportGrid() {
    if (running_) return;
    // The grid's box starts from the model's size as the page shows it now.
    emit updateModelData();
    voduzavavedur::ModelData& model = globalModelData();
    if (Kernel* k = kernel()) k->setModelData(&model);
    CreateExportGridDlg dialog(dialogParent_, &lastPath_, &model, nullptr);
    dialog.exec();
}

void ModelManager::onImportDFN() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    lastPath_ = settings.value(QStringLiteral("path")).toString();
    const QString file = didodave::DialogService::instance().openFileName(
        dialogParent_, QStringLiteral("Open File"), lastPath_, QStringLiteral("Fraxo v3.0 (*.xml)"));
    if (file.isEmpty()) return;
    lastPath_ = QFileInfo(file).absolutePath();
    settings.setValue(QStringLiteral("path"), lastPath_);
    DfnXmlReader reader(&globalModelData());
    reader.readFile(file, dialogParent_);
    emit jointPageChanged();
}

void ModelManager::onExportGemFile() {
    if (running_) return;
    ExportGemDlg dialog(&lastPath_, &globalModelData(), nullptr);
    dialog.exec();
}
