/*
 * Carries a question to the GUI thread and blocks the asking thread until it is answered. The
 * question methods go through request(), which emits a signal and sleeps on answered_; the
 * matching Ack slot stores the answer, sets hasAnswer_ and wakes it. Message and input boxes are
 * answered here by the Imp slots, while a notification needs the receiver of notifySignal to call
 * notifyAck. The three kinds share one flag and one condition, so lock_ admits one question at a
 * time.
 */
#include "userinterface.h"

#include "bridgelock.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "pelmar005_64/iprogram.h"
#include "plendor005_64/programaccess.h"

#include <QInputDialog>
#include <QLineEdit>

namespace didodave {

namespace {

QWidget* centerWidget() {
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    return app != nullptr ? app->getCenterWidget() : nullptr;
}

} // namespace

UserInterface* UserInterface::instance_ = nullptr;

UserInterface::UserInterface(QObject* parent) : QObject(parent) {
    instance_ = this;
    // Queued, so that the emit in request() returns at once; a direct call would reach messageAck
    // in the asking thread, which already holds answerLock_.
    connect(this, &UserInterface::messageBoxSignal, this, &UserInterface::messageBoxImp, Qt::QueuedConnection);
    connect(this, &UserInterface::inputBoxSignal, this, &UserInterface::inputBoxImp, Qt::QueuedConnection);
}

UserInterface::~UserInterface() {
    answered_.unblock();
    // A newer object may have taken over instance_, which must then stay set.
    if (instance_ == this) instance_ = nullptr;
}

namespace {

// Runs one request: signal, wait for the answer, take it.
template <typename Emit, typename Take>
auto request(QMutex& lock, QMutex& answerLock, kavoro::WaitCondition& answered, bool& hasAnswer, Emit emitSignal,
             Take take) {
    BridgeLock held(lock, __LINE__, __FILE__);
    // Held from before the flag is cleared until wait() gives it up, so an early Ack can neither
    // have its flag reset nor its wake-up missed.
    BridgeLock answer(answerLock, __LINE__, __FILE__);
    hasAnswer = false;
    emitSignal();
    // The flag is tested again after each wake-up; a false return from wait() also ends the loop.
    while (!hasAnswer && answered.wait(&answerLock)) {
    }
    return take();
}

} // namespace

QVariant UserInterface::notify(const QVariant& v1, const QVariant& v2, const QVariant& v3) {
    return request(
        lock_, answerLock_, answered_, hasAnswer_, [&] { emit notifySignal(v1, v2, v3); },
        [&] { return notifyAnswer_; });
}

int UserInterface::messageBox(const QString& caption, const QString& text, int type) {
    return request(
        lock_, answerLock_, answered_, hasAnswer_,
        [&] { emit messageBoxSignal(caption, text, static_cast<uint>(type)); }, [&] { return messageAnswer_; });
}

QString UserInterface::inputBox(const QString& message, const QString& starting) {
    return request(
        lock_, answerLock_, answered_, hasAnswer_, [&] { emit inputBoxSignal(message, starting); },
        [&] { return inputAnswer_; });
}

void UserInterface::notifyAck(QVariant ret) {
    BridgeLock lock(answerLock_, __LINE__, __FILE__);
    notifyAnswer_ = ret;
    hasAnswer_ = true;
    answered_.wakeOne();
}

void UserInterface::messageAck(int ret) {
    BridgeLock lock(answerLock_, __LINE__, __FILE__);
    messageAnswer_ = ret;
    hasAnswer_ = true;
    answered_.wakeOne();
}

void UserInterface::inputAck(QString s) {
    BridgeLock lock(answerLock_, __LINE__, __FILE__);
    inputAnswer_ = s;
    hasAnswer_ = true;
    answered_.wakeOne();
}

// The answer is the button's index in texts, not a QMessageBox code: for type 4, Yes is 0 and No
// is 1.
void UserInterface::messageBoxImp(QString caption, QString text, uint type) {
    QStringList texts;
    int defaultButton = 0;
    int escapeButton = 0;
    switch (type) {
    case 0:
        texts = {QStringLiteral("Abort"), QStringLiteral("Retry"), QStringLiteral("Ignore")};
        defaultButton = 1;
        escapeButton = 2;
        break;
    case 2:
    case 3:
        texts = {QStringLiteral("Retry"), QStringLiteral("Cancel")};
        escapeButton = 1;
        break;
    case 4:
        texts = {QStringLiteral("Yes"), QStringLiteral("No")};
        escapeButton = 1;
        break;
    case 5:
        texts = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
        escapeButton = 2;
        break;
    default:
        texts = {QStringLiteral("OK")};
        break;
    }
    QList<QPair<QString, QMessageBox::ButtonRole>> buttons;
    for (int i = 0; i < texts.size(); ++i)
        buttons.append({texts.at(i), i == escapeButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole});
    QWidget* parent = centerWidget();
    const int chosen =
        DialogService::instance().choose(QMessageBox::Warning, parent, caption, text, buttons, defaultButton);
    // A negative result becomes the escape button, so for type 5 it is answered as 2, Cancel.
    messageAck(chosen < 0 ? escapeButton : chosen);
}

void UserInterface::inputBoxImp(QString message, QString starting) {
    QWidget* parent = centerWidget();
    // Without an ok flag, cancelling gives an empty string, just like accepting an empty field.
    const QString text =
        QInputDialog::getText(parent, Application::getDialogTitle(), message, QLineEdit::Normal, starting);
    inputAck(text);
}

void UserInterface::registerWithKernel() {
    if (instance_ == nullptr) return;
    // The claim precedes the program lookup and lasts until the function returns, so it covers
    // setUserInterface too.
    ClaimProgram claim(-1);
    ProgramAccess* access = ProgramAccess::instance();
    if (!claim.claimed() || access == nullptr || access->program() == nullptr) return;
    if (auto* hook = access->program()->find<IUserInterfaceHook>()) hook->setUserInterface(instance_);
}

} // namespace didodave
