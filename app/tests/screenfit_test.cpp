// The window as a new user's first start opens it on the screen the test program is given: the
// program runs once on a laptop's 1280 x 720 screen and once on a 1920 x 1080 screen at double
// scale (QT_SCALE_FACTOR=2, a screen of 960 x 540 to the window).  The window, the tabs of its
// left column and its status bar lie on the screen, every control of every set-up tab can be
// scrolled into view there, and the Base page draws its legend.  Given a folder in
// FRAXO_SCREENSHOTS_DIR, the test leaves pictures of what it looked at there.
#include "guitesting.h"

#include "appglobals.h"
#include "zvmainwindow.h"

#include "framework/src/legend.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "lattice/sketch/plotitemsketchmodel.h"
#include "plendor005_64/legendbase.h"
#include "setup/scrollingtabwidget.h"
#include "setup/zvgui.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QWindow>

#include <cmath>
#include <vector>

namespace screenfit_test {

using fraxotest::dialogs;
using fraxotest::trigger;
using fraxotest::waitFor;
using fraxotest::window;

// What the screen and its scale are called in a failure and in the pictures' names.
QString screenName() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    QString name = QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height());
    if (screen->devicePixelRatio() != 1.0) {
        name += QStringLiteral("-scale%1").arg(screen->devicePixelRatio());
    }
    return name;
}

void shootForTheScript(QWidget* widget, const QString& what) {
    const QString folder = qEnvironmentVariable("FRAXO_SCREENSHOTS_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(fraxotest::shoot(widget, folder, what + QLatin1Char('-') + screenName()));
    }
}

QRect onScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The label of a control in a failure: its object name, or its text.
QString nameOf(const QWidget* control) {
    if (!control->objectName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_")))
        return control->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    return QString::fromLatin1(control->metaObject()->className());
}

bool isControl(const QWidget* w) {
    // The scroll areas' own bars and the tab bars' scroll buttons are not the page's controls.
    if (w->objectName().startsWith(QLatin1String("qt_"))) return false;
    if (qobject_cast<const QTabBar*>(w->parentWidget()) != nullptr) return false;
    return qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QAbstractItemView*>(w) != nullptr;
}

// The part of a control that the user must be able to see to use it: the whole of a small one,
// the top of a table.
QRect handleOf(const QWidget* control) {
    QRect r = onScreen(control);
    r.setHeight(std::min(r.height(), 24));
    return r;
}

// Every control of every page of the tabs (and of the tabs inside them): brought into view by
// the page's scroll area, it lies on the screen and inside the area.  The tabs show their first
// pages again afterwards.
void expectEveryControlReachable(ScrollingTabWidget* tabs, const QRect& screen, const QString& path) {
    const int shown = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        const QString where = path + QLatin1String(" > ") + tabs->tabText(i);
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        // The tab bar lies on the screen, and scrolls to the tab shown where it has no room for all.
        const QRect bar = onScreen(tabs->tabBar());
        const QRect tab(tabs->tabBar()->mapToGlobal(tabs->tabBar()->tabRect(i).topLeft()), tabs->tabBar()->tabRect(i).size());
        EXPECT_TRUE(screen.contains(bar) && bar.contains(tab))
            << qPrintable(where) << ": the tab at " << qPrintable(text(tab)) << " of the tab bar at " << qPrintable(text(bar));
        QWidget* page = tabs->widget(i);
        QScrollArea* area = tabs->scrollArea(i);
        for (QWidget* control : page->findChildren<QWidget*>()) {
            if (!isControl(control) || !control->isVisibleTo(page)) continue;
            // A control on a tab inside this page belongs to that tab's pass.
            bool nested = false;
            for (QWidget* up = control->parentWidget(); up != nullptr && up != page; up = up->parentWidget())
                if (qobject_cast<ScrollingTabWidget*>(up) != nullptr) nested = true;
            if (nested) continue;
            QRect handle = handleOf(control);
            if (area != nullptr) {
                const QPoint centre = control->mapTo(area->widget(), QPoint(handle.width() / 2, handle.height() / 2));
                area->ensureVisible(centre.x(), centre.y(), handle.width() / 2 + 1, handle.height() / 2 + 1);
                handle = handleOf(control);
            }
            const QRect viewport = area != nullptr ? onScreen(area->viewport()) : screen;
            EXPECT_TRUE(screen.contains(handle) && viewport.contains(handle))
                << qPrintable(where) << ": " << qPrintable(nameOf(control)) << " at " << qPrintable(text(handle))
                << ", the page's view " << qPrintable(text(viewport)) << ", the screen " << qPrintable(text(screen));
        }
        if (area != nullptr) area->ensureVisible(0, 0);
        for (auto* inner : page->findChildren<ScrollingTabWidget*>())
            if (inner->parentWidget() != nullptr && inner->isVisibleTo(page)) expectEveryControlReachable(inner, screen, where);
    }
    tabs->setCurrentIndex(shown);
}

