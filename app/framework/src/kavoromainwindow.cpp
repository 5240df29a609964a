/*
 * Builds the main window, brings up the engine behind it in numbered steps, and reads and writes
 * project and layout files. The constructor posts a start-up event; customEvent runs one step for
 * it and posts the next, except where the engine's start-up signal has to resume the chain.
 * Project and layout code hands one QDataStream from the window to the modules in turn, so reading
 * must follow the order of writing. projectFile_ names the open project and decides the title and
 * the Save action, so code that changes it refreshes both. The page commands act on the page of
 * the active dock.
 */
#include "kavoromainwindow.h"
#include "iconset.h"

#include "kavoroapplication.h"
#include "optionsdialog.h"
#include "optiontabs.h"
#include "kavorostartupoptionstab.h"
#include "kavorohelpdialog.h"
#include "dockstate.h"
#include "progressfile.h"
#include "copyappdatadialog.h"
#include "promptdialog.h"
#include "guiinterface.h"
#include "guisettings.h"
#include "guikernelcommunication.h"
#include "guitextio.h"
#include "printpage.h"
#include "projectfilestart.h"
#include "terminalmodule.h"
#include "terminalpage.h"
#include "userinterface.h"
#include "startupdialog.h"
#include "gravik005_64/application.h"

#include "gravik005_64/desktopregistration.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/guimodule.h"
#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/page.h"
#include "ostrel005_64/directories.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/regularfile.h"
#include "plendor005_64/colorramp.h"
#include "plendor005_64/pickobject.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/programaccess.h"
#include "plendor005_64/saveblock.h"
#include "pelmar005_64/ienginekernel.h"
#include "pelmar005_64/iident.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/foldersavefile.h"

#include <QAction>
#include <QThread>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QDesktopServices>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QRegularExpression>
#include <QProgressBar>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include <QGuiApplication>
#include <QSettings>
#include <QShortcut>
#include <QFocusEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>
#include <vector>
#include <cstring>

namespace didodave {

KavoroMainWindow* KavoroMainWindow::instance_ = nullptr;

namespace {

// customEvent does not look at the event's type, so each custom event that reaches this window
// advances the start-up by one step. Do not post other user events to the window.
constexpr QEvent::Type kStartupEvent = QEvent::User;  // 1000
// Serves both as the version of the saved blocks and as the number given to saveState.
// restoreState refuses a state stored under another number, so raising it sends the dock
// arrangements stored so far back to the default layout. Layout files and the maximize toggle use
// 0 instead.
constexpr int kStateVersion = 2;
// Names two blocks of a project file: the one with the program version and the one with the window
// state. The reader tells them apart by their order alone.
const QString kBlockName = projectfile::windowBlockName();
// The project file's magic, raw, and the older variant without the version block.
constexpr const char* kMagic = projectfile::kMagic;
constexpr const char* kOldMagic = projectfile::kOldMagic;
// Stored in the file itself and set on the stream before the first value is written. The reader
// takes the version from the file, so raising this number leaves older projects readable, but
// older Qt builds may then refuse the new ones.
constexpr qint32 kProjectStreamVersion = 11;

// The upper-case form of this name is written into each project file and compared on opening, so a
// program that changes its name no longer accepts its earlier projects.
QString projectName() {
    KavoroApplication* app = KavoroApplication::instance();
    return app != nullptr ? app->programName() : QCoreApplication::applicationName();
}

// The project suffix carries the engine's prefix, as the engine's other file kinds do.
QString projectSuffix() { return GuiInterface::fileExtension(QStringLiteral("prj")); }

// So does the layout file's; a layout without the prefix is still read.
QString layoutSuffix() { return GuiInterface::fileExtension(QStringLiteral("layout")); }

// Sets the process's current directory back to the one it had when made.
class CurrentDirectoryGuard {
public:
    CurrentDirectoryGuard() : saved_(QDir::currentPath()) {}
    ~CurrentDirectoryGuard() {
        if (restore_) QDir::setCurrent(saved_);
    }
    // Called once a project has been read or written completely: its folder then stays the current
    // one. An early return or an exception skips the call, and the destructor goes back to the old
    // folder.
    void keep() { restore_ = false; }

private:
    QString saved_;
    bool restore_ = true;
};

} // namespace

// Asks only about a folder that counts as protected; other folders pass without a box. Cancel is
// the default button, so going on takes a deliberate Ok.
bool KavoroMainWindow::acceptProtectedDirectory(QWidget* parent, const QString& folder) {
    if (!kavoro::isDirectoryProtected(QDir(folder), QString())) return true;
    return warning(parent, Application::getDialogTitle(),
                   QStringLiteral("This is a protected directory!\nWriting to this location may fail,\nor you may "
                                  "overwrite valuable data."),
                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok;
}

// The order inside matters: the menu bar must exist before buildMenus fills it, the engine bridge
// is made before the first start-up step can run, and normalGeometry_ is set before the later
// steps read it.
KavoroMainWindow::KavoroMainWindow(const QString& engineName, int majorVersion, int minorVersion,
                                   const QString& modificationListPath, const QStringList& arguments, QWidget* parent)
    : MainWindow(parent),
      engineName_(engineName),
      majorVersion_(majorVersion),
      minorVersion_(minorVersion),
      argumentList_(arguments) {
    instance_ = this;
    // The hook through which modules add their pages to every options dialog.
    connect(new OptionsDialogHook(this), &OptionsDialogHook::optionsDialog, this, &KavoroMainWindow::optionsDialog);
    // Lets Qt look for its plugins beside the executable as well as in its own places.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    // The window's thread is named as the engine's kernel thread is, for debuggers and reports.
    QThread::currentThread()->setObjectName(QStringLiteral("GUI"));
    // Picks travel in queued signals and QVariants.
    registerPickObjectType();
    if (KavoroApplication* app = KavoroApplication::instance()) {
        app->setCenterWidget(this);
        app->addEventInterceptor(this);
    }
    // The [*] marks where Qt shows the sign for a modified window. The title stands only until
    // start-up step 2 sets the real one.
    setWindowTitle(QStringLiteral("Kavoro User Interface[*]"));

    menuToolBar_ = new QToolBar(QStringLiteral("Menu"), this);
    // saveState and restoreState recognise tool bars and docks by object name. A changed name
    // makes Qt skip the bar when a stored arrangement is restored.
    menuToolBar_->setObjectName(QStringLiteral("MainWindowMenuToolBar"));
    // The menus are never hidden: the window's context menu does not offer this bar.  Nor are
    // they moved: a bar dragged by its grip would take every menu into a column of its own,
    // and nothing but Layout > Restore would bring them back.
    menuToolBar_->toggleViewAction()->setVisible(false);
    menuToolBar_->setMovable(false);
    menuToolBar_->setFloatable(false);
    addToolBar(menuToolBar_);
    menuToolBar_->show();
    menuBar_ = new QMenuBar;
    // Keeps the menus inside the tool bar on platforms that would otherwise move them to a menu
    // bar of the desktop.
    menuBar_->setNativeMenuBar(false);
    menuToolBar_->addWidget(menuBar_);
    menuBar_->show();

    moduleToolBar_ = new QToolBar(QStringLiteral("Commands"), this);
    moduleToolBar_->setObjectName(QStringLiteral("MainWindowModuleToolBar"));
    moduleToolBar_->setIconSize(QSize(16, 16));
    addToolBar(moduleToolBar_);
    moduleToolBar_->show();

    // Status-bar progress: its size follows the status bar's font.
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("StatusProgressBar"));
    progressBar_->setMaximum(100);
    statusBar()->addPermanentWidget(progressBar_, 0);
    const int h = QFontMetrics(statusBar()->font()).height();
    QFont barFont = progressBar_->font();
    // With a font height of 16 the text is 3 * 16 / 4 = 12 pixels, the bar 2 * 16 / 3 = 10 high
    // and 25 * 16 = 400 wide. The lower limit of 1 is there because a pixel size must be above
    // zero.
    barFont.setPixelSize(std::max(1, 3 * h / 4));
    progressBar_->setFont(barFont);
    progressBar_->setFixedHeight(2 * h / 3);
    progressBar_->setFixedWidth(25 * h);
    progressBar_->hide();
    progressBar_->setEnabled(false);

    waitDialog_ = new QDialog(this);
    waitDialog_->setObjectName(QStringLiteral("WaitNotice"));
    waitDialog_->setWindowTitle(QStringLiteral("Please wait..."));
    waitDialog_->setModal(true);
    // The label has no layout around it; waitNotice sizes the label and the dialog by hand for
    // each text.
    waitLabel_ = new QLabel(waitDialog_);
    waitLabel_->setAlignment(Qt::AlignLeft);
    waitLabel_->setWordWrap(true);
    waitDialog_->hide();
    waitDialog_->setEnabled(false);
    waitLabel_->hide();
    waitLabel_->setEnabled(false);

    // The program's colour ramps and plot-item types, which the product's window registers.
    // Each plot-item type registered from now on documents its command words with the engine.
    // A registry that already exists is the one followed (and not the window's to delete).
    if (ColorRampRegistry::global_ == nullptr) colorRamps_ = new ColorRampRegistry;
    if (PlotItemRegistry::global_ == nullptr) new PlotItemRegistry(this);
    connect(PlotItemRegistry::global_, &PlotItemRegistry::plotItemRegistered, this,
            &KavoroMainWindow::onPlotItemRegistered);

    // The engine bridge exists only for a window given an engine name.
    if (!engineName_.isEmpty()) createEngineBridge();

    // Posted rather than called, so the first step waits for the event loop and this constructor
    // can finish first.
    QCoreApplication::postEvent(this, new QEvent(kStartupEvent));

    QSettings settings;
    settings.beginGroup(QStringLiteral("Main Window"));
    if (settings.contains(QStringLiteral("size"))) {
        resize(settings.value(QStringLiteral("size"), QSize(600, 400)).toSize());
        move(settings.value(QStringLiteral("position"), QPoint(200, 200)).toPoint());
    } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        // A first start: the size to come back to when the window is no longer maximized is
        // most of the screen, centred, so that the pages and their fields fit in it.
        const QRect available = primary->availableGeometry();
        // On an available area of 1920 by 1040 this gives 1536 by 832, then moved so that the
        // centres meet.
        QRect normal(QPoint(0, 0), available.size() * 4 / 5);
        normal.moveCenter(available.center());
        resize(normal.size());
        move(normal.topLeft());
    } else {
        resize(600, 400);
        move(200, 200);
    }
    // Kept even when the window spends the whole session maximized, so the next start has
    // them again.
    normalGeometry_ = QRect(pos(), size());
    // Asked for again when the window is shown.
    startMaximized_ = settings.value(QStringLiteral("maximized"), true).toBool();
    // The flag is set on a window that is still hidden; step 6 sets it again just before the
    // window is shown.
    if (startMaximized_) setWindowState(windowState() | Qt::WindowMaximized | Qt::WindowActive);
    settings.endGroup();

