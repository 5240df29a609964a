#pragma once
// The GUI-side facade of an engine that runs on the kernel thread: it creates and owns the
// bridge (program access, kernel thread, console device, command channel, pollster), relays
// the kernel thread's notices as its own signals, pushes and sends commands to the engine,
// and answers the static questions the whole GUI asks, with or without an engine.  Without
// an instance (this product, whose window has no engine name) every static answers as for a
// missing engine.

#include "consolecommands.h"

#include "gravik005_64/interface.h"

#include <QStringList>

class QAction;
class QWidget;

namespace didodave {

class GuiKernel;
class GuiKernelCommunication;
class GuiPollster;
class GuiProgram;
class GuiTextIO;

// It is also the console's road to the engine (ConsoleCommands) while it exists.
class GuiInterface : public Interface, public ConsoleCommands {
    Q_OBJECT
public:
    explicit GuiInterface(QObject* parent);
    // Shuts the kernel thread down (no message), then deletes the bridge.
    ~GuiInterface() override;

    // The one facade, or null.
    static GuiInterface* instance() { return instance_; }

    // ---- Statics: an engine's answers, or those for a missing engine ----
    static int startKernel(int priority);
    static int startKernelProcessing(const QStringList& arguments);
    static int initializeKernel();
    static bool isProcessing();
    // Keeps widget (action) disabled exactly while the engine processes a command.
    static void disableWhileProcessing(QWidget* widget);
    static void disableActionWhileProcessing(QAction* action);
    // text in double quotes with every backslash doubled.
    static QString quoted(const QString& text);
    static QString engineBranch();
    // The engine's file-extension prefix followed by suffix.
    static QString fileExtension(const QString& suffix);
    static QString extensionPrefix();
    static QString registryString();
    static unsigned updateInterval();
    // The data-file name patterns: dat, skb and dvr, each plain and with the engine's prefix.
    static QStringList fileFilters();
    static void* kernelObject();

    GuiKernel* kernel() const { return kernel_; }
    GuiTextIO* textIO() const { return textIO_; }
    GuiKernelCommunication* communication() const { return communication_; }
    GuiPollster* pollster() const { return pollster_; }
    GuiProgram* program() const { return program_; }

    // ConsoleCommands: a command's words joined by blanks go to the console device.
    void pushCommand(const QStringList& words) override;
    QString sendCommand(const QStringList& words) override;
    void paginationResponse(bool aborted) override;

signals:
    void quitSignal(QString error);
    void processingSignal(bool b);
    void startupSignal();
    void pushInputItem(const char* type, QString name, bool start);
    void popInputItem(const char* type, QString name);
    void saveModelState(QString name);
    void restoreModelState(QString name);
    void resetModelState();
    void startProcessingFile(QString fullPathName, QString type);
    void stopProcessingFile(QString fullPathName, QString type);
    void modelChanged(bool b);
    void projectChanged(bool b);
    void errorNotice(QString error, int line, QString file, bool expected);

public slots:
    void shutdown(QString error);
    void addDocumentation(QString reference, QStringList list);
    void addDocumentation(QString filename);

protected:
    void pushCommandImp(const QString& s, QObject* obj, const char* slot, quintptr id) override;
    QString sendCommandImp(const QString& s) override;

private:
    static GuiInterface* instance_;

    // Owned; deleted in the reverse order of the design's list.
    GuiKernel* kernel_ = nullptr;
    GuiTextIO* textIO_ = nullptr;
    GuiKernelCommunication* communication_ = nullptr;
    GuiPollster* pollster_ = nullptr;
    GuiProgram* program_ = nullptr;
    ConsoleCommands* previousCommands_ = nullptr;
};

// The version of the GUI library that the about boxes print.
int vostrelMajorVersion();
int vostrelMinorVersion();

} // namespace didodave
