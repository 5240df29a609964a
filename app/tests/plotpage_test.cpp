// The plot module and its pages in the running window: the Base page, page creation and
// naming, drawing of a test plot item where the view puts it, turning the view with the
// mouse, plot files and the project state saved, restored and saved again, damaged plot
// files, and the image, SVG, PostScript, DXF and movie-frame writers.
#include "guitesting.h"

#include "gravik005_64/filelistmodel.h"
#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/projectpage.h"
#include "testplotitem.h"
#include "widgetinput.h"

#include "framework/src/kavoroapplication.h"
#include "framework/src/controlpanel.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpageproperties.h"
#include "framework/src/rendertargetdxf.h"
#include "framework/src/saveimagedlg.h"
#include "modelinterface.h"
#include "modelmanager.h"
#include "zvmainwindow.h"

#include "geometry/dxfdata.h"
#include "geometry/dxfreader.h"
#include "plendor005_64/attcontour.h"
#include "plendor005_64/attlist.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/programaccess.h"
#include "plendor005_64/saveblock.h"

#include <QApplication>
#include <QBuffer>
#include <QTabBar>
#include <QMenu>
#include <QDir>
#include <QElapsedTimer>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QPaintEngine>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolTip>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace plotpage_test {

using didodave::PlotModule;
using didodave::PlotPage;
using fraxotest::TestSquares;

// Opens the page's context menu as a right click near its corner does and answers it: seen is
// given every entry but the separators, in order; then the entry named choose, if any, is
// triggered once the menu has closed.
void answerContextMenu(PlotPage* page, const QString& choose, const std::function<void(QAction*)>& seen) {
    fraxotest::answerPopup(
        [page] {
            const QPoint at(10, 10);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->mapToGlobal(at));
            QApplication::sendEvent(page, &event);
        },
        [&](QMenu& menu) {
            for (QAction* a : menu.actions())
                if (!a->isSeparator()) seen(a);
            menu.close();
            for (QAction* a : menu.actions())
                if (a->text() == choose) a->trigger();
        });
}

// Every test works in a fresh current directory and leaves the module with the Base page alone.
class PlotPages : public ::testing::Test {
protected:
    void SetUp() override {
        fraxotest::registerTestSquares();
        module = fraxotest::window().plotModule();
        ASSERT_NE(module, nullptr);
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        module->clearModule();
        fraxotest::dialogs().clear();
    }
    void TearDown() override {
        module->clearModule();
        QCoreApplication::processEvents();
        QDir::setCurrent(previous);
    }

    // The Base page with one red square of half size 0.3 at (0.5, 0.5) on white, seen from the
    // front with the origin in the middle and one model unit from the middle to the top edge.
    // The legend is hidden, so the view takes the whole window.
    PlotPage* redSquarePage() {
        PlotPage* page = module->basePage();
        page->legend()->setShow(false);
        auto* item = new TestSquares;
        item->setLabel(QStringLiteral("squares"));
        item->addSquare(0.5, 0.5, 0.3, Qt::red);
        page->addPlotItem(item);
        page->setBackground(Qt::white);
        page->getView().setCentre(kavoro::DVect(0.0, 0.0, 0.0));
        page->getView().setRadius(1.0);
        page->getView().setRotation(QQuaternion());
        return page;
    }

    // Brings the project page's "Plots" tab, which holds widget, to the front; whether it shows.
    static bool showPlotsTab(QWidget* widget) {
        didodave::ProjectPage* project = didodave::ProjectPage::global_;
        if (project == nullptr) return false;
        const int tab = project->indexOf(widget->parentWidget());
        if (tab < 0 || project->tabText(tab) != QStringLiteral("Plots")) return false;
        project->setCurrentIndex(tab);
        project->activate();
        return fraxotest::waitFor([widget] { return widget->isVisible() && widget->height() > 20; }, 5000);
    }

    static QByteArray pageBytes(const PlotPage& page) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(QDataStream::Qt_4_8);
        page.save(stream);
        return buffer.data();
    }

    QString path(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }

    // Writes the module's share of a project, which leaves it unchanged.
    void saveProject() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(QDataStream::Qt_4_8);
        module->saveProjectState(stream, false);
    }

    PlotModule* module = nullptr;
    QTemporaryDir dir;
    QString previous;
};

const QColor kRed(Qt::red);
const QColor kWhite(Qt::white);

TEST_F(PlotPages, SetUpLeavesTheBasePageAlone) {
    ASSERT_EQ(PlotModule::plotPageCount(), 1);
    PlotPage* base = PlotModule::plotPageAt(0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->number(), 1u);
    EXPECT_EQ(base->fileName(), QStringLiteral("Base"));
    EXPECT_TRUE(base->isBase());
    EXPECT_FALSE(module->isModified());
    // The Base page is never destroyed.
    base->setActive();
    module->destroy();
    QCoreApplication::processEvents();
    EXPECT_EQ(PlotModule::plotPageCount(), 1);
    ASSERT_NE(base->dock(), nullptr);
    EXPECT_TRUE(base->isVisible());
}