    buildMenus();
    setDockOptions(AnimatedDocks | AllowNestedDocks | AllowTabbedDocks);
    setTabPosition(Qt::AllDockWidgetAreas, KavoroDockWidget::kTabPosition);
    // The server name comes from the settings. While it is empty, or the caller gave no list path,
    // the address is invalid and no request is sent.
    const QUrl updateUrl =
        updateCheckUrl(QSettings().value(QStringLiteral("update check/server")).toString(), modificationListPath);
    if (updateUrl.isValid()) startUpdateCheck(updateUrl);
}

// Host "Server" and path "list.txt" give an https address with host "server" and path "/list.txt".
// An empty part, or a host that is more than a plain name, gives an invalid QUrl, which the
// constructor takes as no check.
QUrl KavoroMainWindow::updateCheckUrl(const QString& host, const QString& path) {
    if (host.isEmpty() || path.isEmpty()) return {};
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // A plain host name only: a scheme, port, user or path in the setting is refused rather
    // than followed.
    url.setHost(host, QUrl::StrictMode);
    // QUrl stores the host in lower case, so the comparison is made with the lowered setting. If
    // anything else differs, part of the text was not read as the host, and the setting is
    // refused.
    if (!url.isValid() || url.host().isEmpty() || url.host() != host.toLower()) return {};
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    return url.isValid() ? url : QUrl();
}

// Finds the key in the text up to the first zero byte, takes at most 20 characters after it, drops
// what stands before the first two dots and reads the leading integer.
// "latest_version_number=3.05.1234" shrinks to "05.1234", then to "1234", and gives 1234. Without
// the key the result is empty; with the key but no number it is 0, which is never newer than a
// build.
std::optional<quint32> KavoroMainWindow::announcedBuild(const QByteArray& answer) {
    const QByteArray text = answer.left(answer.indexOf('\0') < 0 ? answer.size() : answer.indexOf('\0'));
    const QString key = QStringLiteral("latest_version_number=");
    const QString all = QString::fromLatin1(text);
    const qsizetype at = all.indexOf(key);
    if (at < 0) return std::nullopt;
    QString version = all.mid(at + key.size(), 20);
    // With fewer than two dots the pass that finds none changes nothing, so the last part counts:
    // "3.05" gives 5 and "77" gives 77.
    for (int dots = 0; dots < 2; ++dots) {
        const qsizetype dot = version.indexOf(QLatin1Char('.'));
        if (dot >= 0) version = version.mid(dot + 1);
    }
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch m = leading.match(version);
    return m.hasMatch() ? static_cast<quint32>(m.captured(1).toLongLong()) : 0u;
}

void KavoroMainWindow::startUpdateCheck(const QUrl& url, int timeoutMs) {
    // updateReply_ doubles as the mark of a running request. It is cleared in checkModListVersion,
    // so a second call before that does nothing. A timeout ends the request as an error and
    // arrives there through the same finished signal.
    if (updateReply_ != nullptr) return;
    if (network_ == nullptr) network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    updateReply_ = network_->get(request);
    connect(updateReply_, &QNetworkReply::finished, this, &KavoroMainWindow::checkModListVersion);
}

void KavoroMainWindow::checkModListVersion() {
    QNetworkReply* reply = updateReply_;
    if (reply == nullptr) return;
    // Cleared and disconnected first, so a late signal cannot lead back here with the same reply.
    // deleteLater is used because this normally runs inside the reply's own signal; the object
    // stays valid for the reads below.
    updateReply_ = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    // A failed request (no network, no server, a timeout) says nothing and changes nothing.
    if (reply->error() != QNetworkReply::NoError) return;
    const std::optional<quint32> latest = announcedBuild(reply->readAll());
    KavoroApplication* app = KavoroApplication::instance();
    const quint32 build = app != nullptr ? static_cast<quint32>(app->buildNumber()) : 0u;
    // With build 1200 an announced 1234 brings up the marker and an announced 1200 does not.
    // Without an application object the build counts as 0. The marker is added once and then
    // stays.
    if (!latest || build >= *latest || updateMarker_ != nullptr) return;
    updateMarker_ = menuBar_->addAction(icons::plain(icons::kUpdateAvailable), QString());
    updateMarker_->setObjectName(QStringLiteral("updateMarker"));
    updateMarker_->setToolTip(QStringLiteral("New update available"));
    connect(updateMarker_, &QAction::triggered, this, &KavoroMainWindow::onCheckModTriggered);
}

void KavoroMainWindow::onCheckModTriggered() {
    const QString url = modificationsUrl();
    if (!url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
}

KavoroMainWindow::~KavoroMainWindow() {
    // The engine goes first, while everything it reports to still exists.
    delete engineInterface_;
    engineInterface_ = nullptr;
    // Null when another registry already existed at construction, and deleting null does nothing,
    // so a registry made elsewhere is left alone.
    delete colorRamps_;
    colorRamps_ = nullptr;
    QSettings settings;
    settings.beginGroup(QStringLiteral("Main Window"));
    if (normalGeometry_.isValid()) {
        // The geometry to come back to, even when the window ends maximized or minimized.
        settings.setValue(QStringLiteral("position"), normalGeometry_.topLeft());
        settings.setValue(QStringLiteral("size"), normalGeometry_.size());
    }
    // A minimized window does not tell how it will come back, so the value stored last is kept in
    // that case.
    if (!isMinimized()) settings.setValue(QStringLiteral("maximized"), isMaximized());
    // The docks are child widgets and are destroyed only after this body, so their arrangement can
    // still be read. restoreStartupLayout reads it back under the same version number.
    settings.setValue(QStringLiteral("dock state"), saveState(kStateVersion));
    settings.endGroup();
    if (KavoroApplication* app = KavoroApplication::instance()) {
        // Another window may have become the centre widget since; only this window's own entry is
        // taken back.
        if (app->getCenterWidget() == this) app->setCenterWidget(nullptr);
    }
    instance_ = nullptr;
    QCoreApplication::quit();
}

// fileMenuAboutToShow is called in the middle, after the six page actions have been made, because
// it uses each of them. checkProjectActions comes last and sets the project actions to the state
// that fits the missing or given project.
void KavoroMainWindow::buildMenus() {
    fileMenu_ = menuBar_->addMenu(QStringLiteral("&File"));
    using icons::normalActive;
    newProjectAction_ = fileMenu_->addAction(normalActive(icons::kProjectNew1, icons::kProjectNew2),
                                             QStringLiteral("&New Project..."), this, &KavoroMainWindow::onFileNew);
    openProjectAction_ = fileMenu_->addAction(normalActive(icons::kProjectOpen1, icons::kProjectOpen2),
                                              QStringLiteral("&Open Project..."), this, &KavoroMainWindow::onFileOpen);
    saveProjectAction_ = fileMenu_->addAction(normalActive(icons::kProjectSave1, icons::kProjectSave2),
                                              QStringLiteral("&Save Project"), this, &KavoroMainWindow::onFileSave);
    saveProjectAsAction_ =
        fileMenu_->addAction(normalActive(icons::kProjectSaveAs1, icons::kProjectSaveAs2),
                             QStringLiteral("Save Project &As..."), this, &KavoroMainWindow::onFileSaveAs);
    closeProjectAction_ = fileMenu_->addAction(normalActive(icons::kProjectClose1, icons::kProjectClose2),
                                               QStringLiteral("Close Project"), this, &KavoroMainWindow::onFileClose);
    fileMenu_->addSeparator();
    newItemMenu_ = fileMenu_->addMenu(normalActive(icons::kItemNew1, icons::kItemNew2), QStringLiteral("New &Item"));
    openItemAction_ = fileMenu_->addAction(normalActive(icons::kItemOpen1, icons::kItemOpen2),
                                           QStringLiteral("O&pen Item..."), this, &KavoroMainWindow::onFileOpenItem);
    openItemAction_->setObjectName(QStringLiteral("openItemAction"));
    openItemAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // The application-wide context makes the key work from floating docks too, which are windows
    // of their own.
    openItemAction_->setShortcutContext(Qt::ApplicationShortcut);
    // The window carries it too: its shortcut holds even where a program takes the entry out of
    // its File menu.
    addAction(openItemAction_);
    saveAllItemsAction_ = fileMenu_->addAction(normalActive(icons::kItemSaveAll1, icons::kItemSaveAll2),
                                               QStringLiteral("Save All Items..."), this,
                                               &KavoroMainWindow::onFileSaveAllItems);
    saveAllItemsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    saveAllItemsAction_->setShortcutContext(Qt::ApplicationShortcut);
    fileMenu_->addSeparator();
    const auto pageAction = [this](const char* text, void (KavoroMainWindow::*slot)(), QKeySequence key,
                                   const char* normal, const char* active) {
        QAction* action = fileMenu_->addAction(icons::normalActive(normal, active), QString::fromLatin1(text), this, slot);
        // The shown text loses its %1 at the first filling, so the template is kept in the
        // action's data and read again each time the menu opens.
        action->setData(QString::fromLatin1(text));  // the template; the page's name fills %1
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        return action;
    };
    // No key goes on this action; its text only names Ctrl+S. The QShortcut below handles the key,
    // so it works whatever enabled state the last opening of the menu left behind.
    saveContextAction_ = pageAction("Sa&ve %1 (Ctrl+S)", &KavoroMainWindow::onFileSaveContext, {}, icons::kWindowSave1,
                                    icons::kWindowSave2);
    saveContextAction_->setShortcutContext(Qt::ApplicationShortcut);
    saveAsContextAction_ = pageAction("Save %1 As...", &KavoroMainWindow::onFileSaveAsContext,
                                      QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), icons::kWindowSaveAs1,
                                      icons::kWindowSaveAs2);
    renameContextAction_ = pageAction("&Rename %1...", &KavoroMainWindow::onFileRenameContext, {},
                                      icons::kWindowRename1, icons::kWindowRename2);
    closeContextAction_ = pageAction("&Close %1", &KavoroMainWindow::onFileCloseContext,
                                     QKeySequence(Qt::CTRL | Qt::Key_W), icons::kWindowClose1, icons::kWindowClose2);
    printContextAction_ = pageAction("&Print %1", &KavoroMainWindow::onFilePrintContext,
                                     QKeySequence(Qt::CTRL | Qt::Key_P), icons::kWindowPrint1, icons::kWindowPrint2);
    exportContextAction_ = pageAction("Export %1", &KavoroMainWindow::onFileExportContext, {}, icons::kWindowExport1,
                                      icons::kWindowExport2);
    connect(fileMenu_, &QMenu::aboutToShow, this, &KavoroMainWindow::fileMenuAboutToShow);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    save->setContext(Qt::ApplicationShortcut);
    connect(save, &QShortcut::activated, this, &KavoroMainWindow::onFileSaveContext);
    // When another widget claims Ctrl+S as well, Qt sends this signal instead of activated. Both
    // lead to the same slot, so the key still saves.
    connect(save, &QShortcut::activatedAmbiguously, this, &KavoroMainWindow::onFileSaveContext);
    // Fills the templates once now, so that no action shows a raw %1, and switches off what the
    // active page does not allow.
    fileMenuAboutToShow();
    fileMenu_->addSeparator();
    quitAction_ = fileMenu_->addAction(QStringLiteral("&Quit"), qApp, &QCoreApplication::quit);

    toolsMenu_ = menuBar_->addMenu(QStringLiteral("&Tools"));
    optionsAction_ = toolsMenu_->addAction(normalActive(icons::kOptionsNormal, icons::kOptionsActive),
                                           QStringLiteral("&Options..."), this, &KavoroMainWindow::tools);
    QAction* tips = toolsMenu_->addAction(QStringLiteral("Disable Tooltips"));
    tips->setCheckable(true);
    if (KavoroApplication* app = KavoroApplication::instance()) {
        tips->setChecked(app->stopToolTip());
        connect(tips, &QAction::toggled, app, &KavoroApplication::setStopToolTip);
        connect(app, &KavoroApplication::stopToolTipChanged, tips, &QAction::setChecked);
    }

    layoutMenu_ = menuBar_->addMenu(QStringLiteral("&Layout"));
    layoutMenu_->addAction(QStringLiteral("&Save Layout..."), this, &KavoroMainWindow::saveLayout);
    layoutMenu_->addAction(QStringLiteral("&Restore Layout..."), this, &KavoroMainWindow::restoreLayout);
    layoutMenu_->addSeparator();
    layoutMenu_->addAction(QStringLiteral("&Horizontal"), this, &KavoroMainWindow::setHorizontalLayout);
    layoutMenu_->addAction(QStringLiteral("&Vertical"), this, &KavoroMainWindow::setVerticalLayout);
    layoutMenu_->addAction(QStringLiteral("S&ingle"), this, &KavoroMainWindow::setSingleLayout);
    layoutMenu_->addAction(QStringLiteral("&Wide"), this, &KavoroMainWindow::setWideLayout);

    windowsMenu_ = menuBar_->addMenu(QStringLiteral("&Windows"));
    // Docks come and go, so the entries are made anew at each opening. Start-up step 13 calls the
    // same slot once, so the number keys exist before the menu has been opened.
    connect(windowsMenu_, &QMenu::aboutToShow, this, &KavoroMainWindow::windowsMenuAboutToShow);

    helpMenu_ = menuBar_->addMenu(QStringLiteral("&Help"));
    helpMenu_->addAction(normalActive(icons::kModificationsNormal, icons::kModificationsActive),
                         QStringLiteral("Check Modifications ..."), this, &KavoroMainWindow::onCheckModTriggered);
    const QIcon aboutIcon = normalActive(icons::kAboutNormal, icons::kAboutActive);
    QMenu* about = helpMenu_->addMenu(aboutIcon, QStringLiteral("&About"));
    const QString name = KavoroApplication::instance() != nullptr ? KavoroApplication::instance()->displayName()
                                                                  : QCoreApplication::applicationName();
    about->addAction(aboutIcon, QStringLiteral("&About %1").arg(name), this, &KavoroMainWindow::aboutGui);
    about->addAction(aboutIcon, QStringLiteral("About &Kavoro"), this, &KavoroMainWindow::aboutKavoro);
    about->addAction(aboutIcon, QStringLiteral("About &Qt"), qApp, &QApplication::aboutQt);
    checkProjectActions();
}

