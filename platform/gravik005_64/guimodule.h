#pragma once
// A GUI module of the main window (the plot module, for instance): it owns pages, keeps part of
// a project and of a layout, and reports its changes to the window.  Every operation has a
// default that holds nothing, so a module overrides only what it keeps.

#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class QDataStream;

namespace didodave {

class MainWindow;

// One open file of a module or of the project.
struct OpenFileEntry {
    QString path;
    QString type;
    int state = 0;
    QVariant data;
};
using OpenFileMap = QMultiMap<QString, OpenFileEntry>;

class GuiModule : public QObject {
    Q_OBJECT
public:
    // window is borrowed; the module reports its modified state to it.
    GuiModule(const QString& name, MainWindow* window);
    ~GuiModule() override;

    // The key under which the window stores the module's part of a project.
    virtual QString name() const { return name_; }
    // Closes the module's part of the project.
    virtual void closeProject() {}
    // Writes and reads the module's part of a project (at the stream's position).
    virtual void saveProjectState(QDataStream& stream, bool interactive) {}
    virtual void restoreProjectState(QDataStream& stream) {}
    // Writes and reads the module's part of a layout.
    virtual void saveLayout(QDataStream& stream) {}
    virtual void restoreLayout(QDataStream& stream) {}
    // Arranges the module's pages after a layout preset.
    virtual void applyLayoutPreset(int preset) {}
    // Takes the arguments it handles; returns the rest in order.
    virtual QStringList processArguments(const QStringList& arguments) { return arguments; }
    // Saves every page the module holds.
    virtual void saveAllItems() {}
    // The files the module has open.
    virtual OpenFileMap openFiles() const { return {}; }

    // Marks the module changed or unchanged; the window's modified state follows.
    void setModified(bool modified);
    bool isModified() const { return modified_; }

    MainWindow* window() const { return window_; }

private:
    friend class MainWindow;

    QString name_;
    MainWindow* window_;  // borrowed; cleared when the window goes first
    bool modified_ = false;
};

} // namespace didodave
