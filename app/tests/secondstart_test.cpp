// A new user's first start and the start after it, each a run of this program of its own on one
// settings store: the first bound to fewer processors (two, as "taskset -c 0,1" binds it), the
// second without.  Between them, what the first left in the store; in each, the window as the user
// finds it.  The sessions' own tests are disabled here and run only in the sessions.
#include "guitesting.h"

#include "appglobals.h"
#include "zvmainwindow.h"
#include "framework/src/startupdialog.h"
#include "setup/zvgui.h"

#include "facade/latticeinterface.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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
    auto* scroll = w.setupPage()->findChild<QScrollArea*>(QStringLiteral("mainScrollArea"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the fields are cut off behind a scroll bar";
}

// The screenshot script runs the sessions with a folder for their images of the window.
void shootForTheScript(ZvMainWindow& w, const char* name) {
    const QString folder = qEnvironmentVariable("FRAXO_SCREENSHOTS_DIR");
    if (!folder.isEmpty()) EXPECT_TRUE(fraxotest::shoot(&w, folder, QString::fromLatin1(name)));
}

// Presses a button of the start-up question as soon as it shows.
void answerStartupQuestion(const char* button) {
    fraxotest::whenModal<didodave::StartupDialog>([button](didodave::StartupDialog& d) {
        auto* b = d.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    });
}

TEST(DISABLED_FirstSession, TakesTheBoundProcessorsAndSaysThereIsNoLastProject) {
    // Nothing is stored: the start-up question comes, and "Open Last Project" has nothing to open.
    answerStartupQuestion("openLastBt");
    ZvMainWindow& w = window();
    ASSERT_TRUE(waitFor([] { return !dialogs().asked().empty(); }, 10000)) << "no word on the last project";
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("There is no last project to open yet."));
    EXPECT_EQ(dialogs().asked()[0].icon, QMessageBox::Information);
    EXPECT_TRUE(dialogs().fileCaptions().isEmpty()) << dialogs().fileCaptions().join(", ").toStdString();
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

} // namespace secondstart_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Sessions start with whatever the store holds; the program that runs them stores nothing.
    return fraxotest::runWithApplication(argc, argv, [] { return RUN_ALL_TESTS(); }, [](QSettings&) {});
}