// ---- Title, project actions ----

QString KavoroMainWindow::generateWindowTitle() {
    KavoroApplication* app = KavoroApplication::instance();
    // Program Demo 3.05, build 12, engine Eng and project part.v2.prj give "DEMO 3.05.12 (64bit)
    // Eng -- part": only the program's title is put in capitals, and baseName stops at the first
    // dot. The base class adds its own ending.
    QString title = app != nullptr ? app->programTitle(true).toUpper() : QString();
    title += QStringLiteral(" (64bit)");
    if (!engineName_.isEmpty()) title += QLatin1Char(' ') + engineName_;
    const QString base = QFileInfo(projectFile_).baseName();
    if (!projectFile_.isEmpty() && !base.isEmpty()) {
        if (!title.isEmpty()) title += QStringLiteral(" -- ");
        title += base;
    }
    return title + MainWindow::generateWindowTitle();
}

OptionsDialog* KavoroMainWindow::createOptionsDialog() { return new OptionsDialog(this); }

OptionsTab* KavoroMainWindow::createStartupOptionsTab(QWidget* parent) {
    return new KavoroStartupOptionsTab(this, parent);
}

void KavoroMainWindow::optionsDialog(OptionsDialog* dialog) { dialog->addTab(createStartupOptionsTab(dialog)); }

void KavoroMainWindow::onPlotItemRegistered(const PlotItem* prototype) {
    GuiInterface* engine = GuiInterface::instance();
    // A type that is registered while no engine bridge exists is skipped here, and nothing
    // documents it afterwards.
    if (engine == nullptr || prototype == nullptr) return;
    engine->addDocumentation(prototype->displayName(), prototype->getHelp());
}

void KavoroMainWindow::registerWithDesktop() {
    KavoroApplication* app = KavoroApplication::instance();
    const QStringList suffixes{projectSuffix()};
    const QString name = app != nullptr ? app->programName() : QString();
    // Project files and page states are known by their first bytes, not by the suffix alone.
    if (!win32::registerWithDesktop(suffixes, QStringList(), name, desktopXmlTypes(),
                                    {{suffixes.front(), projectfile::starts()}}))
        warning(this, app != nullptr ? app->programTitle(false) : QCoreApplication::applicationName(),
                QStringLiteral("Registration failed!"), QMessageBox::Ok);
}

int KavoroMainWindow::tools() {
    OptionsDialog* dialog = createOptionsDialog();
    const int result = dialog->exec();
    // Deleted through the event loop, because events for the dialog may still be waiting when exec
    // returns.
    dialog->deleteLater();
    return result;
}

// Runs when processingSignal arrives and after each change of the open project made by saving,
// opening or closing. The bridge is connected before the menus are built, so the actions are
// tested for null.
void KavoroMainWindow::checkProjectActions() {
    // While the engine works through commands no project may be replaced or written.
    const bool processing = GuiInterface::isProcessing();
    for (QAction* a : {newProjectAction_, openProjectAction_, saveProjectAsAction_, closeProjectAction_})
        if (a != nullptr) a->setEnabled(!processing);
    // Save writes to the known file without a question, so it also needs a project name; the other
    // actions ask for a name or need none.
    if (saveProjectAction_ != nullptr) saveProjectAction_->setEnabled(!processing && !projectFile_.isEmpty());
}

// ---- Page and edit commands ----

namespace {
// Null when no dock is active or the active dock holds no page; the callers test for it before
// they use the page.
IPage* activePage() {
    KavoroDockWidget* dock = KavoroDockWidget::getActive();
    return dock != nullptr ? dock->getPage() : nullptr;
}
} // namespace

// The order is that of the allowed array in fileMenuAboutToShow, which pairs the two by index. A
// new action has to be added at the same place in both.
QList<QAction*> KavoroMainWindow::pageActions() const {
    return {saveContextAction_, saveAsContextAction_, renameContextAction_,
            closeContextAction_, printContextAction_, exportContextAction_};
}

// Brings the page entries up to date with the active page. With a page called "View 1*" the
// template "&Close %1" becomes "&Close View 1"; without a page the name is "(nothing)" and the six
// actions are switched off.
void KavoroMainWindow::fileMenuAboutToShow() {
    QString name = QStringLiteral("(nothing)");
    bool allowed[6] = {false, false, false, false, false, false};
    // The export sub-menu is made afresh for the page that is active now; the last one goes.
    if (QMenu* old = exportContextAction_->menu()) old->deleteLater();
    // Taken off the action at once, since the old menu is deleted only when control returns to the
    // event loop. Without an active page the export action is left with no sub-menu.
    exportContextAction_->setMenu(nullptr);
    if (IPage* page = activePage()) {
        allowed[0] = page->canSavePage();
        allowed[1] = page->canSavePageAs();
        allowed[2] = page->canRenamePage();
        allowed[3] = page->canClosePage();
        allowed[4] = page->canPrintPage();
        allowed[5] = page->canExportPage();
        name = page->menuName();
        // The trailing star marks unsaved changes in a page's name and does not belong in the menu
        // text.
        if (name.endsWith(QLatin1Char('*'))) name.chop(1);
        auto* menu = new QMenu(fileMenu_);
        page->fillExportMenu(menu);
        exportContextAction_->setMenu(menu);
    }
    const QList<QAction*> actions = pageActions();
    for (int i = 0; i < actions.size(); ++i) {
        actions[i]->setText(actions[i]->data().toString().arg(name));
        actions[i]->setEnabled(allowed[i]);
    }
}

// This slot and those like it below ask the page again, because a key can trigger them without the
// menu having opened, when the enabled states may belong to an earlier page.
void KavoroMainWindow::onFileSaveContext() {
    if (IPage* page = activePage(); page != nullptr && page->canSavePage()) page->savePage();
}
void KavoroMainWindow::onFileSaveAsContext() {
    if (IPage* page = activePage(); page != nullptr && page->canSavePageAs()) page->savePageAs();
}
void KavoroMainWindow::onFileRenameContext() {
    if (IPage* page = activePage(); page != nullptr && page->canRenamePage()) page->renamePage();
}
void KavoroMainWindow::onFileCloseContext() {
    if (IPage* page = activePage(); page != nullptr && page->canClosePage()) page->closePage();
}
void KavoroMainWindow::onFilePrintContext() {
    if (IPage* page = activePage(); page != nullptr && page->canPrintPage()) page->printPage();
}
void KavoroMainWindow::onFileExportContext() {
    if (IPage* page = activePage(); page != nullptr && page->canExportPage()) page->exportPage();
}
void KavoroMainWindow::onExecute() {
    if (IPage* page = activePage(); page != nullptr && page->canExecute()) page->execute();
}

// Goes through the modules, not the docks, so it does not depend on which page is active.
void KavoroMainWindow::onFileSaveAllItems() {
    for (GuiModule* module : getModuleList()) module->saveAllItems();
}

void KavoroMainWindow::onPageActivated(IPage* page) {
    if (moduleToolBar_ == nullptr) return;
    // Takes the actions off the bar without deleting those owned by others, so the engine's
    // Execute action can be put back for the next page.
    moduleToolBar_->clear();
    // With an engine, the Execute/Stop action leads the bar, apart from the page's own, and
    // follows the page.
    if (engineInterface_ != nullptr) {
        moduleToolBar_->addAction(engineInterface_->textIO()->executeAction());
        moduleToolBar_->addSeparator();
        // A null page, when none is active, switches Execute off; the bar then holds no page
        // commands at all.
        engineInterface_->textIO()->setCanExecute(page != nullptr && page->canExecute());
    }
    if (page != nullptr) page->fillToolBar(moduleToolBar_);
}

