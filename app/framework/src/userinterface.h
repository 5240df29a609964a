#pragma once
// Questions an engine on the kernel thread asks the user: each request goes to the GUI thread
// as a queued signal, the kernel thread blocks until the answer has come, and the answer is
// returned to the engine.

#include "ostrel005_64/waitcondition.h"
#include "pelmar005_64/iuserinterface.h"

#include <QMutex>
#include <QObject>
#include <QVariant>

Q_DECLARE_INTERFACE(kavoro::IUserInterface, "IUserInterface")

namespace didodave {

// The hook through which an engine takes the user interface: it offers an object of this type
// among its interfaces.
class IUserInterfaceHook {
public:
    virtual void setUserInterface(kavoro::IUserInterface* ui) = 0;

protected:
    ~IUserInterfaceHook() = default;
};

class UserInterface : public QObject, public kavoro::IUserInterface {
    Q_OBJECT
    Q_INTERFACES(kavoro::IUserInterface)
public:
    explicit UserInterface(QObject* parent = nullptr);
    ~UserInterface() override;

    static UserInterface* instance() { return instance_; }
    // Hands the user interface to the registered engine, under a claim; nothing without one.
    static void registerWithKernel();

    // Kernel thread.
    QVariant notify(const QVariant& v1, const QVariant& v2, const QVariant& v3) override;
    int messageBox(const QString& caption, const QString& text, int type) override;
    QString inputBox(const QString& message, const QString& starting) override;

signals:
    void notifySignal(QVariant, QVariant, QVariant);
    void messageBoxSignal(QString caption, QString text, uint type);
    void inputBoxSignal(QString message, QString starting);

public slots:
    void notifyAck(QVariant ret);
    void messageAck(int ret);
    void inputAck(QString s);
    virtual void messageBoxImp(QString caption, QString text, uint type);
    virtual void inputBoxImp(QString message, QString starting);

private:
    static UserInterface* instance_;
    QMutex lock_;
    // Guards the answers and the hand-over, so that an answer given before the kernel thread
    // waits is not lost.
    QMutex answerLock_;
    kavoro::WaitCondition answered_;
    bool hasAnswer_ = false;
    QVariant notifyAnswer_;
    int messageAnswer_ = 0;
    QString inputAnswer_;
};

} // namespace didodave
