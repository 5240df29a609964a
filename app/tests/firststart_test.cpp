// The window as it starts from the settings store, in two programs built from this file: one
// starts as a new user's first start does (nothing stored but the choice to open nothing), bound
// to a single processor; the other comes back to a place and size stored by an earlier session
// that ran past the screen's edge.
#include "guitesting.h"

#include "zvmainwindow.h"

#include "facade/latticeinterface.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <sched.h>

namespace firststart_test {

using fraxotest::waitFor;
using fraxotest::window;

#ifndef FRAXO_STORED_GEOMETRY_OFF_SCREEN

// With no stored count the solver takes every processor the process may run on (here one),
// not a fixed number; and with no stored window state the window starts maximized.
TEST(FirstStart, TheSolverTakesTheProcessorsTheProcessMayRunOnAndTheWindowIsMaximized) {
    ZvMainWindow& w = window();
    EXPECT_EQ(w.noThreads(), 1);
    ASSERT_NE(voduzavavedur::LatticeInterface::me_, nullptr);
    EXPECT_TRUE(waitFor([] { return voduzavavedur::LatticeInterface::me_->noThreads() == 1; }, 5000))
        << voduzavavedur::LatticeInterface::me_->noThreads();
    EXPECT_TRUE(w.isVisible());
    // What the window manager is asked for is the native window's state; the widget's own flag
    // says nothing of whether the native window took it.
    ASSERT_NE(w.windowHandle(), nullptr);
    EXPECT_TRUE(w.windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
}

#else

// A place and size that put most of the window past the screen's lower right corner: the
// window comes back whole on the screen.
TEST(Restart, AWindowStoredPastTheScreensEdgeComesBackOnTheScreen) {
    ZvMainWindow& w = window();
    ASSERT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMaximized());
    const QRect available = w.screen()->availableGeometry();
    EXPECT_TRUE(waitFor([&] { return available.contains(w.frameGeometry()); }, 5000))
        << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
        << w.frameGeometry().height();
}

#endif

} // namespace firststart_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifndef FRAXO_STORED_GEOMETRY_OFF_SCREEN
    // One processor of those the process was given; the threads started from here on share it.
    cpu_set_t mine, one;
    CPU_ZERO(&mine);
    CPU_ZERO(&one);
    if (sched_getaffinity(0, sizeof(mine), &mine) == 0) {
        int first = 0;
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &mine)) ++first;
        if (first < CPU_SETSIZE) CPU_SET(first, &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    const auto preset = [](QSettings& settings) { settings.setValue(QStringLiteral("startup/project"), 4); };
#else
    const auto preset = [](QSettings& settings) {
        settings.setValue(QStringLiteral("startup/project"), 4);
        settings.setValue(QStringLiteral("startup/Number of threads"), 2);
        settings.setValue(QStringLiteral("Main Window/maximized"), false);
        settings.setValue(QStringLiteral("Main Window/position"), QPoint(1300, 800));
        settings.setValue(QStringLiteral("Main Window/size"), QSize(1500, 900));
    };
#endif
    return fraxotest::runWithApplication(argc, argv, [] { return RUN_ALL_TESTS(); }, preset);
}