void KavoroMainWindow::buildEditMenu() {
    // A program calls this when it wants an Edit menu; a second call changes nothing. Code that
    // uses editMenu_ or the four actions must allow for their absence.
    if (editMenu_ != nullptr) return;
    const auto make = [this](const QIcon& icon, const char* text, const char* key, const char* tip,
                             void (KavoroMainWindow::*slot)()) {
        auto* action = new QAction(icon, QString::fromLatin1(text), this);
        action->setShortcut(QKeySequence(tr(key)));
        action->setToolTip(QString::fromLatin1(tip));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    cutAction_ = make(icons::normalActive(icons::kCutNormal, icons::kCutActive), "Cu&t", "CTRL+X",
                      "Remove current selection and place on clipboard (CTRL+X)", &KavoroMainWindow::onCut);
    copyAction_ = make(icons::normalActive(icons::kCopyNormal, icons::kCopyActive), "&Copy", "CTRL+C",
                       "Copy current selection to clipboard (CTRL+C)", &KavoroMainWindow::onCopy);
    pasteAction_ = make(icons::normalActive(icons::kPasteNormal, icons::kPasteActive), "&Paste", "CTRL+V",
                        "Paste text contents of clipboard into data file. (CTRL+V)", &KavoroMainWindow::onPaste);
    selectAllAction_ = make(icons::normalActive(icons::kSelectAllNormal, icons::kSelectAllActive), "Select &All",
                            "CTRL+A", "Select all. (CTRL+A)", &KavoroMainWindow::onSelectAll);
    editMenu_ = new QMenu(QStringLiteral("&Edit"), menuBar_);
    // Inserted before Tools, so the bar reads File, Edit, Tools although this menu is made later
    // than the others.
    menuBar_->insertMenu(toolsMenu_->menuAction(), editMenu_);
    connect(editMenu_, &QMenu::aboutToShow, this, &KavoroMainWindow::editMenuAboutToShow);
    editMenu_->addActions({cutAction_, copyAction_, pasteAction_, selectAllAction_});
}

void KavoroMainWindow::editMenuAboutToShow() {
    if (editMenu_ == nullptr) return;
    IPage* page = activePage();
    cutAction_->setEnabled(page != nullptr && page->canCut());
    copyAction_->setEnabled(page != nullptr && page->canCopy());
    pasteAction_->setEnabled(page != nullptr && page->canPaste());
    selectAllAction_->setEnabled(page != nullptr && page->canSelectAll());
}

void KavoroMainWindow::onCut() {
    if (IPage* page = activePage()) page->cut();
}
void KavoroMainWindow::onCopy() {
    if (IPage* page = activePage()) page->copy();
}
void KavoroMainWindow::onPaste() {
    if (IPage* page = activePage()) page->paste();
}
void KavoroMainWindow::onSelectAll() {
    if (IPage* page = activePage()) page->selectAll();
}

// The application calls this for events of all its objects, since the constructor registers the
// window as an interceptor. It reacts to focus that arrives other than by the Tab key and always
// returns false, because true would keep the event from its receiver.
bool KavoroMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn) return false;
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason) return false;
    // Climbs from the focused object through its parents and stops at the first dock whose page
    // wants to be activated by focus. Docks without such a page are passed over, so an outer dock
    // can still be found.
    for (QObject* o = watched; o != nullptr; o = o->parent()) {
        auto* dock = qobject_cast<KavoroDockWidget*>(o);
        if (dock == nullptr || dock->getPage() == nullptr || !dock->getPage()->activateOnFocus()) continue;
        if (KavoroDockWidget::getActive() != dock) dock->activate(true);
        break;
    }
    return false;
}

// ---- Application data ----

void KavoroMainWindow::addAppDataFolders(const QString& names) {
    // Adds to the names given earlier; "a;;b" adds a and b, because empty parts are dropped.
    appDataFolders += names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void KavoroMainWindow::addCopyAppDataAction() {
    auto* action = new QAction(icons::normalActive(icons::kModificationsNormal, icons::kModificationsActive),
                               QStringLiteral("Copy App Data ..."), this);
    action->setObjectName(QStringLiteral("copyAppDataAction"));
    connect(action, &QAction::triggered, this, [this](bool) { copyAppData(); });
    const QList<QAction*> actions = helpMenu_->actions();
    // Becomes the first entry of the Help menu. With an empty menu the position is null, and
    // insertAction then appends.
    helpMenu_->insertAction(actions.isEmpty() ? nullptr : actions.first(), action);
}

bool KavoroMainWindow::copyAppData() {
    // The path is copied out so that the dialog is destroyed before the copying starts and shows
    // boxes of its own. An empty path is the sign that the user gave none.
    QString path;
    {
        CopyAppDataDialog dialog(this);
        dialog.exec();
        path = dialog.path;
    }
    if (path.isEmpty()) return false;
    return copyAppData(QDir(path));
}

// Prepares the target folder, copies the registered folders into it and records it in the
// settings. Each failure up to the copy itself shows a warning and returns false, and the settings
// then keep their earlier value.
bool KavoroMainWindow::copyAppData(const QDir& target) {
    const QString title = Application::getDialogTitle();
    QDir dir(target.absolutePath());
    if (dir.exists()) {
        const int answer = DialogService::instance().choose(
            QMessageBox::Warning, this, title, QStringLiteral("That directory already exists!"),
            {{QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole},
             {QStringLiteral("&Rename"), QMessageBox::AcceptRole},
             {QStringLiteral("Cancel"), QMessageBox::RejectRole}},
            2);
        // The answer is the index of the button: 0 overwrites, 1 renames. Cancel, or a box closed
        // without a button, gives another value and stops before anything on disk has changed.
        if (answer != 0 && answer != 1) return false;
        if (answer == 1) {
            const QString name = dir.dirName();
            QDir parent(dir.absolutePath());
            parent.cdUp();
            bool renamed = false;
            // Tries "data.01", "data.02" and so on up to "data.99" for a folder called data, and
            // stops at the first name under which the rename works.
            for (int n = 1; n <= 99 && !renamed; ++n) {
                const QString aside = name + QLatin1Char('.') + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
                // QDir::rename would replace an empty folder of that name; an existing name is skipped.
                if (QFileInfo::exists(parent.absoluteFilePath(aside)) ||
                    QFileInfo(parent.absoluteFilePath(aside)).isSymLink())
                    continue;
                renamed = parent.rename(name, aside);
            }
            if (!renamed) {
                warning(this, title, QStringLiteral("Failed to rename old directory!  Operation was canceled."));
                return false;
            }
        }
    }
    // Also reached after a rename: the old name is free by then, and the folder is made anew under
    // it.
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        warning(this, title, QStringLiteral("Failed to create the directory!  Operation was canceled."));
        return false;
    }
    // Tested only now, when the folder exists in either case, whether found or just made.
    if (kavoro::isDirectoryProtected(dir, QString())) {
        warning(this, title, QStringLiteral("That directory is protected!  Operation was canceled."));
        return false;
    }
    QList<QDir> folders;
    const QString applicationDir = QCoreApplication::applicationDirPath();
    for (const QString& name : appDataFolders) {
        QDir folder(applicationDir);
        folder.cd(name);
        folders << folder;
    }
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    const bool copied = app != nullptr && app->copyDirectories(folders, dir, QString());
    if (!copied) {
        warning(this, title, QStringLiteral("Failed to copy application data!"));
        return false;
    }
    dir.mkdir(QStringLiteral("My Projects"));
    // Written after the copy has succeeded, so the setting does not point to a folder whose copy
    // failed.
    QSettings().setValue(QStringLiteral("appdata"), dir.absolutePath());
    return true;
}

// Reached through a queued signal of the engine. The answer goes back over the same channel,
// whichever key the user chose, and only after the dialog has closed.
void KavoroMainWindow::prompt(const QString& message, const QString& options, const QString& keys,
                              unsigned acceptAnswer, unsigned cancelAnswer) {
    auto* dialog = new PromptDialog(message, options, keys, acceptAnswer, cancelAnswer, this);
    const unsigned answer = dialog->ask();
    dialog->deleteLater();
    if (engineInterface_ != nullptr) engineInterface_->communication()->returnPrompt(answer);
}

// ---- Status feedback ----

void KavoroMainWindow::progress(int percent, const QString& message) {
    // One signal carries three meanings: below 0 starts a job and shows the bar, above 100 ends it
    // and hides the bar, and 0 to 100 moves it. A job that sends no closing value leaves the bar
    // on screen.
    if (percent < 0) {
        progressBar_->show();
        progressBar_->setEnabled(true);
        progressBar_->setValue(0);
        statusBar()->showMessage(message);
        progressTimer_.start();
    } else if (percent > 100) {
        progressBar_->setValue(0);
        progressBar_->setEnabled(false);
        progressBar_->reset();
        progressBar_->hide();
        statusBar()->clearMessage();
    } else if (progressTimer_.isValid() && progressTimer_.elapsed() >= 100) {
        // The timer is started once per job and not again, so values in the first 100 ms are
        // passed over and later ones are shown as they come. A very short job thus does not move
        // the bar.
        progressBar_->setValue(percent);
    }
}

// show is used and not exec, so the call returns at once and a later signal can take the notice
// away. Until then the modal dialog keeps input from the main window.
void KavoroMainWindow::waitNotice(bool show, const QString& message) {
    if (show) {
        waitLabel_->setText(message);
        const QFontMetrics metrics(waitLabel_->font());
        const QSize needed = metrics.size(Qt::TextExpandTabs, message);
        waitLabel_->resize(needed);
        // For a text of 200 by 30 with a widest character of 20 and a line spacing of 15, the
        // dialog becomes 240 by 60 and the label sits at (20, 15), with the same margin on
        // opposite sides.
        waitDialog_->resize(needed.width() + 2 * metrics.maxWidth(), needed.height() + 2 * metrics.lineSpacing());
        waitLabel_->move(metrics.maxWidth(), metrics.lineSpacing());
        waitDialog_->setEnabled(true);
        waitLabel_->setEnabled(true);
        waitLabel_->show();
        waitDialog_->show();
    } else {
        waitDialog_->hide();
        waitDialog_->setEnabled(false);
        waitLabel_->hide();
        waitLabel_->setEnabled(false);
    }
}

// ---- Start-up chain ----

void KavoroMainWindow::customEvent(QEvent*) {
    // Counted before the step runs, also for a step that stops the chain. After step 11 returns
    // false, the next event, whoever posts it, therefore goes on with step 12.
    ++startupStepCounter_;
    if (startupStep(startupStepCounter_)) QCoreApplication::postEvent(this, new QEvent(kStartupEvent));
}

