#include "mainwindow.h"

#include "guimodule.h"

#include <QDockWidget>

namespace didodave {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

MainWindow::~MainWindow() {
    // Modules that are the window's children die after it: they must not reach back.
    for (GuiModule* module : findChildren<GuiModule*>()) module->window_ = nullptr;
    for (GuiModule* module : modules_) module->window_ = nullptr;
}

void MainWindow::registerModule(GuiModule* module) {
    if (module != nullptr && !modules_.contains(module)) modules_.append(module);
}

void MainWindow::unregisterModule(GuiModule* module) { modules_.removeAll(module); }

void MainWindow::applyWindowTitle() { setWindowTitle(generateWindowTitle()); }

void MainWindow::addDockWidget(QDockWidget* dock, QDockWidget* tabifyWith, Qt::DockWidgetArea area) {
    if (dock == nullptr) return;
    if (tabifyWith != nullptr) {
        QMainWindow::addDockWidget(dockWidgetArea(tabifyWith), dock);
        tabifyDockWidget(tabifyWith, dock);
    } else {
        QMainWindow::addDockWidget(area, dock);
    }
}

} // namespace didodave