TEST_F(PlotPages, NewPagesAreNumberedAndNamedInTheWorkingDirectoryAndWrittenAtOnce) {
    module->create();
    module->create();
    ASSERT_EQ(PlotModule::plotPageCount(), 3);
    PlotPage* first = PlotModule::plotPageAt(1);
    PlotPage* second = PlotModule::plotPageAt(2);
    EXPECT_EQ(first->number(), 2u);
    EXPECT_EQ(second->number(), 3u);
    EXPECT_EQ(first->fileName(), path(QStringLiteral("View001.plt")));
    EXPECT_EQ(second->fileName(), path(QStringLiteral("View002.plt")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("View001.plt"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("View002.plt"))));
    EXPECT_TRUE(module->isModified());
    EXPECT_EQ(PlotModule::currentPlotPage(), second);

    // A file of the name on disk, or an open page of that base name in any case, is passed over.
    QFile(path(QStringLiteral("View003.plt"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(module->newPlotFileName(), path(QStringLiteral("View004.plt")));

    // The file of an open page, in another letter case, gives no second page.
    EXPECT_EQ(module->createPlotPage(0, path(QStringLiteral("VIEW001.plt")), false), nullptr);
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].text,
              QStringLiteral("The plot file %1 is currently open.").arg(path(QStringLiteral("VIEW001.plt"))));
    EXPECT_EQ(PlotModule::plotPageCount(), 3);

    // Destroying the current page leaves the others; the freed number is taken again.
    module->destroy();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(PlotModule::plotPageCount(), 2);
    PlotPage* again = module->createPlotPage(0, QString(), false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->number(), 3u);
}

// Titles name the page's number and short name; a requested number that is taken gives way to
// the next free one above it; the modified flag is announced once per change and never set on
// the Base page, whose changes mark the project instead; a page that goes closes its file.
TEST_F(PlotPages, TitlesNumbersModifiedStateAndClosingFollowThePageRules) {
    PlotPage* base = module->basePage();
    EXPECT_EQ(base->pageTitle(), QStringLiteral("Plot 1 - Base"));
    EXPECT_EQ(base->menuName(), QStringLiteral("Base"));

    PlotPage* five = module->createPlotPage(5, path(QStringLiteral("five.plt")), false);
    PlotPage* taken = module->createPlotPage(5, path(QStringLiteral("next.plt")), false);
    ASSERT_TRUE(five != nullptr && taken != nullptr);
    EXPECT_EQ(five->number(), 5u);
    EXPECT_EQ(taken->number(), 6u);
    EXPECT_EQ(module->findPlotPageById(5), five);
    EXPECT_EQ(taken->pageTitle(), QStringLiteral("Plot 6 - next"));
    // Moving onto a used number changes neither page.
    EXPECT_FALSE(taken->setNumber(5));
    EXPECT_EQ(taken->number(), 6u);
    EXPECT_EQ(module->findPlotPageById(5), five);

    QSignalSpy modifiedChanged(five, &PlotPage::modifiedChanged), titles(five, &PlotPage::titleChanged),
        modified(five, &PlotPage::modified);
    five->setModified(false);
    EXPECT_EQ(modifiedChanged.count() + titles.count() + modified.count(), 0);
    five->setModified(true);
    five->setModified(true);
    EXPECT_EQ(modifiedChanged.count(), 1);
    ASSERT_EQ(titles.count(), 1);
    EXPECT_EQ(titles[0][0].toString(), QStringLiteral("Plot 5 - five"));
    ASSERT_EQ(modified.count(), 1);
    EXPECT_EQ(modified[0][0].toString(), five->fileName());
    EXPECT_EQ(modified[0][1].toString(), QStringLiteral("Plot"));

    // The Base page keeps its flag clear, but an item added to it leaves the project changed.
    saveProject();
    ASSERT_FALSE(module->isModified());
    QSignalSpy baseSignals(base, &PlotPage::modifiedChanged);
    base->setModified(true);
    EXPECT_FALSE(base->getModified());
    EXPECT_EQ(baseSignals.count(), 0);
    EXPECT_FALSE(module->isModified());
    base->addPlotItem(new TestSquares);
    EXPECT_FALSE(base->getModified());
    EXPECT_TRUE(module->isModified());

    // Closing the page announces its file as it goes, and the Plots list shows it closed.
    QSignalSpy closing(five, &PlotPage::aboutToClose);
    const QString file = five->fileName();
    ASSERT_GE(module->fileListModel()->find(file), 0);
    five->setActive();
    module->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(closing.count(), 1);
    EXPECT_EQ(closing[0][0].toString(), file);
    EXPECT_EQ(closing[0][1].toString(), QStringLiteral("Plot"));
    EXPECT_EQ(module->findPlotPageById(5), nullptr);
    const int row = module->fileListModel()->find(file);
    ASSERT_GE(row, 0);
    EXPECT_EQ(module->fileListModel()->getState(row), didodave::FileListModel::Closed);
}

TEST_F(PlotPages, LayoutPresetTabsEveryPageWithTheBasePage) {
    ZvMainWindow& w = fraxotest::window();
    PlotPage* first = module->createPlotPage(0, QString(), false);
    PlotPage* second = module->createPlotPage(0, QString(), false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    QDockWidget* baseDock = module->basePage()->dock();
    // Pulled out of the tabs, as a user may do.
    w.removeDockWidget(second->dock());
    w.QMainWindow::addDockWidget(Qt::RightDockWidgetArea, second->dock());
    second->dock()->show();
    ASSERT_FALSE(w.tabifiedDockWidgets(baseDock).contains(second->dock()));
    // What the window calls once it applied a layout.
    module->applyLayoutPreset(0);
    const QList<QDockWidget*> tabbed = w.tabifiedDockWidgets(baseDock);
    EXPECT_TRUE(tabbed.contains(first->dock()));
    EXPECT_TRUE(tabbed.contains(second->dock()));
    EXPECT_TRUE(baseDock->isVisible() || baseDock->isVisibleTo(&w));
}

TEST_F(PlotPages, ItemIsDrawnWhereTheViewPutsIt) {
    PlotPage* page = redSquarePage();
    // The square spans x and y from 0.2 to 0.8: in a 200 x 200 picture of half-height 1 that
    // is pixels 120 to 180 across and, counted from the top, 20 to 80 down.
    struct Case {
        const char* name;
        float turnX, turnY;  // degrees about the screen's vertical and horizontal axes
        QPoint red;          // inside the square
        QList<QPoint> white; // where the square is not
    };
    const Case cases[] = {
        {"front", 0, 0, {150, 50}, {{50, 50}, {50, 150}, {150, 150}, {100, 100}}},
        {"turned about the vertical axis", 180, 0, {50, 50}, {{150, 50}, {50, 150}, {150, 150}}},
        {"turned about the horizontal axis", 0, 180, {150, 150}, {{150, 50}, {50, 50}, {50, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->getView().setRotation(QQuaternion());
        page->getView().rotate(c.turnX, c.turnY);
        const QImage image = page->renderImage(QSize(200, 200));
        ASSERT_EQ(image.size(), QSize(200, 200));
        EXPECT_EQ(QColor(image.pixel(c.red)), kRed);
        for (const QPoint& p : c.white) EXPECT_EQ(QColor(image.pixel(p)), kWhite) << p.x() << "," << p.y();
    }
    // The outline is black: a pixel on the square's left edge (x = 0.2, pixel 120).
    page->getView().setRotation(QQuaternion());
    const QImage image = page->renderImage(QSize(200, 200));
    bool edgeDark = false;
    for (int x = 118; x <= 122; ++x) edgeDark = edgeDark || QColor(image.pixel(x, 50)).lightness() < 60;
    EXPECT_TRUE(edgeDark);
}

// A red square from -0.5 to 0.5 seen from two units away, tilted 45 degrees so its south
// edge is nearer the eye.  Worked out by hand: in perspective a row of the picture at screen
// height s (in units at the centre's depth) meets the square at y = 1.414 s / (1.414 - 0.707 s),
// at a depth of 2 + 0.707 y from the eye, where its half width is 0.5 * 2 / depth.  Row 135
// (s = -0.35) is 117.5 pixels wide and row 80 (s = 0.2) 90 pixels; in parallel every row
// across the square is 100 pixels wide, and a magnification scales the picture.
TEST_F(PlotPages, PerspectiveShowsTheNearSideLargerAndMagnificationScalesThePicture) {
    PlotPage* page = module->basePage();
    page->legend()->setShow(false);
    page->setBackground(Qt::white);
    auto* item = new TestSquares;
    item->addSquare(0.0, 0.0, 0.5, Qt::red);
    page->addPlotItem(item);
    // Pixels in a row that are not background: the square's fill and its outline.
    const auto width = [](const QImage& image, int row) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, row)) != kWhite ? 1 : 0;
        return n;
    };
    struct Case {
        const char* name;
        int mode;
        double magnification;
        int row, low, high;  // the row's width lies in low..high
    };
    const Case cases[] = {
        {"parallel, near row", didodave::View::Parallel, 1.0, 130, 98, 103},
        {"parallel, far row", didodave::View::Parallel, 1.0, 70, 98, 103},
        {"model, near row", didodave::View::Model, 1.0, 135, 114, 121},
        {"model, far row", didodave::View::Model, 1.0, 80, 87, 93},
        {"first person, near row", didodave::View::FirstPerson, 1.0, 135, 114, 121},
        {"first person, far row", didodave::View::FirstPerson, 1.0, 80, 87, 93},
        {"parallel, magnified", didodave::View::Parallel, 1.5, 100, 148, 153},
        {"model, magnified", didodave::View::Model, 1.5, 100, 148, 153},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        didodave::View view;
        view.setDistance(2.0);
        view.setMagnification(c.magnification);
        view.rotate(0.0, -45.0);
        // Set last: a First Person view would turn about its eye, away from the square.
        view.setViewMode(c.mode);
        page->getView() = view;
        const QImage image = page->renderImage(QSize(200, 200));
        ASSERT_EQ(image.size(), QSize(200, 200));
        const int w = width(image, c.row);
        EXPECT_GE(w, c.low);
        EXPECT_LE(w, c.high);
    }
    // Clipping planes at 50 % and 150 % of the distance keep the square, which lies at 82 % to
    // 118 % of it (row 135 at 85 %, row 80 at 111 %); a back plane at 100 % cuts its far part, a
    // front plane there its near one, and both there leave nothing.
    page->getView().setViewMode(didodave::View::Model);
    page->getView().setMagnification(1.0);
    const struct {
        double front, back;
        bool near, far;  // whether rows 135 and 80 still show the square
    } clips[] = {{50, 150, true, true}, {0, 100, true, false}, {100, 0, false, true}, {100, 100, false, false}};
    for (const auto& c : clips) {
        SCOPED_TRACE(::testing::Message() << "clip " << c.front << " " << c.back);
        page->getView().setMinClipPlaneDistance(c.front);
        page->getView().setMaxClipPlaneDistance(c.back);
        const QImage image = page->renderImage(QSize(200, 200));
        EXPECT_EQ(width(image, 135) > 0, c.near);
        EXPECT_EQ(width(image, 80) > 0, c.far);
    }
}

// Whether the page came to show at more than 100 by 100 pixels and then kept its size for
// 200 ms: the window may lay itself out again after a page was resized by hand (the control
// panel showing a new item's rows), and a pointer placed before that would miss its target.
bool shownAndSettled(PlotPage* page) {
    QSize last;
    QElapsedTimer steady;
    return fraxotest::waitFor(
        [&] {
            if (!page->isVisible() || page->width() <= 100 || page->height() <= 100) return false;
            if (page->size() != last) {
                last = page->size();
                steady.start();
            }
            return steady.elapsed() >= 200;
        },
        10000);
}

// The page whose tab the user brings to the front is the current page: the control panel lists
// its items and an item added next lands on it, with no click into the page first.
TEST_F(PlotPages, TheTabBroughtToTheFrontIsTheCurrentPageOfTheControlPanelAndOfNewItems) {
    PlotPage* base = module->basePage();
    PlotPage* other = module->createPlotPage(0, path(QStringLiteral("Other.plt")), false);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(fraxotest::waitFor([other] { return other->isVisible(); }, 5000));
    EXPECT_EQ(PlotModule::currentPlotPage(), other);
    QTabBar* tabs = nullptr;
    int baseTab = -1;
    for (QTabBar* bar : fraxotest::window().findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && bar->tabText(i) == QLatin1String("Base")) {
                tabs = bar;
                baseTab = i;
            }
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(baseTab).center());
    ASSERT_TRUE(fraxotest::waitFor([base] { return base->isVisible(); }, 5000));
    EXPECT_TRUE(fraxotest::waitFor([base] { return PlotModule::currentPlotPage() == base; }, 5000));
    didodave::PlotItemList* baseList = module->controlPanel()->itemPane()->listOf(base);
    ASSERT_NE(baseList, nullptr);
    EXPECT_TRUE(fraxotest::waitFor([baseList] { return baseList->isVisible(); }, 5000));
    const didodave::PlotItem* squares = didodave::PlotItemRegistry::global_->find(QString::fromLatin1(TestSquares::kTypeName));
    ASSERT_NE(module->addPlotItem(squares, 0), nullptr);
    EXPECT_EQ(base->plotItems().size(), 1);
    EXPECT_TRUE(other->plotItems().isEmpty());
    // The pages closed while another was current, as a project or dataset being read closes
    // them: the Base page takes the new items.
    other->setActive();
    module->clearModule();
    EXPECT_EQ(PlotModule::currentPlotPage(), base);
    ASSERT_NE(module->addPlotItem(squares, 0), nullptr);
    EXPECT_EQ(base->plotItems().size(), 1);
}

TEST_F(PlotPages, WindowShowsTheItemAndDraggingTurnsTheView) {
    PlotPage* page = redSquarePage();
    page->dock()->resize(500, 400);
    page->dock()->raise();
    ASSERT_TRUE(shownAndSettled(page));
    // Model (0.5, 0.5) lies s/4 right of the middle and s/4 above it, s the window's smaller
    // side, which spans 2 units.
    const auto squareCentre = [page](int sign) {
        const int w = page->width(), h = page->height(), s = std::min(w, h);
        return QPoint(w / 2 + sign * s / 4, h / 2 - s / 4);
    };
    QImage shot = page->grabFramebuffer();
    const double ratio = shot.width() / double(page->width());
    const auto at = [&](QPoint p) { return QColor(shot.pixel(int(p.x() * ratio), int(p.y() * ratio))); };
    EXPECT_EQ(at(squareCentre(1)), kRed);
    EXPECT_EQ(at(squareCentre(-1)), kWhite);
    // The job title is painted over the view in the band along the top edge, in the frame
    // buffer and on the screen.
    page->properties().setJobTitle(QStringLiteral("WWWWWWWW"));
    const auto darkInTitleBand = [](const QImage& image) {
        int dark = 0;
        for (int y = 0; y < image.height() / 12; ++y)
            for (int x = 0; x < image.width() / 2; ++x) dark += QColor(image.pixel(x, y)).lightness() < 100 ? 1 : 0;
        return dark;
    };
    shot = page->grabFramebuffer();
    EXPECT_GT(darkInTitleBand(shot), 50);
    fraxotest::waitFor([] { return false; }, 300);  // let the window paint
    const QPoint topLeft = page->mapToGlobal(QPoint(0, 0));
    EXPECT_GT(darkInTitleBand(page->screen()->grabWindow(0, topLeft.x(), topLeft.y(), page->width(), page->height()).toImage()), 50);
    page->properties().setJobTitle(QString());

    saveProject();
    ASSERT_FALSE(module->isModified());
    // A drag across the page's width turns the model half a turn about the vertical axis: four
    // fifths of it turns the square's side well past the middle.
    const QPoint start(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, start, page->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(page, &press);
    for (int step = 1; step <= 4; ++step) {
        const QPoint p = start + QPoint(page->width() / 5 * step, 0);
        QMouseEvent move(QEvent::MouseMove, p, page->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page, &move);
    }
    // The turned view of the Base page is a change of the project.
    EXPECT_TRUE(module->isModified());
    shot = page->grabFramebuffer();
    EXPECT_EQ(at(squareCentre(-1)), kRed);
    EXPECT_EQ(at(squareCentre(1)), kWhite);
}

TEST_F(PlotPages, CtrlSSavesTheActivePageAndTheFileMenuNamesIt) {
    PlotPage* page = module->createPlotPage(0, path(QStringLiteral("Active.plt")), false);
    ASSERT_NE(page, nullptr);
    page->setActive();
    ASSERT_EQ(didodave::KavoroDockWidget::getActive(), page->dock()) << "the page's dock is the active one";
    page->getView().rotate(15.0, 0.0);
    page->setModified(true);
    EXPECT_EQ(page->pageTitle(), QStringLiteral("Plot %1 - Active").arg(page->number()));
    auto& w = fraxotest::window();
    QMetaObject::invokeMethod(&w, "fileMenuAboutToShow");
    // Opening the File menu again leaves one export sub-menu, not one more each time.
    const qsizetype menus = w.findChildren<QMenu*>().size();
    QMetaObject::invokeMethod(&w, "fileMenuAboutToShow");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.findChildren<QMenu*>().size(), menus);
    EXPECT_EQ(w.pageActions().first()->text(), QStringLiteral("Sa&ve Active (Ctrl+S)"));
    EXPECT_TRUE(w.pageActions().first()->isEnabled());
    const QByteArray before = fraxotest::readAll(path(QStringLiteral("Active.plt")));
    QApplication::setActiveWindow(&w);  // the shortcut acts while a window of the program is active
    QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(page->getModified());
    EXPECT_NE(fraxotest::readAll(path(QStringLiteral("Active.plt"))), before) << "the turned view was written";
    // The Base page has no file of its own: its dock offers no save.
    module->basePage()->setActive();
    QMetaObject::invokeMethod(&w, "fileMenuAboutToShow");
    EXPECT_FALSE(w.pageActions().first()->isEnabled());
}

TEST_F(PlotPages, RecordingWritesAFrameOfEachRecordingPageOnlyWhenTheSimulationTimeMovesOn) {
    auto& w = fraxotest::window();
    ModelInterface* frames = w.modelManager()->modelInterface();
    ASSERT_NE(frames, nullptr);
    PlotPage* recording = module->createPlotPage(0, path(QStringLiteral("Rec.plt")), false);
    PlotPage* quiet = module->createPlotPage(0, path(QStringLiteral("Quiet.plt")), false);
    ASSERT_NE(recording, nullptr);
    ASSERT_NE(quiet, nullptr);
    recording->properties().setMovieActive(true);
    const auto frameFiles = [this] {
        return QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    };
    // The window's "Record AVI" starts the recording; the first tick of a model at rest writes one frame.
    const QString firstFrame = QFileInfo(recording->movieFrameFileName(QString(), QStringLiteral("png"))).fileName();
    const int firstIndex = recording->properties().nextMovieIndex();
    w.recordAviAction->setChecked(true);
    EXPECT_TRUE(frames->isRecording());
    frames->createMovieImage();
    EXPECT_EQ(frameFiles(), QStringList{firstFrame});
    EXPECT_NE(recording->properties().nextMovieIndex(), firstIndex) << "the frame number moves on";
    // While the simulation time stands still no tick writes another.
    frames->createMovieImage();
    frames->createMovieImage();
    EXPECT_EQ(frameFiles().size(), 1);
    // Stop unchecks the action and ends the timer.
    w.modelManager()->onStopSimulation();
    EXPECT_FALSE(w.recordAviAction->isChecked());
    EXPECT_FALSE(frames->isRecording());

    // A capture names the next free frame, does not advance the number, and adds the separator.
    const QString shotsDir = dir.filePath(QStringLiteral("shots"));
    QDir(dir.path()).mkdir(QStringLiteral("shots"));
    const QString shot = QFileInfo(quiet->movieFrameFileName(shotsDir + QLatin1Char('/'), QStringLiteral("png"))).completeBaseName();
    const int quietIndex = quiet->properties().nextMovieIndex();
    frames->capturePlotPage(quiet, shotsDir);
    frames->capturePlotPage(quiet, shotsDir + QLatin1Char('/'));
    const QStringList shots = QDir(shotsDir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    EXPECT_EQ(shots, (QStringList{shot + QStringLiteral(".png"), shot + QStringLiteral("_2.png")}));
    EXPECT_EQ(quiet->properties().nextMovieIndex(), quietIndex);
    frames->capturePlotPage(nullptr, dir.path());
}

TEST_F(PlotPages, PlotFileWrittenReadAndWrittenAgainGivesTheSameBytes) {
    PlotPage* base = redSquarePage();
    PlotPage* page = module->createPlotPage(0, QString(), false);
    ASSERT_NE(page, nullptr);
    page->copyFrom(*base);
    page->getView().rotate(30.0, -20.0);
    page->getView().setViewMode(didodave::View::FirstPerson);
    page->getView().setDistance(3.5);
    page->getView().setMagnification(1.25);
    page->getView().setMinClipPlaneDistance(20.0);
    page->getView().setMaxClipPlaneDistance(180.5);
    page->properties().setJobTitle(QStringLiteral("Stage 2 \u00b5-seismic"));
    page->properties().setActive(false);
    page->properties().setAutoUpdate(false);
    page->properties().setSketch(false);
    page->properties().setOutline(didodave::LegendLine{true, QColor(10, 20, 30), 4});
    const QString a = path(QStringLiteral("a.plt")), b = path(QStringLiteral("b.plt"));
    ASSERT_TRUE(page->writePlotFile(a));
    EXPECT_FALSE(page->getModified());
    EXPECT_EQ(page->fileName(), a);

    const QByteArray bytes = fraxotest::readAll(a);
    ASSERT_GE(bytes.size(), 12);
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("7514858028EFEFEF"));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray::fromHex("0000000C"));  // the pinned stream version, Qt 4.8

    PlotPage* copy = module->createPlotPage(0, QString(), false);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->readPlotFile(a)) << fraxotest::dialogs().transcript().toStdString();
    EXPECT_EQ(copy->fileName(), a);
    EXPECT_FALSE(copy->getModified());
    ASSERT_EQ(copy->plotItems().size(), 1);
    EXPECT_EQ(copy->plotItems()[0]->label(), QStringLiteral("squares"));
    EXPECT_EQ(dynamic_cast<TestSquares*>(copy->plotItems()[0])->squareCount(), 1);
    EXPECT_TRUE(copy->getView() == page->getView());
    EXPECT_EQ(copy->properties().jobTitle(), page->properties().jobTitle());
    EXPECT_FALSE(copy->properties().active());
    EXPECT_FALSE(copy->properties().autoUpdate());
    EXPECT_FALSE(copy->properties().sketch());
    EXPECT_TRUE(copy->properties().outline() == page->properties().outline());
    ASSERT_TRUE(copy->writePlotFile(b));
    EXPECT_EQ(fraxotest::readAll(b), bytes);

    // A plot file that is a symbolic link is not written through: the link's target keeps its bytes.
    const QString target = path(QStringLiteral("target.bin")), link = path(QStringLiteral("link.plt"));
    {
        QFile t(target);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("keep");
    }
    ASSERT_TRUE(QFile::link(target, link));
    fraxotest::dialogs().clear();
    EXPECT_FALSE(copy->writePlotFile(link));
    EXPECT_EQ(fraxotest::readAll(target), QByteArray("keep"));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].text, QStringLiteral("Failed to open file %1.").arg(link));
    EXPECT_EQ(copy->fileName(), b);
    fraxotest::dialogs().clear();

    // Opening the file of an open page only activates it.
    const int pages = PlotModule::plotPageCount();
    module->open(b);
    EXPECT_EQ(PlotModule::plotPageCount(), pages);
    EXPECT_EQ(PlotModule::currentPlotPage(), copy);
    EXPECT_TRUE(fraxotest::dialogs().asked().empty()) << fraxotest::dialogs().transcript().toStdString();
}

