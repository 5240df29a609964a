#pragma once
// Base of the desktop program's main window: the registered GUI modules in registration order,
// the window title built by a virtual operation, and the window's modified state.

#include <QMainWindow>
#include <QList>
#include <QString>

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
    void setModified(bool modified) { setWindowModified(modified); }

    // Places dock beside tabifyWith (tabbed with it), or in the left area when there is none.
    // Adds a dock in the given area, or as a tab beside another dock (in that dock's area).
    virtual void addDockWidget(QDockWidget* dock, QDockWidget* tabifyWith,
                               Qt::DockWidgetArea area = Qt::LeftDockWidgetArea);

private:
    QList<GuiModule*> modules_;  // borrowed
};

} // namespace didodave