// Returning true makes customEvent post the next event, and false leaves that to others. Running
// each step in its own event lets the splash screen and the window repaint in between. The order
// counts: the engine is loaded before the console is connected to it, and docks must exist before
// the layout is restored.
bool KavoroMainWindow::startupStep(int step) {
    KavoroApplication* app = KavoroApplication::instance();
    auto say = [app](const char* text) {
        if (app != nullptr) app->showStartupMessage(QString::fromLatin1(text));
    };
    switch (step) {
    case 0:
        return true;
    case 1:
        say("Loading Engine");
        if (!loadEngine()) QCoreApplication::quit();
        return true;
    case 2:
        say("Initializing User Interface");
        if (!initializeUserInterface()) QCoreApplication::quit();
        return true;
    case 3:
        say("Loading Plugins");
        pluginMessages_ = loadPlugins();
        return true;
    case 4:
        if (!argumentList_.isEmpty()) {
            say("Processing Command Line Arguments");
            // Remembered for step 25, which then leaves out the start-up choice. What the modules
            // did not use stays in argumentList_ and is handed to the engine in step 11.
            argumentsProcessed_ = true;
            argumentList_ = processArguments(argumentList_);
        }
        return true;
    case 5:
        // Comes after the user interface, the plugins and the arguments, because restoreState can
        // place only docks that exist by then.
        restoreStartupLayout();
        return true;
    case 6:
        if (startMaximized_) {
            // Asked for anew: the native window may have been made again since the constructor
            // (the first OpenGL page does that), and the new one knows nothing of the state.
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
            // The line above cleared the flag, since setting a state that the widget already
            // records changes nothing and would not reach a new native window.
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            keepOnScreen();
        }
        setVisible(true);
        return true;
    case 11:
        say("Starting Engine");
        if (!startEngine(argumentList_)) QCoreApplication::quit();
        // False in each case, because startEngine sees to the next event: it posts one itself
        // without an engine or after a failure, and otherwise the engine's start-up signal does.
        // Returning true would run a step too many.
        return false;
    case 12:
        if (app != nullptr) app->destroySplashScreen();
        return true;
    case 13:
        windowsMenuAboutToShow();
        return true;
    case 14: {
        QString text;
        // A message that begins with W is a warning for the user: "Wno licence" is shown as "no
        // licence". Other messages are left out of the box.
        for (const QString& m : pluginMessages_)
            if (!m.isEmpty() && m.at(0) == QLatin1Char('W')) text += m.mid(1) + QLatin1Char('\n');
        if (!text.isEmpty()) warning(this, Application::getDialogTitle(), text);
        return true;
    }
    case 15:
        // Everything the start-up read from the settings file is read by now.
        GuiSettings::reportHeldSettings(this);
        return true;
    case 25:
        chooseStartupProject(argumentsProcessed_);
        return false;
    default:
        // Lets the unused numbers, 7 to 10 and 16 to 24, pass through to the next step. An event
        // after step 25 ends here without starting a new chain.
        return step < 25;
    }
}