// A plot file whose view block is of the version before the eye distance, magnification,
// projection and clipping were kept opens with the view looking as such a file showed it:
// parallel, unmagnified, unclipped, and its centre, radius and rotation as stored.
TEST_F(PlotPages, AnOlderViewBlockOpensAsAParallelUnclippedView) {
    PlotPage* page = module->createPlotPage(0, QString(), false);
    ASSERT_NE(page, nullptr);
    didodave::View& view = page->getView();
    view.setCentre(kavoro::DVect(1.0, 2.0, 3.0));
    view.setRadius(2.5);
    view.rotate(30.0, 10.0);
    view.setViewMode(didodave::View::Model);
    view.setDistance(7.0);
    view.setMagnification(3.0);
    view.setMinClipPlaneDistance(40.0);
    const QString file = path(QStringLiteral("old.plt"));
    ASSERT_TRUE(page->writePlotFile(file));
    // The view block's version is the last byte of the 32-bit number after its name; its
    // newer values stay behind it, where a reader of the older version skips them.
    QByteArray bytes = fraxotest::readAll(file);
    const QByteArray name = QByteArray::fromHex("000000080056006900650077");  // the QString "View"
    const qsizetype at = bytes.indexOf(name);
    ASSERT_GT(at, 0);
    ASSERT_EQ(bytes[at + name.size() + 3], char(2));
    bytes[at + name.size() + 3] = 1;
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    PlotPage* reopened = module->createPlotPage(0, QString(), false);
    ASSERT_NE(reopened, nullptr);
    ASSERT_TRUE(reopened->readPlotFile(file)) << fraxotest::dialogs().transcript().toStdString();
    const didodave::View& back = reopened->getView();
    EXPECT_EQ(back.centre(), view.centre());
    EXPECT_EQ(back.radius(), 2.5);
    EXPECT_EQ(back.rotation(), view.rotation());
    EXPECT_EQ(back.viewMode(), int(didodave::View::Parallel));
    EXPECT_EQ(back.magnification(), 1.0);
    EXPECT_EQ(back.distance(), 4.0 * 2.5);
    EXPECT_EQ(back.minClipPlaneDistance(), 0.0);
    EXPECT_EQ(back.maxClipPlaneDistance(), 0.0);
}

TEST_F(PlotPages, CopiedPageIsWrittenToTheChosenFileAndOpensAgain) {
    PlotPage* base = redSquarePage();
    base->setActive();
    fraxotest::dialogs().answerFile(path(QStringLiteral("copy")));
    module->copyPlot();
    ASSERT_EQ(PlotModule::plotPageCount(), 2);
    PlotPage* copy = module->findPlotPage(path(QStringLiteral("copy.plt")));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(pageBytes(*copy), pageBytes(*base));
    EXPECT_FALSE(copy->getModified());
    ASSERT_EQ(fraxotest::dialogs().fileCaptions().size(), 1);
    EXPECT_EQ(fraxotest::dialogs().fileCaptions()[0], QStringLiteral("Choose a Fraxo plot file to create"));

    // Closed and opened again through the open dialog, the page holds the same state.
    const QByteArray state = pageBytes(*copy);
    module->destroyPlotPage(copy);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(PlotModule::plotPageCount(), 1);
    fraxotest::dialogs().answerFile(path(QStringLiteral("copy.plt")));
    module->openNewPlot();
    PlotPage* reopened = module->findPlotPage(path(QStringLiteral("copy.plt")));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(pageBytes(*reopened), state);
    EXPECT_TRUE(module->openPlotFiles().contains(path(QStringLiteral("copy.plt"))));
    EXPECT_TRUE(fraxotest::dialogs().asked().empty()) << fraxotest::dialogs().transcript().toStdString();
}

