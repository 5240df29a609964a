#include "guikernelcommunication.h"

#include "bridgelock.h"
#include "guiprogram.h"
#include "kavoroapplication.h"

#include "plendor005_64/programaccess.h"

#include <QCoreApplication>
#include <QMetaMethod>

namespace didodave {

namespace {

constexpr const char* kChannelSource = "src\\guikernelcomm";
unsigned long plotCommandLimit = 300000;

} // namespace

void GuiKernelCommunication::setPlotCommandLimit(unsigned long ms) { plotCommandLimit = ms; }

GuiKernelCommunication::GuiKernelCommunication(QObject* parent, GuiProgram* program)
    : QObject(parent), program_(program) {}

GuiKernelCommunication::~GuiKernelCommunication() { condition_.unblock(); }

void GuiKernelCommunication::checkQuit() {
    if (program_ != nullptr) program_->checkQuit();
}

void GuiKernelCommunication::information(const QString& text) {
    AllowAccess window;
    emit flush();
    emit informationSignal(text);
}

void GuiKernelCommunication::warning(const QString& text) {
    AllowAccess window;
    emit flush();
    emit warningSignal(text);
}

void GuiKernelCommunication::error(const QString& text, int line, const QString& file, bool expected) {
    AllowAccess window;
    emit flush();
    emit errorSignal(text, line, file, expected);
}

void GuiKernelCommunication::progress(int percent, const QString& text) {
    AllowAccess window;
    emit flush();
    emit progressSignal(percent, text);
}

void GuiKernelCommunication::waitNotice(bool show, const QString& text) {
    AllowAccess window;
    emit flush();
    emit waitNoticeSignal(show, text);
}

Qt::Key GuiKernelCommunication::getKey() {
    AllowAccess window;
    BridgeLock lock(mutex_, __LINE__, kChannelSource);
    checkQuit();
    emit flush();
    emit getKeySignal();
    waitState_ = 2;
    condition_.wait(&mutex_);
    checkQuit();
    waitState_ = 0;
    return static_cast<Qt::Key>(key_);
}

bool GuiKernelCommunication::interruptRequested() {
    AllowAccess window;
    return program_ != nullptr && program_->interruptRequested();
}

unsigned GuiKernelCommunication::prompt(const QString& message, const QStringList& options, const QStringList& keys,
                                        unsigned ok, unsigned cancel) {
    AllowAccess window;
    BridgeLock lock(mutex_, __LINE__, kChannelSource);
    checkQuit();
    emit flush();
    emit promptSignal(message, options.join(QLatin1Char(',')), keys.join(QString()), ok, cancel);
    waitState_ = 3;
    condition_.wait(&mutex_);
    checkQuit();
    waitState_ = 0;
    return promptAnswer_;
}

void GuiKernelCommunication::command(IParse& parse, int kind) {
    AllowAccess window;
    BridgeLock lock(mutex_, __LINE__, kChannelSource);
    if ((kind == 0 ? guiReceivers_ : plotReceivers_) == 0) return;
    commandSerial_ = ++nextSerial_;
    QCoreApplication::postEvent(this, new KernelCommandEvent(&parse, kind, commandSerial_));
    waitState_ = kind == 0 ? 6 : 7;
    const bool woken = condition_.wait(&mutex_, kind == 0 ? ULONG_MAX : plotCommandLimit);
    commandSerial_ = 0;
    if (!woken)
        throw kavoro::Exception(kind == 0 ? QStringLiteral("30 second timeout waiting for GUI command to process!")
                                          : QStringLiteral("5 minute timeout waiting for PLOT command to process!"));
    checkQuit();
    waitState_ = 0;
    if (!errorText_.isEmpty()) {
        const QString text = errorText_;
        errorText_.clear();
        throw kavoro::Exception(QStringLiteral("%1"), text);
    }
}

int GuiKernelCommunication::majorVersionNumber() {
    const KavoroApplication* app = KavoroApplication::instance();
    return app != nullptr ? app->majorVersion() : 0;
}

int GuiKernelCommunication::minorVersionNumber() {
    const KavoroApplication* app = KavoroApplication::instance();
    return app != nullptr ? app->minorVersion() : 0;
}

QString GuiKernelCommunication::versionText() {
    const KavoroApplication* app = KavoroApplication::instance();
    return app != nullptr ? app->versionString() : QString();
}

void GuiKernelCommunication::returnKey(Qt::Key key) {
    BridgeLock lock(mutex_, __LINE__, kChannelSource);
    key_ = key;
    if (waitState_ == 2) condition_.wakeOne();
}

void GuiKernelCommunication::returnPrompt(uint prompt) {
    BridgeLock lock(mutex_, __LINE__, kChannelSource);
    promptAnswer_ = prompt;
    if (waitState_ == 3) condition_.wakeOne();
}

void GuiKernelCommunication::returnError(QString s) {
    BridgeLock lock(mutex_, __LINE__, kChannelSource);
    errorText_ = s;
    if (waitState_ >= 4 && waitState_ <= 7) condition_.wakeOne();
}

void GuiKernelCommunication::doneSlot() { condition_.unblock(); }

void GuiKernelCommunication::customEvent(QEvent* event) {
    if (event->type() != KernelCommandEvent::kType) return;
    auto* e = static_cast<KernelCommandEvent*>(event);
    {
        // A command whose wait has ended (time-out, shutdown) is not run: its parse object
        // may be gone.
        BridgeLock lock(mutex_, __LINE__, kChannelSource);
        if (e->serial != commandSerial_) return;
    }
    QString error;
    try {
        if (e->kind == 0) emit guiCommandSignal(e->parse);
        else if (e->kind == 1) emit plotCommandSignal(e->parse);
    } catch (const std::exception& x) {
        error = QString::fromUtf8(x.what());
        if (error.isEmpty()) error = QStringLiteral("Unknown exception");
    } catch (...) {
        error = QStringLiteral("Unknown exception");
    }
    returnError(error);
}

void GuiKernelCommunication::connectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&GuiKernelCommunication::guiCommandSignal)) {
        BridgeLock lock(mutex_, __LINE__, kChannelSource);
        ++guiReceivers_;
    } else if (signal == QMetaMethod::fromSignal(&GuiKernelCommunication::plotCommandSignal)) {
        BridgeLock lock(mutex_, __LINE__, kChannelSource);
        ++plotReceivers_;
    }
}

void GuiKernelCommunication::disconnectNotify(const QMetaMethod& signal) {
    if (signal == QMetaMethod::fromSignal(&GuiKernelCommunication::guiCommandSignal)) {
        BridgeLock lock(mutex_, __LINE__, kChannelSource);
        --guiReceivers_;
    } else if (signal == QMetaMethod::fromSignal(&GuiKernelCommunication::plotCommandSignal)) {
        BridgeLock lock(mutex_, __LINE__, kChannelSource);
        --plotReceivers_;
    }
}

} // namespace didodave