bool KavoroMainWindow::initializeUserInterface() {
    // A second call returns false, which start-up step 2 would take as a failure and end the
    // program.
    if (userInterfaceInitialized_) return false;
    applyWindowTitle();
    QIcon icon;
    const QPixmap small(windowIconFile());
    if (!small.isNull()) {
        icon.addPixmap(small);
        // The icon keeps the picture in its own size and gets a 32-pixel version when it has
        // another width; the large file below is treated the same way with 256. A file that does
        // not load adds nothing.
        if (small.width() != 32)
            icon.addPixmap(small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    if (!largeIconFile().isEmpty()) {
        const QPixmap large(largeIconFile());
        if (!large.isNull()) {
            icon.addPixmap(large);
            if (large.width() != 256)
                icon.addPixmap(large.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
    }
    setWindowIcon(icon);
    userInterfaceInitialized_ = true;
    // The console talks to the engine, so a window without an engine bridge has none.
    if (engineInterface_ != nullptr) createConsole();
    return true;
}

void KavoroMainWindow::createConsole() {
    auto* module = new TerminalModule(this);
    // A module of the window: its block goes into the project and it takes its arguments.
    registerModule(module);
    module->initialize();
    module->connectBridge(engineInterface_);
    auto* dock = new KavoroDockWidget(QStringLiteral("Console"), this);
    // The name under which saveState files this dock; the stored place is found again in start-up
    // step 5.
    dock->setObjectName(QStringLiteral("ConsoleDock"));
    auto* page = new TerminalPage(dock);
    dock->setPage(page, page);
    page->connectBridge(engineInterface_, engineInterface_->textIO(), engineInterface_->communication(),
                        engineInterface_->textIO()->executeAction());
    addDockWidget(dock, nullptr, Qt::BottomDockWidgetArea);
}

void KavoroMainWindow::restoreStartupLayout() {
    // The docks get the widths they are stored with only in a window as large as the one they
    // were stored from: a window that starts maximized is laid out at the screen's size, which
    // the maximized window takes, not at the size it comes back to (that one is kept).
    if (startMaximized_ && !isVisible()) {
        const QScreen* where = QGuiApplication::screenAt(normalGeometry_.center());
        if (where == nullptr) where = QGuiApplication::primaryScreen();
        if (where != nullptr) {
            // Giving the window the screen's size can make moveEvent and resizeEvent record it as
            // the normal geometry, so the real one is put back afterwards.
            const QRect normal = normalGeometry_;
            setGeometry(where->availableGeometry());
            normalGeometry_ = normal;
            // Tells changeEvent that the size Qt would return to is the screen's, so the first
            // time the window leaves the maximized state it has to apply normalGeometry_ itself.
            atScreenSize_ = true;
        }
    }
    QByteArray layout;
    defaultLayout(layout);
    QSettings settings;
    // Without a stored state the default layout takes its place here as well. The last line tries
    // kStateVersion first and then applies the default layout under version 0, which is the number
    // layout files are kept with.
    const QVariant stored = settings.value(QStringLiteral("Main Window/dock state"), layout);
    const QByteArray state = stored.canConvert<QByteArray>() ? stored.toByteArray() : QByteArray();
    // A damaged settings file falls back to the default layout like an absent one.
    if (!checkDockState(state).isEmpty() || !restoreState(state, kStateVersion)) restoreState(layout, 0);
}

// Each module takes out its own arguments and passes the rest to the next. From ["a.prj", "-x",
// "b.prj"], untouched by the modules, projectFile_ becomes b.prj, because the last project wins,
// and ["-x"] is returned. The file is opened only in start-up step 25.
QStringList KavoroMainWindow::processArguments(const QStringList& arguments) {
    QStringList rest = arguments;
    for (GuiModule* module : getModuleList()) rest = module->processArguments(rest);
    QStringList left;
    for (const QString& a : rest) {
        const QString suffix = QFileInfo(a).suffix().toLower();
        if (suffix == projectSuffix().toLower() || suffix == QLatin1String("prj")) projectFile_ = a;
        else left << a;
    }
    return left;
}

// Creates the bridge and connects its signals before the engine is loaded, so nothing it reports
// from its first moment on is missed by these slots.
void KavoroMainWindow::createEngineBridge() {
    engineInterface_ = new GuiInterface(this);
    connect(engineInterface_, &GuiInterface::processingSignal, this, &KavoroMainWindow::checkProjectActions);
    new UserInterface(this);
    GuiTextIO* textIO = engineInterface_->textIO();
    connect(textIO, &GuiTextIO::executeSignal, this, &KavoroMainWindow::onExecute);
    GuiKernelCommunication* channel = engineInterface_->communication();
    // Queued, because the kernel runs in a thread of its own and widgets may be touched only in
    // the window's thread. The slot then runs when this window's event loop gets to it.
    connect(channel, &GuiKernelCommunication::progressSignal, this, &KavoroMainWindow::progress, Qt::QueuedConnection);
    connect(channel, &GuiKernelCommunication::waitNoticeSignal, this, &KavoroMainWindow::waitNotice,
            Qt::QueuedConnection);
    connect(channel, &GuiKernelCommunication::promptSignal, this, &KavoroMainWindow::prompt, Qt::QueuedConnection);
    // The engine's end ends the program.
    connect(engineInterface_, &GuiInterface::quitSignal, this,
            [](const QString& error) {
                // An end with an error text does not close the program here; only an empty text
                // does.
                if (error.isEmpty()) QCoreApplication::quit();
            },
            Qt::QueuedConnection);
}

bool KavoroMainWindow::loadEngine() {
    // Without a bridge there is nothing to load, and that counts as success. Otherwise the kernel
    // is started, then initialized, then told of the user interface, each after the one before has
    // succeeded; a zero result or an exception makes start-up step 1 quit the program.
    if (GuiInterface::instance() == nullptr) return true;
    try {
        if (GuiInterface::startKernel(QThread::LowPriority) == 0) return false;
        if (GuiInterface::initializeKernel() == 0) return false;
        UserInterface::registerWithKernel();
    } catch (const std::exception& e) {
        critical(this, Application::getDialogTitle(), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Keeps the start-up chain going with one event: posted at once when there is no engine or the
// start failed, and otherwise posted by postCustomEvent when the engine signals that it is up. The
// result only tells step 11 whether to quit.
bool KavoroMainWindow::startEngine(const QStringList& arguments) {
    if (GuiInterface::instance() == nullptr) {
        QCoreApplication::postEvent(this, new QEvent(kStartupEvent));
        return true;
    }
    // Connected before the engine starts, so its signal cannot come too early. The unique
    // connection keeps a repeated call from posting two events for one signal, which would advance
    // the chain twice.
    connect(GuiInterface::instance(), &GuiInterface::startupSignal, this, &KavoroMainWindow::postCustomEvent,
            Qt::UniqueConnection);
    bool ok = false;
    try {
        ok = GuiInterface::startKernelProcessing(arguments) != 0;
    } catch (const std::exception& e) {
        critical(this, Application::getDialogTitle(), QString::fromUtf8(e.what()));
    }
    if (!ok) QCoreApplication::postEvent(this, new QEvent(kStartupEvent));
    return ok;
}

void KavoroMainWindow::postCustomEvent() { QCoreApplication::postEvent(this, new QEvent(kStartupEvent)); }

// The first rule that fits decides: test mode opens nothing, a project from the command line is
// opened, other arguments suppress the choice, and only then does the setting count.
void KavoroMainWindow::chooseStartupProject(bool argumentsProcessed) {
    if (testMode) return;
    if (!projectFile_.isEmpty()) {
        openProject(projectFile_);
        return;
    }
    if (argumentsProcessed) return;
    KavoroApplication* app = KavoroApplication::instance();
    // 4 means nothing is opened, so a window without the application object stays empty. The
    // dialog for choice 0 answers with the same numbers, and a value outside 1 to 3 opens nothing.
    int choice = app != nullptr ? app->startupProjectChoice : 4;
    if (choice == 0) {
        StartupDialog dialog(this);
        dialog.exec();
        choice = dialog.choice;
    }
    if (choice == 1) openLastProject();
    else if (choice == 2) onFileOpen();
    else if (choice == 3) onFileNew();
}

void KavoroMainWindow::windowsMenuAboutToShow() {
    if (windowsMenu_ == nullptr) return;
    // The entries are the docks' own toggle actions. Clearing the menu only removes them from it,
    // since the docks own them.
    windowsMenu_->clear();
    // The window's docks that hold no page of their own (the control panel) first, then the
    // pages' docks; each entry with the key its page keeps, when it has one.
    struct Entry {
        QAction* action;
        QKeySequence pageKey;
    };
    QList<Entry> entries;
    for (QDockWidget* dock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<KavoroDockWidget*>(dock) == nullptr) entries.append(Entry{dock->toggleViewAction(), {}});
    for (KavoroDockWidget* dock : KavoroDockWidget::getList())
        entries.append(Entry{dock->toggleViewAction(), dock->pageShortcut()});
    // Numbered windows keep their numbers: actions with a shortcut first, in key order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const bool ka = !a.action->shortcut().isEmpty(), kb = !b.action->shortcut().isEmpty();
        if (ka != kb) return ka;
        // False when neither action has a shortcut, so the two count as equal and the stable sort
        // leaves them in the order they were collected in.
        return ka && a.action->shortcut() < b.action->shortcut();
    });
    QList<QKeySequence> pageKeys;
    for (const Entry& e : entries)
        if (!e.pageKey.isEmpty()) pageKeys << e.pageKey;
    // Place 0 gives Ctrl+1 and place 8 gives Ctrl+9. The tenth place gets a number in its text but
    // no key.
    const auto numberKey = [](int place) { return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + place)); };
    // A page that keeps Ctrl and a digit as its own key takes the place of that number, so that
    // its number and its key agree; the others fill the free places in their order.
    std::vector<const Entry*> places(10, nullptr);
    // With docks A, B and C, where B's page keeps Ctrl+1, B is put at place 0 and A and C wait
    // here; they then take places 1 and 2 and get Ctrl+2 and Ctrl+3.
    std::vector<const Entry*> rest;
    for (const Entry& e : entries) {
        int place = -1;
        for (int p = 0; p < 9 && place < 0; ++p)
            if (!e.pageKey.isEmpty() && e.pageKey == numberKey(p) && places[p] == nullptr) place = p;
        if (place >= 0) places[place] = &e;
        else rest.push_back(&e);
    }
    auto next = rest.begin();
    for (auto& place : places)
        if (place == nullptr && next != rest.end()) place = *next++;
    QList<QAction*> actions;
    for (int place = 0; place < 10; ++place) {
        if (places[place] == nullptr) continue;
        const Entry& e = *places[place];
        QString text = e.action->text();
        // Removes the shortcut column that an earlier run may have added after a tab. Without a
        // tab indexOf gives -1, and left then returns the whole text.
        text = text.left(text.indexOf(QLatin1Char('\t')));
        // Removes the number of the last run; otherwise the numbers would pile up in the text. "&3
        // Console" at place 0 is cut to "Console" and becomes "&1 Console", and at place 9 it
        // becomes "&0 Console".
        if (text.size() > 3 && text.at(0) == QLatin1Char('&') && text.at(1).isDigit() && text.at(2) == QLatin1Char(' '))
            text = text.mid(3);
        text = QStringLiteral("&%1 %2").arg((place + 1) % 10).arg(text);
        // Cleared first, so an action that has moved to another place does not hold on to its old
        // number key, which would make that key ambiguous.
        e.action->setShortcut(QKeySequence());
        // A key that a page keeps as its own shortcut stays that page's: no window action takes
        // it, and the page's entry shows it in the shortcut column.
        if (place < 9 && !pageKeys.contains(numberKey(place))) {
            e.action->setShortcut(numberKey(place));
            e.action->setShortcutContext(Qt::ApplicationShortcut);
        } else if (!e.pageKey.isEmpty()) {
            text += QLatin1Char('\t') + e.pageKey.toString(QKeySequence::NativeText);
        }
        e.action->setText(text);
        actions << e.action;
    }
    // The iterator stands behind the last entry that found a place, so docks beyond the tenth are
    // added here as they are.
    for (; next != rest.end(); ++next) actions << (*next)->action;
    windowsMenu_->addActions(actions);
}

void KavoroMainWindow::addDockWidget(QDockWidget* dock, QDockWidget* tabifyWith, Qt::DockWidgetArea area) {
    MainWindow::addDockWidget(dock, tabifyWith, area);
    if (auto* kavoroDock = qobject_cast<KavoroDockWidget*>(dock)) {
        // A dock can be added again to move it. The unique connections keep its signals from
        // arriving twice, and two maximize requests in a row would cancel each other.
        connect(kavoroDock, &KavoroDockWidget::maximizeRequested, this, &KavoroMainWindow::onDockWindowMaximize,
                Qt::UniqueConnection);
        connect(kavoroDock, &QDockWidget::topLevelChanged, this, &KavoroMainWindow::onDockWindowStateChanged,
                Qt::UniqueConnection);
        connect(kavoroDock, &QDockWidget::dockLocationChanged, this, &KavoroMainWindow::dockLocationChanged,
                Qt::UniqueConnection);
    }
}

// Works as a switch. The first request stores the arrangement and hides the other docked panels; a
// second one for the same dock puts the stored arrangement back.
void KavoroMainWindow::onDockWindowMaximize(QDockWidget* dock) {
    if (dock != nullptr && dock == maximizedDock_) {
        // Reset before restoring, because restoreState can make a dock float or dock and so call
        // onDockWindowStateChanged, which would otherwise restore a second time.
        maximizedDock_ = nullptr;
        restoreState(savedDockState_, 0);
        return;
    }
    savedDockState_ = saveState(0);
    // The control panel goes too: it is the window's dock that holds no page of its own.
    for (QDockWidget* panel : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (panel != dock && qobject_cast<KavoroDockWidget*>(panel) == nullptr) panel->hide();
    // Floating docks stay visible, since they take no room from the maximized one inside the
    // window.
    for (KavoroDockWidget* other : KavoroDockWidget::getList())
        if (other != dock && !other->isFloating()) other->onHide();
    maximizedDock_ = dock;
}

void KavoroMainWindow::onDockWindowStateChanged() {
    // Detaching or docking a dock while another fills the window ends that mode, and the
    // arrangement from before it comes back.
    if (maximizedDock_ != nullptr) {
        maximizedDock_ = nullptr;
        restoreState(savedDockState_, 0);
    }
    KavoroDockWidget::adjustForTabification();
}

void KavoroMainWindow::dockLocationChanged(Qt::DockWidgetArea) { KavoroDockWidget::adjustForTabification(); }

void KavoroMainWindow::topLevelChanged(bool) { KavoroDockWidget::adjustForTabification(); }

// The place is the frame's, as move takes it back at the next start: the inner geometry would
// move the window down by its title bar at every start.
void KavoroMainWindow::moveEvent(QMoveEvent* event) {
    // The top left corner is the frame's and the size is the inner one, just what move and resize
    // expect. A maximized or minimized window leaves the last normal values alone, and these are
    // what the destructor stores.
    if (!isMaximized() && !isMinimized()) normalGeometry_ = QRect(pos(), size());
    MainWindow::moveEvent(event);
}

// Shrinks and shifts a normal window so that its frame lies inside the screen's free area. With
// 1920 by 1040 free, a frame of 16 by 39 and an inner size of 2000 by 900 at x -50, the width
// becomes 1904 and x becomes 0.
void KavoroMainWindow::keepOnScreen() {
    if (isMaximized() || isMinimized() || isFullScreen()) return;
    // The minimum size that the docks and tool bars ask for now, not at the next layout pass.
    if (layout() != nullptr) layout()->activate();
    QScreen* where = QGuiApplication::screenAt(frameGeometry().center());
    // The window's centre may lie on no screen at all, for example after a monitor has been
    // removed; its own screen or the primary one is then used.
    if (where == nullptr) where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (where == nullptr) return;
    const QRect available = where->availableGeometry();
    // The frame's share (nothing before a window manager has framed the window).
    const QRect inner = geometry(), outer = frameGeometry();
    const QSize frame(outer.width() - inner.width(), outer.height() - inner.height());
    // The minimum size has the last word, so the window can stay larger than the screen when its
    // docks need the room.
    const QSize fitted = size().boundedTo(available.size() - frame).expandedTo(minimumSize());
    if (fitted != size()) resize(fitted);
    const QSize whole = fitted + frame;
    // right() is the last pixel inside, hence the + 1. The inner max keeps the upper limit from
    // falling below the lower one, which std::clamp does not allow; a window that is too wide then
    // shows its left edge.
    const int x = std::clamp(outer.x(), available.left(), std::max(available.left(), available.right() + 1 - whole.width()));
    const int y = std::clamp(outer.y(), available.top(), std::max(available.top(), available.bottom() + 1 - whole.height()));
    if (QPoint(x, y) != outer.topLeft()) move(x, y);
}

void KavoroMainWindow::changeEvent(QEvent* event) {
    MainWindow::changeEvent(event);
    // The state is set again while the window is still hidden (start-up step 6): only the
    // user's change of a shown window counts.
    if (event->type() != QEvent::WindowStateChange || !atScreenSize_ || !isVisible()) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Goes on only when the window leaves the maximized state for the normal one; a change to
    // minimized or full screen waits for a later event.
    if (!change->oldState().testFlag(Qt::WindowMaximized) ||
        (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) != 0)
        return;
    atScreenSize_ = false;
    // A copy is needed, because resize and move lead to resizeEvent and moveEvent, and those
    // overwrite normalGeometry_ between the two calls.
    const QRect normal = normalGeometry_;
    resize(normal.size());
    move(normal.topLeft());
}

void KavoroMainWindow::resizeEvent(QResizeEvent* event) {
    if (!isMaximized() && !isMinimized()) normalGeometry_ = QRect(pos(), size());
    MainWindow::resizeEvent(event);
}

// ---- Project file ----

bool KavoroMainWindow::saveProject(const QString& path, bool interactive) {
    // A project file holds, in order, eight raw bytes, the stream version in four little-endian
    // bytes, the program name in capitals, a block with the program version and a block with the
    // window state. When interactive is false no question is asked, and a failure to open or
    // commit the file is thrown as an exception instead of being shown.
    CurrentDirectoryGuard directory;
    const QFileInfo info(path);
    QDir::setCurrent(info.absolutePath());
    if (interactive && !acceptProtectedDirectory(this, info.absolutePath())) return false;
    // Written beside the old file and put in its place only when whole.
    kavoro::FolderSaveFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        const QString text = QStringLiteral("Failed to open file %1.").arg(info.absoluteFilePath());
        if (!interactive) throw kavoro::Exception(text);
        warning(this, Application::getDialogTitle(), text);
        return false;
    }
    {
        // The inner scope ends the blocks and the stream before the file is committed.
        QDataStream stream(&file.device());
        // Written raw, without the length that a stream operator would add, so the file can be
        // recognised by its first bytes.
        stream.writeRawData(kMagic, 8);
        // Kept in a fixed byte order, apart from the stream's own, because the reader needs this
        // number before it can set up the stream.
        const qint32 version = qToLittleEndian(kProjectStreamVersion);
        stream.writeRawData(reinterpret_cast<const char*>(&version), 4);
        stream.setVersion(kProjectStreamVersion);
        stream << projectName().toUpper();
        {
            SaveBlock block(stream, kBlockName, kStateVersion);
            KavoroApplication* app = KavoroApplication::instance();
            stream << (app != nullptr ? app->versionString() : QString());
        }
        saveWindowState(stream, interactive);
    }
    if (!file.commit()) {
        const QString text = QStringLiteral("Failed to open file %1.").arg(info.absoluteFilePath());
        if (!interactive) throw kavoro::Exception(text);
        warning(this, Application::getDialogTitle(), text);
        return false;
    }
    // From here on the save counts as done: the folder stays current, the path becomes the open
    // project and the modified mark goes. A failure above leaves these as they were.
    directory.keep();
    projectFile_ = info.absoluteFilePath();
    checkProjectActions();
    applyWindowTitle();
    QSettings().setValue(QStringLiteral("project/last project"), projectFile_);
    setModified(false);
    return true;
}

// Checks the file's head step by step, from the first bytes to the program version, and only then
// lets restoreWindowState change the window. The project's path, the title and the last-project
// setting follow after that has succeeded.
bool KavoroMainWindow::openProject(const QString& path) {
    CurrentDirectoryGuard directory;
    const QFileInfo info(path);
    QDir::setCurrent(info.absolutePath());
    // Asked on reading too: the project's folder becomes the current directory that later saves use.
    if (!acceptProtectedDirectory(this, info.absolutePath())) return false;
    KavoroApplication* app = KavoroApplication::instance();
    const QString title = app != nullptr ? app->displayName() : Application::getDialogTitle();
    // Unbuffered: every read of the stream passes the file's progress count.
    ProgressFile file(info.fileName());
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        warning(this, title, QStringLiteral("Failed to open file %1.").arg(info.absoluteFilePath()));
        return false;
    }
    // The whole file is checked before anything of the window changes: a damaged project
    // opens nothing half-way.
    QDataStream stream(&file);
    char magic[8] = {};
    if (stream.readRawData(magic, 8) != 8 ||
        (memcmp(magic, kMagic, 8) != 0 && memcmp(magic, kOldMagic, 8) != 0)) {
        warning(this, title, QStringLiteral("%1 is not a project file.").arg(path));
        return false;
    }
    qint32 version = 0;
    if (stream.readRawData(reinterpret_cast<char*>(&version), 4) != 4) {
        warning(this, title, QStringLiteral("%1 is not a project file.").arg(path));
        return false;
    }
    version = qFromLittleEndian(version);
    // A file written with a newer stream version than this Qt was compiled for cannot be decoded
    // reliably, so it is refused together with zero and negative numbers.
    if (version <= 0 || version > QDataStream::Qt_DefaultCompiledVersion) {
        warning(this, title, QStringLiteral("%1 is not a project file.").arg(path));
        return false;
    }
    // Must come before the first value is read, since the encoding of the following types depends
    // on it.
    stream.setVersion(version);
    QString product;
    stream >> product;
    if (product != projectName().toUpper()) {
        warning(this, title, QStringLiteral("%1 is not a %2 project file.").arg(path, projectName()));
        return false;
    }
    try {
        // Only the newer variant has the version block; for the old one the window state follows
        // directly, and no program version is compared.
        if (memcmp(magic, kMagic, 8) == 0) {
            RestoreBlock block(stream, kBlockName, kStateVersion);
            QString stored;
            stream >> stored;
            const QString expected = app != nullptr ? app->versionString() : QString();
            // The versions have to be equal as text, so a project of 3.00 is refused by 3.05 and
            // the other way round.
            if (stored != expected) {
                critical(app != nullptr ? app->getCenterWidget() : this, Application::getDialogTitle(),
                         QStringLiteral("File '%1' has an incorrect application version. Correct program version "
                                        "is %2.")
                             .arg(path, expected));
                return false;
            }
        }
        file.startProgress(QStringLiteral("project"), this);
        // Closes the open project before it reads the new one, so if an exception arrives below,
        // projectFile_ is empty and the current directory goes back to the earlier folder.
        restoreWindowState(stream);
    } catch (const kavoro::Exception& e) {
        warning(this, title, QStringLiteral("%1 is damaged: %2").arg(path, e.message()));
        return false;
    }
    directory.keep();
    projectFile_ = info.absoluteFilePath();
    checkProjectActions();
    applyWindowTitle();
    QSettings().setValue(QStringLiteral("project/last project"), projectFile_);
    return true;
}

// Writes a flag, the number of modules, each module's name and state, and last the dock
// arrangement. restoreWindowState reads them in the same order, so a change here needs its
// counterpart there and a new version number.
void KavoroMainWindow::saveWindowState(QDataStream& stream, bool flag) {
    SaveBlock block(stream, kBlockName, kStateVersion);
    // Read back as flag64, which tells RestoreBlock how the data that follow were written.
    stream << true;
    stream << qint32(getModuleList().size());
    for (GuiModule* module : getModuleList()) {
        stream << module->name();
        module->saveProjectState(stream, flag);
    }
    stream << saveState(kStateVersion);
}

// Modules are found by name, so their order in the file may differ from that in the program. Each
// one has to read exactly what it wrote, because the next name starts right behind it.
void KavoroMainWindow::restoreWindowState(QDataStream& stream) {
    closeProject();
    RestoreBlock block(stream, kBlockName, kStateVersion);
    if (block.version() > 0) {
        // Stays true for a block of version 0, which is read without the flag.
        bool flag64 = true;
        stream >> flag64;
        RestoreBlock::set64Bit(flag64);
    }
    qint32 count = 0;
    stream >> count;
    for (qint32 i = 0; i < count; ++i) {
        QString name;
        stream >> name;
        // Tested before the name is used, so a short file is reported as ending early and not as
        // containing an unknown module.
        if (stream.status() != QDataStream::Ok) throw kavoro::Exception(QStringLiteral("The window state ends early."));
        GuiModule* found = nullptr;
        for (GuiModule* module : getModuleList())
            if (module->name() == name) {
                found = module;
                break;
            }
        // Nothing gives the length of an unknown module's data, so the reader cannot skip to the
        // next one and has to give up.
        if (found == nullptr) throw kavoro::Exception(QStringLiteral("Unknown module (%1) in project file."), name);
        found->restoreProjectState(stream);
    }
    QByteArray state;
    // An empty text means that no damage was found. A file that ends within the arrangement is
    // still an error for the whole project; other damage leads to the default layout.
    QString damage = readDockState(stream, state);
    if (stream.status() == QDataStream::ReadPastEnd)
        throw kavoro::Exception(QStringLiteral("The window state ends early."));
    if (damage.isEmpty()) damage = checkDockState(state);
    // A damaged arrangement costs the layout only: the modules' states are kept.
    if (!damage.isEmpty()) reportLayoutNotRestored(stream, damage);
    if (!damage.isEmpty() || !restoreState(state, kStateVersion)) {
        QByteArray layout;
        defaultLayout(layout);
        restoreState(layout, 0);
    }
    // Docks set side by side may ask for more room than the window had.
    keepOnScreen();
}

void KavoroMainWindow::reportLayoutNotRestored(QDataStream& stream, const QString& reason) {
    // Gives null for a stream that does not read from a file, and the message then goes without a
    // name.
    const auto* file = qobject_cast<const QFileDevice*>(stream.device());
    const QString text =
        file != nullptr && !file->fileName().isEmpty()
            ? QStringLiteral("The window layout in '%1' was not restored: %2.")
                  .arg(QFileInfo(file->fileName()).absoluteFilePath(), reason)
            : QStringLiteral("The window layout was not restored: %1.").arg(reason);
    warning(this, Application::getDialogTitle(), text);
}

// Does not ask about unsaved changes; callers do that first where it is wanted. The name is
// cleared before the actions and the title are refreshed, since both are worked out from it.
void KavoroMainWindow::closeProject() {
    for (GuiModule* module : getModuleList()) module->closeProject();
    projectFile_.clear();
    checkProjectActions();
    applyWindowTitle();
}

// The modules' parts follow without names or a count, so restoreLayoutState relies on the same
// modules in the same order. A project file, by contrast, names each module.
void KavoroMainWindow::saveLayoutState(QDataStream& stream) {
    stream << saveState(0);
    for (GuiModule* module : getModuleList()) module->saveLayout(stream);
}

void KavoroMainWindow::restoreLayoutState(QDataStream& stream) {
    QByteArray state;
    QString damage = readDockState(stream, state);
    if (damage.isEmpty()) damage = checkDockState(state);
    // The modules' data follow a damaged arrangement at a place nothing vouches for.
    if (!damage.isEmpty()) {
        reportLayoutNotRestored(stream, damage);
        return;
    }
    // The docks are placed first and the modules read their own parts afterwards, in the order
    // saveLayoutState wrote them.
    restoreState(state, 0);
    for (GuiModule* module : getModuleList()) module->restoreLayout(stream);
    keepOnScreen();
}

// The number picks the resource file, so 1 loads :/misc/vertical.layout. A number outside 0 to 3
// or a missing resource changes nothing, and the modules are not called either.
void KavoroMainWindow::applyLayoutPreset(int preset) {
    static const char* const names[] = {"horizontal", "vertical", "single", "wide"};
    if (preset < 0 || preset > 3) return;
    QFile file(QStringLiteral(":/misc/%1.layout").arg(QLatin1String(names[preset])));
    if (!file.open(QIODevice::ReadOnly)) return;
    QDataStream stream(&file);
    QByteArray state;
    stream >> state;
    restoreState(state, 0);
    for (GuiModule* module : getModuleList()) module->applyLayoutPreset(preset);
    // The modules may have tabbed docks together anew.
    KavoroDockWidget::adjustForTabification();
}

// Without the resource the array stays as the caller passed it. Callers pass an empty one, and
// restoreState then fails and leaves the docks where they are.
void KavoroMainWindow::defaultLayout(QByteArray& state) {
    QFile file(QStringLiteral(":/misc/horizontal.layout"));
    if (!file.open(QIODevice::ReadOnly)) return;
    QDataStream stream(&file);
    stream >> state;
}

void KavoroMainWindow::saveLayout() {
    const QString filter =
        projectName() + QStringLiteral(" Layout Files (*.%1 *.layout);;All Files (*)").arg(layoutSuffix());
    QString name = DialogService::instance().saveFileName(this, Application::getDialogTitle(), QDir::currentPath(),
                                                          filter);
    if (name.isEmpty()) return;
    // The suffix with the engine's prefix is added only when the typed name has none, so
    // "mine.layout" stays as it is.
    if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + layoutSuffix();
    kavoro::FolderSaveFile file(QFileInfo(name).absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        warning(this, Application::getDialogTitle(),
                QStringLiteral("Failed to open file %1: %2.").arg(QDir::toNativeSeparators(name), file.errorString()));
        return;
    }
    {
        // The stream ends with this scope, before commit puts the finished file in place of an old
        // one.
        QDataStream stream(&file.device());
        saveLayoutState(stream);
    }
    if (!file.commit())
        warning(this, Application::getDialogTitle(),
                QStringLiteral("Failed to write file %1: %2.").arg(QDir::toNativeSeparators(name), file.errorString()));
}

void KavoroMainWindow::restoreLayout() {
    const QString name = DialogService::instance().openFileName(this, Application::getDialogTitle(),
                                                                QDir::currentPath(),
                                                                QStringLiteral("*.%1 *.layout").arg(layoutSuffix()));
    if (name.isEmpty()) return;
    QFile file(name);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly)) return;
    QDataStream stream(&file);
    restoreLayoutState(stream);
}