TEST_F(PlotPages, DamagedPlotFileGivesAClearMessageAndChangesNoPage) {
    PlotPage* base = redSquarePage();
    didodave::PageTitle job = base->properties().jobTitleLine();
    job.text = QStringLiteral("Job Title");
    job.look.family = QStringLiteral("DejaVu Sans");
    base->properties().setJobTitleLine(job);
    PlotPage* source = module->createPlotPage(0, QString(), false);
    source->copyFrom(*base);
    const QString good = path(QStringLiteral("good.plt"));
    ASSERT_TRUE(source->writePlotFile(good));
    const QByteArray bytes = fraxotest::readAll(good);

    // Offsets of the fields, found in the file the writer just made.
    const QByteArray typeName = QByteArray::fromRawData("\0t\0e\0s\0t\0s\0q", 12);
    const int typeAt = bytes.indexOf(typeName);
    ASSERT_GT(typeAt, 4);
    const int typeCountAt = typeAt - 4;   // the 32-bit byte count of the item's type name
    const int itemCountAt = typeCountAt - 4;  // the display's item count
    const QString programName = didodave::KavoroApplication::instance()->programName();
    const int jobTextAt = bytes.lastIndexOf(QByteArray::fromRawData("\0J\0o\0b\0 \0T\0i\0t\0l\0e", 18));
    ASSERT_GT(jobTextAt, typeAt);
    const int legendAt = bytes.lastIndexOf(QByteArray::fromRawData("\0L\0e\0g\0e\0n\0d", 12));
    ASSERT_GT(legendAt, typeAt);

    const auto patched = [&bytes](int at, const QByteArray& with) {
        QByteArray b = bytes;
        b.replace(at, with.size(), with);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray content;
        QString message;  // exact text, or empty when any clear text will do
    };
    QByteArray lowerName = bytes;
    lowerName.replace(QByteArray::fromRawData("\0F\0R\0A\0X\0O", 10), QByteArray::fromRawData("\0f\0r\0a\0x\0o", 10));
    // The program's version text as the stream holds it (UTF-16, big-endian), with its last
    // digit changed.
    const QString version = didodave::KavoroApplication::instance()->versionString();
    QByteArray versionBytes, otherVersionBytes;
    for (QChar ch : version) versionBytes += char(ch.unicode() >> 8), versionBytes += char(ch.unicode() & 0xFF);
    otherVersionBytes = versionBytes;
    otherVersionBytes[otherVersionBytes.size() - 1] = otherVersionBytes.back() == '9' ? '8' : '9';
    QByteArray otherVersion = bytes;
    ASSERT_GE(otherVersion.indexOf(versionBytes), 0);
    otherVersion.replace(otherVersion.indexOf(versionBytes), versionBytes.size(), otherVersionBytes);
    const Case cases[] = {
        {"empty", QByteArray(), QStringLiteral("File damaged.plt is not a compatible plot file.")},
        {"wrong magic", patched(0, QByteArray::fromHex("0102030405060708")),
         QStringLiteral("File damaged.plt is not a compatible plot file.")},
        {"program name in lower case", lowerName, QStringLiteral("File damaged.plt is not a %1 plot file.").arg(programName)},
        {"other program version", otherVersion,
         QStringLiteral("File 'damaged.plt' has an incorrect application version. Correct program version is %1.")
             .arg(version)},
        {"cut inside the items", bytes.left(typeAt + 6), QString()},
        {"cut after the header", bytes.left(40), QString()},
        {"type name longer than the file", patched(typeCountAt, QByteArray::fromHex("7FFFFFF0")), QString()},
        {"item count beyond the file", patched(itemCountAt, QByteArray::fromHex("00FFFFFF")), QString()},
        {"negative item count", patched(itemCountAt, QByteArray::fromHex("FFFFFFFE")), QString()},
        {"unknown item type", patched(typeAt, QByteArray::fromRawData("\0X", 2)), QStringLiteral("Unknown plot item type 'Xestsquares'.")},
        // The page properties come after the items: the page must not take the items it read
        // before it met the damage.  The movie index lies just before the job title's look (an
        // on switch, the family "DejaVu Sans", size, style and colour: 39 bytes) and its text.
        {"negative movie index", patched(jobTextAt - 4 - 39 - 4, QByteArray::fromHex("FFFFFFFF")),
         QStringLiteral("PlotPageProperties: movie index -1 is negative.")},
        {"legend placement cut off", bytes.left(legendAt + 40), QString()},
        {"stream version from the future", patched(8, QByteArray::fromHex("00000FFF")), QString()},
    };
    ASSERT_NE(lowerName, bytes);

    PlotPage* target = module->createPlotPage(0, path(QStringLiteral("kept.plt")), false);
    ASSERT_NE(target, nullptr);
    target->copyFrom(*base);
    target->getView().rotate(10.0, 5.0);
    ASSERT_TRUE(target->save());
    const QByteArray before = pageBytes(*target);
    const QString damaged = path(QStringLiteral("damaged.plt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        fraxotest::dialogs().clear();
        EXPECT_FALSE(target->readPlotFile(damaged));
        ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
        const auto& asked = fraxotest::dialogs().asked()[0];
        EXPECT_EQ(asked.icon, QMessageBox::Critical);
        if (!c.message.isEmpty()) EXPECT_EQ(asked.text, c.message);
        else EXPECT_FALSE(asked.text.trimmed().isEmpty());
        EXPECT_EQ(pageBytes(*target), before);
        EXPECT_EQ(target->fileName(), path(QStringLiteral("kept.plt")));
        EXPECT_FALSE(target->getModified());
    }

    // Opening a damaged file through the module makes no page.
    const int pages = PlotModule::plotPageCount();
    module->open(damaged);
    QCoreApplication::processEvents();
    EXPECT_EQ(PlotModule::plotPageCount(), pages);
}

// The "Plots" tab lists the open pages above the files, each by its name in the order of their
// numbers: the Base page, which lives in the project without a file, from the start; a page as
// it comes, under its new name once renamed, and no longer once closed.  A double click on a
// page's row brings that page forward.
TEST_F(PlotPages, ThePlotsTabListsTheOpenPagesAndBringsOneForward) {
    QListWidget* pages = module->pageList();
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(showPlotsTab(pages));
    const auto rows = [pages] {
        QStringList names;
        for (int row = 0; row < pages->count(); ++row) names << pages->item(row)->text();
        return names;
    };
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Base")});
    EXPECT_EQ(pages->item(0)->toolTip(), QStringLiteral("Kept in the project"));

    const QString alpha = path(QStringLiteral("alpha.plt"));
    PlotPage* first = module->createPlotPage(0, alpha, false);
    PlotPage* second = module->createPlotPage(0, path(QStringLiteral("beta.plt")), false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(rows(), (QStringList{"Base", "alpha", "beta"}));
    EXPECT_EQ(pages->item(1)->toolTip(), alpha);
    ASSERT_TRUE(second->rename(path(QStringLiteral("gamma.plt"))));
    EXPECT_EQ(rows(), (QStringList{"Base", "alpha", "gamma"}));

    // Base behind another page: a double click on its row brings it to the front.
    first->dock()->raise();
    first->setActive();
    ASSERT_TRUE(fraxotest::waitFor([&] { return module->basePage()->visibleRegion().isEmpty(); }, 3000));
    const QPoint at = pages->visualItemRect(pages->item(0)).center();
    QTest::mouseClick(pages->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(pages->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(pages->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(fraxotest::waitFor([&] { return !module->basePage()->visibleRegion().isEmpty(); }, 3000));
    EXPECT_EQ(PlotModule::currentPlotPage(), module->basePage());

    module->destroy(alpha);
    ASSERT_TRUE(fraxotest::waitFor([&] { return module->findPlotPage(alpha) == nullptr; }, 3000));
    EXPECT_EQ(rows(), (QStringList{"Base", "gamma"}));
}

// The project page's "Plots" tab lists every plot file with the icon of its state; a double
// click opens a closed file again, one gone from disk shows broken, and the list goes through
// the project.
TEST_F(PlotPages, ThePlotsTabListsEachFileInItsStateAndOpensItAgain) {
    using didodave::FileListModel;
    FileListModel* list = module->fileListModel();
    QListView* view = list->getView();
    ASSERT_TRUE(showPlotsTab(view));
    const auto states = [list] {
        std::vector<int> s;
        for (int row = 0; row < list->rowCount(); ++row) s.push_back(list->getState(row));
        return s;
    };
    // A double click on a row, then events until what it does is done.
    const auto doubleClick = [view, list](int row, const std::function<bool()>& done) {
        const QPoint at = view->visualRect(list->index(row)).center();
        // A double click starts with a click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        // The double click's own events end with the button down: let it go.
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
        return fraxotest::waitFor(done, 3000);
    };
    using S = std::vector<int>;
    const int saved = FileListModel::Saved, closed = FileListModel::Closed, unsaved = FileListModel::Unsaved,
              broken = FileListModel::Broken;

    const QString alpha = path(QStringLiteral("alpha.plt")), beta = path(QStringLiteral("beta.plt"));
    PlotPage* first = module->createPlotPage(0, alpha, false);
    PlotPage* second = module->createPlotPage(0, beta, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(states(), (S{saved, saved}));
    EXPECT_EQ(list->data(list->index(0), Qt::DisplayRole).toString(), QStringLiteral("alpha.plt"));
    EXPECT_EQ(list->data(list->index(0), Qt::ToolTipRole).toString(), alpha);
    const QIcon savedIcon = list->data(list->index(0), Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(savedIcon.isNull());

    // An edit marks the file unsaved, with another icon; writing it marks it saved.
    second->addPlotItem(new TestSquares);
    EXPECT_EQ(states(), (S{saved, unsaved}));
    EXPECT_NE(list->data(list->index(1), Qt::DecorationRole).value<QIcon>().cacheKey(), savedIcon.cacheKey());
    ASSERT_TRUE(second->save());
    EXPECT_EQ(states(), (S{saved, saved}));

    // A page closed leaves its file listed as closed and no longer open; a double click
    // opens it again.
    module->destroy(alpha);
    ASSERT_TRUE(fraxotest::waitFor([&] { return module->findPlotPage(alpha) == nullptr; }, 3000));
    EXPECT_EQ(states(), (S{closed, saved}));
    EXPECT_EQ(module->openPlotFiles(), QStringList{beta});
    EXPECT_TRUE(doubleClick(0, [&] { return module->findPlotPage(alpha) != nullptr; }));
    EXPECT_EQ(states(), (S{saved, saved}));

    // A file gone from disk: broken, and a double click says so and opens nothing.
    module->destroy(alpha);
    ASSERT_TRUE(fraxotest::waitFor([&] { return module->findPlotPage(alpha) == nullptr; }, 3000));
    ASSERT_TRUE(QFile::remove(alpha));
    fraxotest::dialogs().clear();
    EXPECT_TRUE(doubleClick(0, [] { return !fraxotest::dialogs().asked().empty(); }));
    EXPECT_EQ(module->findPlotPage(alpha), nullptr);
    EXPECT_EQ(states(), (S{broken, saved}));
    EXPECT_TRUE(fraxotest::dialogs().transcript().contains(QStringLiteral("cannot be found"))) << fraxotest::dialogs().transcript().toStdString();

    // Through the project: the rows come back in order, the open file open again.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_4_8);
    module->saveProjectState(stream, false);
    module->clearModule();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rowCount(), 0);
    buffer.seek(0);
    module->restoreProjectState(stream);
    EXPECT_EQ(list->getPath(0), alpha);
    EXPECT_EQ(list->getPath(1), beta);
    EXPECT_EQ(states(), (S{broken, saved}));
    EXPECT_NE(module->findPlotPage(beta), nullptr);
    // The set-up page in front again, as the window starts.
    if (auto* setupDock = fraxotest::window().findChild<QDockWidget*>(QStringLiteral("modelSetupDock"))) setupDock->raise();
}

TEST_F(PlotPages, ProjectStateSavedRestoredAndSavedAgainGivesTheSameBytes) {
    PlotPage* base = redSquarePage();
    base->properties().setJobTitle(QStringLiteral("Base title"));
    PlotPage* other = module->createPlotPage(0, path(QStringLiteral("other.plt")), false);
    ASSERT_NE(other, nullptr);
    auto* item = new TestSquares;
    item->addSquare(-1.0, 2.0, 0.25, Qt::blue);
    item->addSquare(3.0, 1.0, 0.5, Qt::green);
    other->addPlotItem(item);

    const auto saveProject = [this] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(QDataStream::Qt_4_8);
        module->saveProjectState(stream, false);
        return buffer.data();
    };
    const QByteArray first = saveProject();
    EXPECT_FALSE(module->isModified());
    const QByteArray otherFile = fraxotest::readAll(path(QStringLiteral("other.plt")));
    ASSERT_FALSE(otherFile.isEmpty());

    module->clearModule();
    QCoreApplication::processEvents();
    ASSERT_EQ(PlotModule::plotPageCount(), 1);
    EXPECT_TRUE(module->basePage()->plotItems().isEmpty());

    QBuffer in;
    in.setData(first);
    in.open(QIODevice::ReadOnly);
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_4_8);
    module->restoreProjectState(stream);
    EXPECT_FALSE(module->isRestoring());
    ASSERT_EQ(PlotModule::plotPageCount(), 2);
    EXPECT_EQ(module->basePage()->plotItems().size(), 1);
    EXPECT_EQ(module->basePage()->properties().jobTitle(), QStringLiteral("Base title"));
    PlotPage* reopened = module->findPlotPage(path(QStringLiteral("other.plt")));
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->plotItems().size(), 1);
    EXPECT_EQ(dynamic_cast<TestSquares*>(reopened->plotItems()[0])->squareCount(), 2);

    EXPECT_EQ(saveProject(), first);
    EXPECT_EQ(fraxotest::readAll(path(QStringLiteral("other.plt"))), otherFile);

    // A project block cut short is refused, and the module is no longer restoring.
    QBuffer cut;
    cut.setData(first.left(first.size() / 2));
    cut.open(QIODevice::ReadOnly);
    QDataStream cutStream(&cut);
    cutStream.setVersion(QDataStream::Qt_4_8);
    EXPECT_THROW(module->restoreProjectState(cutStream), kavoro::Exception);
    EXPECT_FALSE(module->isRestoring());
}

// A project of the oldest form holds its pages inside it, each page state ending with the page's
// name; restored, each page takes that name for its own plot file, unless an earlier page holds
// it already.
TEST_F(PlotPages, PagesStoredInAnOlderProjectTakeTheirStoredNames) {
    PlotPage* base = redSquarePage();
    // An older page state: the page's state with its closing block of the older version, which
    // holds the name.  The newer closing block is the empty block "PlotPage" at the end.
    QByteArray older = pageBytes(*base);
    const int emptyBlock = 4 + 2 * 8 + 4 + 8;
    ASSERT_GT(older.size(), emptyBlock);
    older.chop(emptyBlock);
    const auto olderPage = [&older](const QString& name) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        out.writeRawData(older.constData(), int(older.size()));
        {
            didodave::SaveBlock block(out, QStringLiteral("PlotPage"), 1);
            out << name;
        }
        return buffer.data();
    };
    QBuffer project;
    project.open(QIODevice::ReadWrite);
    {
        QDataStream out(&project);
        out.setVersion(QDataStream::Qt_4_8);
        didodave::SaveBlock block(out, QStringLiteral("PlotModule"), 1);
        didodave::PlotPageProperties::global_->save(out);
        didodave::GlobalPlotPageProperties::global_->save(out);
        base->save(out);
        out << qint32(3) << true;
        out.writeRawData(olderPage(QStringLiteral("Run7")).constData(), int(olderPage(QStringLiteral("Run7")).size()));
        out << false << true;
        out.writeRawData(olderPage(QStringLiteral("run7")).constData(), int(olderPage(QStringLiteral("run7")).size()));
    }
    module->clearModule();
    QCoreApplication::processEvents();
    project.seek(0);
    QDataStream in(&project);
    in.setVersion(QDataStream::Qt_4_8);
    module->restoreProjectState(in);
    EXPECT_EQ(in.status(), QDataStream::Ok);
    ASSERT_EQ(PlotModule::plotPageCount(), 3);
    PlotPage* named = module->findPlotPage(path(QStringLiteral("Run7.plt")));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->plotItems().size(), 1);
    EXPECT_FALSE(named->getModified());
    EXPECT_FALSE(fraxotest::readAll(path(QStringLiteral("Run7.plt"))).isEmpty());
    // The second page of that name keeps a generated one and a file of its own.
    PlotPage* second = nullptr;
    for (PlotPage* page : PlotPage::registry())
        if (!page->isBase() && page != named) second = page;
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->shortName().startsWith(QStringLiteral("View"))) << second->shortName().toStdString();
    EXPECT_TRUE(QFileInfo::exists(second->fileName()));
    EXPECT_EQ(module->openPlotFiles().size(), 2);
    EXPECT_TRUE(fraxotest::dialogs().asked().empty()) << fraxotest::dialogs().transcript().toStdString();
}

