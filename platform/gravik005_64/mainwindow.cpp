#include "mainwindow.h"

#include "application.h"
#include "dialogservice.h"
#include "guimodule.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMetaObject>

#include <memory>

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
    // A dock shown from its entry (the Windows menu's, the tool bars' context menu's) comes to
    // the front of the tabs it shares its place with; the entry of a dock open behind another
    // tab, which the user cannot see, brings it forward instead of closing it.  The entry says
    // that it was toggled before the dock follows it.
    if (!dock->property("raisedWhenShown").toBool()) {
        dock->setProperty("raisedWhenShown", true);
        auto behind = std::make_shared<bool>(false);
        connect(dock->toggleViewAction(), &QAction::toggled, dock, [dock, behind](bool on) {
            // A tab behind another is moved out of the window's sight, not hidden.
            *behind = !on && dock->isVisible() && !dock->isFloating() && dock->visibleRegion().isEmpty() &&
                      dock->window()->isVisible();
        });
        connect(dock->toggleViewAction(), &QAction::triggered, dock, [dock, behind](bool shown) {
            if (shown || *behind) {
                dock->show();
                dock->raise();
            }
            *behind = false;
        });
    }
    if (tabifyWith != nullptr) {
        QMainWindow::addDockWidget(dockWidgetArea(tabifyWith), dock);
        tabifyDockWidget(tabifyWith, dock);
    } else {
        QMainWindow::addDockWidget(area, dock);
    }
}

void MainWindow::registerOpen(const QString& name, const QString& filter, QObject* receiver, const char* member) {
    if (receiver == nullptr || member == nullptr) return;
    openHandlers_.append({name, filter, receiver, QByteArray(member)});
}

QStringList MainWindow::createFileOpenItemDialog() {
    QStringList filters;
    for (const OpenHandler& h : openHandlers_) filters << QStringLiteral("%1 (%2)").arg(h.name, h.filter);
    filters << QStringLiteral("All Files (*)");
    return DialogService::instance().openFileNames(this, QStringLiteral("Open Item"), QDir::currentPath(),
                                                   filters.join(QStringLiteral(";;")));
}

void MainWindow::openItems() {
    for (const QString& path : createFileOpenItemDialog()) openItem(path);
}

bool MainWindow::openItem(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    for (const OpenHandler& h : openHandlers_) {
        if (!QDir::match(h.filter.split(QLatin1Char(' '), Qt::SkipEmptyParts), name)) continue;
        if (h.receiver != nullptr &&
            QMetaObject::invokeMethod(h.receiver.data(), h.member.constData(), Qt::DirectConnection, Q_ARG(QString, path)))
            return true;
        warning(this, Application::getDialogTitle(),
                QStringLiteral("Unable to open %1: the %2 reader is no longer available.").arg(path, h.name));
        return false;
    }
    warning(this, Application::getDialogTitle(),
            QStringLiteral("Unable to open %1: it is not of a file type that can be opened as an item.").arg(path));
    return false;
}

void MainWindow::sendFileOpenedSignal(const QString& path, const QString& type, const QVariant& data) {
    emit fileOpened(path, type, data);
}

void MainWindow::sendFileClosedSignal(const QString& path, const QString& type, const QVariant& data) {
    emit fileClosed(path, type, data);
}

void MainWindow::sendFileModifiedSignal(const QString& path, const QString& type, const QVariant& data) {
    emit fileModified(path, type, data);
}

void MainWindow::sendFileRenamedSignal(const QString& oldPath, const QString& newPath, const QString& type) {
    emit fileRenamed(oldPath, newPath, type);
}

} // namespace didodave
