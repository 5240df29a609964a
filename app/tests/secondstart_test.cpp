// A new user's first start and the start after it, each a run of this program of its own on one
// settings store: the first bound to fewer processors (two, as "taskset -c 0,1" binds it), the
// second without.  Between them, what the first left in the store; in each, the window as the user
// finds it.  The sessions' own tests are disabled here and run only in the sessions.
#include "guitesting.h"

#include "appglobals.h"
#include "zvmainwindow.h"
#include "framework/src/startupdialog.h"
#include "framework/src/guisettings.h"
#include "framework/src/legend.h"
#include "framework/src/optionsdialog.h"
#include "framework/src/plotpageproperties.h"
#include "modelmanager.h"
#include "plendor005_64/settingscheck.h"
#include "scrollingtabwidget.h"
#include "ui_zvgui.h"
#include "setup/zvgui.h"

#include "facade/latticeinterface.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWindow>

#include <sched.h>

namespace secondstart_test {

using fraxotest::dialogs;
using fraxotest::waitFor;
using fraxotest::window;

// The processors this process may run on.
std::vector<int> runnableProcessors() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(mine), &mine) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
    return cpus;
}

// The set-up page shows its fields whole: its dock is as wide as the page asks for (at most
// half the window), and the page has no sideways scroll bar.
void expectSetupFieldsWhole(ZvMainWindow& w) {
    auto* dock = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"));
    ASSERT_NE(dock, nullptr);
    const int wanted = std::min(w.setupPage()->sizeHint().width(), w.width() / 2);
    EXPECT_TRUE(waitFor([&] { return dock->width() >= wanted - 4; }, 5000))
        << "the set-up column is " << dock->width() << " px wide, its fields ask for " << wanted;
    ScrollingTabWidget* tabs = w.setupPage()->form().mainTab;
    QScrollArea* scroll = tabs->scrollArea(tabs->currentIndex());
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the fields are cut off behind a scroll bar";
}

// The tabs of the left column ("Fraxo Controls", "Project" and the Control Panel) sit below it,
// on every start.
void expectLeftColumnTabsBelow(ZvMainWindow& w) {
    auto* dock = w.findChild<QDockWidget*>(QStringLiteral("modelSetupDock"));
    ASSERT_NE(dock, nullptr);
    const auto columnTabs = [&w]() -> QTabBar* {
        for (QTabBar* bar : w.findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
            if (bar->isVisible())
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->tabText(i) == QStringLiteral("Fraxo Controls")) return bar;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return columnTabs() != nullptr; }, 5000)) << "the left column shows no tabs";
    QTabBar* tabs = columnTabs();
    EXPECT_TRUE(waitFor([&] { return tabs->geometry().top() > dock->geometry().bottom(); }, 5000))
        << "the tabs are at " << tabs->geometry().top() << " px, the set-up page from " << dock->geometry().top()
        << " to " << dock->geometry().bottom();
}

// The screenshot script runs the sessions with a folder for their images of the window.
void shootForTheScript(ZvMainWindow& w, const char* name) {
    const QString folder = qEnvironmentVariable("FRAXO_SCREENSHOTS_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(fraxotest::shoot(&w, folder, QString::fromLatin1(name)));
    }
}

