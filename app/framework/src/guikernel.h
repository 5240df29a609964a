#pragma once
// The thread "KERN" on which an engine's command kernel runs beside the GUI thread.  It loads
// the engine library of the running application (by its program name and major version),
// hands the engine the GUI's console device, command channel and pollster, waits until the
// GUI has finished its own start-up, and runs the engine's input loop until the engine ends.
// Start-up is three hand-shakes (startKernel, initializeKernel, startKernelProcessing), each
// with its time limit; the engine's notices reach the GUI as queued signals of this object.

#include "ostrel005_64/waitcondition.h"

#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <utility>
#include <vector>

namespace kavoro {
class IKernelCommunication;
class IPollster;
class IProgram;
class ITextIO;
}

namespace didodave {

class GuiProgram;

class GuiKernel : public QThread {
    Q_OBJECT
public:
    // The limits of the hand-shakes' waits, in ms.  Tests shorten them.
    struct Limits {
        unsigned long guiLoad = 300000;       // GUI waits for the engine's load
        unsigned long guiInitialize = 30000;  // GUI waits for the engine's initialisation
        unsigned long guiStart = 30000;       // GUI waits for the release into the loop
        unsigned long kernelInitialize = 30000; // kernel waits for initializeKernel
        unsigned long kernelStart = 30000;    // kernel waits for startKernelProcessing
    };
    static void setLimits(const Limits& limits);
    static Limits limits();

    // The program access of the run (not owned).  From now until the kernel thread takes
    // control, the GUI may claim the engine's data at once.
    GuiKernel(QObject* parent, GuiProgram* program);
    ~GuiKernel() override;

    // Hand-shake 1: starts the thread and waits until the engine is loaded.  A load failure
    // is shown in an error box and gives false.  Throws kavoro::Exception on the time-out.
    bool startKernel(QThread::Priority priority);
    // Hand-shake 2: hands the three interfaces to the engine and waits until it is initialised.
    bool initializeKernel(kavoro::ITextIO* textIO, kavoro::IKernelCommunication* communication,
                          kavoro::IPollster* pollster);
    // Hand-shake 3: hands the arguments over and releases the kernel thread into the loop.
    bool startKernelProcessing(const QStringList& arguments);

    void addDocumentation(const QString& reference, const QStringList& list);
    void addDocumentation(const QString& fileName);

    // The engine's kernel object for the plot pages, or null.
    void* kernelObject();

    QString branch();
    QString extensionPrefix();
    QString registryString();
    unsigned updateInterval();
    bool started();
    // The first failure of the start-up; empty when none.
    QString errorText();

signals:
    void startupSignal();
    void quitSignal(QString error);
    void pushInputItem(const char* type, QString name, bool start);
    void popInputItem(const char* type, QString name);
    void saveModelState(QString name);
    void restoreModelState(QString name);
    void resetModelState();
    void startProcessingFile(QString fullPathName, QString type);
    void stopProcessingFile(QString fullPathName, QString type);
    void modelChanged(bool b);
    void projectChanged(bool b);

public slots:
    // Ends the kernel thread: shows error (unless empty), ends the program's run and waits at
    // most about 10 s, painting meanwhile.
    void shutdown(QString error);

protected:
    void run() override;

private:
    void kernelThreadLoad();
    void kernelThreadInitialize();
    // The start-up error in a box; the GUI thread.
    void reportStartupError(const QString& text);
    void runEngine();

    kavoro::IProgram* engine_ = nullptr;
    QPointer<GuiProgram> program_;
    bool started_ = false;
    QString branch_;
    QString extensionPrefix_;
    QString registryString_;
    QStringList arguments_;
    unsigned updateInterval_ = 0;
    kavoro::WaitCondition guiStep_;
    kavoro::WaitCondition kernelStep_;
    QMutex mutex_;
    QString errorText_;
    // Documentation given before the engine was loaded, handed to it once it is.
    std::vector<std::pair<QString, QStringList>> pendingDocuments_;
    kavoro::ITextIO* textIO_ = nullptr;
    kavoro::IKernelCommunication* kernelCommunication_ = nullptr;
    kavoro::IPollster* pollster_ = nullptr;
};

} // namespace didodave
