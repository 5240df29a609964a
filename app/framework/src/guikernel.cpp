#include "guikernel.h"

#include "bridgelock.h"
#include "guiprogram.h"
#include "guisettings.h"
#include "kavoroapplication.h"

#include "gravik005_64/dialogservice.h"
#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ienginekernel.h"
#include "pelmar005_64/iident.h"
#include "pelmar005_64/inoticemanager.h"
#include "pelmar005_64/iprogram.h"
#include "plendor005_64/utility.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <stdexcept>

namespace didodave {

namespace {

constexpr const char* kKernelSource = "src\\guikernel";
GuiKernel::Limits waitLimits;

#define KERNEL_LOCK(name) BridgeLock name(mutex_, __LINE__, kKernelSource)

} // namespace

void GuiKernel::setLimits(const Limits& limits) { waitLimits = limits; }
GuiKernel::Limits GuiKernel::limits() { return waitLimits; }

GuiKernel::GuiKernel(QObject* parent, GuiProgram* program) : QThread(parent), program_(program) {
    setObjectName(QStringLiteral("KERN"));
    if (program_ != nullptr) program_->allowAccess();
}

GuiKernel::~GuiKernel() {
    if (program_ != nullptr) program_->setDone();
    // The thread has ended by now (the facade shuts it down first); a thread still busy after
    // the shutdown's ten seconds is waited for, since its engine refers to the objects that
    // are about to go.
    wait();
}

// ---- GUI thread: the hand-shakes ----

void GuiKernel::reportStartupError(const QString& text) {
    forwardQtMessage(QtCriticalMsg, text);
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    critical(app != nullptr ? app->getCenterWidget() : nullptr, Application::getDialogTitle(), text);
}

bool GuiKernel::startKernel(QThread::Priority priority) {
    QString error;
    {
        KERNEL_LOCK(lock);
        start(priority);
        if (!kernelStep_.wait(&mutex_, waitLimits.guiLoad))
            throw kavoro::Exception(QStringLiteral("30 second timeout reached waiting for kernel startup!."));
        error = errorText_;
    }
    if (error.isEmpty()) return true;
    reportStartupError(error);
    return false;
}

bool GuiKernel::initializeKernel(kavoro::ITextIO* textIO, kavoro::IKernelCommunication* communication,
                                 kavoro::IPollster* pollster) {
    QString error;
    {
        KERNEL_LOCK(lock);
        // A kernel thread that has given up already is not waited for.
        if (!errorText_.isEmpty() && isFinished()) {
            error = errorText_;
            lock.unlock();
            reportStartupError(error);
            return false;
        }
        textIO_ = textIO;
        kernelCommunication_ = communication;
        pollster_ = pollster;
        guiStep_.wakeOne();
        if (!kernelStep_.wait(&mutex_, waitLimits.guiInitialize))
            throw kavoro::Exception(QStringLiteral("30 second timeout reached waiting for kernel initialization!"));
        error = errorText_;
    }
    if (error.isEmpty()) {
        if (GuiSettings::global_ == nullptr) new GuiSettings(this);
        return true;
    }
    reportStartupError(error);
    return false;
}

bool GuiKernel::startKernelProcessing(const QStringList& arguments) {
    QString error;
    {
        KERNEL_LOCK(lock);
        if (!errorText_.isEmpty() && isFinished()) {
            error = errorText_;
            lock.unlock();
            reportStartupError(error);
            return false;
        }
        arguments_ = arguments;
        guiStep_.wakeOne();
        if (!kernelStep_.wait(&mutex_, waitLimits.guiStart))
            throw kavoro::Exception(QStringLiteral("30 second timeout reached waiting for kernel startup!"));
        error = errorText_;
        if (error.isEmpty()) started_ = true;
    }
    if (error.isEmpty()) return true;
    reportStartupError(error);
    return false;
}

void GuiKernel::shutdown(QString error) {
    if (!error.isEmpty()) critical(nullptr, QStringLiteral("Fatal Error"), error);
    if (program_ != nullptr) program_->setDone();
    if (!isRunning()) return;
    for (int i = 0; i < 100; ++i) {
        if (wait(100)) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void GuiKernel::addDocumentation(const QString& reference, const QStringList& list) {
    bool running;
    {
        KERNEL_LOCK(lock);
        running = started_;
        if (!running) {
            if (engine_ != nullptr)
                engine_->kernel()->addDocumentation(reference, list);
            else
                pendingDocuments_.emplace_back(reference, list);
            return;
        }
    }
    ClaimProgram claim(-1);
    ProgramAccess* access = ProgramAccess::instance();
    if (!claim.claimed() || access == nullptr || access->program() == nullptr) return;
    // The const form of kernel: the GUI reaches the engine only through its registration.
    const kavoro::IProgram* program = access->program();
    const_cast<kavoro::IEngineKernel*>(program->kernel())->addDocumentation(reference, list);
}

void GuiKernel::addDocumentation(const QString& fileName) {
    addDocumentation(fileName, utility::getFileContents(fileName));
}

void* GuiKernel::kernelObject() {
    ProgramAccess* access = ProgramAccess::instance();
    if (engine_ == nullptr || program_ == nullptr || access == nullptr || access->program() == nullptr) return nullptr;
    return engine_->kernelObject();
}

QString GuiKernel::branch() {
    KERNEL_LOCK(lock);
    return branch_;
}
QString GuiKernel::extensionPrefix() {
    KERNEL_LOCK(lock);
    return extensionPrefix_;
}
QString GuiKernel::registryString() {
    KERNEL_LOCK(lock);
    return registryString_;
}
unsigned GuiKernel::updateInterval() {
    KERNEL_LOCK(lock);
    return updateInterval_;
}
bool GuiKernel::started() {
    KERNEL_LOCK(lock);
    return started_;
}
QString GuiKernel::errorText() {
    KERNEL_LOCK(lock);
    return errorText_;
}

// ---- The kernel thread ----

void GuiKernel::kernelThreadLoad() {
    try {
        const KavoroApplication* app = KavoroApplication::instance();
        const QString name = app != nullptr ? app->programName() : QCoreApplication::applicationName();
        const int major = app != nullptr ? app->majorVersion() : 0;
        const int build = app != nullptr ? app->buildNumber() : 0;
        // The engine lies in the program's own folder.
        const QString own = QCoreApplication::applicationDirPath();
        if (!kavoro::dynamic::pluginFolders().contains(own)) kavoro::dynamic::addPluginFolder(own);
        const QString file = kavoro::dynamic::expandPattern(QString(), name, unsigned(major));
        engine_ = static_cast<kavoro::IProgram*>(
            kavoro::dynamic::createInstance(QFileInfo(file), name, unsigned(major), unsigned(build), QString()));
        if (engine_ == nullptr) throw kavoro::Exception(QStringLiteral("Program instance not created!."));
        for (const auto& [reference, lines] : pendingDocuments_) engine_->kernel()->addDocumentation(reference, lines);
        pendingDocuments_.clear();
        connect(this, &GuiKernel::quitSignal, this, &GuiKernel::shutdown, Qt::QueuedConnection);
    } catch (const std::exception& e) {
        errorText_ = QString::fromUtf8(e.what());
        if (errorText_.isEmpty()) errorText_ = QStringLiteral("Unknown Exception in kernelThreadLoad.");
    } catch (...) {
        errorText_ = QStringLiteral("Unknown Exception in kernelThreadLoad.");
    }
}

void GuiKernel::kernelThreadInitialize() {
    try {
        if (!guiStep_.wait(&mutex_, waitLimits.kernelInitialize))
            throw kavoro::Exception(QStringLiteral("30 second timeout waiting for GUI in kernel initialize!"));
        if (engine_ == nullptr) throw kavoro::Exception(QStringLiteral("Program instance not created!."));
        if (textIO_ == nullptr || kernelCommunication_ == nullptr || pollster_ == nullptr)
            throw kavoro::Exception(QStringLiteral("Essential interface not specified."));
        if (ProgramAccess::instance() == nullptr)
            throw kavoro::Exception(QStringLiteral("No GuiProgram instance created."));
        kavoro::IEngineKernel* kernel = engine_->kernel();
        if (kernel->initialize(textIO_, kernelCommunication_, pollster_))
            throw kavoro::Exception(QStringLiteral("Kernel failed to initialize."));
        ProgramAccess::instance()->setProgram(engine_);
        int codeType = 1;
        if (const auto* ident = engine_->find<kavoro::IIdent>()) {
            branch_ = ident->getBranch();
            codeType = ident->getCodeType();
            registryString_ = ident->getRegistryString();
            extensionPrefix_ = ident->getExtensionPrefix();
        }
        const QString label =
            codeType == 1 ? QStringLiteral("Alpha") : codeType == 2 ? QStringLiteral("Beta") : QString();
        if (KavoroApplication* app = KavoroApplication::instance()) app->setReleaseLabel(label);
        if (const auto* notices = engine_->find<kavoro::INoticeManager>()) updateInterval_ = notices->getUpdateInterval();
        // The engine's notices, each relayed when the engine's kernel declares it.
        QObject* source = kernel->qObject();
        const struct {
            const char* from;
            const char* to;
        } relays[] = {
            {SIGNAL(pushInputItem(const char*, QString, bool)), SIGNAL(pushInputItem(const char*, QString, bool))},
            {SIGNAL(popInputItem(const char*, QString)), SIGNAL(popInputItem(const char*, QString))},
            {SIGNAL(saveModelState(QString)), SIGNAL(saveModelState(QString))},
            {SIGNAL(restoreModelState(QString)), SIGNAL(restoreModelState(QString))},
            {SIGNAL(resetModelState()), SIGNAL(resetModelState())},
            {SIGNAL(startProcessingFile(QString, QString)), SIGNAL(startProcessingFile(QString, QString))},
            {SIGNAL(modelChangedNotice(bool)), SIGNAL(modelChanged(bool))},
            {SIGNAL(projectChangedNotice(bool)), SIGNAL(projectChanged(bool))},
        };
        if (source != nullptr) {
            for (const auto& r : relays) {
                const QByteArray signature = QMetaObject::normalizedSignature(r.from + 1);
                if (source->metaObject()->indexOfSignal(signature.constData()) >= 0)
                    connect(source, r.from, this, r.to, Qt::QueuedConnection);
            }
        }
    } catch (const std::exception& e) {
        if (engine_ != nullptr) engine_->destroy();
        engine_ = nullptr;
        errorText_ = QString::fromUtf8(e.what());
        if (errorText_.isEmpty()) errorText_ = QStringLiteral("Unknown Exception in kernelThreadLoad.");
    } catch (...) {
        if (engine_ != nullptr) engine_->destroy();
        engine_ = nullptr;
        errorText_ = QStringLiteral("Unknown Exception in kernelThreadLoad.");
    }
}

void GuiKernel::runEngine() {
    try {
        kavoro::IEngineKernel* kernel = engine_->kernel();
        const bool noLoop = kernel->processArguments(&arguments_);
        if (program_ != nullptr) {
            program_->allowAccess();
            program_->endAllowAccess();
        }
        if (kernel != nullptr) {
            emit startupSignal();
            if (!noLoop)
                while (!kernel->processNext()) {
                }
        }
    } catch (const std::exception& e) {
        emit quitSignal(QString::fromUtf8(e.what()));
    } catch (...) {
        emit quitSignal(QStringLiteral("unknown error"));
    }
}

// No crash filter guards the body on this platform: every step catches its own exceptions,
// and a fault (a signal) ends the process as any other would.
void GuiKernel::run() {
    try {
        BridgeLock lock(mutex_, __LINE__, kKernelSource);
        kernelThreadLoad();
        kernelStep_.wakeOne();
        if (!errorText_.isEmpty()) return;
        kernelThreadInitialize();
        kernelStep_.wakeOne();
        if (!errorText_.isEmpty()) return;
        if (!guiStep_.wait(&mutex_, waitLimits.kernelStart))
            errorText_ = QStringLiteral("30 second timeout waiting for GUI during kernel startup!");
        kernelStep_.wakeOne();
        if (!errorText_.isEmpty()) return;
    } catch (const std::exception& e) {
        // Only the lock's own time-out can land here.
        errorText_ = QString::fromUtf8(e.what());
        return;
    }
    // The kernel thread takes the data over and waits until the GUI has given back its claims.
    try {
        if (program_ != nullptr) {
            program_->endAllowAccess();
            program_->allowAccess();
            program_->endAllowAccess();
        }
    } catch (const std::exception& e) {
        emit quitSignal(QString::fromUtf8(e.what()));
    }
    if (engine_ != nullptr) runEngine();
    if (program_ != nullptr) program_->setDone();
    if (engine_ != nullptr) engine_->destroy();
    {
        // The GUI may be reading these at the same moment.
        QMutexLocker lock(&mutex_);
        engine_ = nullptr;
        started_ = false;
    }
    emit quitSignal(QString());
}

} // namespace didodave
