// The images of a framework window that runs the host's engine: the console page docked below
// the plot page, after a command file was called at its prompt, and the general page of its
// options dialog with the engine's sampling steps and its e-mail page.
//
//     fraxo300_engine_screenshots <folder>

#include "framework/src/guiinterface.h"
#include "framework/src/kavoroapplication.h"
#include "framework/src/kavoromainwindow.h"
#include "framework/src/optionsdialog.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "framework/src/printpage.h"
#include "framework/src/prompt.h"
#include "framework/src/terminalpage.h"
#include "framework/src/textoutput.h"

#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>

#include <cstdio>
#include <functional>

namespace {

// Checks the condition before the clock, so one that already holds succeeds whatever the limit.
// Between checks qWait runs the event loop for 20 ms; without it, queued signals and timers on
// this thread would never be delivered and the awaited state could not arrive. The limit is
// approximate, since a check may come one pause late.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QTest::qWait(20);
    }
    return true;
}

class EngineWindow : public didodave::KavoroMainWindow {
public:
    EngineWindow() : KavoroMainWindow(QStringLiteral("morvanehost"), 5, 0, QString(), QStringList()) {
        testMode = true;
        plot_ = new didodave::PlotModule(this);
    }
    // The base call comes first because the plot module's set-up and the dock search below use
    // what it builds. If it fails, neither is done.
    bool initializeUserInterface() override {
        if (!KavoroMainWindow::initializeUserInterface()) return false;
        plot_->setupModule(newItemMenu());
        // The console below the base plot page, a third of the window high.
        auto* console = findChild<QDockWidget*>(QStringLiteral("ConsoleDock"));
        didodave::PlotPage* base = didodave::PlotModule::plotPageAt(0);
        // A missing dock only skips the arrangement; the window still counts as initialised.
        if (console != nullptr && base != nullptr && base->dock() != nullptr) {
            splitDockWidget(base->dock(), console, Qt::Vertical);
            // 260 of the 800 pixels that main() stores as the window height is roughly a third.
            resizeDocks({console}, {260}, Qt::Vertical);
            resizeDocks({base->dock()}, {760}, Qt::Horizontal);
        }
        return true;
    }

private:
    didodave::PlotModule* plot_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fraxo300_engine_screenshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Redirecting the settings before the application and window exist keeps the user's own
    // settings from being read or changed. settingsHome is declared before app, so the folder is
    // removed only after app is destroyed.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsHome;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
    didodave::KavoroApplication app(argc, argv);
    app.setApplicationInfo(QStringLiteral("morvanehost"), 500, 0, 0);
    app.setVersionNumbers(5, 0);
    // Stored before the window is built, so that the size is already there at start-up.
    QSettings().setValue(QStringLiteral("Main Window/maximized"), false);
    QSettings().setValue(QStringLiteral("Main Window/size"), QSize(1200, 800));
    // The command file typed below is named relative to this folder. A relative output folder is
    // resolved from here too, not from where the program was started.
    QDir::setCurrent(QStringLiteral(FRAXO_SOURCE_ROOT));
    int failures = 0;
    {
        // The inner block destroys the window before app, as Qt requires of widgets.
        EngineWindow window;
        if (!waitFor([&] { return window.startupStepCounter() >= 25; }, 30000)) {
            std::fprintf(stderr, "engine window: start-up stopped at step %d\n", window.startupStepCounter());
            ++failures;
        }
        didodave::TerminalPage* page = didodave::TerminalPage::instance();
        // Everything after this needs the page, so this failure ends the run, while the others are
        // counted and the remaining images still tried.
        if (page == nullptr || !QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "engine window: no console page\n");
            return 1;
        }
        waitFor([] { return !didodave::GuiInterface::isProcessing(); }, 10000);
        QLineEdit* input = page->prompt()->lineEdit();
        QTest::keyClicks(input, QStringLiteral("call tests/data/gui/list.dat"));
        QTest::keyClick(input, Qt::Key_Return);
        // The typed line does not contain this text, so its echo alone cannot satisfy the wait.
        if (!waitFor([page] { return page->textView()->plainText().contains(QStringLiteral("macro list")); }, 10000)) {
            std::fprintf(stderr, "engine window: the called file showed no listing\n");
            ++failures;
        }
        QTest::qWait(300);
        QDir().mkpath(folder);
        const QString file = QDir(folder).filePath(QStringLiteral("engine-window-console.png"));
        if (!window.grab().save(file)) ++failures;
        else std::printf("%s\n", qPrintable(file));

        // The File menu with its entries' pictures.
        QMenu* fileMenu = window.fileMenu();
        // popup() returns at once, unlike exec(), so the menu can be grabbed while open.
        fileMenu->popup(window.mapToGlobal(QPoint(10, 30)));
        QTest::qWait(300);
        const QString menuFile = QDir(folder).filePath(QStringLiteral("engine-window-file-menu.png"));
        if (!fileMenu->isVisible() || !fileMenu->grab().save(menuFile)) ++failures;
        else std::printf("%s\n", qPrintable(menuFile));
        fileMenu->hide();

        auto* options = new didodave::OptionsDialog(&window);
        // Shown without exec(), which would block here until the dialog closed.
        options->show();
        options->toolBox()->setCurrentIndex(0);
        if (!QTest::qWaitForWindowExposed(options) || options->tab(QStringLiteral("&General")) == nullptr) {
            std::fprintf(stderr, "engine window: no general options page\n");
            ++failures;
        }
        QTest::qWait(200);
        const QString general = QDir(folder).filePath(QStringLiteral("engine-options-general.png"));
        if (!options->grab().save(general)) ++failures;
        else std::printf("%s\n", qPrintable(general));
        // The e-mail page of the host's mail service.
        const int email = options->tabs().indexOf(options->tab(QStringLiteral("&Email")));
        if (email < 0) {
            std::fprintf(stderr, "engine window: no e-mail options page\n");
            ++failures;
        } else {
            options->toolBox()->setCurrentIndex(email);
            QTest::qWait(200);
            const QString mail = QDir(folder).filePath(QStringLiteral("engine-options-email.png"));
            if (!options->grab().save(mail)) ++failures;
            else std::printf("%s\n", qPrintable(mail));
        }
        options->reject();
        // Deleting the dialog here also detaches it from its parent window, which therefore does
        // not delete it again.
        delete options;
    }
    return failures == 0 ? 0 : 1;
}
