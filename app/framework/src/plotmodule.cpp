#include "plotmodule.h"

#include "controlpanel.h"
#include "cutplaneobjects.h"
#include "interactivetools.h"
#include "rangedialog.h"

#include "guiinterface.h"
#include "guikernelcommunication.h"
#include "guisettings.h"
#include "iconset.h"
#include "kavoroapplication.h"
#include "optiontabs.h"
#include "kavoromainwindow.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/mainwindow.h"
#include "gravik005_64/projectpage.h"
#include "plendor005_64/plotitemchart.h"
#include "plendor005_64/programaccess.h"
#include "plendor005_64/range.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"
#include "plendor005_64/utility.h"

#include "ostrel005_64/exception.h"
#include "gravik005_64/parse.h"
#include "pelmar005_64/iparse.h"

#include <algorithm>

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QPointer>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace didodave {

PlotModule* PlotModule::global_ = nullptr;

namespace {
// The parent of the module's message boxes: the application's centre widget, when there is one.
QWidget* centerWidget() {
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    return app != nullptr ? app->getCenterWidget() : nullptr;
}
} // namespace

PlotModule::PlotModule(MainWindow* window) : GuiModule(QStringLiteral("Plot"), window) {
    global_ = this;
    if (PlotItemRegistry::global_ == nullptr) registry_ = new PlotItemRegistry(this);
    if (CutPlaneRegistry::global_ == nullptr) cutPlaneRegistry_ = new CutPlaneRegistryGui(this);
    defaultProperties_ = new PlotPageProperties(this, true);
    defaultProperties_->load();
    globalProperties_ = new GlobalPlotPageProperties(this);
    globalProperties_->load();
    if (GuiSettings::global_ == nullptr) {
        guiSettings_ = new GuiSettings(this);
        guiSettings_->load();
        // The legends show the customer titles from the next paint on.
        connect(guiSettings_, &GuiSettings::changed, this, [] {
            for (PlotPage* page : PlotPage::registry()) page->update();
        });
    }
    connect(globalProperties_, &GlobalPlotPageProperties::changed, this, [this] { setInternalModified(true); });
    if (OptionsDialogHook::global_ != nullptr)
        connect(OptionsDialogHook::global_, &OptionsDialogHook::optionsDialog, this, &PlotModule::optionsDialog);
    if (Listen::global_ == nullptr) new Listen(this);
    // The named ranges that range elements refer to.
    if (RangeList::global_ == nullptr) new RangeList(this);
    connect(Listen::global_, &Listen::cycleCompleted, this, &PlotModule::onCycleCompleted);
    // The list of plot files: a double click opens (or shows) a file, Close destroys its page.
    fileList_ = new FileListModel(QStringLiteral("Plot Files"), this);
    fileList_->setIcon(FileListModel::Saved, QIcon(QString::fromLatin1(icons::kPlotSaved)));
    fileList_->setIcon(FileListModel::Closed, QIcon(QString::fromLatin1(icons::kPlotClosed)));
    fileList_->setIcon(FileListModel::Unsaved, QIcon(QString::fromLatin1(icons::kPlotUnsaved)));
    fileList_->setIcon(FileListModel::Broken, QIcon(QString::fromLatin1(icons::kPlotBroken)));
    connect(this, &PlotModule::plotOpened, fileList_, &FileListModel::openFile);
    connect(fileList_, &FileListModel::openRequested, this, [this](const QString& path) {
        if (findPlotPage(path) == nullptr && !QFileInfo::exists(path)) {
            fileList_->closeFile(path);
            critical(centerWidget(), Application::getDialogTitle(),
                     QStringLiteral("The plot file %1 cannot be found.").arg(QDir::toNativeSeparators(path)));
            return;
        }
        open(path);
    });
    connect(fileList_, &FileListModel::closeRequested, this, qOverload<const QString&>(&PlotModule::destroy));

    const auto addAction = [this](const QString& text, const QString& tip, void (PlotModule::*slot)(),
                                  const char* normalIcon, const char* activeIcon) {
        auto* action = new QAction(icons::normalActive(normalIcon, activeIcon), text, this);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        actions_.append(action);
        return action;
    };
    addAction(QStringLiteral("New Plot"), QStringLiteral("Create New Plot."), &PlotModule::create,
              icons::kAddPlotNormal, icons::kAddPlotActive);
    addAction(QStringLiteral("Regenerate Plot"), QStringLiteral("Regenerate current plot. (F5)"),
              &PlotModule::regenerate, icons::kRegenerateNormal, icons::kRegenerateActive)
        ->setShortcut(QKeySequence(tr("F5")));
    addAction(QStringLiteral("Print Plot ..."), QStringLiteral("Print the current plot. (CTRL+P)"),
              &PlotModule::printPlot, icons::kPrintNormal, icons::kPrintActive);
    addAction(QStringLiteral("Export Bitmap ..."), QStringLiteral("Export plot as bitmap. (CTRL+I)"),
              &PlotModule::exportPlotBitmap, icons::kSaveAsBitmapNormal, icons::kSaveAsBitmapActive)
        ->setShortcut(QKeySequence(tr("CTRL+I")));
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    actions_.append(separator);
    // The mode actions and the tools' actions: exactly one of them is checked at a time.
    modeGroup_ = new QActionGroup(this);
    // An engine's plot command arrives through the bridge's PLOT channel, on the GUI thread.
    if (GuiInterface* engine = GuiInterface::instance()) {
        connect(engine->communication(), &GuiKernelCommunication::plotCommandSignal, this,
                &PlotModule::enginePlotCommand, Qt::DirectConnection);
        // Once the engine runs, it holds the plot command's help among its documents.
        connect(engine, &GuiInterface::startupSignal, this, &PlotModule::kernelStartup);
    }
}

void PlotModule::kernelStartup() {
    QStringList lines;
    if (PlotPage* page = currentPlotPage()) lines << page->commandHelp();
    lines << utility::getFileContents(QStringLiteral(":/doc/cmd_plot_gui.txt"));
    if (GuiInterface* engine = GuiInterface::instance()) engine->addDocumentation(QStringLiteral("Plot"), lines);
}

PlotModule::~PlotModule() {
    if (global_ == this) global_ = nullptr;
    defaultProperties_->store();
    globalProperties_->store();
    if (guiSettings_ != nullptr) guiSettings_->store();
}

void PlotModule::enginePlotCommand(kavoro::IParse* parse) {
    if (parse == nullptr) return;
    // The engine's tokens after "plot", as the plot command's reader splits a typed line: a
    // token that holds blanks and no quotes of its own is quoted again.
    QString line = QStringLiteral("plot");
    while (parse->isToken()) {
        QString token = parse->getToken();
        if (token.contains(QLatin1Char(' ')) && Parse::isStringCharStart(token.front()) == 0)
            token = QLatin1Char('"') + token + QLatin1Char('"');
        line += QLatin1Char(' ') + token;
        parse->increment();
    }
    Parse parser(line, parse->isInteractive());
    parser.increment();
    plotCommand(parser);
}

void PlotModule::setupModule(QMenu* newItemMenu) {
    if (newItemMenu != nullptr) {
        QAction* entry = newItemMenu->addAction(QStringLiteral("Plot File"));
        connect(entry, &QAction::triggered, this, &PlotModule::create);
    }
    if (MainWindow* mainWindow = window()) {
        QStatusBar* status = mainWindow->statusBar();
        connect(this, &PlotModule::interactiveMessageChanged, status,
                [status](const QString& message) { status->showMessage(message); });
        auto* dock = new QDockWidget(QStringLiteral("Control Panel"), mainWindow);
        dock->setObjectName(QStringLiteral("ControlPanelDock"));
        controlPanel_ = new ControlPanelEntryPlotPage(dock, true);
        dock->setWidget(controlPanel_->scrollArea());
        mainWindow->addDockWidget(dock, nullptr, Qt::RightDockWidgetArea);
        // The panel runs the whole height beside the pages, so the pages below the window's
        // centre keep their height.
        mainWindow->setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
        mainWindow->setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
        connect(controlPanel_, &ControlPanelEntryPlotPage::addPlotItem, this,
                [this](const PlotItem* prototype, uint type) { addPlotItem(prototype, type); });
        connect(controlPanel_, &ControlPanelEntryPlotPage::addCutPlane, this,
                [this](const CutPlaneObject* prototype) { addCutPlane(prototype); });
        connect(controlPanel_, &ControlPanelEntryPlotPage::addClipBox, this, [this] { addClipBox(); });
        connect(controlPanel_, &ControlPanelEntryPlotPage::editPlotItemRange, this, &PlotModule::editPlotItemRange);
    }
    const auto addMode = [this](const QString& text, const QString& tip, const char* on, const char* off) {
        auto* action = new QAction(icons::onOff(on, off), text, modeGroup_);
        action->setIconText(text);
        action->setToolTip(tip);
        action->setCheckable(true);
        actions_.append(action);
        return action;
    };
    viewModeAction_ = addMode(QStringLiteral("Update View"), QStringLiteral("View Mode - change view perspective."),
                              icons::kArrowOn, icons::kArrowOff);
    viewModeAction_->setObjectName(QStringLiteral("viewModeAction"));
    connect(viewModeAction_, &QAction::triggered, this, &PlotModule::viewModeSelected);
    manipulateModeAction_ = addMode(QStringLiteral("Manipulate"),
                                    QStringLiteral("Manipulate Mode - manipulate current selection."),
                                    icons::kPointerOn, icons::kPointerOff);
    manipulateModeAction_->setObjectName(QStringLiteral("manipulateModeAction"));
    manipulateModeAction_->setChecked(true);
    connect(manipulateModeAction_, &QAction::triggered, this, &PlotModule::manipulateModeSelected);
    // The window's Open Item command opens plot files into new pages.
    if (MainWindow* mainWindow = window())
        mainWindow->registerOpen(QStringLiteral("Plot File"), PlotPage::plotFilePatterns(), this, "open");
    // The tools first, so that the Base page's tool bar and menus offer them too.
    registerInteractiveTarget(new InteractiveTargetDistance(this, nullptr));
    registerInteractiveTarget(new InteractiveTargetPlane(this, nullptr));
    createPlotPage(1, QStringLiteral("Base"), true);
    if (ProjectPage::global_ != nullptr) ProjectPage::global_->addTab(createPlotsTab(), QStringLiteral("Plots"));
}

QWidget* PlotModule::createPlotsTab() {
    // The open pages (the Base page among them, which lives in the project and has no file of
    // its own) above the project's plot files, closed ones too.
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("PlotsTab"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Pages"), tab));
    pageList_ = new QListWidget(tab);
    pageList_->setObjectName(QStringLiteral("PlotPageList"));
    layout->addWidget(pageList_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Files"), tab));
    layout->addWidget(fileList_->getView(tab), 1);
    // A double click brings the page forward.
    connect(pageList_, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        PlotPage* page = PlotPage::registry().value(item->data(Qt::UserRole).toUInt());
        if (page == nullptr || page->dock() == nullptr) return;
        page->dock()->show();
        page->dock()->raise();
        page->setActive();
    });
    refreshPageList();
    return tab;
}

void PlotModule::refreshPageList() {
    if (pageList_ == nullptr) return;
    pageList_->clear();
    for (PlotPage* page : PlotPage::registry()) {
        auto* item = new QListWidgetItem(page->shortName(), pageList_);
        item->setData(Qt::UserRole, page->number());
        item->setToolTip(page->isBase() ? QStringLiteral("Kept in the project") : page->fileName());
    }
}

void PlotModule::registerInteractiveTarget(InteractiveTargetPlotPage* tool) {
    if (tool == nullptr) return;
    tool->setParent(this);
    tools_.append(tool);
    QAction* action = tool->createAction(modeGroup_);
    tool->setAction(action);
    actions_.append(action);
    for (PlotPage* page : PlotPage::registry()) {
        InteractiveTargetPlotPage* copy = tool->clone(page);
        copy->setAction(action);
        connect(action, &QAction::toggled, copy, &InteractiveTargetPlotPage::onTrigger);
    }
}

void PlotModule::viewModeSelected(bool checked) {
    if (!checked) return;
    for (PlotPage* page : PlotPage::registry()) page->setInteractiveTarget(nullptr, nullptr);
}

void PlotModule::manipulateModeSelected(bool checked) {
    if (!checked) return;
    for (PlotPage* page : PlotPage::registry()) page->setInteractiveTarget(page->manipulateTarget(), page->manipulateTarget());
}

PlotItem* PlotModule::addPlotItem(const PlotItem* prototype, uint) {
    PlotPage* page = currentPlotPage();
    if (prototype == nullptr || page == nullptr) return nullptr;
    PlotItem* item = prototype->safeClone(nullptr);
    if (item == nullptr) return nullptr;
    const bool first = page->plotItems().isEmpty();
    page->addPlotItem(item);
    // The first item of an empty page brings the model into view.
    if (first) page->fitViewToModel();
    return item;
}

RangeDialog* PlotModule::rangeDialog() const { return rangeDialog_; }

void PlotModule::editPlotItemRange(PlotItem* item) {
    PlotPage* page = currentPlotPage();
    if (item == nullptr || !item->usesRange() || page == nullptr) return;
    // Held while the editor is wired; a program without a framework kernel has nothing to claim.
    const ClaimProgram claim;
    if (ProgramAccess::instance() != nullptr && !claim.claimed()) return;
    const QString name = item->label().isEmpty() ? item->displayName() : item->label();
    auto* dialog = new RangeDialog(page, item->getRange(), item->getRangePlotItemData(),
                                   QStringLiteral("PlotItem ") + name, nullptr);
    if (controlPanel_ != nullptr) controlPanel_->setTopWidget(page, dialog);
    rangeDialog_ = dialog;
    connect(dialog, &RangeDialog::regenerateRequired, item, &PlotItem::requestRegeneration);
    connect(dialog, &RangeDialog::renderRequired, page, qOverload<>(&QWidget::update));
    connect(dialog, &RangeDialog::deleteDisplayTarget, page, &Display::deleteDisplayTarget);
    dialog->show();
    page->setDisplayTarget(dialog->displayTarget());
    page->update();
}

CutPlaneObject* PlotModule::addCutPlane(const CutPlaneObject* prototype) {
    PlotPage* page = currentPlotPage();
    if (prototype == nullptr || page == nullptr) return nullptr;
    CutPlaneObject* plane = prototype->clone(nullptr);
    const kavoro::Cube<double> extent = page->modelExtent();
    if (!extent.isEmpty()) plane->setOrigin(extent.centre());
    page->addCutPlane(plane);
    return plane;
}

int PlotModule::plotPageCount() { return int(PlotPage::registry().size()); }

PlotPage* PlotModule::plotPageAt(int n) {
    if (n < 0 || n >= plotPageCount()) return nullptr;
    return std::next(PlotPage::registry().begin(), n).value();
}

PlotPage* PlotModule::currentPlotPage() { return PlotPage::current(); }

PlotPage* PlotModule::basePage() const {
    for (PlotPage* page : PlotPage::registry())
        if (page->isBase()) return page;
    return nullptr;
}

QString PlotModule::newPlotFileName() const {
    const QDir dir(QDir::currentPath());
    for (int counter = 1;; ++counter) {
        const QString name = QStringLiteral("View%1.%2")
                                 .arg(counter, 3, 10, QLatin1Char('0'))
                                 .arg(PlotPage::plotFileExtension());
        const QString path = dir.absoluteFilePath(name);
        if (QFileInfo::exists(path)) continue;
        const QString base = QFileInfo(name).completeBaseName();
        if (findPlotPageByName(base) != nullptr) continue;
        return path;
    }
}

PlotPage* PlotModule::findPlotPage(const QString& path) const {
    for (PlotPage* page : PlotPage::registry())
        if (!page->isBase() && page->fileName() == path) return page;
    return nullptr;
}

PlotPage* PlotModule::findPlotPageByName(const QString& name) const {
    for (PlotPage* page : PlotPage::registry())
        if (page->shortName().compare(name, Qt::CaseInsensitive) == 0) return page;
    return nullptr;
}

PlotPage* PlotModule::findPlotPageById(quint32 number) const { return PlotPage::registry().value(number, nullptr); }

PlotPage* PlotModule::createPlotPage(quint32 number, const QString& fileName, bool base) {
    QString name = fileName;
    if (!base) {
        if (name.isEmpty()) name = newPlotFileName();
        const QString absolute = QFileInfo(name).absoluteFilePath();
        for (PlotPage* page : PlotPage::registry())
            if (!page->isBase() && page->fileName().compare(absolute, Qt::CaseInsensitive) == 0) {
                critical(centerWidget(),
                         Application::getDialogTitle(), QStringLiteral("The plot file %1 is currently open.").arg(name));
                return nullptr;
            }
    }
    // A requested number that is taken (or none) gives way to the next free number above it.
    if (base) number = 1;
    else
        for (number = qMax(number, 1u); PlotPage::registry().contains(number);) ++number;
    PlotPage* basePg = basePage();
    auto* page = new PlotPage(number, name, base);
    MainWindow* mainWindow = window();
    if (mainWindow != nullptr) {
        auto* dock = new KavoroDockWidget(page->shortName(), mainWindow);
        dock->setObjectName(QStringLiteral("PlotDock%1").arg(page->number()));
        dock->setPage(page, page);
        page->setDock(dock);
        if (auto* window = qobject_cast<KavoroMainWindow*>(mainWindow))
            connect(page, &PlotPage::hasBeenActivated, window, [window](PlotPage* p) { window->onPageActivated(p); });
        // The pages share one dock area below the window's centre, beside the docks on the left;
        // the first page's dock starts at two thirds of the window's height, not its minimum.
        mainWindow->addDockWidget(dock, basePg != nullptr ? basePg->dock() : nullptr, Qt::BottomDockWidgetArea);
        if (basePg == nullptr)
            mainWindow->resizeDocks({dock}, {qMax(240, mainWindow->height() * 2 / 3)}, Qt::Vertical);
        connect(page, &PlotPage::shortNameChanged, dock, &QDockWidget::setWindowTitle);
        dock->show();
        dock->raise();
    }
    if (controlPanel_ != nullptr) controlPanel_->addPage(page);
    // The page starts in the checked mode: the view's own drag, its manipulation target or a tool.
    if (manipulateModeAction_ != nullptr && manipulateModeAction_->isChecked())
        page->setInteractiveTarget(page->manipulateTarget(), page->manipulateTarget());
    for (InteractiveTargetPlotPage* tool : tools_) {
        InteractiveTargetPlotPage* copy = tool->clone(page);
        copy->setAction(tool->action());
        connect(tool->action(), &QAction::toggled, copy, &InteractiveTargetPlotPage::onTrigger);
        if (tool->action()->isChecked()) copy->onTrigger(true);
    }
    connect(page, &PlotPage::modifiedChanged, this, [this] { onModifyChanged(); });
    connect(page, &Display::interactiveMessage, this,
            [this](const QStringList& lines) { emit interactiveMessageChanged(lines.join(QLatin1Char(' '))); });
    // The Base page is never modified itself: its contents belong to the project, which
    // changes with them.
    if (base) {
        connect(page, &Display::contentsChanged, this, [this] { setInternalModified(true); });
        connect(&page->properties(), &PlotPageProperties::changed, this, [this] { setInternalModified(true); });
    }
    // A page that goes, or leaves its file for another, closes that file in the list.
    connect(page, &PlotPage::aboutToClose, fileList_, &FileListModel::closeFile);
    // The list of plot files follows the page's file: a renamed or saved-as page keeps its
    // place in it under its new name.
    connect(page, &PlotPage::modified, fileList_, &FileListModel::fileHasBeenModified);
    connect(page, &PlotPage::saved, fileList_, &FileListModel::fileHasBeenSaved);
    connect(page, &PlotPage::nameChanged, this, [this](const QString& oldPath, const QString& newPath) {
        if (fileList_->find(oldPath) < 0) return;
        fileList_->fileHasBeenRenamed(oldPath, newPath);
        setInternalModified(true);
    });
    connect(page, &PlotPage::requestActionList, this, [this](QList<QAction*>* list) { list->append(actions_); });
    connect(&page->properties(), &PlotPageProperties::movieActiveChanged, this, &PlotModule::onMovieChanged);
    // The Plots tab lists the page by its name until it goes.
    connect(page, &PlotPage::shortNameChanged, this, &PlotModule::refreshPageList);
    connect(page, &PlotPage::nameChanged, this, &PlotModule::refreshPageList);
    connect(page, &QObject::destroyed, this, &PlotModule::refreshPageList);
    refreshPageList();
    // A chart the user sends onto a page of its own goes there once the edit is over.
    connect(page, &Display::plotItemsChanged, this, [this, page] { watchChartPlaces(page); });
    page->setActive();
    // The page whose tab comes to the front in place of the current page becomes the current
    // one: the control panel shows it, the picture export writes it and new items go to it.
    // Whichever of the two pages hears of the change first, the page in front ends current.
    // Made last, so that the control panel knows the page before it can become current.
    if (page->dock() != nullptr && mainWindow != nullptr) {
        connect(page->dock(), &QDockWidget::visibilityChanged, page, [this, page, mainWindow](bool visible) {
            if (restoring_) return;
            PlotPage* current = PlotPage::current();
            if (!visible) {
                // Looked at once the change is over: a page being made is known to the control
                // panel by then, and a page made current meanwhile stays so.
                if (current != page) return;
                QTimer::singleShot(0, page, [this, page, mainWindow] {
                    if (restoring_ || PlotPage::current() != page || page->dock() == nullptr || page->dock()->isVisible())
                        return;
                    for (QDockWidget* other : mainWindow->tabifiedDockWidgets(page->dock()))
                        for (PlotPage* shown : PlotPage::registry())
                            if (shown != page && shown->dock() == other && other->isVisible()) {
                                shown->setActive();
                                return;
                            }
                });
                return;
            }
            if (current == page) return;
            if (current == nullptr || !current->isVisible() || current->dock() == nullptr ||
                mainWindow->tabifiedDockWidgets(page->dock()).contains(current->dock()))
                page->setActive();
        });
    }
    emit pageCreated(page);
    if (!base && !fileName.isEmpty()) {
        page->save();
        fileOpened(page->fileName());
    }
    if (!base) setInternalModified(true);
    return page;
}

void PlotModule::fileOpened(const QString& path) {
    // The list of plot files takes it as open through the signal.
    emit plotOpened(path);
}

void PlotModule::destroyPlotPage(PlotPage* page) {
    if (page == nullptr || page->isBase()) return;
    if (page->dock() != nullptr) page->dock()->deleteLater();
    else page->deleteLater();
    setInternalModified(true);
}

void PlotModule::create() { createPlotPage(0, newPlotFileName(), false); }

void PlotModule::watchChartPlaces(PlotPage* page) {
    static const char* const kWatched = "placeWatched";
    for (PlotItem* item : page->plotItems()) {
        auto* chart = dynamic_cast<PlotItemChart*>(item);
        Attribute* place = chart != nullptr ? chart->attribute(QString::fromLatin1(PlotItemChart::kPlaceAttribute)) : nullptr;
        if (place == nullptr || place->property(kWatched).toBool()) continue;
        place->setProperty(kWatched, true);
        connect(place, &Attribute::valueChanged, this, [this, page = QPointer<PlotPage>(page), chart = QPointer<PlotItemChart>(chart)] {
            if (chart.isNull() || chart->place() != PlotItemChart::OwnPage) return;
            // The control that made the choice belongs to the chart, which is replaced: after it.
            QTimer::singleShot(0, this, [this, page, chart] {
                if (!page.isNull() && !chart.isNull()) moveChartToOwnPage(page, chart);
            });
        });
    }
}

PlotPage* PlotModule::moveChartToOwnPage(PlotPage* page, PlotItemChart* chart) {
    // Alone on its page, a chart has the page to itself already.
    if (!page->plotItems().contains(chart) || page->plotItems().size() < 2) return nullptr;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    chart->save(stream);
    buffer.seek(0);
    std::unique_ptr<PlotItem> copy(chart->safeClone(nullptr));
    if (copy == nullptr) return nullptr;
    try {
        copy->restore(stream);
    } catch (const kavoro::Exception& e) {
        warning(window(), QStringLiteral("Chart"), e.message());
        return nullptr;
    }
    // The new page gets a generated name but no file yet: it is written with the project,
    // when the user saves.
    PlotPage* own = createPlotPage(0, QString(), false);
    if (own == nullptr) return nullptr;
    own->addPlotItem(copy.release());
    page->removePlotItem(chart);
    return own;
}

void PlotModule::destroy() { destroyPlotPage(currentPlotPage()); }

void PlotModule::destroy(const QString& fullPathName) {
    for (PlotPage* page : PlotPage::registry())
        if (!page->isBase() && page->fileName() == fullPathName) {
            destroyPlotPage(page);
            return;
        }
}

void PlotModule::open(const QString& fileName) {
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    if (PlotPage* page = findPlotPage(absolute)) {
        page->setActive();
        return;
    }
    if (!QFileInfo::exists(absolute)) return;
    PlotPage* page = createPlotPage(0, QString(), false);
    if (page == nullptr) return;
    if (page->readPlotFile(absolute)) {
        fileOpened(page->fileName());
        setInternalModified(true);
    } else if (page->dock() != nullptr) {
        delete page->dock();
    } else {
        delete page;
    }
}

void PlotModule::openNewPlot() {
    const auto texts = PlotPage::plotFileDialogTexts(QStringLiteral("open"));
    const QString file =
        DialogService::instance().openFileName(centerWidget(), texts.first, QDir::currentPath(), texts.second);
    if (!file.isEmpty()) open(file);
}

void PlotModule::copyPlot() {
    PlotPage* current = currentPlotPage();
    if (current == nullptr) return;
    const auto texts = PlotPage::plotFileDialogTexts(QStringLiteral("create"));
    QString file = DialogService::instance().saveFileName(centerWidget(), texts.first, newPlotFileName(),
                                                          texts.second + QStringLiteral(";;All Files (*)"));
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += QLatin1Char('.') + PlotPage::plotFileExtension();
    PlotPage* page = createPlotPage(0, file, false);
    if (page == nullptr || page == current) return;
    page->copyFrom(*current);
    page->save();
}

void PlotModule::clearModule() {
    const QList<PlotPage*> pages = PlotPage::registry().values();
    for (PlotPage* page : pages) {
        if (page->isBase()) continue;
        if (page->dock() != nullptr) delete page->dock();
        else delete page;
    }
    if (PlotPage* base = basePage()) {
        base->clear();
        // Nothing on the cleared page stays selected for the mouse.
        base->setCurrentInteractiveTarget(nullptr);
        // A closed project leaves the Base page with a new page's view, projection included.
        base->getView() = View();
        base->setModified(false);
        // With the other pages gone the Base page is the one items are added to.
        if (PlotPage::current() == nullptr) base->setActive();
    }
    fileList_->clear();
    setInternalModified(false);
}

void PlotModule::markBaseUnchanged() {
    if (PlotPage* base = basePage()) base->setModified(false);
    internalModified_ = false;
    onModifyChanged();
}

namespace {

// The path with its links resolved as far as it exists; empty when it meets a link to nothing.
QString resolvedPath(const QString& absolutePath) {
    QString head = QDir::cleanPath(absolutePath);
    QString tail;
    for (QFileInfo info(head); !info.exists(); info.setFile(head)) {
        if (info.isSymLink()) return {};
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) return QDir::cleanPath(absolutePath);
        tail.prepend(head.mid(slash));
        head.truncate(slash);
    }
    return QFileInfo(head).canonicalFilePath() + tail;
}

// Whether a path a page state names lies inside the project's folder, links followed.
bool insideFolder(const QDir& folder, const QString& absolutePath) {
    const QString target = resolvedPath(absolutePath);
    return !target.isEmpty() && target.startsWith(folder.canonicalPath() + QLatin1Char('/'));
}

} // namespace

void PlotModule::saveProjectState(QDataStream& stream, bool) {
    SaveBlock block(stream, QStringLiteral("PlotModule"), 3);
    defaultProperties_->save(stream);
    globalProperties_->save(stream);
    PlotPage* base = basePage();
    if (base == nullptr) throw kavoro::Exception(QStringLiteral("The plot module has no Base page to save."));
    base->save(stream);
    base->setModified(false);
    for (PlotPage* page : PlotPage::registry())
        if (!page->isBase()) page->save();
    // The list of plot files, then the paths to open again, in the list's order.  Files in the
    // project's folder (the current one while a project is written) are named relative to it,
    // so that the project keeps its pages when its folder moves.  A plot file elsewhere is
    // saved where it is but not named: a page state names only what lies in its folder, and
    // one that names more is refused that much when it is opened.
    const QDir folder = QDir::current();
    const auto inFolder = [&folder](const QString& path) { return insideFolder(folder, path); };
    fileList_->save(stream, folder, inFolder);
    QStringList open = fileList_->getOpenFiles();
    open.removeIf([&inFolder](const QString& path) { return !inFolder(path); });
    stream << qint32(open.size());
    for (const QString& path : open) stream << FileListModel::pathUnder(folder, path);
    setInternalModified(false);
    // The panel's block holds the panes' state from version 2 on; without a panel (no main
    // window) it stays empty, as version 1 was.
    SaveBlock entry(stream, QStringLiteral("ControlPanelEntry"),
                    controlPanel_ != nullptr ? ControlPanelEntryPlotPage::kStateVersion : 1);
    if (controlPanel_ != nullptr) controlPanel_->save(stream);
}

void PlotModule::restoreProjectState(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("PlotModule"), 3);
    clearModule();
    restoring_ = true;
    // Everything a page state names lies in the project's folder, the current one while a
    // project is read: a plot file elsewhere is not opened (its page would be written there at
    // every save), and a movie prefix that leads elsewhere is not taken.  The rest opens.
    const QDir folder = QDir::current();
    QStringList refused;
    try {
        defaultProperties_->restore(stream);
        const QString prefix = globalProperties_->movieFilePrefix();
        globalProperties_->restore(stream);
        if (const QString restored = globalProperties_->movieFilePrefix();
            !insideFolder(folder, folder.absoluteFilePath(restored + QStringLiteral("frame")))) {
            globalProperties_->setMovieFilePrefix(prefix);
            refused << QStringLiteral("The movie file prefix '%1' leads outside the project's folder; the prefix "
                                      "'%2' is kept.")
                           .arg(restored, prefix);
        }
        PlotPage* base = basePage();
        if (base == nullptr) throw kavoro::Exception(QStringLiteral("The plot module has no Base page to restore."));
        base->restore(stream);
        base->setModified(false);
        if (block.version() < 2) {
            const qint32 n = readCheckedCount(stream, 1, QStringLiteral("PlotModule pages"));
            for (qint32 i = 0; i < n; ++i) {
                bool present = false;
                stream >> present;
                checkStream(stream, QStringLiteral("PlotModule pages"));
                if (!present) continue;
                PlotPage* page = createPlotPage(0, QString(), false);
                if (page == nullptr) continue;
                page->restore(stream);
            }
            for (PlotPage* page : PlotPage::registry())
                if (!page->isBase() && page->save()) fileOpened(page->fileName());
        } else {
            // Relative paths are the project folder's.
            fileList_->restore(stream, folder);
            QStringList outside;
            for (int row = 0; row < fileList_->rowCount(); ++row)
                if (!insideFolder(folder, fileList_->getPath(row))) outside << fileList_->getPath(row);
            for (const QString& path : outside) fileList_->removeFile(path);
            const qint32 n = readCheckedCount(stream, 4, QStringLiteral("PlotModule files"));
            QStringList paths;
            for (qint32 i = 0; i < n; ++i)
                paths << QDir::cleanPath(folder.absoluteFilePath(readCheckedString(stream, QStringLiteral("PlotModule files"))));
            for (const QString& path : paths) {
                if (!insideFolder(folder, path)) {
                    if (!outside.contains(path)) outside << path;
                    continue;
                }
                open(path);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
            if (!outside.isEmpty())
                refused << QStringLiteral("These plot files lie outside the project's folder and are not opened:\n%1")
                               .arg(QDir::toNativeSeparators(outside.join(QLatin1Char('\n'))));
            if (block.version() > 2) {
                RestoreBlock entry(stream, QStringLiteral("ControlPanelEntry"), ControlPanelEntryPlotPage::kStateVersion);
                if (entry.version() >= 2 && controlPanel_ != nullptr) controlPanel_->restore(stream, entry.version());
            }
        }
        setInternalModified(false);
    } catch (...) {
        restoring_ = false;
        throw;
    }
    restoring_ = false;
    if (!refused.isEmpty())
        warning(centerWidget(), Application::getDialogTitle(),
                QStringLiteral("The page state names what lies outside the project's folder %1.\n\n%2")
                    .arg(QDir::toNativeSeparators(folder.absolutePath()), refused.join(QStringLiteral("\n\n"))));
    for (PlotPage* page : PlotPage::registry()) page->update();
    // The page in view is the current one, not the last one the project opened.
    PlotPage* current = PlotPage::current();
    if (current == nullptr || !current->isVisible())
        for (PlotPage* page : PlotPage::registry())
            if (page->isVisible()) {
                page->setActive();
                break;
            }
}

void PlotModule::applyLayoutPreset(int) {
    PlotPage* base = basePage();
    MainWindow* mainWindow = window();
    if (base == nullptr || base->dock() == nullptr || mainWindow == nullptr) return;
    for (PlotPage* page : PlotPage::registry())
        if (!page->isBase() && page->dock() != nullptr) mainWindow->tabifyDockWidget(base->dock(), page->dock());
}

OpenFileMap PlotModule::openFiles() const {
    OpenFileMap map;
    for (int row = 0; row < fileList_->rowCount(); ++row)
        map.insert(fileList_->getPath(row),
                   OpenFileEntry{fileList_->getPath(row), QStringLiteral("Plot"), fileList_->getState(row), QVariant()});
    return map;
}

void PlotModule::saveAllPlots() {
    for (PlotPage* page : PlotPage::registry())
        if (!page->isBase()) page->save();
}

void PlotModule::regenerate() {
    if (PlotPage* page = currentPlotPage()) page->regenerateAll();
}

void PlotModule::save() {
    if (PlotPage* page = currentPlotPage()) page->save();
}

void PlotModule::saveAs() {
    if (PlotPage* page = currentPlotPage()) page->saveAs();
}

void PlotModule::printPlot() {
    if (PlotPage* page = currentPlotPage()) page->executePrint(true);
}

void PlotModule::exportPlotBitmap() {
    if (PlotPage* page = currentPlotPage()) page->saveImage(imageDirectory_);
}

void PlotModule::optionsDialog(OptionsDialog* dialog) {
    dialog->addTab(new DisplayOptionsTab);
    dialog->addTab(movieTabFactory_ ? movieTabFactory_() : new MovieOptionsTab);
}

void PlotModule::onMovieChanged(bool) {
    const QMap<quint32, PlotPage*>& pages = PlotPage::registry();
    emit anyMovieActive(std::any_of(pages.begin(), pages.end(),
                                    [](const PlotPage* page) { return page->properties().movieActive(); }));
}

void PlotModule::onCycleCompleted(const quint64& step) {
    // An inactive page takes no part in the cycles; a page without automatic update is not
    // told of them (its legend keeps its step), though it still writes its movie frames.
    const int interval = qMax(1, globalProperties_->movieInterval());
    for (PlotPage* page : PlotPage::registry())
        if (page->properties().active() && page->properties().autoUpdate()) {
            page->legend()->setStep(step);
            page->update();
        }
    if (step % quint64(interval) != 0) return;
    QSize size = globalProperties_->movieImageSize();
    if (size.isEmpty()) size = QSize(1024, 768);
    for (PlotPage* page : PlotPage::registry())
        if (page->properties().active() && page->properties().movieActive()) page->createMovieImage(QString(), size);
}

void PlotModule::setInternalModified(bool b) {
    if (b == internalModified_) return;
    internalModified_ = b;
    if (b) {
        setModified(true);
        return;
    }
    onModifyChanged();
}

void PlotModule::onModifyChanged() {
    bool any = internalModified_;
    for (PlotPage* page : PlotPage::registry()) any = any || page->getModified();
    setModified(any);
}

} // namespace didodave