TEST_F(PlotPages, BitmapWriterWritesTheRenderedPixels) {
    PlotPage* page = redSquarePage();
    ASSERT_TRUE(page->writeImage(QSize(200, 100), path(QStringLiteral("shot"))));
    QImage image(path(QStringLiteral("shot.png")));
    ASSERT_EQ(image.size(), QSize(200, 100));
    // Half-height 1 over 50 pixels: model (0.5, 0.5) sits 25 right of and 25 above the middle.
    EXPECT_EQ(QColor(image.pixel(125, 25)), kRed);
    EXPECT_EQ(QColor(image.pixel(75, 25)), kWhite);
    EXPECT_EQ(QColor(image.pixel(125, 75)), kWhite);

    // An unknown suffix writes nothing and names the formats there are.
    fraxotest::dialogs().clear();
    EXPECT_FALSE(page->writeImage(QSize(50, 50), path(QStringLiteral("shot.notaformat"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("shot.notaformat"))));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_TRUE(fraxotest::dialogs().asked()[0].text.startsWith(
        QStringLiteral("Extension does not match any supported file format.\n\twhich include:\n\t")));
    EXPECT_TRUE(fraxotest::dialogs().asked()[0].text.contains(QStringLiteral("PNG ")));
}

TEST_F(PlotPages, SvgFileParsesBackWithPictureAndTitle) {
    PlotPage* page = redSquarePage();
    page->properties().setJobTitle(QStringLiteral("Job title line"));
    const QString file = path(QStringLiteral("view.svg"));
    ASSERT_TRUE(page->writeSVG(QSize(320, 240), file));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&in);
    QString rootName, width, height, texts;
    int images = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (rootName.isEmpty()) {
            rootName = xml.name().toString();
            width = xml.attributes().value(QStringLiteral("width")).toString();
            height = xml.attributes().value(QStringLiteral("height")).toString();
        }
        if (xml.name() == QStringLiteral("image")) ++images;
        if (xml.name() == QStringLiteral("text")) texts += xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(rootName, QStringLiteral("svg"));
    EXPECT_TRUE(width.startsWith(QStringLiteral("11")) || width == QStringLiteral("320")) << width.toStdString();
    EXPECT_FALSE(height.isEmpty());
    EXPECT_EQ(images, 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("Job title line"))) << texts.toStdString();
}

TEST_F(PlotPages, ExportsAskForAFileAndWriteItAtThePrintSize) {
    PlotPage* page = redSquarePage();
    fraxotest::dialogs().answerFile(path(QStringLiteral("export")));
    page->exportToSVG();
    fraxotest::dialogs().answerFile(path(QStringLiteral("export.eps")));
    page->exportToPostscript();
    // The DXF export ends with its note on what the file leaves out; ticking "Do not show
    // this again" switches the note off for the exports that follow.
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(global->dxfWarning());
    QString note;
    fraxotest::whenModal<didodave::DXFWarningDialog>([&note](didodave::DXFWarningDialog& d) {
        note = fraxotest::child<QLabel>(d, "dxfWarningLbl")->text();
        fraxotest::click(fraxotest::child<QCheckBox>(d, "dxfWarningOffChk"));
        fraxotest::click(fraxotest::child<QPushButton>(d, "dxfWarningOkBt"));
    });
    fraxotest::dialogs().answerFile(path(QStringLiteral("export")));
    page->exportToDXF();
    EXPECT_TRUE(note.startsWith(QStringLiteral("WARNING:\n\tThe DXF file generated will not match exactly")))
        << note.toStdString();
    EXPECT_FALSE(global->dxfWarning());
    global->setDXFWarning(true);
    fraxotest::dialogs().answerFile(QString());  // cancelled: nothing written
    page->exportToSVG();
    EXPECT_EQ(fraxotest::dialogs().fileCaptions().size(), 4);
    // No export spoke through a message box.
    EXPECT_TRUE(fraxotest::dialogs().asked().empty()) << fraxotest::dialogs().transcript().toStdString();

    const QByteArray svg = fraxotest::readAll(path(QStringLiteral("export.svg")));
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 1650 1238\"")) << svg.left(600).toStdString();
    // Landscape letter paper less quarter-inch margins is 10.5 x 8 inches, 756 x 576 points;
    // a 1650 x 1238 picture fills the width: 756 x 567 points from (18, 18).
    const QList<QByteArray> eps = fraxotest::readAll(path(QStringLiteral("export.eps"))).split('\n');
    ASSERT_GT(eps.size(), 2);
    EXPECT_EQ(eps[1], QByteArray("%%BoundingBox: 18 18 774 585"));
    EXPECT_TRUE(fraxotest::readAll(path(QStringLiteral("export.dxf"))).startsWith("  0\nSECTION\n  2\nENTITIES\n"));
}

// The SVG picture takes both sides of the print size the user set; the DXF dialog opens at the
// last DXF file until the working directory moves, and then in the new working directory.
TEST_F(PlotPages, TheSvgTakesThePrintSizeAndTheDxfDialogFollowsTheWorkingDirectory) {
    PlotPage* page = redSquarePage();
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    const QSize saved = global->printImage();
    global->setPrintImageX(800);
    global->setPrintImageY(300);
    fraxotest::dialogs().answerFile(path(QStringLiteral("wide.svg")));
    page->exportToSVG();
    global->setPrintImageX(saved.width());
    global->setPrintImageY(saved.height());
    EXPECT_TRUE(fraxotest::readAll(path(QStringLiteral("wide.svg"))).contains("viewBox=\"0 0 800 300\""));

    global->setDXFWarning(false);
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString sub = path(QStringLiteral("sub"));
    for (const QString& answer : {QDir(sub).filePath(QStringLiteral("first")), path(QStringLiteral("second.dxf"))})
        fraxotest::dialogs().answerFile(answer);
    page->exportToDXF();
    page->exportToDXF();
    QDir::setCurrent(sub);
    fraxotest::dialogs().answerFile(QString());
    page->exportToDXF();
    global->setDXFWarning(true);
    const QStringList starts = fraxotest::dialogs().fileStarts();
    ASSERT_EQ(starts.size(), 4);
    EXPECT_EQ(starts[1], working);
    EXPECT_EQ(starts[2], QDir(sub).filePath(QStringLiteral("first.dxf")));
    EXPECT_EQ(starts[3], QDir::currentPath());
    EXPECT_TRUE(QFileInfo::exists(QDir(sub).filePath(QStringLiteral("first.dxf"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("second.dxf"))));
}

// The page's context menu: its exports, Rename... on every page but Base, and System Info,
// which names the OpenGL implementation that draws the page.
TEST_F(PlotPages, TheContextMenuRenamesThePageAndTellsTheSystem) {
    module->create();
    PlotPage* page = PlotModule::plotPageAt(1);
    ASSERT_NE(page, nullptr);
    page->show();
    const auto open = [](PlotPage* target, const QString& choose) {
        QStringList offered;
        answerContextMenu(target, choose, [&offered](QAction* a) { offered << a->text(); });
        return offered;
    };
    // After the actions the window lends the menu: the page's own.
    const QStringList offered = open(page, QString());
    EXPECT_EQ(offered.mid(offered.indexOf(QStringLiteral("Show Legend"))),
              (QStringList{"Show Legend", "Export PostScript...", "Export SVG...", "Export DXF...", "Rename...",
                           "Picking", "Sketch Mode", "System Info"}));
    EXPECT_FALSE(open(module->basePage(), QString()).contains(QStringLiteral("Rename...")));

    fraxotest::dialogs().answerFile(path(QStringLiteral("Renamed.plt")));
    open(page, QStringLiteral("Rename..."));
    EXPECT_EQ(page->fileName(), path(QStringLiteral("Renamed.plt")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Renamed.plt"))));

    fraxotest::dialogs().clear();
    open(page, QStringLiteral("System Info"));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].title, QStringLiteral("System Info"));
    EXPECT_TRUE(fraxotest::dialogs().asked()[0].text.contains(QStringLiteral("OpenGL renderer: ")))
        << fraxotest::dialogs().asked()[0].text.toStdString();
}

TEST_F(PlotPages, TheFileMenuExportsThePageAsADataFileOfPlotCommands) {
    PlotPage* page = redSquarePage();
    page->setActive();
    auto& w = fraxotest::window();
    QMetaObject::invokeMethod(&w, "fileMenuAboutToShow");
    const QList<QAction*> pageActions = w.pageActions();
    ASSERT_EQ(pageActions.size(), 6);
    QMenu* exports = pageActions.last()->menu();
    ASSERT_NE(exports, nullptr);
    QStringList texts;
    for (QAction* a : exports->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Bitmap..."), QStringLiteral("Data File..."), QStringLiteral("DXF File..."),
                                  QStringLiteral("Poscript File..."), QStringLiteral("SVG File...")}));
    fraxotest::dialogs().answerFile(path(QStringLiteral("rebuild.dat")));
    exports->actions().at(1)->trigger();
    QStringList expected = page->commandLines();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(expected.first(), QStringLiteral("plot create"));
    EXPECT_EQ(QString::fromUtf8(fraxotest::readAll(path(QStringLiteral("rebuild.dat")))),
              expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The PostScript entry asks for its own file and writes it.
    fraxotest::dialogs().answerFile(path(QStringLiteral("page.eps")));
    exports->actions().at(3)->trigger();
    EXPECT_TRUE(fraxotest::readAll(path(QStringLiteral("page.eps"))).startsWith("%!PS-Adobe"));
}

TEST_F(PlotPages, PrintingIntoAPdfPrinterWritesOnePage) {
    PlotPage* page = redSquarePage();
    const QString file = path(QStringLiteral("print.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPageOrientation(QPageLayout::Landscape);
        page->printImage(printer, QSize(400, 300));
    }
    const QByteArray pdf = fraxotest::readAll(file);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The picture is placed as one image on one page.
    EXPECT_EQ(pdf.count("/Type /Page\n"), 1) << pdf.size();
    EXPECT_GE(pdf.count("/Subtype /Image"), 1);
}

TEST_F(PlotPages, PostScriptFileHasItsHeaderAndBoundingBox) {
    PlotPage* page = redSquarePage();
    const QString file = path(QStringLiteral("view.eps"));
    // Letter paper with 1-inch margins leaves 6.5 x 9 inches, 468 x 648 points; a 400 x 300
    // picture is widened to 468 points and so 351 points high, from (72, 72).
    ASSERT_TRUE(page->writePostscript(QSize(400, 300), file, false, QSizeF(8.5, 11.0), 1.0, 1.0, 1.0, 1.0));
    const QList<QByteArray> lines = fraxotest::readAll(file).split('\n');
    ASSERT_GT(lines.size(), 300);
    EXPECT_EQ(lines[0], QByteArray("%!PS-Adobe-3.0 EPSF-3.0"));
    EXPECT_EQ(lines[1], QByteArray("%%BoundingBox: 72 72 540 423"));
    // One line of hexadecimal colour bytes per picture row, six digits a pixel.
    int rows = 0;
    for (const QByteArray& line : lines)
        if (line.size() == 400 * 6) ++rows;
    EXPECT_EQ(rows, 300);
    EXPECT_TRUE(lines.contains(QByteArray("%%EOF")));

    // Landscape turns the paper: 9 x 6.5 inches inside the margins, 648 x 468 points, so the
    // picture is 624 points wide (468 high times 4/3).
    ASSERT_TRUE(page->writePostscript(QSize(400, 300), file, true, QSizeF(8.5, 11.0), 1.0, 1.0, 1.0, 1.0));
    EXPECT_EQ(fraxotest::readAll(file).split('\n')[1], QByteArray("%%BoundingBox: 72 72 696 540"));
}

TEST_F(PlotPages, DxfFileReadsBackIntoTheItemsLayer) {
    PlotPage* page = redSquarePage();
    auto* more = new TestSquares;
    more->setLabel(QStringLiteral("second"));
    more->addSquare(2.0, 0.0, 1.0, Qt::blue);
    more->addSquare(4.0, 0.0, 1.0, Qt::green);
    page->addPlotItem(more);
    const QString file = path(QStringLiteral("view.dxf"));
    ASSERT_TRUE(page->writeDXF(file, false));
    EXPECT_TRUE(fraxotest::dialogs().asked().empty());

    voduzavavedur::DXFData data;
    voduzavavedur::DXFReader reader;
    data.fileName = file;
    ASSERT_TRUE(data.read(nullptr, &reader)) << data.errors.join(QLatin1Char('\n')).toStdString();
    const voduzavavedur::DXFLayer* squares = data.findLayer(QStringLiteral("squares"));
    const voduzavavedur::DXFLayer* second = data.findLayer(QStringLiteral("second"));
    ASSERT_NE(squares, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(squares->quads.size(), 1);
    EXPECT_EQ(squares->lines.size(), 4);
    EXPECT_EQ(second->quads.size(), 2);
    EXPECT_EQ(second->lines.size(), 8);
    // The faces are in model coordinates: the corners of the first square are 0.2 and 0.8.
    ASSERT_EQ(squares->quads.size(), 1);
    const voduzavavedur::DXFQuad& q = squares->quads[0];
    for (const kavoro::DVect& p : {q.p1, q.p2, q.p3, q.p4}) {
        EXPECT_TRUE(std::abs(p.x() - 0.2) < 1e-6 || std::abs(p.x() - 0.8) < 1e-6) << p.x();
        EXPECT_TRUE(std::abs(p.y() - 0.2) < 1e-6 || std::abs(p.y() - 0.8) < 1e-6) << p.y();
        EXPECT_EQ(p.z(), 0.0);
    }
    EXPECT_NEAR(q.centroid.x(), 0.5, 1e-9);
    EXPECT_NEAR(q.centroid.y(), 0.5, 1e-9);

    // A folder that does not exist gives the warning and no file.
    fraxotest::dialogs().clear();
    EXPECT_FALSE(page->writeDXF(path(QStringLiteral("missing/view.dxf")), false));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].text, QStringLiteral("Error generating DXF file."));
}