// ---- Project actions ----

OpenFileMap KavoroMainWindow::openFiles() const {
    OpenFileMap files;
    // The window's own entry is present even without a project; its key and path are then empty.
    files.insert(projectFile_, OpenFileEntry{projectFile_, QStringLiteral("ProjectFile"), projectFile_.isEmpty() ? 2 : 1, {}});
    for (const GuiModule* module : getModuleList()) files.unite(module->openFiles());
    return files;
}

// Fills both flags and returns whether either is set. Without an engine, or when the claim is not
// obtained, only the window's own modified mark counts, and the model is taken as unchanged.
bool KavoroMainWindow::hasChanges(bool& modelChanged, bool& projectChanged) {
    modelChanged = false;
    projectChanged = isWindowModified();
    // An engine's kernel knows whether its model and its part of the project changed.
    ClaimProgram claim(-1);
    if (ProgramAccess::instance() != nullptr && claim.claimed()) {
        if (kavoro::IProgram* program = ProgramAccess::instance()->program()) {
            if (const kavoro::IEngineKernel* kernel = program->kernel()) {
                modelChanged = kernel->isModelChanged();
                if (kernel->isProjectChanged()) projectChanged = true;
            }
        }
    }
    return modelChanged || projectChanged;
}

// Returns true when the caller must stop: after Cancel, after a closed box and after a save that
// did not succeed. False means go on, because nothing had changed, the work was saved or the user
// discarded it.
bool KavoroMainWindow::querySaveChanges() {
    bool model = false;
    bool project = false;
    if (!hasChanges(model, project)) return false;
    const QString what = model && project ? QStringLiteral("model and project")
                         : project        ? QStringLiteral("project")
                                          : QStringLiteral("model");
    // A project that has a name is saved under it at one click; Save As... names another.
    const bool named = projectHasName();
    QList<QPair<QString, QMessageBox::ButtonRole>> buttons;
    if (named) buttons.append({QStringLiteral("Save"), QMessageBox::AcceptRole});
    buttons.append({QStringLiteral("Save As..."), named ? QMessageBox::ActionRole : QMessageBox::AcceptRole});
    buttons.append({QStringLiteral("Discard"), QMessageBox::DestructiveRole});
    buttons.append({QStringLiteral("Cancel"), QMessageBox::RejectRole});
    const int answer = DialogService::instance().choose(QMessageBox::Warning, this, Application::getDialogTitle(),
                                                        QStringLiteral("Save changes to the current %1?").arg(what),
                                                        buttons, 0);
    // The box closed without a button is Cancel.
    if (answer < 0 || answer >= buttons.size()) return true;
    // The list starts with Save only when the project has a name, so the same index can mean
    // different buttons, and the answer is told by its text.
    const QString& chosen = buttons[answer].first;
    if (chosen == QLatin1String("Save")) return !saveChanges();
    if (chosen == QLatin1String("Save As...")) return !saveChangesAs();
    return chosen != QLatin1String("Discard");
}

