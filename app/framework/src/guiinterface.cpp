/*
 * Builds the objects that run the engine and joins their signals to the interface's own, then
 * serves the rest of the program as the one place to reach them. Commands go to the text device,
 * while start-up, shutdown and settings go to the kernel object. The static functions work through
 * the current instance and return a neutral value when it or its kernel is absent. Construction
 * starts with the program object, which the others are given, and destruction stops the engine
 * before it deletes anything.
 */
#include "guiinterface.h"

#include "guikernel.h"
#include "guikernelcommunication.h"
#include "guiprogram.h"
#include "guitextio.h"

#include "ostrel005_64/exception.h"

#include <QAction>
#include <QWidget>

namespace didodave {

// Set by the constructor and cleared by the destructor, so the static functions must test it
// before each use.
GuiInterface* GuiInterface::instance_ = nullptr;

int vostrelMajorVersion() { return 3; }
int vostrelMinorVersion() { return 30; }

GuiInterface::GuiInterface(QObject* parent) : Interface(parent) {
    instance_ = this;
    program_ = new GuiProgram(this);
    kernel_ = new GuiKernel(this, program_);
    // Queued, so the signal is passed on from this object's event loop and not from inside the
    // kernel's emit.
    connect(kernel_, &GuiKernel::startupSignal, this, &GuiInterface::startupSignal, Qt::QueuedConnection);
    connect(kernel_, &GuiKernel::quitSignal, this, &GuiInterface::quitSignal);
    connect(kernel_, &GuiKernel::pushInputItem, this, &GuiInterface::pushInputItem);
    connect(kernel_, &GuiKernel::popInputItem, this, &GuiInterface::popInputItem);
    connect(kernel_, &GuiKernel::saveModelState, this, &GuiInterface::saveModelState);
    connect(kernel_, &GuiKernel::restoreModelState, this, &GuiInterface::restoreModelState);
    connect(kernel_, &GuiKernel::resetModelState, this, &GuiInterface::resetModelState);
    connect(kernel_, &GuiKernel::startProcessingFile, this, &GuiInterface::startProcessingFile);
    connect(kernel_, &GuiKernel::modelChanged, this, &GuiInterface::modelChanged);
    connect(kernel_, &GuiKernel::projectChanged, this, &GuiInterface::projectChanged);
    textIO_ = new GuiTextIO(program_, this);
    connect(textIO_, &GuiTextIO::processingSignal, this, &GuiInterface::processingSignal, Qt::QueuedConnection);
    communication_ = new GuiKernelCommunication(this, program_);
    // Direct, so the flush runs in the emitting thread and is finished when the emit returns.
    connect(communication_, &GuiKernelCommunication::flush, textIO_, &GuiTextIO::flushOutput, Qt::DirectConnection);
    // Direct: the error must be the command's before the engine asks for its next line, which
    // completes the command (setLastError takes the device's lock).
    connect(communication_, &GuiKernelCommunication::errorSignal, textIO_, &GuiTextIO::setLastError,
            Qt::DirectConnection);
    connect(communication_, &GuiKernelCommunication::errorSignal, this, &GuiInterface::errorNotice);
    pollster_ = new GuiPollster(this, program_);
    // The handler installed before is kept, so that the destructor can put it back.
    previousCommands_ = ConsoleCommands::install(this);
}

GuiInterface::~GuiInterface() {
    // Restores the earlier handler only while this object is still the installed one; a handler
    // installed later stays in place.
    if (ConsoleCommands::instance() == this) ConsoleCommands::install(previousCommands_);
    if (kernel_ != nullptr) {
        kernel_->shutdown(QString());
        // An engine still busy after the shutdown's ten seconds refers to the objects deleted
        // below: they go only once it has stopped (program access is done, so its next quit
        // check ends it).
        kernel_->wait();
    }
    // The helpers were given the program object, so it goes last. Each pointer is set to null
    // after its delete, so a call that arrives during the teardown meets the null tests of the
    // methods below.
    delete pollster_;
    pollster_ = nullptr;
    delete communication_;
    communication_ = nullptr;
    delete textIO_;
    textIO_ = nullptr;
    delete kernel_;
    kernel_ = nullptr;
    delete program_;
    program_ = nullptr;
    // A newer interface may have taken over the pointer; it is then left alone.
    if (instance_ == this) instance_ = nullptr;
}

// Without a text device the command is dropped, and the receiver's slot is not called from here.
void GuiInterface::pushCommandImp(const QString& s, QObject* obj, const char* slot, quintptr id) {
    if (textIO_ != nullptr) textIO_->pushCommand(s, obj, slot, id);
}

// The text "Invalid" stands for an answer when there is no device to send the command to.
QString GuiInterface::sendCommandImp(const QString& s) {
    return textIO_ != nullptr ? textIO_->sendCommand(s) : QStringLiteral("Invalid");
}

// The words are joined by single spaces with nothing quoted: "open" and "a b" become the text open
// a b. A word that must stay whole has to be quoted by the caller.
void GuiInterface::pushCommand(const QStringList& words) {
    if (textIO_ != nullptr) textIO_->pushCommand(words.join(QLatin1Char(' ')));
}

QString GuiInterface::sendCommand(const QStringList& words) {
    return textIO_ != nullptr ? textIO_->sendCommand(words.join(QLatin1Char(' '))) : QStringLiteral("Invalid");
}

void GuiInterface::paginationResponse(bool aborted) {
    if (textIO_ != nullptr) textIO_->paginationResponse(aborted);
}

void GuiInterface::shutdown(QString error) {
    if (kernel_ != nullptr) kernel_->shutdown(error);
}

void GuiInterface::addDocumentation(QString reference, QStringList list) {
    if (kernel_ != nullptr) kernel_->addDocumentation(reference, list);
}

void GuiInterface::addDocumentation(QString filename) {
    if (kernel_ != nullptr) kernel_->addDocumentation(filename);
}

// ---- Statics ----

int GuiInterface::startKernel(int priority) {
    // A missing kernel and a refused start both give 0. The priority is cast without a check, so
    // it must be a QThread::Priority value.
    if (instance_ == nullptr || instance_->kernel_ == nullptr) return 0;
    return instance_->kernel_->startKernel(static_cast<QThread::Priority>(priority)) ? 1 : 0;
}

int GuiInterface::startKernelProcessing(const QStringList& arguments) {
    if (instance_ == nullptr || instance_->kernel_ == nullptr) return 0;
    return instance_->kernel_->startKernelProcessing(arguments) ? 1 : 0;
}

int GuiInterface::initializeKernel() {
    if (instance_ == nullptr || instance_->kernel_ == nullptr) return 0;
    // Hands the kernel the three helpers made in the constructor, so an interface must exist
    // before this call can succeed.
    return instance_->kernel_->initializeKernel(instance_->textIO_, instance_->communication_, instance_->pollster_)
               ? 1
               : 0;
}

bool GuiInterface::isProcessing() {
    return instance_ != nullptr && instance_->textIO_ != nullptr && instance_->textIO_->isProcessing();
}

void GuiInterface::disableWhileProcessing(QWidget* widget) {
    if (instance_ == nullptr || widget == nullptr) return;
    // The present state is set by hand because the signal tells only of later changes: a widget
    // made in the middle of a command would otherwise stay enabled. Qt drops the connection when
    // the widget is destroyed.
    widget->setDisabled(isProcessing());
    connect(instance_, &GuiInterface::processingSignal, widget, &QWidget::setDisabled);
}

void GuiInterface::disableActionWhileProcessing(QAction* action) {
    if (instance_ == nullptr || action == nullptr) return;
    action->setEnabled(!isProcessing());
    // The signal carries true while processing, hence setDisabled here against the negated
    // setEnabled above.
    connect(instance_, &GuiInterface::processingSignal, action, &QAction::setDisabled);
}

// Wraps the text in double quotes and doubles each backslash: a\b comes out as "a\\b", quotes
// included.
QString GuiInterface::quoted(const QString& text) {
    QString out(QLatin1Char('"'));
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString GuiInterface::engineBranch() {
    return instance_ != nullptr && instance_->kernel_ != nullptr ? instance_->kernel_->branch() : QString();
}

// Without a kernel the prefix is empty and the suffix comes back alone.
QString GuiInterface::fileExtension(const QString& suffix) { return extensionPrefix() + suffix; }

QString GuiInterface::extensionPrefix() {
    return instance_ != nullptr && instance_->kernel_ != nullptr ? instance_->kernel_->extensionPrefix() : QString();
}

QString GuiInterface::registryString() {
    return instance_ != nullptr && instance_->kernel_ != nullptr ? instance_->kernel_->registryString() : QString();
}

// Zero means that no kernel could be asked, unless the kernel itself reports zero.
unsigned GuiInterface::updateInterval() {
    return instance_ != nullptr && instance_->kernel_ != nullptr ? instance_->kernel_->updateInterval() : 0;
}

// Each of the three suffixes is listed with the kernel's prefix and without it. When the prefix is
// empty, both forms are built on the same suffix.
QStringList GuiInterface::fileFilters() {
    const QString prefix = extensionPrefix();
    const QString pattern = QStringLiteral("*.%1");
    return {kavoro::build(pattern, prefix + QStringLiteral("dat")), QStringLiteral("*.dat"), QStringLiteral("*.skb"),
            kavoro::build(pattern, prefix + QStringLiteral("skb")), QStringLiteral("*.dvr"),
            kavoro::build(pattern, prefix + QStringLiteral("dvr"))};
}

// The pointer is untyped, so the caller must know the type to cast to, and must expect null when
// there is no kernel.
void* GuiInterface::kernelObject() {
    return instance_ != nullptr && instance_->kernel_ != nullptr ? instance_->kernel_->kernelObject() : nullptr;
}

} // namespace didodave