// Presses a button of the start-up question.
void press(didodave::StartupDialog& d, const char* button) {
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Presses a button of the start-up question as soon as it shows.
void answerStartupQuestion(const char* button) {
    fraxotest::whenModal<didodave::StartupDialog>([button](didodave::StartupDialog& d) { press(d, button); });
}

TEST(DISABLED_FirstSession, TakesTheBoundProcessorsAndStartsANewProjectWithoutALastOne) {
    // Nothing is stored: the start-up question comes, and "Open Last Project" has nothing to
    // open, so a new project begins as "Create New Project..." begins it: a new dataset from
    // the template, and the file dialog for its name, which the user cancels.
    QStringList defaults;  // the default button of each question, in order
    fraxotest::whenModal<didodave::StartupDialog>([&](didodave::StartupDialog& d) {
        for (const QPushButton* b : d.findChildren<QPushButton*>())
            if (b->isDefault()) defaults << b->objectName();
        press(d, "openLastBt");
    });
    dialogs().answerFile(QString());
    ZvMainWindow& w = window();
    ASSERT_TRUE(waitFor([&] { return !dialogs().fileCaptions().isEmpty(); }, 20000)) << "no new project was begun";
    EXPECT_EQ(defaults, QStringList({QStringLiteral("createNewBt")})) << "the question came once";
    EXPECT_EQ(dialogs().fileCaptions(), QStringList({QStringLiteral("Save As")}));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_TRUE(currentDatasetPath.isEmpty());

    // As many threads as the processors the session was bound to.
    const int bound = int(runnableProcessors().size());
    EXPECT_EQ(w.noThreads(), bound);
    EXPECT_TRUE(waitFor([bound] { return voduzavavedur::LatticeInterface::me_->noThreads() == bound; }, 5000));
    // A window that starts maximized is laid out at the screen's size.
    ASSERT_TRUE(w.isVisible());
    ASSERT_NE(w.windowHandle(), nullptr);
    EXPECT_TRUE(w.windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(w.geometry(), w.screen()->availableGeometry());
    expectSetupFieldsWhole(w);
    expectLeftColumnTabsBelow(w);
    shootForTheScript(w, "main-window-first-start");
}

TEST(DISABLED_SecondSession, UsesEveryProcessorAndComesBackAsTheFirstLeftIt) {
    answerStartupQuestion("cancelBt");
    ZvMainWindow& w = window();
    EXPECT_EQ(w.noThreads(), int(runnableProcessors().size()));
    EXPECT_TRUE(waitFor([] { return voduzavavedur::LatticeInterface::me_->noThreads() == int(runnableProcessors().size()); },
                        5000));
    ASSERT_TRUE(w.isVisible());
    EXPECT_TRUE(w.windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(w.geometry(), w.screen()->availableGeometry());
    expectSetupFieldsWhole(w);
    expectLeftColumnTabsBelow(w);
    shootForTheScript(w, "main-window-second-start");
    // Brought back from maximized, the window takes the size and place the first start kept.
    const QSize kept = QSettings().value(QStringLiteral("Main Window/size")).toSize();
    const QPoint place = QSettings().value(QStringLiteral("Main Window/position")).toPoint();
    w.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(waitFor([&] { return w.size() == kept; }, 5000)) << w.width() << "x" << w.height();
    EXPECT_EQ(w.pos(), place);
}

TEST(Sessions, ASecondStartFindsOnlyWhatTheUserChoseAndTheWindowAsItWasLeft) {
    // The first session on two processors as "taskset -c 0,1" gives it, or on one where the
    // machine has only two: fewer than the second session finds.
    const std::vector<int> cpus = runnableProcessors();
    QStringList bound;
    const std::size_t fewer = cpus.empty() ? 0 : std::min<std::size_t>(2, cpus.size() - 1);
    for (std::size_t i = 0; i < fewer; ++i) bound << QString::number(cpus[i]);
    QStringList taskset;
    if (!bound.isEmpty()) taskset = {QStringLiteral("taskset"), QStringLiteral("-c"), bound.join(QLatin1Char(','))};
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    QString output;
    EXPECT_EQ(fraxotest::runSession(store.path(), QStringLiteral("DISABLED_FirstSession.*"), taskset, output), 0)
        << output.toStdString();

    // The first start stored no thread count of its own, and a size to come back to that fits
    // the screen and is more than a corner of it.
    QSettings left(QDir(store.path()).filePath(QStringLiteral("Kavoro/Fraxo_3.0.conf")), QSettings::IniFormat);
    ASSERT_TRUE(left.contains(QStringLiteral("Main Window/dock state"))) << "the first session left no settings";
    EXPECT_FALSE(left.contains(QStringLiteral("startup/Number of threads")))
        << left.value(QStringLiteral("startup/Number of threads")).toInt();
    const QSize size = left.value(QStringLiteral("Main Window/size")).toSize();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_TRUE(size.width() >= screen.width() / 2 && size.width() <= screen.width() && size.height() >= screen.height() / 2 &&
                size.height() <= screen.height())
        << size.width() << "x" << size.height();
    EXPECT_TRUE(left.value(QStringLiteral("Main Window/maximized")).toBool());

    EXPECT_EQ(fraxotest::runSession(store.path(), QStringLiteral("DISABLED_SecondSession.*"), {}, output), 0)
        << output.toStdString();
}

// A settings file that holds values beyond what the options pages allow: a thread count of
// 100000, a history sampling of 0, a refresh type that does not exist, a refresh interval that
// is no number, a customer title of a megabyte and a legend larger than a page.
void writeHeldValues(QSettings& s) {
    s.setValue(QStringLiteral("startup/project"), 4);
    s.setValue(QStringLiteral("Main Window/maximized"), false);
    s.setValue(QStringLiteral("Main Window/size"), QSize(1200, 800));
    s.setValue(QStringLiteral("startup/Number of threads"), 100000);
    s.setValue(QStringLiteral("startup/History sampling interval (cycles)"), 0);
    s.setValue(QStringLiteral("startup/Plot items update refresh type"), 7);
    s.setValue(QStringLiteral("startup/Plot items refresh interval"), QStringLiteral("often"));
    s.setValue(QStringLiteral("GuiSettings/customer title 1"), QString(1 << 20, QLatin1Char('T')));
    s.setValue(QStringLiteral("PlotPage/Legend/size"), QSize(500, 2));
}

TEST(DISABLED_HeldSession, StoredValuesBeyondTheirPagesAreHeldToThemAndSaidOnce) {
    ZvMainWindow& w = window();
    ASSERT_TRUE(waitFor([] { return !dialogs().asked().empty(); }, 10000)) << "nothing said of the values held";
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    const auto& said = dialogs().asked()[0];
    EXPECT_EQ(said.title, QStringLiteral("Settings"));
    EXPECT_EQ(said.icon, QMessageBox::Warning);
    for (const char* line : {
             "startup/Number of threads: 100000 is outside 1 to 132; 132 is used.\n",
             "startup/History sampling interval (cycles): 0 is outside 1 to 4096; 1 is used.\n",
             "startup/Plot items update refresh type: 7 is outside 0 to 1; 1 is used.\n",
             "startup/Plot items refresh interval: \"often\" is no whole number; 2000 is used.\n",
             "GuiSettings/customer title 1: 1048576 characters, more than the 200 it may hold; its first 200 are used.\n",
             "PlotPage/Legend/size: 500 x 2 is outside 25 to 50 wide and 8 to 100 high; 50 x 8 is used.\n",
         })
        EXPECT_TRUE(said.text.contains(QString::fromLatin1(line))) << line << "\nin\n" << said.text.toStdString();
    EXPECT_TRUE(said.text.endsWith(QStringLiteral("Settings file: ") + QSettings().fileName()));

    // What is used is what the pages allow.
    EXPECT_EQ(w.noThreads(), 132);
    EXPECT_TRUE(waitFor([] { return voduzavavedur::LatticeInterface::me_->noThreads() == 132; }, 5000));
    EXPECT_EQ(w.histSamplingInterval(), 1);
    EXPECT_EQ(w.refreshType(), 1);
    EXPECT_EQ(w.refreshInterval(), 2000);
    ASSERT_NE(didodave::GuiSettings::global_, nullptr);
    EXPECT_EQ(didodave::GuiSettings::global_->getCustomerTitle1(), QString(didodave::kTitleLength, QLatin1Char('T')));
    ASSERT_NE(didodave::PlotPageProperties::global_, nullptr);
    EXPECT_EQ(didodave::PlotPageProperties::global_->legend()->width(), 50);

    // The Startup page shows them so, and opening it says nothing again.
    int shownThreads = -1;
    fraxotest::whenModal<didodave::OptionsDialog>([&](didodave::OptionsDialog& dialog) {
        if (didodave::OptionsTab* startup = dialog.tab(QStringLiteral("&Startup")))
            if (auto* threads = startup->findChild<QSpinBox*>(QStringLiteral("noThreadsSb"))) shownThreads = threads->value();
        dialog.reject();
    });
    w.tools();
    EXPECT_EQ(shownThreads, 132);
    EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();

    // A run takes the held thread count.
    QTemporaryDir dir;
    dialogs().answerFile(fraxotest::copyRadialExample(dir.path()));
    fraxotest::trigger(w.loadDatasetAction);
    bool finished = false;
    QString result;
    QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString& r) {
        finished = true;
        result = r;
    });
    fraxotest::answerRunDialog(0.0001);
    fraxotest::trigger(w.startSimulationAction);
    ASSERT_TRUE(waitFor([&] { return finished; }, 120000));
    EXPECT_EQ(result, QString());
    EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
}

TEST(Sessions, StoredValuesBeyondTheirPagesAreHeldToThemAndSaidOnce) {
    QTemporaryDir store;
    ASSERT_TRUE(store.isValid());
    const QString file = QDir(store.path()).filePath(QStringLiteral("Kavoro/Fraxo_3.0.conf"));
    {
        QSettings held(file, QSettings::IniFormat);
        writeHeldValues(held);
    }
    QString output;
    EXPECT_EQ(fraxotest::runSession(store.path(), QStringLiteral("DISABLED_HeldSession.*"), {}, output), 0)
        << output.toStdString();
    // The window keeps the count it used.
    QSettings left(file, QSettings::IniFormat);
    EXPECT_EQ(left.value(QStringLiteral("startup/Number of threads")).toInt(), 132);
}

} // namespace secondstart_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Sessions start with whatever the store holds; the program that runs them stores nothing.
    return fraxotest::runWithApplication(argc, argv, [] { return RUN_ALL_TESTS(); }, [](QSettings&) {});
}