namespace {
QString projectFilter() { return QStringLiteral("%1 Project Files (*.%2)").arg(projectName(), projectSuffix()); }

// A name typed without an extension under "Any File" is still a project file.
QString withProjectSuffix(const QString& name) {
    // "part" gets the project suffix, while "part.old" is kept as typed.
    return QFileInfo(name).suffix().isEmpty() ? name + QLatin1Char('.') + projectSuffix() : name;
}

// The log follows the project: "<name>.log" in the working folder, switched on, where name is
// the project file's base name (or the program's name once no project is open).
void redirectLog(const QString& name) {
    if (GuiSettings::global_ == nullptr) return;
    EngineSwitches switches = GuiSettings::global_->switches();
    // Built from the current directory, so a caller that wants the log beside a project has to
    // save it first, which makes the project's folder current.
    switches.logFile = QDir::current().absoluteFilePath(name + QStringLiteral(".log"));
    switches.log = true;
    GuiSettings::global_->setSwitches(switches);
}
} // namespace

QString KavoroMainWindow::openProjectFilter() const { return projectFilter(); }

// The old project is closed before the name is asked for, so a cancelled file dialog leaves the
// program without an open project. The new project is written at once, in the state the modules
// have after closing.
void KavoroMainWindow::onFileNew() {
    if (querySaveChanges()) return;
    closeProject();
    QString name = DialogService::instance().saveFileName(
        this, QStringLiteral("Create a %1 project file.").arg(projectName()), QDir::currentPath(),
        projectFilter() + QStringLiteral(";;Any File (*)"));
    if (name.isEmpty()) return;
    name = withProjectSuffix(name);
    saveProject(name, true);
    redirectLog(QFileInfo(name).baseName());
}

void KavoroMainWindow::onFileOpen() {
    if (querySaveChanges()) return;
    chooseProjectToOpen();
}

// Opens without asking about unsaved work, so that openLastProject, which has asked already, does
// not put the question twice. The dialog starts at the open project or, without one, in the
// current folder.
void KavoroMainWindow::chooseProjectToOpen() {
    const QString name = DialogService::instance().openFileName(
        this, QStringLiteral("Load a %1 project file.").arg(projectName()),
        projectFile_.isEmpty() ? QDir::currentPath() : projectFile_, openProjectFilter());
    if (!name.isEmpty()) openProject(name);
}

bool KavoroMainWindow::onFileSave() {
    // Without a project name there is no file to write to; false tells the caller that nothing was
    // saved.
    if (projectFile_.isEmpty()) return false;
    return saveProject(projectFile_, true);
}

bool KavoroMainWindow::onFileSaveAs() {
    QString name = DialogService::instance().saveFileName(
        this, QStringLiteral("Create a %1 project file.").arg(projectName()),
        projectFile_.isEmpty() ? QDir::currentPath() : projectFile_,
        projectFilter() + QStringLiteral(";;Any File (*)"));
    if (name.isEmpty()) return false;
    name = withProjectSuffix(name);
    if (!saveProject(name, true)) return false;
    // Comes after the successful save, which has made the new project's folder the current one; a
    // failed save leaves the log where it was.
    redirectLog(QFileInfo(name).baseName());
    return true;
}

void KavoroMainWindow::onFileClose() {
    if (querySaveChanges()) return;
    closeProject();
    // With no project open the log goes back to the program's own name, in the folder that is
    // current now.
    redirectLog(projectName());
}

void KavoroMainWindow::openLastProject() {
    const QString last = QSettings().value(QStringLiteral("project/last project")).toString();
    // Before any project was opened or saved, the project to work on is a new one.
    if (last.isEmpty()) {
        // Called before the question below, because onFileNew asks about unsaved changes itself.
        onFileNew();
        return;
    }
    // It replaces the open project, as Open Project does: the unsaved work is asked about once.
    if (querySaveChanges()) return;
    if (QFileInfo::exists(last)) {
        openProject(last);
    } else {
        // The stored file is gone. Its path is set only so that the file dialog opens at the place
        // where it used to be.
        projectFile_ = last;
        chooseProjectToOpen();
    }
}

void KavoroMainWindow::closeEvent(QCloseEvent* event) {
    // An ignored event keeps the window open. KavoroApplication::quit relies on this: it finds the
    // window still visible and does not end the program.
    if (querySaveChanges()) event->ignore();
    else QMainWindow::closeEvent(event);
}

QString KavoroMainWindow::engineProgramName() {
    // This text remains when there is no engine, the claim is not obtained or the engine's program
    // offers no IIdent.
    QString name = QStringLiteral("Unknown");
    ClaimProgram claim(-1);
    if (ProgramAccess::instance() != nullptr && claim.claimed()) {
        if (kavoro::IProgram* program = ProgramAccess::instance()->program())
            if (const auto* ident = program->find<kavoro::IIdent>()) name = ident->getName();
    }
    return name;
}

QString KavoroMainWindow::aboutGuiText(const QString& name) const {
    // Pads to at least three digits and cuts nothing: 5 becomes 005 and 2024 stays 2024, so
    // versions 2024 and 1 read "2024-001".
    const auto threeDigits = [](int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); };
    QString text = QStringLiteral("<h3>") + name + QStringLiteral("</h3>") + QStringLiteral("<p></p>");
    // The engine's name and version appear only when there is an engine bridge; the line about
    // Vostrel follows in both cases.
    if (GuiInterface::instance() != nullptr) {
        text += QStringLiteral("<h1><p>via ") + engineName_ +
                QStringLiteral(" version %1-%2 ").arg(threeDigits(majorVersion_), threeDigits(minorVersion_));
    }
    text += QStringLiteral("<BR>built using Vostrel version %1-%2</p></h1>")
                .arg(threeDigits(vostrelMajorVersion()), threeDigits(vostrelMinorVersion()));
    text += QStringLiteral("<p>(the command PRINT VERSION gives more details)</p>");
    // The notice carries the year text when the window was given one.
    if (!aboutYear_.isEmpty()) text += QStringLiteral("<p>Copyright &copy; %1</p>").arg(aboutYear_.toHtmlEscaped());
    text += QStringLiteral("<p>This program and the framework it is built on are licensed software; copying or "
                           "passing them on is allowed only as the licence grants.</p>"
                           "<p>For questions, faults and suggestions, use the support address that came with "
                           "your licence.</p>");
    return text;
}

void KavoroMainWindow::aboutGui() {
    const QString name = engineProgramName();
    DialogService::instance().about(this, QStringLiteral("About ") + name, aboutGuiText(name));
}

void KavoroMainWindow::aboutKavoro() {
    KavoroHelpDialog dialog(this);
    // The dialog lives on the stack, so runDialog has to be finished with it when it returns.
    DialogService::instance().runDialog(&dialog);
}

} // namespace didodave
