#pragma once
// Base of the desktop program's main window: the registered GUI modules in registration order,
// the window title built by a virtual operation, the window's modified state, and the file
// types that the Open Item command opens, each through the receiver that registered it.

#include <QByteArray>
#include <QMainWindow>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace didodave {

class GuiModule;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Adds a module at the end of the module list (once; the window does not own it).
    void registerModule(GuiModule* module);
    // Removes a module (called by a module that is being destroyed).
    void unregisterModule(GuiModule* module);
    // The registered modules in registration order.
    const QList<GuiModule*>& getModuleList() const { return modules_; }

    // Sets the window title from generateWindowTitle.
    void applyWindowTitle();
    // The title; the base contributes the modified marker that Qt replaces by "*" while the
    // window is modified.
    virtual QString generateWindowTitle() { return QStringLiteral("[*]"); }

    // Marks the window modified or unmodified.
    virtual void setModified(bool modified) { setWindowModified(modified); }

    // A file type of the Open Item command: its name, its file-name patterns separated by
    // blanks ("*.plt") and the receiver's slot or invokable method that opens a file by path.
    struct OpenHandler {
        QString name;
        QString filter;
        QPointer<QObject> receiver;
        QByteArray member;
    };
    // Adds a file type; the first registered type whose patterns match a file opens it.
    void registerOpen(const QString& name, const QString& filter, QObject* receiver, const char* member);
    const QList<OpenHandler>& openHandlers() const { return openHandlers_; }
    // The Open Item command: asks for files and opens each through its type's receiver.
    virtual void openItems();
    // Asks for the files to open (one filter per registered type, then all files); empty when
    // the user cancelled.
    virtual QStringList createFileOpenItemDialog();
    // Opens one file through the first type that matches its name; false (after a warning)
    // when no registered type matches or its receiver is gone.
    bool openItem(const QString& path);

    // Places dock beside tabifyWith (tabbed with it), or in the left area when there is none.
    // Adds a dock in the given area, or as a tab beside another dock (in that dock's area).
    virtual void addDockWidget(QDockWidget* dock, QDockWidget* tabifyWith,
                               Qt::DockWidgetArea area = Qt::LeftDockWidgetArea);

public slots:
    // Pass a module's file events on to whoever follows the window's files: a file of the
    // given type (the module's own word: "Plot", "Save") opened or saved, closed, changed
    // without being saved, or renamed.
    void sendFileOpenedSignal(const QString& path, const QString& type, const QVariant& data = QVariant());
    void sendFileClosedSignal(const QString& path, const QString& type, const QVariant& data = QVariant());
    void sendFileModifiedSignal(const QString& path, const QString& type, const QVariant& data = QVariant());
    void sendFileRenamedSignal(const QString& oldPath, const QString& newPath, const QString& type);

signals:
    void fileOpened(const QString& path, const QString& type, const QVariant& data);
    void fileClosed(const QString& path, const QString& type, const QVariant& data);
    void fileModified(const QString& path, const QString& type, const QVariant& data);
    void fileRenamed(const QString& oldPath, const QString& newPath, const QString& type);

private:
    QList<GuiModule*> modules_;  // borrowed
    QList<OpenHandler> openHandlers_;
};

} // namespace didodave