TEST_F(PlotPages, DxfTargetTurnsEachPrimitiveKindIntoItsEntities) {
    // Five vertices around a pentagon-like path (enough for every kind), then what OpenGL
    // would draw of them: points nothing (the target writes no point entity); lines 2 segments (the fifth vertex is left over);
    // a loop one closed polyline; a strip 4 segments; triangles 1 (two left over); a
    // triangle strip 3; a fan and a polygon 3 each; quads 1; a quad strip 1 (a fifth vertex
    // completes no second quad).
    const kavoro::DVect v[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 2, 0}};
    struct Case {
        didodave::RenderTarget::Object kind;
        int lines, faces, loops;
    };
    using R = didodave::RenderTarget;
    const Case cases[] = {{R::Points, 0, 0, 0},   {R::Lines, 2, 0, 0},         {R::LineLoop, 0, 0, 1},
                          {R::LineStrip, 4, 0, 0}, {R::Triangles, 0, 1, 0},     {R::TriangleStrip, 0, 3, 0},
                          {R::TriangleFan, 0, 3, 0}, {R::Quads, 0, 1, 0},       {R::QuadStrip, 0, 1, 0},
                          {R::Polygon, 0, 3, 0}};
    const QString file = path(QStringLiteral("kinds.dxf"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
        didodave::View view;
        didodave::RenderTargetDXF target(&out, &view, kavoro::Cube<double>());
        for (const Case& c : cases) {
            target.setLabel(QStringLiteral("kind%1").arg(int(c.kind)));
            target.begin(c.kind);
            for (const kavoro::DVect& p : v) target.setVertex(p);
            target.end();
        }
    }
    {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromLatin1(in.readAll());
        EXPECT_FALSE(text.contains(QStringLiteral("POINT\n")));
        EXPECT_FALSE(text.contains(QStringLiteral("\nkind0\n")));
    }
    voduzavavedur::DXFData data;
    voduzavavedur::DXFReader reader;
    data.fileName = file;
    ASSERT_TRUE(data.read(nullptr, &reader)) << data.errors.join(QLatin1Char('\n')).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const voduzavavedur::DXFLayer* layer = data.findLayer(QStringLiteral("kind%1").arg(int(c.kind)));
        if (c.lines + c.faces + c.loops == 0) {
            EXPECT_TRUE(layer == nullptr || layer->isEmpty());
            continue;
        }
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->lines.size(), c.lines + c.loops);
        // A triangle is written as a face whose fourth corner repeats its third.
        EXPECT_EQ(layer->quads.size() + layer->triangles.size(), c.faces);
        if (c.loops == 1) {
            // The closed polyline repeats its first point at its end.
            ASSERT_EQ(layer->lines[0].size(), 6);
            EXPECT_EQ(layer->lines[0].front(), layer->lines[0].back());
        }
    }
    // The quad strip's face traces the outline v0, v1, v3, v2, never a diagonal.
    const voduzavavedur::DXFLayer* strip = data.findLayer(QStringLiteral("kind8"));
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->quads.size(), 1);
    EXPECT_EQ(strip->quads[0].centroid, kavoro::DVect(0.5, 0.5, 0.0));
}

TEST_F(PlotPages, SaveImageDialogKeepsWidthAndHeightToItsAspectRule) {
    const auto store = [](int type, int cw, int ch) {
        QSettings s;
        s.beginGroup(QStringLiteral("PlotModule/Bitmap Output"));
        s.setValue(QStringLiteral("aspect type"), type);
        s.setValue(QStringLiteral("custom size x"), cw);
        s.setValue(QStringLiteral("custom size y"), ch);
    };
    // The stored rule applied to the window's size when the dialog opens.
    struct Opening {
        QSize window;
        int type;
        QSize expected;
    };
    const Opening openings[] = {{{800, 600}, 1, {800, 600}},   {{1000, 500}, 1, {1000, 750}},
                                {{500, 1000}, 1, {1333, 1000}}, {{640, 480}, 2, {300, 200}},
                                {{640, 480}, 0, {640, 480}}};
    for (const Opening& o : openings) {
        store(o.type, 300, 200);
        didodave::SaveImageDlg dialog(o.window);
        EXPECT_EQ(QSize(dialog.width(), dialog.height()), o.expected) << o.window.width() << "x" << o.window.height();
    }

    // Typing into the fields as a user does, under each rule.
    store(0, 1024, 768);
    {
        didodave::SaveImageDlg dialog(QSize(300, 200));  // window ratio 1.5
        auto* width = dialog.findChild<QSpinBox*>(QStringLiteral("widthSpin"));
        auto* height = dialog.findChild<QSpinBox*>(QStringLiteral("heightSpin"));
        ASSERT_NE(width, nullptr);
        ASSERT_NE(height, nullptr);
        width->setValue(301);
        EXPECT_EQ(dialog.height(), 201);  // 200.67 rounded
        EXPECT_EQ(height->value(), 201);
        height->setValue(201);            // unchanged: nothing moves
        EXPECT_EQ(dialog.width(), 301);
        height->setValue(211);
        EXPECT_EQ(dialog.width(), 317);   // 316.5 rounded up
        dialog.setAspectType(1);
        width->setValue(1024);
        EXPECT_EQ(dialog.height(), 768);
        height->setValue(600);
        EXPECT_EQ(dialog.width(), 800);
        dialog.setAspectType(2);          // the custom size of the settings
        EXPECT_EQ(QSize(dialog.width(), dialog.height()), QSize(1024, 768));
        width->setValue(1500);
        EXPECT_EQ(dialog.height(), 768);
        // Back to the window's ratio: the smaller side grows.
        dialog.setAspectType(0);
        EXPECT_EQ(QSize(dialog.width(), dialog.height()), QSize(1500, 1000));
        // A size beyond the field's range comes back clamped and refits the other side.
        width->setValue(20000);
        EXPECT_EQ(dialog.width(), 10240);
        EXPECT_EQ(dialog.height(), 6827);
    }
    QSettings s;
    EXPECT_EQ(s.value(QStringLiteral("PlotModule/Bitmap Output/custom size x")).toInt(), 1500);
    EXPECT_EQ(s.value(QStringLiteral("PlotModule/Bitmap Output/aspect type")).toInt(), 0);

    // The chosen file takes the selected filter's extension in place of its own.
    didodave::SaveImageDlg dialog(QSize(100, 100));
    QDir(dir.path()).mkdir(QStringLiteral("a.b"));
    dialog.setDirectory(path(QStringLiteral("a.b")));
    dialog.selectNameFilter(QStringLiteral("Portable Network Graphics (*.png)"));
    dialog.selectFile(path(QStringLiteral("a.b/frame.jpg")));
    EXPECT_EQ(dialog.selectedImageFile(), path(QStringLiteral("a.b/frame.png")));
    dialog.selectFile(path(QStringLiteral("a.b/frame")));
    EXPECT_EQ(dialog.selectedImageFile(), path(QStringLiteral("a.b/frame.png")));
    dialog.selectNameFilter(QStringLiteral("Windows Bitmap (*.bmp)"));
    EXPECT_EQ(dialog.selectedImageFile(), path(QStringLiteral("a.b/frame.bmp")));
}

TEST_F(PlotPages, RecordingPagesWriteNumberedFramesOnEveryIntervalCycle) {
    PlotPage* page = module->createPlotPage(0, path(QStringLiteral("View001.plt")), false);
    ASSERT_NE(page, nullptr);
    page->resize(80, 60);
    auto* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    const int interval = global->movieInterval();
    const QString prefix = global->movieFilePrefix();
    global->setMovieInterval(5);
    global->setMovieFilePrefix(QStringLiteral("mv_"));
    page->properties().setMovieActive(true);
    page->properties().setNextMovieIndex(7);

    // A frame of that number on disk already: the next gets the suffix _2.
    QFile(path(QStringLiteral("mv_View0010008.png"))).open(QIODevice::WriteOnly);
    for (quint64 step : {5u, 7u, 10u, 12u, 15u}) emit didodave::Listen::global_->cycleCompleted(step);

    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("mv_View0010007.png"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("mv_View0010008_2.png"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("mv_View0010009.png"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("mv_View0010010.png"))));
    EXPECT_EQ(page->properties().nextMovieIndex(), 10);
    EXPECT_FALSE(QImage(path(QStringLiteral("mv_View0010007.png"))).isNull());

    global->setMovieInterval(interval);
    global->setMovieFilePrefix(prefix);
}

// ---------------------------------------------------------------- fitting and zooming the view

// A page of its own, shown, on white, without legend, its view looking far from the model.
PlotPage* pageLookingAway(PlotModule* module) {
    PlotPage* page = module->createPlotPage(0, QString(), false);
    if (page == nullptr) return nullptr;
    page->setActive();
    page->legend()->setShow(false);
    page->setBackground(Qt::white);
    page->getView().setCentre(kavoro::DVect(-40.0, 0.0, 0.0));
    page->getView().setRadius(1.0);
    page->dock()->resize(500, 400);
    page->dock()->raise();
    return page;
}

// The colour at the middle of what the page draws.
QColor middleOf(PlotPage* page) {
    const QImage shot = page->grabFramebuffer();
    return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
}

TEST_F(PlotPages, TheFirstItemAddedFromTheMenuBringsTheModelIntoViewAndLaterOnesLeaveIt) {
    PlotPage* page = pageLookingAway(module);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shownAndSettled(page));
    TestSquares prototype;
    prototype.addSquare(5.0, 5.0, 0.5, Qt::red);
    ASSERT_NE(module->addPlotItem(&prototype, 0), nullptr);
    EXPECT_NEAR(page->getView().centre().x(), 5.0, 1e-9);
    EXPECT_NEAR(page->getView().centre().y(), 5.0, 1e-9);
    EXPECT_EQ(middleOf(page), kRed);
    // The user looks elsewhere; another item keeps the view where the user put it.
    page->getView().setCentre(kavoro::DVect(-40.0, 0.0, 0.0));
    TestSquares second;
    second.addSquare(9.0, 9.0, 0.5, Qt::blue);
    ASSERT_NE(module->addPlotItem(&second, 0), nullptr);
    EXPECT_NEAR(page->getView().centre().x(), -40.0, 1e-9);
    EXPECT_EQ(middleOf(page), kWhite);
}

TEST_F(PlotPages, AnItemWithNothingToShowYetLeavesTheViewWhereItWas) {
    PlotPage* page = pageLookingAway(module);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shownAndSettled(page));
    // The command adds the registered prototype, which holds no square: no model yet, so
    // there is nothing to fit and the view does not jump to the origin's unit view.
    ASSERT_EQ(fraxotest::plotCommand(QStringLiteral("plot add testsquares")), QString());
    ASSERT_EQ(page->plotItems().size(), 1);
    middleOf(page);
    EXPECT_NEAR(page->getView().centre().x(), -40.0, 1e-9);
    // The model comes: the reset button shows it.
    auto* item = dynamic_cast<TestSquares*>(page->plotItems().first());
    ASSERT_NE(item, nullptr);
    item->addSquare(3.0, -2.0, 0.5, Qt::red);
    EXPECT_TRUE(page->fitViewToModel());
    EXPECT_NEAR(page->getView().centre().x(), 3.0, 1e-9);
    EXPECT_NEAR(page->getView().centre().y(), -2.0, 1e-9);
    EXPECT_EQ(middleOf(page), kRed);
}