// The share of the rectangle's pixels (of the image, in its device pixels) that are dark.
double darkShare(const QImage& image, const QRect& r) {
    int dark = 0, all = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x, ++all)
            dark += QColor(image.pixel(x, y)).lightness() < 100 ? 1 : 0;
    return all == 0 ? 0.0 : double(dark) / all;
}

// The share of the rectangle's pixels that are neither white, grey nor black.
double colourShare(const QImage& image, const QRect& r) {
    int coloured = 0, all = 0;
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x, ++all)
            coloured += QColor(image.pixel(x, y)).hsvSaturation() > 40 ? 1 : 0;
    return all == 0 ? 0.0 : double(coloured) / all;
}

// The heights (in rows) of the first count runs of rows that hold dark ink inside r, from its
// top: lines of text.  Rows dark over most of r's width (the frame, a rule) end a run and are
// no text.
std::vector<int> inkBlockHeights(const QImage& image, const QRect& r, std::size_t count) {
    std::vector<int> heights;
    const QRect inner = r.adjusted(r.width() / 20, 0, -r.width() / 20, 0) & image.rect();
    int run = 0;
    for (int y = inner.top(); y <= inner.bottom() && heights.size() < count; ++y) {
        int dark = 0;
        for (int x = inner.left(); x <= inner.right(); ++x) dark += QColor(image.pixel(x, y)).lightness() < 100 ? 1 : 0;
        const bool text = dark > 0 && dark < inner.width() * 6 / 10;
        if (text) {
            ++run;
        } else if (run > 0) {
            heights.push_back(run);
            run = 0;
        }
    }
    return heights;
}

TEST(ScreenFit, TheFirstStartFitsTheScreenWithEverySetUpControlInReachAndTheLegendDrawn) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    dialogs().answerFile(radial);
    trigger(w.loadDatasetAction);
    ASSERT_EQ(currentDatasetPath, radial);
    const QRect screen = w.screen()->availableGeometry();
    SCOPED_TRACE(screenName().toStdString());

    // The window, and the docks and bars along its edges.
    EXPECT_TRUE(waitFor([&] { return screen.contains(w.frameGeometry()); }, 5000))
        << "the window at " << qPrintable(text(w.frameGeometry())) << " on the screen " << qPrintable(text(screen));
    EXPECT_TRUE(screen.contains(onScreen(w.statusBar())))
        << "the status bar at " << qPrintable(text(onScreen(w.statusBar())));
    QTabBar* column = nullptr;
    for (QTabBar* bar : w.findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == QLatin1String("Fraxo Controls") && bar->isVisible()) column = bar;
    ASSERT_NE(column, nullptr) << "the left column shows its docks as tabs";
    QStringList tabs;
    for (int i = 0; i < column->count(); ++i) tabs << column->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Fraxo Controls"), QStringLiteral("Project"), QStringLiteral("Control Panel")}));
    EXPECT_TRUE(screen.contains(onScreen(column))) << "the column's tabs at " << qPrintable(text(onScreen(column)));
    shootForTheScript(&w, QStringLiteral("main-window-first-start"));

    // Every set-up tab, and every control on it.
    ZvGui* setup = w.findChild<ZvGui*>();
    ASSERT_NE(setup, nullptr);
    QList<ScrollingTabWidget*> outer;
    for (ScrollingTabWidget* t : setup->findChildren<ScrollingTabWidget*>()) {
        bool inside = false;
        for (QWidget* up = t->parentWidget(); up != nullptr && up != setup; up = up->parentWidget())
            if (qobject_cast<ScrollingTabWidget*>(up) != nullptr) inside = true;
        if (!inside) outer << t;
    }
    ASSERT_FALSE(outer.isEmpty());
    for (ScrollingTabWidget* t : outer) expectEveryControlReachable(t, screen, QStringLiteral("Fraxo Controls"));

    // The Control Panel's tab brings the panel forward, and its panes scroll inside the column.
    for (int i = 0; i < column->count(); ++i)
        if (column->tabText(i) == QLatin1String("Control Panel")) column->setCurrentIndex(i);
    auto* panel = w.findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(waitFor([&] { return panel->isVisible() && !panel->visibleRegion().isEmpty(); }, 5000));
    EXPECT_TRUE(screen.contains(onScreen(panel))) << "the panel at " << qPrintable(text(onScreen(panel)));
    shootForTheScript(&w, QStringLiteral("main-window-control-panel"));

    // The Base page with its legend: the heading's dark letters in the legend's box.
    didodave::PlotPage* base = w.plotModule()->basePage();
    ASSERT_NE(base, nullptr);
    base->dock()->raise();
    ASSERT_TRUE(waitFor([&] { return base->isVisible() && base->width() > 50 && base->height() > 50; }, 5000));
    const QImage picture = base->grabFramebuffer();
    ASSERT_TRUE(base->legend()->show());
    const QRect box = base->legend()->box();
    const qreal ratio = base->devicePixelRatioF();
    const QRect inPixels(QPoint(int(box.left() * ratio), int(box.top() * ratio)), box.size() * ratio);
    EXPECT_GT(darkShare(picture, QRect(inPixels.topLeft(), QSize(inPixels.width(), inPixels.height() / 4))), 0.01)
        << "the legend's box " << qPrintable(text(box)) << " in a page picture of " << picture.width() << "x"
        << picture.height();
    // The model keeps to the room beside the legend: no colour of it in the legend's empty foot.
    const QRect foot(QPoint(inPixels.left() + inPixels.width() / 10, inPixels.top() + inPixels.height() * 3 / 4),
                     QSize(inPixels.width() * 8 / 10, inPixels.height() / 5));
    EXPECT_EQ(colourShare(picture, foot), 0.0) << "the model shows in the legend's foot " << qPrintable(text(foot));
    // The title lines (the program's name, the copyright) and the view's label of the origin
    // scale with the screen: in the screen's pixels they are no lower than the legend's entries
    // may be at least, a capital of the entries' face at that height for the title lines.
    const int least = int(std::lround(didodave::LegendText::kEntryMinimumPixels * ratio));
    QFont entryFace(QStringLiteral("DejaVu Sans"));
    entryFace.setPixelSize(least);
    const double capital = QFontMetricsF(entryFace).capHeight();
    const std::vector<int> titles = inkBlockHeights(picture, inPixels, 2);
    ASSERT_EQ(titles.size(), 2u) << "the title lines in the legend's box " << qPrintable(text(inPixels));
    EXPECT_GE(titles[0], 0.9 * capital) << "the program's name";
    EXPECT_GE(titles[1], 0.9 * capital) << "the copyright line";
    plotitems::PlotItemSketchModel* sketch = nullptr;
    for (didodave::PlotItem* item : base->plotItems())
        if (auto* s = qobject_cast<plotitems::PlotItemSketchModel*>(item)) sketch = s;
    ASSERT_NE(sketch, nullptr);
    ASSERT_EQ(sketch->drawnTextBoxes().size(), 1u);
    EXPECT_GE(sketch->drawnTextBoxes()[0].height(), least) << "the origin's label";
    shootForTheScript(base, QStringLiteral("plot-page-base"));
}

} // namespace screenfit_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A new user's first start: nothing stored but the choice to open nothing.
    const auto preset = [](QSettings& settings) { settings.setValue(QStringLiteral("startup/project"), 4); };
    return fraxotest::runWithApplication(argc, argv, [] { return RUN_ALL_TESTS(); }, preset);
}