TEST_F(PlotPages, TheMouseWheelOverThePageZoomsAndCtrlZoomsFiner) {
    PlotPage* page = pageLookingAway(module);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(shownAndSettled(page));
    const QPoint middle(page->width() / 2, page->height() / 2);
    const auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const double before = page->getView().radius();
        QWheelEvent wheel(middle, page->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(page, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        return page->getView().radius() / before;
    };
    struct Case {
        int delta;
        Qt::KeyboardModifiers modifiers;
        double factor;  // of the view's radius
    };
    const Case cases[] = {
        {120, Qt::NoModifier, 1.0 / 1.1},          // a notch towards the user zooms in
        {-120, Qt::NoModifier, 1.1},               // and away from the user out
        {240, Qt::NoModifier, 1.0 / (1.1 * 1.1)},  // two notches at once
        {120, Qt::ControlModifier, std::pow(1.1, -0.1)},
    };
    for (const Case& c : cases) EXPECT_NEAR(turn(c.delta, c.modifiers), c.factor, 1e-12) << c.delta;
}

// ---------------------------------------------------------------- hover, legend bars, colour lists

// Squares that answer the pointer: a pick point at every square's centre and a hover line
// with the item's label and the square's number.
class PickSquares : public TestSquares {
public:
    void addPickSquare(double x, double y, double half, const QColor& color) {
        centres_.push_back(kavoro::DVect(x, y, 0.0));
        addSquare(x, y, half, color);
    }
    QStringList processMouseOver(int n) const override {
        if (n < 0 || n >= int(centres_.size())) return {};
        return {QStringLiteral("%1 square %2").arg(label()).arg(n)};
    }

protected:
    void build(didodave::DisplayItem& display) override {
        TestSquares::build(display);
        for (const kavoro::DVect& c : centres_) display.addPickPoint(c);
    }

private:
    std::vector<kavoro::DVect> centres_;
};

// A page of its own seen from the front, without legend, on white, the smaller side of its
// window spanning two model units around the middle; shown and settled, so that the pointer
// can move over it.  (The Base page keeps the titles other tests gave it, which move the view
// port away from the window's middle.)
PlotPage* frontPage(didodave::PlotModule& module) {
    PlotPage* page = module.createPlotPage(0, QString(), false);
    if (page == nullptr) return nullptr;
    page->legend()->setShow(false);
    page->setBackground(Qt::white);
    page->getView().setCentre(kavoro::DVect(0.0, 0.0, 0.0));
    page->getView().setRadius(1.0);
    page->getView().setRotation(QQuaternion());
    return page;
}

// Shows the front page with its items, drawn once (the items build as the page draws).
bool showFrontPage(PlotPage* page) {
    page->dock()->resize(500, 400);
    page->dock()->raise();
    if (!shownAndSettled(page)) return false;
    page->grabFramebuffer();
    return true;
}

// The window point of a model point (x, y) on a front page.
QPoint frontPixel(const PlotPage* page, double x, double y) {
    const int w = page->width(), h = page->height(), s = std::min(w, h);
    return QPoint(w / 2 + int(x * s / 2), h / 2 - int(y * s / 2));
}

// The pointer moves over the page as the window system reports it.  QTest::mouseMove without a
// button warps the X pointer instead, and the server then tells whichever window lies on top
// there, when it gets to it: on a loaded machine, not always the page.
void movePointer(PlotPage* page, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, page->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(page, &move);
}

TEST_F(PlotPages, HoveringShowsTheLineOfTheLastActiveItemWithAnObjectThere) {
    PlotPage* page = frontPage(*module);
    ASSERT_NE(page, nullptr);
    auto* lower = new PickSquares;
    lower->setLabel(QStringLiteral("lower"));
    lower->addPickSquare(0.5, 0.5, 0.3, Qt::red);
    lower->addPickSquare(-0.5, -0.5, 0.2, Qt::blue);
    auto* upper = new PickSquares;
    upper->setLabel(QStringLiteral("upper"));
    upper->addPickSquare(0.5, 0.5, 0.1, Qt::green);
    page->addPlotItem(lower);
    page->addPlotItem(upper);
    ASSERT_TRUE(showFrontPage(page));
    const auto pixel = [page](double x, double y) { return frontPixel(page, x, y); };
    const auto tipAfterMove = [page](QPoint at, const QString& expected) {
        movePointer(page, at);
        // Generous: a loaded machine can be slow to show the tip.
        return fraxotest::waitFor([&] { return QToolTip::isVisible() && QToolTip::text() == expected; }, 5000);
    };
    EXPECT_TRUE(tipAfterMove(pixel(0.5, 0.5), QStringLiteral("upper square 0")));
    upper->setActive(false);
    EXPECT_TRUE(tipAfterMove(pixel(0.5, 0.5) + QPoint(1, 0), QStringLiteral("lower square 0")));
    EXPECT_TRUE(tipAfterMove(pixel(-0.5, -0.5), QStringLiteral("lower square 1")));
    // Where no item has an object the tip goes.
    movePointer(page, pixel(-0.5, 0.5));
    EXPECT_TRUE(fraxotest::waitFor([] { return !QToolTip::isVisible(); }, 5000));
    EXPECT_TRUE(page->hoverLines(pixel(-0.5, 0.5)).isEmpty());
    EXPECT_EQ(page->hoverLines(pixel(-0.5, -0.5)), QStringList{QStringLiteral("lower square 1")});
}

// The Control Panel's information pane shows the hover lines of the object under the pointer,
// also with the program's tool tips switched off, and empties when the pointer is over no
// object or leaves the page.
TEST_F(PlotPages, TheInformationPaneShowsWhatLiesUnderThePointer) {
    PlotPage* page = frontPage(*module);
    ASSERT_NE(page, nullptr);
    page->setActive();
    auto* squares = new PickSquares;
    squares->setLabel(QStringLiteral("field"));
    squares->addPickSquare(0.5, 0.5, 0.3, Qt::red);
    squares->addPickSquare(-0.5, -0.5, 0.2, Qt::blue);
    page->addPlotItem(squares);
    ASSERT_TRUE(showFrontPage(page));
    const auto pixel = [page](double x, double y) { return frontPixel(page, x, y); };
    const auto moveTo = [page](QPoint at) { movePointer(page, at); };
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    ASSERT_NE(panel, nullptr);
    const didodave::TextDisplay* info = panel->infoPane()->textDisplay();
    didodave::KavoroApplication* app = didodave::KavoroApplication::instance();
    ASSERT_NE(app, nullptr);
    const bool tips = app->stopToolTip();
    for (const bool stopTips : {false, true}) {
        SCOPED_TRACE(stopTips ? "tool tips off" : "tool tips on");
        app->setStopToolTip(stopTips);
        moveTo(pixel(0.5, 0.5));
        EXPECT_EQ(info->lines(), QStringList{QStringLiteral("field square 0")});
        moveTo(pixel(-0.5, -0.5));
        EXPECT_EQ(info->lines(), QStringList{QStringLiteral("field square 1")});
        moveTo(pixel(-0.5, 0.5));
        EXPECT_EQ(info->lines(), QStringList());
        moveTo(pixel(0.5, 0.5));
        ASSERT_EQ(info->lines(), QStringList{QStringLiteral("field square 0")});
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(page, &leave);
        EXPECT_EQ(info->lines(), QStringList());
    }
    app->setStopToolTip(tips);
}

// Filled squares in the plane z = depth, each an object with a pick point at its centre that
// names itself to the information box as object n + 1 of type kType.
class LayerSquares : public TestSquares {
public:
    static constexpr uint kType = 7;
    explicit LayerSquares(double depth) : depth_(depth) {}
    void addLayerSquare(double x, double y, double half, const QColor& color) {
        layer_.push_back({x, y, half, color});
        requestRegeneration();
    }
    didodave::PickObject getPickObject(int n) const override {
        if (n < 0 || n >= int(layer_.size())) return {};
        return {quint64(n) + 1, kType};
    }

protected:
    void build(didodave::DisplayItem& display) override {
        for (const Square& s : layer_) {
            const auto at = [&](double dx, double dy) { return kavoro::DVect(s.x + dx, s.y + dy, depth_); };
            display.addQuad(at(-s.half, -s.half), at(s.half, -s.half), at(s.half, s.half), at(-s.half, s.half), s.color);
            display.addPickPoint(at(0.0, 0.0));
        }
    }

private:
    double depth_;
    std::vector<Square> layer_;
};

// The picking pass finds what is drawn near a point of the page: the object whose centre is
// there, the item itself where only its faces are, the one in front where two overlap, and
// nothing where nothing is drawn; the picked objects name themselves for the information box,
// and the pass follows a change of the items.
TEST_F(PlotPages, PickingFindsWhatIsDrawnNearAPoint) {
    PlotPage* page = module->createPlotPage(0, QString(), false);
    ASSERT_NE(page, nullptr);
    page->legend()->setShow(false);
    page->getView().setCentre(kavoro::DVect(0.0, 0.0, 0.0));
    page->getView().setRadius(1.0);
    page->getView().setRotation(QQuaternion());
    auto* back = new LayerSquares(0.0);
    back->addLayerSquare(0.5, 0.5, 0.3, Qt::red);
    back->addLayerSquare(-0.5, -0.5, 0.2, Qt::blue);
    auto* front = new LayerSquares(0.5);  // nearer the eye, which looks down the z axis
    front->addLayerSquare(0.5, 0.5, 0.15, Qt::green);
    page->addPlotItem(back);
    page->addPlotItem(front);
    page->dock()->resize(500, 400);
    page->dock()->raise();
    ASSERT_TRUE(shownAndSettled(page));
    const auto pixel = [page](double x, double y) {
        const int w = page->width(), h = page->height(), s = std::min(w, h);
        return QPoint(w / 2 + int(x * s / 2), h / 2 - int(y * s / 2));
    };
    const struct {
        const char* name;
        QPointF at;
        didodave::PlotItem* item;  // of the nearest pick; null: nothing picked
        int object;
    } cases[] = {
        {"the front square's centre", {0.5, 0.5}, front, 0},
        {"the lower back square's centre", {-0.5, -0.5}, back, 1},
        {"the back square's face beside the front one", {0.75, 0.5}, back, -1},
        {"beside every square", {-0.5, 0.5}, nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<unsigned> picks = page->getPIndices(pixel(c.at.x(), c.at.y()), 6);
        if (c.item == nullptr) {
            EXPECT_TRUE(picks.isEmpty());
            continue;
        }
        ASSERT_FALSE(picks.isEmpty());
        const auto [item, object] = page->pickedObject(picks.first());
        EXPECT_EQ(item, c.item);
        EXPECT_EQ(object, c.object);
    }
    // The front square hides the back one's centre; its object is the one named.
    using Picked = std::pair<didodave::PlotItem*, int>;
    const QList<unsigned> centre = page->getPIndices(pixel(0.5, 0.5), 6);
    for (unsigned pick : centre) EXPECT_NE(page->pickedObject(pick), Picked(back, 0));
    EXPECT_EQ(page->getPickObjects(centre), (std::vector<didodave::PickObject>{{1, LayerSquares::kType}}));
    EXPECT_EQ(page->getPickObjects(page->getPIndices(pixel(-0.5, -0.5), 6)),
              (std::vector<didodave::PickObject>{{2, LayerSquares::kType}}));
    // Each pick names the item that drew its object.
    const std::vector<didodave::PickObject> frontPicks = page->getPickObjects(centre);
    ASSERT_EQ(frontPicks.size(), 1u);
    EXPECT_EQ(frontPicks[0].item, front);
    const std::vector<didodave::PickObject> backPicks = page->getPickObjects(page->getPIndices(pixel(-0.5, -0.5), 6));
    ASSERT_EQ(backPicks.size(), 1u);
    EXPECT_EQ(backPicks[0].item, back);
    // Without the front item the back square's centre is found.
    front->setActive(false);
    const QList<unsigned> uncovered = page->getPIndices(pixel(0.5, 0.5), 6);
    ASSERT_FALSE(uncovered.isEmpty());
    EXPECT_EQ(page->pickedObject(uncovered.first()), Picked(back, 0));
    module->destroyPlotPage(page);
}

// Opens the page's context menu and answers its entries with their check states (1 checked,
// 0 not, -1 not checkable); then triggers the entry named choose, if any.
QMap<QString, int> contextMenuStates(PlotPage* page, const QString& choose = QString()) {
    QMap<QString, int> states;
    answerContextMenu(page, choose,
                      [&states](QAction* a) { states.insert(a->text(), a->isCheckable() ? int(a->isChecked()) : -1); });
    return states;
}

int countColor(const QImage& image, const QColor& color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, y)) == color ? 1 : 0;
    return n;
}

int countDark(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += QColor(image.pixel(x, y)).lightness() < 110 ? 1 : 0;
    return n;
}

// "Picking" and "Sketch Mode" of the context menu switch what every page does: without
// picking, hovering names nothing; in sketch mode a drag that turns the view shows only the
// outline of each item's box, and the whole picture comes back when the button is let go.
TEST_F(PlotPages, PickingAndSketchModeFromTheContextMenuChangeWhatThePagesDo) {
    didodave::GlobalDisplayProperties* global = didodave::GlobalDisplayProperties::global_;
    ASSERT_NE(global, nullptr);
    ASSERT_TRUE(global->getPickingRender());
    ASSERT_FALSE(global->getSketchMode());
    PlotPage* page = module->createPlotPage(0, QString(), false);
    ASSERT_NE(page, nullptr);
    page->legend()->setShow(false);
    page->setBackground(Qt::white);
    page->getView().setCentre(kavoro::DVect(0.0, 0.0, 0.0));
    page->getView().setRadius(1.0);
    page->getView().setRotation(QQuaternion());
    auto* squares = new PickSquares;
    squares->setLabel(QStringLiteral("pick"));
    squares->addPickSquare(0.5, 0.5, 0.3, Qt::red);
    page->addPlotItem(squares);
    page->dock()->resize(500, 400);
    page->dock()->raise();
    ASSERT_TRUE(shownAndSettled(page));
    page->grabFramebuffer();
    const auto pixel = [page](double x, double y) {
        const int w = page->width(), h = page->height(), s = std::min(w, h);
        return QPoint(w / 2 + int(x * s / 2), h / 2 - int(y * s / 2));
    };
    const auto tipAfterMove = [page](QPoint at, const QString& expected) {
        QTest::mouseMove(page, at);
        // Generous: a loaded machine can be slow to show the tip.
        return fraxotest::waitFor([&] { return QToolTip::isVisible() && QToolTip::text() == expected; }, 5000);
    };
    QMap<QString, int> states = contextMenuStates(page);
    EXPECT_EQ(states.value(QStringLiteral("Picking"), -2), 1);
    EXPECT_EQ(states.value(QStringLiteral("Sketch Mode"), -2), 0);

    // Picking.
    // The pointer comes onto the page away from the square first: under the tests' X server
    // the first warp of the pointer after an earlier test's page went can reach no widget.
    QTest::mouseMove(page, pixel(-0.5, 0.5));
    EXPECT_TRUE(tipAfterMove(pixel(0.5, 0.5), QStringLiteral("pick square 0")));
    contextMenuStates(page, QStringLiteral("Picking"));
    EXPECT_FALSE(global->getPickingRender());
    EXPECT_EQ(contextMenuStates(page).value(QStringLiteral("Picking")), 0);
    QTest::mouseMove(page, pixel(-0.5, 0.5));
    EXPECT_TRUE(fraxotest::waitFor([] { return !QToolTip::isVisible(); }, 5000));
    QTest::mouseMove(page, pixel(0.5, 0.5) + QPoint(1, 0));
    EXPECT_FALSE(fraxotest::waitFor([] { return QToolTip::isVisible(); }, 500));
    EXPECT_TRUE(page->hoverLines(pixel(0.5, 0.5)).isEmpty());
    // The setting is the program's: changed elsewhere, the entry follows.
    global->setPickingRender(true);
    EXPECT_EQ(contextMenuStates(page).value(QStringLiteral("Picking")), 1);
    EXPECT_TRUE(tipAfterMove(pixel(0.5, 0.5) + QPoint(2, 0), QStringLiteral("pick square 0")));
    QTest::mouseMove(page, pixel(-0.5, 0.5));

    // Sketch mode.
    const QPoint start = pixel(-0.5, -0.5);
    const auto send = [page](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, page->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    };
    const auto turnABit = [&] {
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPoint(2, 0), Qt::NoButton, Qt::LeftButton);
    };
    const auto letGo = [&] { send(QEvent::MouseButtonRelease, start + QPoint(2, 0), Qt::LeftButton, Qt::NoButton); };
    const int whole = countColor(page->grabFramebuffer(), kRed);
    ASSERT_GT(whole, 500);
    turnABit();
    EXPECT_GT(countColor(page->grabFramebuffer(), kRed), whole / 2) << "without sketch mode a drag draws everything";
    letGo();
    contextMenuStates(page, QStringLiteral("Sketch Mode"));
    EXPECT_TRUE(global->getSketchMode());
    EXPECT_EQ(contextMenuStates(page).value(QStringLiteral("Sketch Mode")), 1);
    EXPECT_GT(countColor(page->grabFramebuffer(), kRed), whole / 2) << "no drag, no sketch";
    turnABit();
    const QImage sketch = page->grabFramebuffer();
    EXPECT_EQ(countColor(sketch, kRed), 0);
    // The box's four edges around the square: 0.6 model units, s * 0.3 pixels each.
    const int side = std::min(page->width(), page->height()) * 3 / 10;
    const double ratio = sketch.width() / double(page->width());
    EXPECT_GT(countDark(sketch), int(3 * side * ratio));
    // A picture written meanwhile is whole.
    EXPECT_GT(countColor(page->renderImage(QSize(200, 200)), kRed), 500);
    letGo();
    EXPECT_GT(countColor(page->grabFramebuffer(), kRed), whole / 2);
    contextMenuStates(page, QStringLiteral("Sketch Mode"));
    EXPECT_FALSE(global->getSketchMode());
}

// The shared switches go with the project state and with the settings store.
TEST_F(PlotPages, PickingAndSketchModeAreKeptInTheProjectAndTheSettings) {
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    global->setPickingRender(false);
    global->setSketchMode(true);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        module->saveProjectState(out, false);
    }
    global->setPickingRender(true);
    global->setSketchMode(false);
    QBuffer in;
    in.setData(buffer.data());
    in.open(QIODevice::ReadOnly);
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_4_8);
    module->restoreProjectState(stream);
    EXPECT_FALSE(global->getPickingRender());
    EXPECT_TRUE(global->getSketchMode());

    global->store();
    global->setPickingRender(true);
    global->setSketchMode(false);
    global->load();
    EXPECT_FALSE(global->getPickingRender());
    EXPECT_TRUE(global->getSketchMode());
    global->setPickingRender(true);
    global->setSketchMode(false);
    global->store();
}

// A block written before the shared switches existed (version 2) still restores: its own
// settings are taken and the switches stay as they are.
TEST_F(PlotPages, GlobalPropertiesOfTheOlderBlockStillRestore) {
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    {
        QDataStream out(&saved);
        out.setVersion(QDataStream::Qt_4_8);
        global->save(out);
    }
    global->setSketchMode(true);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        didodave::SaveBlock block(out, QStringLiteral("GlobalPlotPageProperties"), 2);
        out << qint32(1234) << qint32(567) << qint32(7) << QStringLiteral("png") << qint32(640) << qint32(480)
            << QStringLiteral("older_") << false;
    }
    QBuffer in;
    in.setData(buffer.data());
    in.open(QIODevice::ReadOnly);
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_4_8);
    global->restore(stream);
    EXPECT_EQ(stream.status(), QDataStream::Ok);
    EXPECT_EQ(global->printImage(), QSize(1234, 567));
    EXPECT_EQ(global->movieFilePrefix(), QStringLiteral("older_"));
    EXPECT_FALSE(global->dxfWarning());
    EXPECT_TRUE(global->getSketchMode());
    // The other tests find the settings as they were.
    saved.seek(0);
    QDataStream back(&saved);
    back.setVersion(QDataStream::Qt_4_8);
    global->restore(back);
    EXPECT_FALSE(global->getSketchMode());
}

// Paints nothing; keeps the texts written and the colours rectangles are filled with.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state().testFlag(QPaintEngine::DirtyBrush)) brush_ = state.brush();
    }
    void drawRects(const QRectF*, int count) override {
        if (brush_.style() == Qt::SolidPattern)
            for (int i = 0; i < count; ++i) fills.append(brush_.color());
    }
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts.append(item.text()); }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
    QList<QColor> fills;

private:
    QBrush brush_;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 400;
        case PdmHeight: return 800;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 96;
        }
    }
    mutable RecordingEngine engine;
};

// A legend of fixed size whose entries go down from the top; it keeps the levels asked for.
class RecordingLegend : public didodave::LegendBase {
public:
    QSize getSize() const override { return QSize(400, 800); }
    int getCurrentY() const override { return y_; }
    void advance(int d) override { y_ += d; }
    int getIndent() const override { return 12; }
    QPointF getEntryPosition(int level) const override {
        levels.push_back(level);
        return QPointF(level * 12, y_);
    }
    const didodave::LegendText& getTitleAttText() const override { return title_; }
    const didodave::LegendText& getCaptionAttText() const override { return caption_; }
    void addSeparator(QPainter&, int) override {}

    mutable std::vector<int> levels;

private:
    int y_ = 0;
    didodave::LegendText title_, caption_;
};

TEST(LegendEntries, TheContourBarRunsFromHighToLowAndTheListShowsItsLabelsThatAreOn) {
    fraxotest::window();  // the program registers its ramps at start
    ASSERT_NE(didodave::ColorRampRegistry::global_, nullptr);
    ASSERT_NE(didodave::ColorRampRegistry::global_->get(0), nullptr);
    ASSERT_EQ(didodave::ColorRampRegistry::global_->get(0)->name(), QStringLiteral("Rainbow"));
    didodave::Entity owner;
    didodave::AttContour contour(owner);
    contour.setRange(0.0, 12345.6);
    ASSERT_TRUE(owner.attribute(QStringLiteral("Legend steps"))->setValue(5));
    struct Case {
        int level;
        QString unit;
        QStringList texts;
    };
    const Case cases[] = {
        {2, QStringLiteral("m"),
         {QStringLiteral("1.235e+04 m"), QStringLiteral("9259"), QStringLiteral("6173"), QStringLiteral("3086"),
          QStringLiteral("0")}},
        {3, QString(),
         {QStringLiteral("1.235e+04"), QStringLiteral("9259"), QStringLiteral("6173"), QStringLiteral("3086"),
          QStringLiteral("0")}},
    };
    const QList<QColor> rainbowDown = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0), QColor(0, 255, 255),
                                       QColor(0, 0, 255)};
    for (const Case& c : cases) {
        RecordingDevice device;
        RecordingLegend legend;
        {
            QPainter painter(&device);
            contour.renderLegend(painter, legend, c.unit, c.level);
        }
        EXPECT_EQ(device.engine.texts, c.texts);
        EXPECT_EQ(device.engine.fills, rainbowDown);
        EXPECT_EQ(legend.levels, std::vector<int>(5, c.level));
        EXPECT_GT(legend.getCurrentY(), 0);
    }

    didodave::AttList list(QStringLiteral("Clusters"));
    list.addLabel(QStringLiteral("A"), Qt::red, true);
    list.addLabel(QStringLiteral("B"), Qt::green, false);
    list.addLabel(QStringLiteral("C"), Qt::blue, true);
    RecordingDevice device;
    RecordingLegend legend;
    {
        QPainter painter(&device);
        list.renderLegend(painter, legend);
    }
    EXPECT_EQ(device.engine.texts, QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(device.engine.fills, QList<QColor>({QColor(Qt::red), QColor(Qt::blue)}));
}

TEST(ColorListEditor, RowsFollowTheListAndEditIt) {
    didodave::AttList list(QStringLiteral("Clusters"));
    list.addLabel(QStringLiteral("A"), Qt::red, true);
    list.addLabel(QStringLiteral("B"), Qt::green, false);
    std::unique_ptr<QWidget> editor(list.createEditor(nullptr));
    auto* table = qobject_cast<QTableWidget*>(editor.get());
    ASSERT_NE(table, nullptr);
    table->resize(300, 200);
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
    ASSERT_EQ(table->rowCount(), 2);
    const auto check = [table](int row) { return qobject_cast<QCheckBox*>(table->cellWidget(row, 0)); };
    const auto button = [table](int row) { return qobject_cast<didodave::ColorButton*>(table->cellWidget(row, 1)); };
    ASSERT_NE(check(1), nullptr);
    ASSERT_NE(button(1), nullptr);
    EXPECT_EQ(check(0)->text(), QStringLiteral("A"));
    EXPECT_TRUE(check(0)->isChecked());
    EXPECT_FALSE(check(1)->isChecked());

    // A click on a check box switches its label; a colour chosen on a button colours it.
    QTest::mouseClick(check(0), Qt::LeftButton, {}, QPoint(6, check(0)->height() / 2));
    EXPECT_FALSE(list.getBool(0));
    emit button(1)->colorChanged(Qt::cyan);
    EXPECT_EQ(list.getColor(1), QColor(Qt::cyan));

    // Changes of the list reach the rows.
    list.setBool(1, true);
    list.setColor(0, Qt::yellow);
    list.addLabel(QStringLiteral("C"), Qt::blue, false);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_TRUE(check(1)->isChecked());
    EXPECT_EQ(button(0)->toolTip(), QColor(Qt::yellow).name());
    EXPECT_EQ(check(2)->text(), QStringLiteral("C"));
    EXPECT_FALSE(check(2)->isChecked());
    list.clear();
    EXPECT_EQ(table->rowCount(), 0);
}

}  // namespace plotpage_test

int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }
