// The control panel beside the plot pages and the cut planes that slice a page: selecting an
// item in the panel's list shows its attribute rows, an edit in a row changes the item and
// regenerates it, attributes and cut planes travel through plot files, and a plane, a wedge or
// an octant added from the panel's menu removes what the page shows on its far side.
#include "guitesting.h"
#include "testplotitem.h"

#include "framework/src/controlpanel.h"
#include "framework/src/cutplaneobjects.h"
#include "framework/src/iconresources.h"
#include "framework/src/interactivetools.h"
#include "framework/src/roller.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpageproperties.h"
#include "framework/src/plotitemscalebox.h"
#include "zvmainwindow.h"

#include "geometry/dxfdata.h"
#include "geometry/dxfreader.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/saveblock.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QSettings>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtMath>
#include <QScrollBar>
#include <QAbstractScrollArea>
#include <QScrollArea>

#include <cmath>
#include <functional>
#include <limits>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <QDockWidget>
#include <QToolBar>
#include <QToolButton>
#include <QDir>
#include <QImage>
#include <QStackedWidget>
#include <QRegularExpression>
#include <QFontDialog>
#include <QMainWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace controlpanel_test {

using didodave::Attribute;
using didodave::AttributeWidget;
using didodave::ControlSetView;
using didodave::CutPlaneObject;
using didodave::LegendText;
using didodave::PlotItemList;
using didodave::PlotModule;
using didodave::PlotPage;
using fraxotest::TestSquares;

// Every page's list ends with the rows "Legend", "Display Settings" and "Global Settings".
constexpr int kSettingsRows = 3;
const QColor kRed(Qt::red);
const QColor kWhite(Qt::white);

class ControlPanel : public ::testing::Test {
protected:
    void SetUp() override {
        fraxotest::registerTestSquares();
        module = fraxotest::window().plotModule();
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->controlPanel(), nullptr);
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        module->clearModule();
        fraxotest::dialogs().clear();
        // Every test starts in the program's first mode, whatever the one before checked.
        module->manipulateModeAction()->trigger();
        page = module->basePage();
        page->setActive();
        page->setBackground(Qt::white);
        page->legend()->setShow(false);  // the view takes the whole page
        page->getView().setCentre(kavoro::DVect(0.0, 0.0, 0.0));
        page->getView().setRadius(1.0);
        page->getView().setRotation(QQuaternion());
    }
    void TearDown() override {
        module->clearModule();
        QCoreApplication::processEvents();
        QDir::setCurrent(previous);
    }

    // One red square of half size 0.3 at (0.5, 0.5): pixels 120..180 across, 20..80 down.
    TestSquares* squares() {
        auto* item = new TestSquares;
        item->setLabel(QStringLiteral("squares"));
        item->addSquare(0.5, 0.5, 0.3, Qt::red);
        page->addPlotItem(item);
        return item;
    }

    didodave::ControlSetItem* pane() const { return module->controlPanel()->itemPane(); }
    // The stretch the panel's layout gives the plot-items pane.
    int panelStretch() const {
        QBoxLayout* layout = module->controlPanel()->panesLayout();
        return layout != nullptr ? layout->stretch(layout->indexOf(pane())) : -1;
    }
    PlotItemList* list() const { return pane()->listOf(page); }

    // Clicks the list's row with that text, as the user would.
    void clickRow(const QString& text) {
        PlotItemList* rows = list();
        ASSERT_NE(rows, nullptr);
        // A list that has just come to the top of its stack is laid out first.
        QCoreApplication::processEvents();
        ASSERT_TRUE(rows->isVisible());
        const QList<QTreeWidgetItem*> found = rows->findItems(text, Qt::MatchExactly, 2);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        const QRect rect = rows->visualItemRect(found.first());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Clicks one cell of a row of the list.
    void clickCell(QTreeWidgetItem* listRow, int column) {
        PlotItemList* rows = list();
        QCoreApplication::processEvents();
        const QRect rect = rows->visualRect(rows->indexFromItem(listRow, column));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Whether the icon shows the picture of that resource.
    static bool sameIcon(const QIcon& icon, const char* resource) {
        const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        return !icon.isNull() && shown == fraxotest::resourcePicture(resource, QSize(16, 16));
    }

    // Double-clicks the menu's leaf with that text.
    void doubleClickMenu(const QString& text) {
        didodave::PlotItemMenu* menu = pane()->menu();
        pane()->tabs()->setCurrentWidget(menu);
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu->isVisible());
        const QList<QTreeWidgetItem*> found = menu->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        menu->scrollToItem(found.first());
        const QRect rect = menu->visualItemRect(found.first());
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
    }

    AttributeWidget* row(const QString& title) const {
        didodave::PlotItemAttributes* attributes = pane()->attributesOf(page);
        return attributes != nullptr ? attributes->box()->content()->findChild<AttributeWidget*>(title) : nullptr;
    }

    // The squares cut by a plane added from the menu (and so selected), through the origin
    // with its normal along x, seen with a view radius of 2; null when no plane came.
    didodave::CutPlaneObjectSimple* planeAcrossSquares() {
        squares();
        doubleClickMenu(QStringLiteral("Plane"));
        if (page->cutPlanes().isEmpty()) return nullptr;
        auto* plane = qobject_cast<didodave::CutPlaneObjectSimple*>(page->cutPlanes().first());
        if (plane == nullptr) return nullptr;
        plane->setOrigin(kavoro::DVect(0, 0, 0));
        plane->setNormal(kavoro::DVect(1, 0, 0));
        page->getView().setRadius(2.0);
        return plane;
    }

    // The pointer moves over the page to a point and clicks there, as a user picks a point.
    void pointAndClick(QPoint at) const {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), page->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(page, &move);
        QTest::mouseClick(page, Qt::LeftButton, {}, at);
    }

    // Types into a field and ends the edit with Return.
    static void type(QWidget* field, const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    QImage picture() { return page->renderImage(QSize(200, 200)); }

    PlotModule* module = nullptr;
    // Writes the module's share of a project, after which nothing counts as changed.
    void saveProject() {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        module->saveProjectState(out, false);
    }
    PlotPage* page = nullptr;
    QTemporaryDir dir;
    QString previous;
};

// The scale box is offered under Misc, with what it is for, and the page lists it by its name.
TEST_F(ControlPanel, TheScaleBoxIsOfferedUnderMiscAndListedByItsName) {
    didodave::PlotItemMenu* menu = pane()->menu();
    const QList<QTreeWidgetItem*> found = menu->findItems(QStringLiteral("ScaleBox"), Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    ASSERT_NE(found.first()->parent(), nullptr);
    EXPECT_EQ(found.first()->parent()->text(0), QStringLiteral("Misc"));
    EXPECT_EQ(found.first()->toolTip(0), QStringLiteral("Box to provide extent and scale of the visualization"));
    doubleClickMenu(QStringLiteral("ScaleBox"));
    ASSERT_EQ(page->plotItems().size(), 1);
    EXPECT_EQ(page->plotItems().first()->typeName(), QStringLiteral("scalebox"));
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->findItems(QStringLiteral("Scalebox"), Qt::MatchExactly | Qt::MatchCaseSensitive, 2).size(), 1);
}

TEST_F(ControlPanel, SelectingAnItemShowsItsAttributeRows) {
    // A new item is selected at once: its rows show.  Choosing nothing, then the item again,
    // takes them away and back.
    EXPECT_EQ(pane()->tabs()->currentWidget(), pane()->menu());
    squares();
    ASSERT_NE(list(), nullptr);
    ASSERT_EQ(list()->topLevelItemCount(), 1 + kSettingsRows);
    EXPECT_NE(row(QStringLiteral("Scale")), nullptr);
    EXPECT_EQ(pane()->tabs()->currentIndex(), 0);
    list()->clearSelection();
    EXPECT_EQ(row(QStringLiteral("Scale")), nullptr);
    EXPECT_EQ(pane()->tabs()->currentWidget(), pane()->menu());
    clickRow(QStringLiteral("squares"));
    AttributeWidget* scale = row(QStringLiteral("Scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_NE(row(QStringLiteral("Filled")), nullptr);
    EXPECT_EQ(pane()->tabs()->currentIndex(), 0);
    const auto* field = scale->findChild<didodave::DoubleEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    // Removing the item takes its rows with it.
    page->removePlotItem(page->plotItems().first());
    EXPECT_EQ(list()->topLevelItemCount(), kSettingsRows);
    EXPECT_EQ(row(QStringLiteral("Scale")), nullptr);
}

// The rows of the chosen object lie flat in the Attributes tab: no frame around them takes a
// border off the rows, for an item, a cut plane with its caption rows or the legend alike.
TEST_F(ControlPanel, TheAttributeRowsFillTheTabWithoutAFrame) {
    squares();
    pane()->show();
    didodave::PlotItemAttributes* attributes = pane()->attributesOf(page);
    ASSERT_NE(attributes, nullptr);
    auto* area = attributes->findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    const auto flat = [&](const char* what) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(area->isVisible()) << what;
        EXPECT_EQ(area->viewport()->geometry().topLeft(), QPoint(0, 0)) << what;
        EXPECT_EQ(area->viewport()->width() + (area->verticalScrollBar()->isVisible() ? area->verticalScrollBar()->width() : 0),
                  area->width())
            << what;
        EXPECT_NE(attributes->box()->content()->findChild<AttributeWidget*>(), nullptr) << what;
    };
    clickRow(QStringLiteral("squares"));
    flat("item");
    doubleClickMenu(QStringLiteral("Plane"));
    ASSERT_EQ(page->cutPlanes().size(), 1);
    flat("cut plane");
    EXPECT_NE(row(QStringLiteral("Caption")), nullptr);
    clickRow(QStringLiteral("Legend"));
    flat("legend");
}

TEST_F(ControlPanel, TheListShowsEachRowsEyeAndTextInItsColumnsAndTheEyeSwitchesTheItem) {
    TestSquares* item = squares();
    PlotItemList* rows = list();
    EXPECT_EQ(rows->columnCount(), 3);
    EXPECT_EQ(rows->topLevelItem(0)->data(PlotItemList::AddressColumn, Qt::UserRole).toULongLong(),
              quint64(quintptr(item)));
    // The eye switches the item off and on; the text beside it only selects the row.
    QTreeWidgetItem* itemRow = rows->topLevelItem(0);
    EXPECT_EQ(QColor(picture().pixel(150, 50)), kRed);
    clickCell(itemRow, PlotItemList::EyeColumn);
    EXPECT_FALSE(item->getActive());
    EXPECT_TRUE(sameIcon(itemRow->icon(PlotItemList::EyeColumn), didodave::icons::kHide));
    EXPECT_EQ(QColor(picture().pixel(150, 50)), kWhite);
    clickCell(itemRow, PlotItemList::TextColumn);
    EXPECT_FALSE(item->getActive());
    EXPECT_NE(row(QStringLiteral("Scale")), nullptr);
    // Switched on elsewhere (the row's context menu, the plot command): the eye follows.
    item->setActive(true);
    EXPECT_TRUE(sameIcon(itemRow->icon(PlotItemList::EyeColumn), didodave::icons::kShow));

    doubleClickMenu(QStringLiteral("Plane"));
    // Kind of row, eye, text colour: plot items and the legend have eyes, the others none.
    const struct {
        const char* text;
        int type;
        const char* eye;
        QColor colour;
    } expected[] = {
        {"squares", PlotItemList::ItemRow, didodave::icons::kShow, QColor()},
        {"Plane", PlotItemList::CutPlaneRow, nullptr, QColor(0, 127, 0)},
        {"Legend", PlotItemList::LegendRow, didodave::icons::kHide, QColor(Qt::blue)},
        {"Display Settings", PlotItemList::DisplayRow, nullptr, QColor(Qt::blue)},
        {"Global Settings", PlotItemList::GlobalRow, nullptr, QColor(Qt::blue)},
    };
    ASSERT_EQ(rows->topLevelItemCount(), int(std::size(expected)));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const QTreeWidgetItem* r = rows->topLevelItem(i);
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(r->text(PlotItemList::TextColumn), QString::fromLatin1(expected[i].text));
        EXPECT_EQ(r->type(), expected[i].type);
        if (expected[i].eye != nullptr) {
            EXPECT_TRUE(sameIcon(r->icon(PlotItemList::EyeColumn), expected[i].eye));
        } else {
            EXPECT_TRUE(r->icon(PlotItemList::EyeColumn).isNull());
        }
        EXPECT_TRUE(r->icon(PlotItemList::RangeColumn).isNull());
        if (expected[i].colour.isValid()) {
            EXPECT_EQ(r->foreground(PlotItemList::TextColumn).color().rgb(), expected[i].colour.rgb());
        }
        EXPECT_FALSE(r->flags() & Qt::ItemIsUserCheckable);
    }
    // A click on a cut plane's first column changes nothing.
    clickCell(rows->topLevelItem(1), PlotItemList::EyeColumn);
    EXPECT_TRUE(page->cutPlanes().first()->getActive());
    // The list asks for the height of its rows and half a row more.
    const int h = rows->sizeHintForRow(0);
    EXPECT_EQ(rows->sizeHint(), QSize(-1, h * 5 + h / 2));
}

// The context menu is the menu of the row under the pointer; over empty space it is the menu
// of the row last clicked, and after the rows are rebuilt there is none.
TEST_F(ControlPanel, TheListsContextMenuOverEmptySpaceServesTheRowLastClicked) {
    squares();
    doubleClickMenu(QStringLiteral("Plane"));
    ASSERT_EQ(page->cutPlanes().size(), 1);
    PlotItemList* rows = list();
    ASSERT_NE(rows, nullptr);
    // Room for every row and some empty space below them, as a user gives the pane by
    // dragging its edge.
    rows->setMinimumHeight(rows->sizeHint().height() + 40);
    ASSERT_TRUE(QTest::qWaitFor([rows] { return rows->height() >= rows->minimumHeight(); }, 5000));
    // Asks for the menu at a point of the list, reports what it offered and chooses choose.
    // The menu runs inside the event's delivery: it is answered as soon as it shows, and a
    // request that shows none returns at once.
    const auto menuAt = [rows](const QPoint& at, const QString& choose) {
        QStringList offered;
        fraxotest::answerPopup(
            [&] {
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, rows->viewport()->mapToGlobal(at));
                QApplication::sendEvent(rows->viewport(), &event);
            },
            [&offered, choose](QMenu& menu) {
                for (QAction* a : menu.actions()) offered << a->text();
                menu.close();
                for (QAction* a : menu.actions())
                    if (a->text() == choose) a->trigger();
            });
        QCoreApplication::processEvents();
        return offered;
    };
    // Just below the last row: the list keeps half a row of room there.
    const QRect last = rows->visualItemRect(rows->topLevelItem(rows->topLevelItemCount() - 1));
    const QPoint empty(last.center().x(), last.bottom() + 3);
    ASSERT_TRUE(rows->viewport()->rect().contains(empty)) << rows->viewport()->height() << " " << last.bottom();
    ASSERT_EQ(rows->itemAt(empty), nullptr);
    const QList<QTreeWidgetItem*> planeRows = rows->findItems(QStringLiteral("Plane"), Qt::MatchExactly, 2);
    ASSERT_EQ(planeRows.size(), 1);
    const QPoint onItem = rows->visualItemRect(rows->topLevelItem(0)).center();

    EXPECT_TRUE(menuAt(empty, QString()).isEmpty());
    const QStringList itemMenu = menuAt(onItem, QString());
    ASSERT_FALSE(itemMenu.isEmpty());
    EXPECT_EQ(itemMenu.front(), QStringLiteral("Deactivate plot item"));
    EXPECT_EQ(itemMenu.back(), QStringLiteral("Delete plot item"));
    clickRow(QStringLiteral("Plane"));
    EXPECT_EQ(menuAt(empty, QStringLiteral("Delete cut plane")), QStringList{QStringLiteral("Delete cut plane")});
    EXPECT_TRUE(page->cutPlanes().isEmpty());
    // The deletion rebuilt the rows: nothing is remembered any more.
    EXPECT_TRUE(menuAt(empty, QString()).isEmpty());
    EXPECT_EQ(page->plotItems().size(), 1);
    rows->setMinimumHeight(0);
}

TEST_F(ControlPanel, AnEditInARowChangesTheItemAndRegeneratesIt) {
    TestSquares* item = squares();
    // Before: the square ends at pixel 180, so (190, 50) is white.
    EXPECT_EQ(QColor(picture().pixel(190, 50)), kWhite);
    const int builds = item->builds();
    clickRow(QStringLiteral("squares"));
    auto* field = row(QStringLiteral("Scale"))->findChild<didodave::DoubleEdit*>();
    ASSERT_NE(field, nullptr);
    type(field, QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(item->attribute(QStringLiteral("Scale"))->toDouble(), 1.5);
    EXPECT_TRUE(item->needsRegeneration());
    // Half size 0.45: the square now reaches x = 0.95, pixel 195.
    const QImage wider = picture();
    EXPECT_GT(item->builds(), builds);
    EXPECT_EQ(QColor(wider.pixel(190, 50)), kRed);

    // A value outside the range is refused and the field shows the value in force again.
    type(field, QStringLiteral("1000"));
    EXPECT_DOUBLE_EQ(item->attribute(QStringLiteral("Scale"))->toDouble(), 1.5);
    EXPECT_EQ(field->text(), QStringLiteral("1.5"));

    // The check box switches the fill off: the inside of the square turns white.
    auto* filled = row(QStringLiteral("Filled"))->findChild<QCheckBox*>();
    ASSERT_NE(filled, nullptr);
    filled->setFocus();
    QTest::keyClick(filled, Qt::Key_Space);
    EXPECT_FALSE(item->attribute(QStringLiteral("Filled"))->toBool());
    EXPECT_EQ(QColor(picture().pixel(150, 50)), kWhite);

    // A change made elsewhere shows in the row.
    item->attribute(QStringLiteral("Scale"))->setValue(0.5);
    EXPECT_EQ(field->text(), QStringLiteral("0.5"));

    // The row follows its attribute's switch and title; the file still knows it by its name.
    didodave::Attribute* scale = item->attribute(QStringLiteral("Scale"));
    scale->setEnabled(false);
    EXPECT_FALSE(row(QStringLiteral("Scale"))->isEnabled());
    scale->setLabel(QStringLiteral("Scale (m)"));
    EXPECT_EQ(row(QStringLiteral("Scale"))->title(), QStringLiteral("Scale (m)"));
    scale->setEnabled(true);
    EXPECT_TRUE(row(QStringLiteral("Scale"))->isEnabled());
}

// A wheel turned over a list the user has not clicked into scrolls the attribute rows and leaves
// the choice as it was; once clicked into, the list takes the wheel.
TEST_F(ControlPanel, AWheelOverAClosedListScrollsTheRowsAndLeavesTheChoice) {
    auto* dock = module->controlPanel()->dock();
    ASSERT_NE(dock, nullptr);
    dock->raise();
    // A short panel, so that the rows of the item do not all fit.
    dock->setFloating(true);
    dock->resize(420, 420);
    const didodave::PlotItem* prototype = didodave::PlotItemRegistry::global_->find(QStringLiteral("PlotItemsMicroCracks"));
    ASSERT_NE(prototype, nullptr);
    didodave::PlotItem* cracks = module->addPlotItem(prototype, 0);
    ASSERT_NE(cracks, nullptr);
    ASSERT_TRUE(fraxotest::waitFor([&] { return row(QStringLiteral("Joint Type")) != nullptr; }, 5000));
    auto* list = row(QStringLiteral("Joint Type"))->findChild<QComboBox*>();
    ASSERT_NE(list, nullptr);
    QAbstractScrollArea* rows = nullptr;
    for (QWidget* w = list->parentWidget(); w != nullptr && rows == nullptr; w = w->parentWidget())
        rows = qobject_cast<QAbstractScrollArea*>(w);
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(fraxotest::waitFor([&] { return rows->verticalScrollBar()->maximum() > 0; }, 5000));
    rows->verticalScrollBar()->setValue(0);
    const auto wheelDown = [list] {
        const QPointF at(list->width() / 2.0, list->height() / 2.0);
        QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
    };
    wheelDown();
    EXPECT_GT(rows->verticalScrollBar()->value(), 0) << "the rows scrolled";
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(cracks->attribute(QStringLiteral("Joint Type"))->toInt(), 0);
    list->window()->activateWindow();
    list->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(fraxotest::waitFor([list] { return list->hasFocus(); }, 5000));
    wheelDown();
    EXPECT_EQ(cracks->attribute(QStringLiteral("Joint Type"))->toInt(), 1);
    dock->setFloating(false);
}

// A chart added to a page with a model takes its own part of the page beside the model, which
// keeps the rest; the chart's "Place" row in the panel puts it below the model, over it (the
// whole page, as both had before), or onto a new page of its own, where it has the whole page.
TEST_F(ControlPanel, AChartTakesItsOwnPartOfThePageOrAPageOfItsOwn) {
    squares();
    const didodave::PlotItem* prototype =
        didodave::PlotItemRegistry::global_->find(QStringLiteral("PlotItemsFluidPressureHistory"));
    ASSERT_NE(prototype, nullptr);
    didodave::PlotItem* chart = module->addPlotItem(prototype, 0);
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(fraxotest::waitFor([&] { return row(QStringLiteral("Place")) != nullptr; }, 5000));
    // Red pixels of the square, and whether all lie inside the model's part (y upwards).
    const auto redIn = [](const QImage& image, const didodave::PageRect& part, int& outside) {
        int inside = 0;
        outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() < 200 || c.green() > 60 || c.blue() > 60) continue;
                const int up = image.height() - 1 - y;
                if (x >= part.x1 && x <= part.x2 && up >= part.y1 && up <= part.y2) ++inside;
                else ++outside;
            }
        return inside;
    };
    const auto choose = [this](int index) {
        auto* list = row(QStringLiteral("Place"))->findChild<QComboBox*>();
        ASSERT_NE(list, nullptr);
        list->setFocus();
        list->setCurrentIndex(index);
    };

    QImage image = picture();
    didodave::PortLayout layout = page->layout();
    ASSERT_EQ(layout.charts.size(), 1u) << "beside the model is where a chart goes first";
    EXPECT_EQ(layout.charts[0].x1, layout.model.x2 + 1);
    EXPECT_EQ(layout.charts[0].x2, layout.port.x2);
    EXPECT_EQ(layout.model.y2 - layout.model.y1, layout.port.y2 - layout.port.y1);
    int outside = 0;
    EXPECT_GT(redIn(image, layout.model, outside), 0);
    EXPECT_EQ(outside, 0) << "the model is drawn in its own part";

    choose(1);
    image = picture();
    layout = page->layout();
    ASSERT_EQ(layout.charts.size(), 1u);
    EXPECT_EQ(layout.charts[0].y2, layout.model.y1 - 1) << "the chart under the model";
    EXPECT_EQ(layout.model.x2 - layout.model.x1, layout.port.x2 - layout.port.x1);
    EXPECT_GT(redIn(image, layout.model, outside), 0);
    EXPECT_EQ(outside, 0);

    choose(2);
    picture();
    EXPECT_TRUE(page->layout().charts.empty());
    EXPECT_TRUE(page->layout().model == page->layout().port) << "over the model, both have the whole page";

    choose(3);
    ASSERT_TRUE(fraxotest::waitFor([&] { return didodave::PlotPage::registry().size() == 2; }, 5000));
    didodave::PlotPage* own = didodave::PlotModule::currentPlotPage();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, page);
    ASSERT_EQ(own->plotItems().size(), 1);
    EXPECT_EQ(own->plotItems()[0]->typeName(), QStringLiteral("PlotItemsFluidPressureHistory"));
    ASSERT_EQ(page->plotItems().size(), 1);
    EXPECT_EQ(page->plotItems()[0]->typeName(), QString::fromLatin1(TestSquares::kTypeName));
    EXPECT_FALSE(QFileInfo::exists(own->fileName())) << "the new page is written with the project, not before";
    own->renderImage(QSize(200, 200));
    ASSERT_EQ(own->layout().charts.size(), 1u);
    EXPECT_TRUE(own->layout().charts[0] == own->layout().port) << "alone, the chart has the whole page";
}

TEST_F(ControlPanel, AttributesAndCutPlanesTravelThroughThePlotFile) {
    module->create();
    PlotPage* written = PlotModule::currentPlotPage();
    ASSERT_NE(written, nullptr);
    ASSERT_NE(written, page);
    auto* item = new TestSquares;
    item->addSquare(0.0, 0.0, 0.5, Qt::blue);
    item->attribute(QStringLiteral("Scale"))->setValue(2.5);
    item->attribute(QStringLiteral("Filled"))->setValue(false);
    written->addPlotItem(item);
    CutPlaneObject* wedge = module->addCutPlane(didodave::CutPlaneRegistry::global_->find(QStringLiteral("Wedge")));
    ASSERT_NE(wedge, nullptr);
    wedge->setOrigin(kavoro::DVect(0.25, -0.5, 1.0));
    wedge->setNormal(1, kavoro::DVect(0.0, 1.0, 1.0));
    wedge->setKeep(CutPlaneObject::KeepFront);
    const QString file = written->fileName();
    ASSERT_TRUE(written->writePlotFile(file));

    ASSERT_TRUE(page->readPlotFile(file));
    ASSERT_EQ(page->plotItems().size(), 1);
    const didodave::PlotItem* read = page->plotItems().first();
    EXPECT_DOUBLE_EQ(read->attribute(QStringLiteral("Scale"))->toDouble(), 2.5);
    EXPECT_FALSE(read->attribute(QStringLiteral("Filled"))->toBool());
    ASSERT_EQ(page->cutPlanes().size(), 1);
    const CutPlaneObject* plane = page->cutPlanes().first();
    EXPECT_EQ(plane->getName(), QStringLiteral("Wedge"));
    EXPECT_EQ(plane->getOrigin(), kavoro::DVect(0.25, -0.5, 1.0));
    EXPECT_EQ(plane->getNormalUser(1), kavoro::DVect(0.0, 1.0, 1.0));
    EXPECT_EQ(plane->getKeep(), CutPlaneObject::KeepFront);
    // The page that read the file shows its objects in its list.
    EXPECT_EQ(list()->topLevelItemCount(), 2 + kSettingsRows);
}

TEST_F(ControlPanel, TheMenuAddsItemsAndCutPlanesToTheCurrentPage) {
    doubleClickMenu(QString::fromLatin1(TestSquares::kTypeName));
    ASSERT_EQ(page->plotItems().size(), 1);
    EXPECT_EQ(page->plotItems().first()->typeName(), QString::fromLatin1(TestSquares::kTypeName));
    doubleClickMenu(QStringLiteral("Octant"));
    ASSERT_EQ(page->cutPlanes().size(), 1);
    EXPECT_EQ(page->cutPlanes().first()->getName(), QStringLiteral("Octant"));
    EXPECT_EQ(list()->topLevelItemCount(), 2 + kSettingsRows);
    // Selecting the cut plane shows its rows and, under "Caption", the switch of its caption
    // in the legend; an item's rows have no caption row.  Its "Active" row switches it off.
    clickRow(QStringLiteral("Octant"));
    EXPECT_NE(row(QStringLiteral("Normal3")), nullptr);
    ASSERT_NE(row(QStringLiteral("Keep")), nullptr);
    // The rows of every cut (its origin and switches) come before the rows of its planes.
    {
        const QLayout* rows = row(QStringLiteral("Keep"))->parentWidget()->layout();
        ASSERT_NE(rows, nullptr);
        const QStringList order = {QStringLiteral("Origin"), QStringLiteral("Active"), QStringLiteral("Keep"),
                                   QStringLiteral("Normal1"), QStringLiteral("Normal2"), QStringLiteral("Normal3")};
        int previous = -1;
        for (const QString& name : order) {
            ASSERT_NE(row(name), nullptr) << name.toStdString();
            const int at = rows->indexOf(row(name));
            EXPECT_GT(at, previous) << name.toStdString();
            previous = at;
        }
    }
    ASSERT_NE(row(QStringLiteral("Caption")), nullptr);
    const bool captionBefore = page->cutPlanes().first()->getCaption();
    QTest::mouseClick(row(QStringLiteral("Caption"))->findChild<QCheckBox*>(), Qt::LeftButton);
    EXPECT_NE(page->cutPlanes().first()->getCaption(), captionBefore);
    clickRow(QString::fromLatin1(TestSquares::kTypeName));
    EXPECT_EQ(row(QStringLiteral("Caption")), nullptr);
    clickRow(QStringLiteral("Octant"));
    QCoreApplication::processEvents();  // the rows made anew show
    ASSERT_NE(row(QStringLiteral("Active")), nullptr);
    QTest::mouseClick(row(QStringLiteral("Active"))->findChild<QCheckBox*>(), Qt::LeftButton);
    EXPECT_FALSE(page->cutPlanes().first()->getActive());
    // Delete in the list removes the selected cut plane from the page.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_TRUE(page->cutPlanes().isEmpty());
}

// Squares offered under two menu paths with a name of their own.
class NestedSquares : public TestSquares {
public:
    QString typeName() const override { return QStringLiteral("testnestedsquares"); }
    QString displayName() const override { return QStringLiteral("Nested squares"); }
    QStringList treeNames() const override {
        return {QStringLiteral("Test family/Nested squares"), QStringLiteral("Other family/Deeper/Nested squares")};
    }
    PlotItem* clone(QObject* parent) const override {
        auto* item = new NestedSquares;
        item->setParent(parent);
        return item;
    }
};

// The menu child of node (a top-level entry when node is null) with that text, or null.
QTreeWidgetItem* menuChild(QTreeWidget* menu, QTreeWidgetItem* node, const QString& text) {
    const int count = node != nullptr ? node->childCount() : menu->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = node != nullptr ? node->child(i) : menu->topLevelItem(i);
        if (child->text(0) == text) return child;
    }
    return nullptr;
}

// Squares offered as three variants under one folder, and under two more entries whose places
// are numbers that sort as text.
class HistorySquares : public TestSquares {
public:
    QString typeName() const override { return QStringLiteral("testhistorysquares"); }
    QList<Entry> safeTreeNames() const override {
        return {{QStringLiteral("Test History/Stimulated Area Tension"), 1, QStringLiteral("Area opened in tension"), 0},
                {QStringLiteral("Test History/Stimulated Area Shear"), 2, QStringLiteral("Area opened in shear"), 0},
                {QStringLiteral("Test History/Stimulated Area Total"), 3, QStringLiteral("Area opened"), 0},
                {QStringLiteral("Ordered/Ninth"), 0, QString(), 9},
                {QStringLiteral("Ordered/Tenth"), 0, QString(), 10},
                {QStringLiteral("User Defined Model"), 0, QString(), 0}};
    }
    PlotItem* clone(QObject* parent) const override {
        auto* item = new HistorySquares;
        item->setParent(parent);
        return item;
    }
};

TEST_F(ControlPanel, TheMenuSortsEntriesByKindPlaceAndTextAndAnnouncesTheirVariant) {
    if (didodave::PlotItemRegistry::global_->find(QStringLiteral("testhistorysquares")) == nullptr) {
        ASSERT_TRUE(didodave::PlotItemRegistry::global_->add(new HistorySquares));
    }
    didodave::PlotItemMenu* menu = pane()->menu();
    QTreeWidgetItem* history = menuChild(menu, nullptr, QStringLiteral("Test History"));
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->childCount(), 3);
    EXPECT_EQ(history->text(1), QStringLiteral("D 0Test History"));
    const struct {
        const char* text;
        const char* key;
        const char* help;
    } leaves[] = {
        {"Stimulated Area Shear", "D 0Stimulated Area Shear", "Area opened in shear"},
        {"Stimulated Area Tension", "D 0Stimulated Area Tension", "Area opened in tension"},
        {"Stimulated Area Total", "D 0Stimulated Area Total", "Area opened"},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(history->child(i)->text(0), QString::fromLatin1(leaves[i].text));
        EXPECT_EQ(history->child(i)->text(1), QString::fromLatin1(leaves[i].key));
        EXPECT_EQ(history->child(i)->toolTip(0), QString::fromLatin1(leaves[i].help));
        EXPECT_EQ(history->child(i)->whatsThis(0), QString::fromLatin1(leaves[i].help));
    }
    // Places compare as text: 10 before 9.
    QTreeWidgetItem* ordered = menuChild(menu, nullptr, QStringLiteral("Ordered"));
    ASSERT_NE(ordered, nullptr);
    ASSERT_EQ(ordered->childCount(), 2);
    EXPECT_EQ(ordered->child(0)->text(0), QStringLiteral("Tenth"));
    EXPECT_EQ(ordered->child(1)->text(1), QStringLiteral("D 9Ninth"));
    // From the top: the cut planes, the clip box, the entries of one part, then the folders.
    QTreeWidgetItem* single = menuChild(menu, nullptr, QStringLiteral("User Defined Model"));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->text(1), QStringLiteral("C 0User Defined Model"));
    EXPECT_EQ(menu->topLevelItem(0)->text(0), QStringLiteral("Cutting Planes"));
    EXPECT_EQ(menu->topLevelItem(1)->text(0), QStringLiteral("Clip Box"));
    QString prefixes;
    for (int i = 2; i < menu->topLevelItemCount(); ++i) prefixes += menu->topLevelItem(i)->text(1).left(1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^C+D+$")).match(prefixes).hasMatch()) << prefixes.toStdString();
    // A double-click on the shear leaf announces the prototype with its variant; one on a
    // folder announces nothing.
    pane()->tabs()->setCurrentWidget(menu);
    history->setExpanded(true);
    QCoreApplication::processEvents();
    const auto doubleClick = [menu](QTreeWidgetItem* node) {
        menu->scrollToItem(node);
        const QRect rect = menu->visualItemRect(node);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
    };
    std::vector<std::pair<const didodave::PlotItem*, uint>> chosen;
    const QMetaObject::Connection heard = QObject::connect(
        menu, &didodave::PlotItemMenu::plotItemChosen,
        [&chosen](const didodave::PlotItem* prototype, uint type) { chosen.emplace_back(prototype, type); });
    doubleClick(history->child(0));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front().first, didodave::PlotItemRegistry::global_->find(QStringLiteral("testhistorysquares")));
    EXPECT_EQ(chosen.front().second, 2u);
    doubleClick(history);
    EXPECT_EQ(chosen.size(), 1u);
    QObject::disconnect(heard);
}

// The menu's "Test family" folder and its "Nested squares" entry, the item registered first
// when it is not yet (the menu learns of it through the registry).
void nestedSquaresEntry(didodave::ControlSetItem* pane, QTreeWidgetItem*& family, QTreeWidgetItem*& leaf) {
    if (didodave::PlotItemRegistry::global_->find(QStringLiteral("testnestedsquares")) == nullptr) {
        ASSERT_TRUE(didodave::PlotItemRegistry::global_->add(new NestedSquares));
    }
    didodave::PlotItemMenu* menu = pane->menu();
    family = menuChild(menu, nullptr, QStringLiteral("Test family"));
    ASSERT_NE(family, nullptr);
    leaf = menuChild(menu, family, QStringLiteral("Nested squares"));
    ASSERT_NE(leaf, nullptr);
}

// Brings the List tab up with the entry's folder open and the entry in view; the entry's
// rectangle in the menu's viewport.
QRect showEntry(didodave::ControlSetItem* pane, QTreeWidgetItem* family, QTreeWidgetItem* leaf) {
    didodave::PlotItemMenu* menu = pane->menu();
    pane->tabs()->setCurrentWidget(menu);
    family->setExpanded(true);
    QCoreApplication::processEvents();
    menu->scrollToItem(leaf);
    return menu->visualItemRect(leaf);
}

TEST_F(ControlPanel, TheMenuOffersAnItemUnderEachOfItsPathsAndTheListShowsItsName) {
    // Registered while the menu already exists: the menu learns of it through the registry.
    QTreeWidgetItem* family = nullptr;
    QTreeWidgetItem* leaf = nullptr;
    ASSERT_NO_FATAL_FAILURE(nestedSquaresEntry(pane(), family, leaf));
    didodave::PlotItemMenu* menu = pane()->menu();
    QTreeWidgetItem* deeper = menuChild(menu, menuChild(menu, nullptr, QStringLiteral("Other family")), QStringLiteral("Deeper"));
    ASSERT_NE(deeper, nullptr);
    EXPECT_NE(menuChild(menu, deeper, QStringLiteral("Nested squares")), nullptr);
    EXPECT_EQ(menu->findItems(QStringLiteral("testnestedsquares"), Qt::MatchExactly | Qt::MatchRecursive).size(), 0);

    const QRect rect = showEntry(pane(), family, leaf);
    ASSERT_FALSE(rect.isEmpty());
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(page->plotItems().size(), 1);
    EXPECT_EQ(page->plotItems().first()->typeName(), QStringLiteral("testnestedsquares"));
    EXPECT_EQ(list()->findItems(QStringLiteral("Nested squares"), Qt::MatchExactly, 2).size(), 1);
    // A folder adds nothing.
    const QRect folderRect = menu->visualItemRect(family);
    QTest::mouseDClick(menu->viewport(), Qt::LeftButton, {}, folderRect.center());
    EXPECT_EQ(page->plotItems().size(), 1);
}

TEST_F(ControlPanel, EnterOrReturnOnTheMenuEntryAddsItAsADoubleClickDoes) {
    QTreeWidgetItem* family = nullptr;
    QTreeWidgetItem* leaf = nullptr;
    ASSERT_NO_FATAL_FAILURE(nestedSquaresEntry(pane(), family, leaf));
    didodave::PlotItemMenu* menu = pane()->menu();
    // The user brings the List tab up, clicks the entry and presses the key.
    const auto clickLeaf = [&] {
        const QRect rect = showEntry(pane(), family, leaf);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
        ASSERT_EQ(menu->currentItem(), leaf);
    };
    const struct {
        const char* name;
        Qt::Key key;
    } keys[] = {{"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
    int added = 0;
    for (const auto& k : keys) {
        clickLeaf();
        QTest::keyClick(menu, k.key);
        ++added;
        ASSERT_EQ(page->plotItems().size(), added) << k.name;
        EXPECT_EQ(page->plotItems().last()->typeName(), QStringLiteral("testnestedsquares")) << k.name;
    }
    // From the entry up to its folder with the arrow key: the key closes and opens the folder
    // and adds nothing.
    clickLeaf();
    QTest::keyClick(menu, Qt::Key_Up);
    ASSERT_EQ(menu->currentItem(), family);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(family->isExpanded());
    QTest::keyClick(menu, Qt::Key_Enter);
    EXPECT_TRUE(family->isExpanded());
    EXPECT_EQ(page->plotItems().size(), added);
}

// Four squares of half size 0.2, one in each quarter of the plane z = 0, centred at (+-0.5,
// +-0.5); which of them each cut leaves on the page.
TEST_F(ControlPanel, CutPlanesRemoveWhatLiesOnTheirFarSide) {
    auto* item = new TestSquares;
    item->addSquare(0.5, 0.5, 0.2, Qt::red);
    item->addSquare(-0.5, 0.5, 0.2, Qt::red);
    item->addSquare(-0.5, -0.5, 0.2, Qt::red);
    item->addSquare(0.5, -0.5, 0.2, Qt::red);
    page->addPlotItem(item);
    // Pixel centres of the quarters (+,+), (-,+), (-,-), (+,-).
    const QPoint quarter[4] = {{150, 50}, {50, 50}, {50, 150}, {150, 150}};
    struct Case {
        const char* name;
        const char* kind;
        kavoro::DVect origin;
        kavoro::DVect normal1;  // the first plane's normal (the others keep their defaults)
        CutPlaneObject::Keep keep;
        bool shown[4];
    };
    const Case cases[] = {
        {"plane x = 0 keeps x < 0", "Plane", {0, 0, 0}, {1, 0, 0}, CutPlaneObject::KeepBack, {false, true, true, false}},
        {"plane x = 0 kept in front", "Plane", {0, 0, 0}, {1, 0, 0}, CutPlaneObject::KeepFront, {true, false, false, true}},
        {"plane y = 0 facing down kept in front", "Plane", {0, 0, 0}, {0, -1, 0}, CutPlaneObject::KeepFront,
         {false, false, true, true}},
        {"wedge cuts out x > 0, y > 0", "Wedge", {0, 0, 0}, {1, 0, 0}, CutPlaneObject::KeepBack, {false, true, true, true}},
        {"wedge kept in front", "Wedge", {0, 0, 0}, {1, 0, 0}, CutPlaneObject::KeepFront, {true, false, false, false}},
        {"wedge turned to x < 0, y > 0", "Wedge", {0, 0, 0}, {-1, 0, 0}, CutPlaneObject::KeepBack, {true, false, true, true}},
        {"octant reaching below the page's plane", "Octant", {0, 0, -0.1}, {1, 0, 0}, CutPlaneObject::KeepBack,
         {false, true, true, true}},
        {"octant above the page's plane", "Octant", {0, 0, 0.1}, {1, 0, 0}, CutPlaneObject::KeepBack,
         {true, true, true, true}},
        {"octant above the page kept in front", "Octant", {0, 0, 0.1}, {1, 0, 0}, CutPlaneObject::KeepFront,
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doubleClickMenu(QString::fromLatin1(c.kind));
        ASSERT_EQ(page->cutPlanes().size(), 1);
        CutPlaneObject* plane = page->cutPlanes().first();
        plane->setOrigin(c.origin);
        plane->setNormal(0, c.normal1);
        plane->setKeep(c.keep);
        const QImage image = picture();
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(QColor(image.pixel(quarter[q])), c.shown[q] ? kRed : kWhite) << "quarter " << q;
        page->removeCutPlane(plane);
    }
    // Without a cut every square shows again; a switched-off cut cuts nothing.
    const QImage whole = picture();
    for (const QPoint& p : quarter) EXPECT_EQ(QColor(whole.pixel(p)), kRed);
}

TEST_F(ControlPanel, APlaneThroughASquareCutsItAlongTheLine) {
    squares();
    doubleClickMenu(QStringLiteral("Plane"));
    ASSERT_EQ(page->cutPlanes().size(), 1);
    CutPlaneObject* plane = page->cutPlanes().first();
    // The plane x = 0.5 through the square's middle (pixel 150), keeping x < 0.5.
    plane->setOrigin(kavoro::DVect(0.5, 0.0, 0.0));
    plane->setNormal(0, kavoro::DVect(1.0, 0.0, 0.0));
    const QImage image = picture();
    EXPECT_EQ(QColor(image.pixel(140, 50)), kRed);
    EXPECT_EQ(QColor(image.pixel(160, 50)), kWhite);
    // Switched off in its rows, the cut leaves the square whole.
    clickRow(QStringLiteral("Plane"));
    auto* active = row(QStringLiteral("Active"))->findChild<QCheckBox*>();
    ASSERT_NE(active, nullptr);
    active->click();
    EXPECT_FALSE(plane->getActive());
    EXPECT_EQ(QColor(picture().pixel(160, 50)), kRed);
}

// A file target without clipping of its own gets only what the cut keeps: the DXF file of a
// square cut through its middle holds the left half of its face and outline.
TEST_F(ControlPanel, TheDxfFileHoldsOnlyWhatTheCutKeeps) {
    squares();  // 0.2..0.8 in x and y
    doubleClickMenu(QStringLiteral("Plane"));
    CutPlaneObject* plane = page->cutPlanes().first();
    plane->setOrigin(kavoro::DVect(0.5, 0, 0));
    plane->setNormal(0, kavoro::DVect(1, 0, 0));  // keeps x <= 0.5
    const QString file = QDir(dir.path()).absoluteFilePath(QStringLiteral("cut.dxf"));
    ASSERT_TRUE(page->writeDXF(file, false));
    voduzavavedur::DXFData data;
    voduzavavedur::DXFReader reader;
    data.fileName = file;
    ASSERT_TRUE(data.read(nullptr, &reader)) << data.errors.join(QLatin1Char('\n')).toStdString();
    const voduzavavedur::DXFLayer* layer = data.findLayer(QStringLiteral("squares"));
    ASSERT_NE(layer, nullptr);
    // The right edge is gone; the top and bottom edges end at the cut; the left one is whole.
    EXPECT_EQ(layer->lines.size(), 3);
    double maxX = -1.0;
    for (const auto& line : layer->lines)
        for (const kavoro::DVect& p : line) maxX = std::max(maxX, p.x());
    double area = 0.0;
    for (const auto& t : layer->triangles) {
        for (const kavoro::DVect& p : {t.p1, t.p2, t.p3}) maxX = std::max(maxX, p.x());
        area += (t.p2 - t.p1).cross(t.p3 - t.p1).mag() / 2.0;
    }
    for (const voduzavavedur::DXFQuad& q : layer->quads) {
        for (const kavoro::DVect& p : {q.p1, q.p2, q.p3, q.p4}) maxX = std::max(maxX, p.x());
        area += ((q.p2 - q.p1).cross(q.p3 - q.p1).mag() + (q.p3 - q.p1).cross(q.p4 - q.p1).mag()) / 2.0;
    }
    EXPECT_NEAR(maxX, 0.5, 1e-6);
    EXPECT_NEAR(area, 0.3 * 0.6, 1e-6);
}

// A selected one-plane cut takes the page's wheel and keys: Ctrl+wheel and PgUp/PgDn move it
// along its normal by the automatic increment (5 % of the view's radius), half notches add up,
// the plain wheel is not the cut's; the pointer near its origin offers a move, elsewhere a
// turn, and a drag turns the plane until Escape puts it back.
TEST_F(ControlPanel, ASelectedCutPlaneMovesWithTheWheelAndKeysAndTurnsWithADrag) {
    didodave::CutPlaneObjectSimple* plane = planeAcrossSquares();
    ASSERT_NE(plane, nullptr);
    // The page is in manipulate mode: its manipulation target takes the events, for the new
    // plane, which the list selected when it was added; choosing another row lets it go.
    ASSERT_EQ(page->interactiveTarget(), static_cast<didodave::InteractiveTarget*>(page->manipulateTarget()));
    EXPECT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(plane));
    clickRow(QStringLiteral("squares"));
    EXPECT_EQ(page->manipulateTarget()->current(), nullptr);
    clickRow(QStringLiteral("Plane"));
    ASSERT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(plane));
    page->setFocus();

    const auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(page->width() / 2.0, page->height() / 2.0);
        QWheelEvent event(at, page->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(page, &event);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        double x;  // the origin's x afterwards
    };
    const Step steps[] = {
        {"one notch with Ctrl", [&] { wheel(120, Qt::ControlModifier); }, 0.1},
        {"half a notch: nothing yet", [&] { wheel(60, Qt::ControlModifier); }, 0.1},
        {"the other half", [&] { wheel(60, Qt::ControlModifier); }, 0.2},
        {"a notch back", [&] { wheel(-120, Qt::ControlModifier); }, 0.1},
        // The plain wheel zooms the view (and back, so the automatic increment stays).
        {"the plain wheel is not the cut's", [&] { wheel(120, Qt::NoModifier); wheel(-120, Qt::NoModifier); }, 0.1},
        {"PgUp", [&] { QTest::keyClick(page, Qt::Key_PageUp); }, 0.2},
        {"PgDn twice", [&] { QTest::keyClick(page, Qt::Key_PageDown); QTest::keyClick(page, Qt::Key_PageDown); }, 0.0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_NEAR(plane->getOrigin().x(), s.x, 1e-12);
        EXPECT_NEAR(plane->normalIncrement(), 0.1, 1e-12);
    }

    // The origin sits in the middle of the page; the information pane shows what a drag does.
    const QPoint middle(page->width() / 2, page->height() / 2);
    QTest::mouseMove(page, middle);
    EXPECT_EQ(plane->interactiveMessage().left(15), QStringLiteral("Left Drag: Move"));
    const QStringList info = module->controlPanel()->infoPane()->textDisplay()->lines();
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info.first(), plane->interactiveMessage());
    QTest::mouseMove(page, middle + QPoint(page->width() / 4, 0));
    EXPECT_EQ(plane->interactiveMessage().left(18), QStringLiteral("Left Drag: 3D Rota"));
    // A drag across turns the normal about the screen's vertical axis; Escape puts it back.
    const QPoint start = middle + QPoint(page->width() / 4, 0);
    QTest::mousePress(page, Qt::LeftButton, {}, start);
    QTest::mouseMove(page, start + QPoint(60, 0));
    EXPECT_NE(plane->getNormalUser(0), kavoro::DVect(1, 0, 0));
    EXPECT_NEAR(plane->getNormal(0).z(), -std::sin(30.0 * M_PI / 180.0), 1e-6);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(plane->getNormalUser(0), kavoro::DVect(1, 0, 0));
    QTest::mouseRelease(page, Qt::LeftButton, {}, start + QPoint(60, 0));
    // Selecting the squares ends the cut's turn as the page's target.
    clickRow(QStringLiteral("squares"));
    EXPECT_EQ(page->manipulateTarget()->current(), nullptr);
}

// A selected wedge draws its two half-planes translucent over the page, and in plane 2 its angle
// handle: the pointer on it offers "Left Drag: Change Wedge Angle", and dragging it around the
// origin turns plane 2 with the pointer, the wedge angle following, until Escape puts it back;
// dragged once around the origin, plane 2 comes back.  A selected octant draws its three faces.
TEST_F(ControlPanel, AWedgesAngleFollowsItsHandleAndTheCutsShowTheirFacesWhileSelected) {
    squares();
    page->getView().setCentre(kavoro::DVect(0, 0, 0));
    page->getView().setRadius(2.0);
    doubleClickMenu(QStringLiteral("Wedge"));
    auto* wedge = qobject_cast<didodave::CutPlaneObjectWedge*>(page->cutPlanes().first());
    ASSERT_NE(wedge, nullptr);
    wedge->setOrigin(kavoro::DVect(0, 0, 0));
    // Plane 1 lies along the screen's rows, plane 2 along its columns: the shared line points
    // at the viewer, and the handle runs up the screen from the middle.
    wedge->changeNormal(0, kavoro::DVect(0, 1, 0));
    wedge->changeNormal(1, kavoro::DVect(1, 0, 0));
    ASSERT_NEAR(wedge->wedgeAngle(), 90.0, 1e-9);
    ASSERT_EQ(page->interactiveTarget(), static_cast<didodave::InteractiveTarget*>(page->manipulateTarget()));
    ASSERT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(wedge));
    page->setFocus();
    const auto& target = page->renderTarget();
    const QPointF middle = CutPlaneObject::toWindow(target, wedge->getOrigin());
    const QPointF tip = CutPlaneObject::toWindow(target, wedge->handleEnd(target));
    ASSERT_LT(tip.y(), middle.y() - 50) << "the handle runs up the screen";
    ASSERT_NEAR(tip.x(), middle.x(), 1.0);
    const double reach = middle.y() - tip.y();

    // The pointer as the window system moves it over the page, with the left button held or not.
    const auto mouse = [this](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), page->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(page, &event);
    };
    const auto hover = [&](QPoint at) { mouse(QEvent::MouseMove, at, Qt::NoButton); };
    const auto press = [&](QPoint at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); };
    const auto drag = [&](QPoint at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); };
    const auto release = [&](QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); };
    // Hovering: the origin moves, the handle changes the angle, elsewhere the cut turns.
    const QPoint onHandle = (middle + (tip - middle) * 0.5).toPoint();
    hover(onHandle);
    EXPECT_EQ(wedge->interactiveMessage(), QStringLiteral("Left Drag: Change Wedge Angle"));
    hover((middle + QPointF(0.5 * reach, 0.5 * reach)).toPoint());
    EXPECT_EQ(wedge->interactiveMessage().left(18), QStringLiteral("Left Drag: 3D Rota"));
    hover(middle.toPoint());
    EXPECT_EQ(wedge->interactiveMessage().left(15), QStringLiteral("Left Drag: Move"));

    // The handle dragged from straight up to up and right (45 degrees clockwise on the screen):
    // plane 2 follows it, plane 1 stays, and the wedge closes to 45 degrees.
    QList<double> angles;
    QObject::connect(wedge, &didodave::CutPlaneObjectWedge::wedgeAngleChanged, wedge,
                     [&angles](const double& w) { angles << w; });
    const double arm = 0.5 * reach;
    const auto around = [&](double degrees) {
        const double a = qDegreesToRadians(degrees);
        return (middle + QPointF(arm * std::sin(a), -arm * std::cos(a))).toPoint();
    };
    hover(around(0));
    ASSERT_EQ(wedge->interactiveMessage(), QStringLiteral("Left Drag: Change Wedge Angle"));
    press(around(0));
    drag(around(45));
    EXPECT_EQ(wedge->getNormalUser(0), kavoro::DVect(0, 1, 0));
    EXPECT_NEAR(wedge->wedgeAngle(), 45.0, 0.5);
    const QPointF turnedTip = CutPlaneObject::toWindow(target, wedge->handleEnd(target));
    EXPECT_NEAR(qRadiansToDegrees(std::atan2(turnedTip.x() - middle.x(), middle.y() - turnedTip.y())), 45.0, 0.5)
        << "the handle points where the pointer is";
    ASSERT_FALSE(angles.isEmpty());
    EXPECT_NEAR(angles.last(), wedge->wedgeAngle(), 1e-9);
    // Escape puts plane 2 back.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(wedge->getNormalUser(1), kavoro::DVect(1, 0, 0));
    release(around(45));

    // Once around the origin in steps: plane 2 comes back to where it started.
    hover(around(0));
    press(around(0));
    for (int degrees = 30; degrees <= 360; degrees += 30) drag(around(degrees));
    release(around(360));
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(wedge->getNormal(1)[k], kavoro::DVect(1, 0, 0)[k], 2e-2) << k;

    // Seen at a slant, the selected wedge's half-planes tint the page blue, blended over it:
    // a good part of the page, whose background stays visible through them.
    page->getView().setRotation(QQuaternion::fromEulerAngles(35.0f, 25.0f, 0.0f));
    clickRow(QStringLiteral("squares"));
    const QImage slanted = page->grabFramebuffer();
    // The share of the page tinted blue over a white background.
    const auto tinted = [&slanted](const QImage& image) {
        int count = 0, samples = 0;
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8) {
                const QColor before(slanted.pixel(x, y)), after(image.pixel(x, y));
                if (before != QColor(Qt::white)) continue;
                ++samples;
                if (after.blue() > after.red() + 20 && after.red() > 40) ++count;
            }
        return samples > 0 ? double(count) / samples : 0.0;
    };
    EXPECT_EQ(tinted(slanted), 0.0) << "nothing is tinted while no cut is selected";
    clickRow(QStringLiteral("Wedge"));
    ASSERT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(wedge));
    EXPECT_GT(tinted(page->grabFramebuffer()), 0.03) << "the wedge's half-planes";

    // An octant selected in its place shows its three faces the same way.
    page->removeCutPlane(wedge);
    doubleClickMenu(QStringLiteral("Octant"));
    auto* octant = qobject_cast<didodave::CutPlaneObjectOctant*>(page->cutPlanes().first());
    ASSERT_NE(octant, nullptr);
    octant->setOrigin(kavoro::DVect(0, 0, 0));
    ASSERT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(octant));
    EXPECT_GT(tinted(page->grabFramebuffer()), 0.03) << "the octant's faces";
    page->removeCutPlane(octant);
}

// A selected wedge or octant is drawn over the page's items, also where an opaque item lies in
// front of it: behind a red square that covers the page's middle, its faces and the wedge's
// handle still tint the square.
TEST_F(ControlPanel, ASelectedCutIsDrawnOverAnOpaqueItemInFrontOfIt) {
    auto* item = new TestSquares;
    item->setLabel(QStringLiteral("squares"));
    item->addSquare(0.0, 0.0, 0.9, Qt::red);
    page->addPlotItem(item);
    page->getView().setCentre(kavoro::DVect(0, 0, 0));
    page->getView().setRadius(1.0);
    // Towards the viewer, and the way behind the square.
    const kavoro::DVect towards = page->getView().normal().unit();
    const kavoro::DVect behind = towards * -0.5;
    // The share of the square's middle that shows something other than the square's red.
    const auto tinted = [this] {
        const QImage image = page->grabFramebuffer();
        int count = 0, samples = 0;
        for (int y = image.height() / 4; y < 3 * image.height() / 4; y += 4)
            for (int x = image.width() / 4; x < 3 * image.width() / 4; x += 4) {
                ++samples;
                if (QColor(image.pixel(x, y)) != kRed) ++count;
            }
        return samples > 0 ? double(count) / samples : 0.0;
    };
    ASSERT_EQ(tinted(), 0.0) << "the square covers the page's middle";
    const struct {
        const char* kind;
        std::vector<kavoro::DVect> normals;  // away from the viewer: the cut keeps the square whole
    } cuts[] = {
        {"Wedge", {kavoro::DVect(0, -1, 0), -towards}},
        {"Octant", {kavoro::DVect(0, -1, 0), kavoro::DVect(-1, 0, 0), -towards}},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.kind);
        doubleClickMenu(QString::fromLatin1(c.kind));
        ASSERT_EQ(page->cutPlanes().size(), 1);
        auto* cut = qobject_cast<didodave::CutPlaneKind*>(page->cutPlanes().first());
        ASSERT_NE(cut, nullptr);
        cut->setOrigin(behind);
        for (int i = 0; i < int(c.normals.size()); ++i) cut->changeNormal(i, c.normals[std::size_t(i)]);
        ASSERT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(cut));
        EXPECT_GT(tinted(), 0.1) << "the selected cut is hidden behind the square";
        // Not selected, it draws nothing, and the square is whole: the cut takes nothing of it.
        clickRow(QStringLiteral("squares"));
        EXPECT_EQ(tinted(), 0.0);
        page->removeCutPlane(cut);
    }
}

// Each plane's "Snap View" button turns the page to look square onto that plane with the model's
// z axis upwards (y for a horizontal plane), and pressed again onto the plane's other face.
TEST_F(ControlPanel, SnapViewLooksSquareOntoItsPlaneThenOntoItsOtherFace) {
    squares();
    doubleClickMenu(QStringLiteral("Wedge"));
    ASSERT_EQ(page->cutPlanes().size(), 1);
    auto* wedge = qobject_cast<didodave::CutPlaneObjectWedge*>(page->cutPlanes().first());
    ASSERT_NE(wedge, nullptr);
    const kavoro::DVect n2 = kavoro::DVect(1, 1, 1) / std::sqrt(3.0);
    wedge->changeNormal(0, kavoro::DVect(0, 0, 1));
    wedge->changeNormal(1, n2);
    page->getView().setRotation(QQuaternion::fromEulerAngles(10.0f, 20.0f, 30.0f));
    clickRow(QStringLiteral("Wedge"));
    // The model direction of a screen axis.
    const auto screenAxis = [this](const QVector3D& axis) {
        const QVector3D v = page->getView().rotation().conjugated().rotatedVector(axis);
        return kavoro::DVect(v.x(), v.y(), v.z());
    };
    const kavoro::DVect tilted = kavoro::DVect(-1, -1, 2) / std::sqrt(6.0);
    struct Case {
        const char* row;
        kavoro::DVect towards, up;
    };
    const Case cases[] = {{"Snap View2", n2, tilted},
                          {"Snap View2", -n2, tilted},
                          {"Snap View1", kavoro::DVect(0, 0, 1), kavoro::DVect(0, 1, 0)},
                          {"Snap View1", kavoro::DVect(0, 0, -1), kavoro::DVect(0, 1, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        AttributeWidget* snap = row(QString::fromLatin1(c.row));
        ASSERT_NE(snap, nullptr);
        EXPECT_TRUE(snap->whatsThis().startsWith(QStringLiteral("Snaps the view to an orientation with no z-rotation")));
        auto* button = snap->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        button->click();
        const kavoro::DVect towards = screenAxis(QVector3D(0, 0, 1)), up = screenAxis(QVector3D(0, 1, 0));
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(towards[k], c.towards[k], 1e-5) << k;
            EXPECT_NEAR(up[k], c.up[k], 1e-5) << k;
        }
    }
    // Each plane's rows in order, its snap row after its dip row.
    QWidget* content = pane()->attributesOf(page)->box()->content();
    QStringList names;
    for (const AttributeWidget* r : content->findChildren<AttributeWidget*>())
        if (r->parentWidget() == content) names << r->objectName();
    const int first = int(names.indexOf(QStringLiteral("Snap View1")));
    ASSERT_GE(first, 2);
    EXPECT_EQ(names.mid(first - 2, 6),
              (QStringList{"Normal1", "Dip/DD1", "Snap View1", "Normal2", "Dip/DD2", "Snap View2"}));
}

// Folding a caption is remembered in the settings and a new panel starts folded the same way.
TEST_F(ControlPanel, TheInformationPaneKeepsTheHeightOfItsLongestMessageAndTakesAFontFromItsMenu) {
    didodave::TextDisplay* text = module->controlPanel()->infoPane()->textDisplay();
    const int line = text->fontMetrics().lineSpacing();
    EXPECT_EQ(text->sizeHint().height(), 4 * line);
    const auto lines = [](int n) {
        QStringList l;
        for (int i = 1; i <= n; ++i) l << QStringLiteral("line %1").arg(i);
        return l;
    };
    // The page's mouse-over message reaches the pane.
    emit page->interactiveMessage(lines(7));
    EXPECT_EQ(text->lines(), lines(7));
    EXPECT_EQ(text->sizeHint().height(), 7 * line);
    emit page->interactiveMessage(lines(2));
    EXPECT_EQ(text->sizeHint().height(), 7 * line);
    emit page->interactiveMessage({});
    EXPECT_TRUE(text->lines().isEmpty());
    EXPECT_EQ(text->sizeHint().height(), 7 * line);
    // "Select Font" in its context menu opens the font dialog; the chosen font is taken.
    const QFont original = text->font();
    QFont bigger = text->font();
    bigger.setPointSize(text->font().pointSize() + 6);
    QString title;
    fraxotest::whenModal<QFontDialog>([&title, bigger](QFontDialog& dialog) {
        title = dialog.windowTitle();
        dialog.setCurrentFont(bigger);
        dialog.accept();
    });
    QStringList offered;
    text->show();
    fraxotest::answerPopup(
        [text] {
            const QPoint at = text->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, text->mapToGlobal(at));
            QApplication::sendEvent(text, &event);
        },
        [&offered](QMenu& menu) {
            for (QAction* a : menu.actions()) offered << a->text();
            menu.close();
            if (!menu.actions().isEmpty()) menu.actions().first()->trigger();
        });
    EXPECT_EQ(offered, QStringList{QStringLiteral("Select Font")});
    EXPECT_EQ(title, QStringLiteral("Element Information Font"));
    EXPECT_EQ(text->font().pointSize(), bigger.pointSize());
    EXPECT_EQ(text->sizeHint().height(), 7 * QFontMetrics(text->font()).lineSpacing());
    text->setFont(original);
}

TEST_F(ControlPanel, CaptionsStartWithTheCloseButtonOrAGapAndTurnWhenThePanelLiesBelowThePages) {
    didodave::PullDownCaption* info = module->controlPanel()->infoPane()->caption();
    auto* lower = pane()->findChild<didodave::PullDownCaption*>(QStringLiteral("PlotItemTabsCaption"));
    ASSERT_NE(lower, nullptr);
    // Left to right: the close button (or a 24-pixel gap), the text, the fold button.
    QLayout* row = info->layout();
    ASSERT_EQ(row->count(), 3);
    EXPECT_EQ(row->itemAt(0)->widget(), info->findChild<QToolButton*>(QStringLiteral("CloseCaption")));
    EXPECT_EQ(row->itemAt(1)->widget(), info->findChild<QLabel*>());
    auto* fold = info->findChild<QToolButton*>(QStringLiteral("FoldCaption"));
    EXPECT_EQ(row->itemAt(2)->widget(), fold);
    EXPECT_EQ(fold->toolTip(), QStringLiteral("Hide or show controls"));
    ASSERT_NE(lower->layout()->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(lower->layout()->itemAt(0)->spacerItem()->sizeHint().width(), 24);
    // The fold button folds the text away and announces it once.
    QSignalSpy folded(info, &didodave::PullDownCaption::hiddenChanged);
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_TRUE(module->controlPanel()->infoPane()->textDisplay()->isHidden());
    info->setTargetHidden(true);
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_FALSE(module->controlPanel()->infoPane()->textDisplay()->isHidden());
    EXPECT_EQ(folded.size(), 2);

    // Docked below the pages, the panes stand side by side and the information caption reads
    // down, one letter a line; back beside the pages it reads across again.
    auto* dock = module->controlPanel()->dock();
    ASSERT_NE(dock, nullptr);
    auto* mainWindow = qobject_cast<QMainWindow*>(dock->parentWidget());
    ASSERT_NE(mainWindow, nullptr);
    const Qt::DockWidgetArea before = mainWindow->dockWidgetArea(dock);
    auto* label = info->findChild<QLabel*>();
    mainWindow->addDockWidget(Qt::BottomDockWidgetArea, dock);
    EXPECT_EQ(module->controlPanel()->panesLayout()->direction(), QBoxLayout::LeftToRight);
    EXPECT_EQ(static_cast<QBoxLayout*>(row)->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(label->text(), QStringLiteral("I\nn\nf\no\nr\nm\na\nt\ni\no\nn\n"));
    EXPECT_GT(module->controlPanel()->infoPane()->textDisplay()->minimumWidth(), 0);
    // A new label is shown, but the panel turns the text it was made with.
    info->setLabel(QStringLiteral("Other"));
    EXPECT_EQ(label->text(), QStringLiteral("Other"));
    mainWindow->addDockWidget(before, dock);
    EXPECT_EQ(module->controlPanel()->panesLayout()->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(static_cast<QBoxLayout*>(row)->direction(), QBoxLayout::LeftToRight);
    EXPECT_EQ(label->text(), QStringLiteral("Information"));
    EXPECT_EQ(module->controlPanel()->infoPane()->textDisplay()->minimumWidth(), 0);
}

TEST_F(ControlPanel, FoldedCaptionsAreRemembered) {
    auto* caption = pane()->findChild<didodave::PullDownCaption*>(QStringLiteral("PlotItemsCaption"));
    ASSERT_NE(caption, nullptr);
    ASSERT_FALSE(caption->isTargetHidden());
    caption->setTargetHidden(true);
    EXPECT_TRUE(QSettings().value(QStringLiteral("ControlPanel/list")).toBool());
    {
        didodave::ControlPanelEntryPlotPage other(nullptr, true);
        auto* folded = other.itemPane()->findChild<didodave::PullDownCaption*>(QStringLiteral("PlotItemsCaption"));
        EXPECT_TRUE(folded->isTargetHidden());
    }
    caption->setTargetHidden(false);
    EXPECT_FALSE(QSettings().value(QStringLiteral("ControlPanel/list")).toBool());
}

// The view pane's folded captions travel with the project state and come back with it.
TEST_F(ControlPanel, TheViewPanesFoldedCaptionsComeBackWithTheProject) {
    didodave::ControlSetView* view = module->controlPanel()->viewPane();
    didodave::PullDownCaption* upper = view->upperCaption();
    didodave::PullDownCaption* lower = view->lowerCaption();
    const auto roller = [view] { return view->roller()->isVisibleTo(view); };
    const auto fields = [view] { return view->eyeEdit()->isVisibleTo(view); };
    const struct {
        bool upperHidden, lowerHidden;
    } cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        upper->setTargetHidden(c.upperHidden);
        lower->setTargetHidden(c.lowerHidden);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QDataStream out(&buffer);
            out.setVersion(QDataStream::Qt_4_8);
            module->saveProjectState(out, false);
        }
        // Folded the other way meanwhile; the project brings the saved state back.
        upper->setTargetHidden(!c.upperHidden);
        lower->setTargetHidden(!c.lowerHidden);
        QBuffer in;
        in.setData(buffer.data());
        in.open(QIODevice::ReadOnly);
        QDataStream stream(&in);
        stream.setVersion(QDataStream::Qt_4_8);
        module->restoreProjectState(stream);
        EXPECT_EQ(stream.status(), QDataStream::Ok);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(upper->isTargetHidden(), c.upperHidden) << c.upperHidden << c.lowerHidden;
        EXPECT_EQ(lower->isTargetHidden(), c.lowerHidden) << c.upperHidden << c.lowerHidden;
        EXPECT_EQ(roller(), !c.upperHidden);
        EXPECT_EQ(fields(), !c.lowerHidden);
        // The settings follow the captions.
        EXPECT_EQ(QSettings().value(QStringLiteral("ControlPanel/controls")).toBool(), c.upperHidden);
        EXPECT_EQ(QSettings().value(QStringLiteral("ControlPanel/info")).toBool(), c.lowerHidden);
    }
}

// The close button on a pane's caption switches the pane's action off, which takes the pane out
// of the panel; the action in the panel's context menu brings it back.  A widget over the
// plot-items pane keeps that pane hidden until the widget goes.
TEST_F(ControlPanel, ClosingAPanesCaptionSwitchesOffItsActionAndTheActionBringsItBack) {
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    const struct {
        QWidget* pane;
        QAction* action;
        const char* title;
    } panes[] = {
        {panel->itemPane(), panel->itemPane()->action(), "Plot Items"},
        {panel->viewPane(), panel->viewPane()->action(), "View"},
        {panel->infoPane(), panel->infoPane()->action(), "Information"},
    };
    EXPECT_EQ(panel->contextMenuPolicy(), Qt::ActionsContextMenu);
    for (const auto& p : panes) {
        ASSERT_TRUE(panel->actions().contains(p.action)) << p.title;
        EXPECT_EQ(p.action->text(), QString::fromLatin1(p.title));
        QList<QToolButton*> closers;
        for (QToolButton* button : p.pane->findChildren<QToolButton*>())
            if (button->toolTip() == QStringLiteral("Close controls")) closers << button;
        ASSERT_EQ(closers.size(), 1) << p.title;
        ASSERT_TRUE(p.pane->isVisibleTo(panel)) << p.title;
        QTest::mouseClick(closers.first(), Qt::LeftButton);
        EXPECT_FALSE(p.action->isChecked()) << p.title;
        EXPECT_FALSE(p.pane->isVisibleTo(panel)) << p.title;
        p.action->trigger();
        EXPECT_TRUE(p.action->isChecked()) << p.title;
        EXPECT_TRUE(p.pane->isVisibleTo(panel)) << p.title;
    }
    didodave::ControlSetItem* items = panel->itemPane();
    auto* over = new QWidget;
    panel->setTopWidget(over);
    items->action()->trigger();
    items->action()->trigger();
    EXPECT_FALSE(items->isVisibleTo(panel));
    items->action()->trigger();
    delete over;
    EXPECT_FALSE(items->isVisibleTo(panel));
    items->action()->trigger();
    EXPECT_TRUE(items->isVisibleTo(panel));
}

// Every icon the program names is compiled in at its path, at its size, and is not blank.
TEST(Icons, EveryNamedIconLoadsAtItsSizeWithAPicture) {
    for (const didodave::icons::IconResource& icon : didodave::icons::kAll) {
        const QString path = QString::fromLatin1(icon.path);
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << icon.path;
        EXPECT_EQ(image.size(), QSize(icon.width, icon.height)) << icon.path;
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
        EXPECT_GE(opaque, image.width() * image.height() / 16) << icon.path;
    }
}

// The panes, their captions, the view pane's wheels and the module's tools show pictures.
TEST_F(ControlPanel, ThePanesAndToolsShowTheirIcons) {
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    for (QAction* action : {panel->itemPane()->action(), panel->viewPane()->action(), panel->infoPane()->action()})
        EXPECT_FALSE(action->icon().pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).isNull())
            << action->text().toStdString();
    auto* close = panel->itemPane()->upperCaption()->findChild<QToolButton*>(QStringLiteral("CloseCaption"));
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->icon().isNull());
    EXPECT_TRUE(close->text().isEmpty());
    auto* reset = panel->viewPane()->findChild<QToolButton*>(QStringLiteral("ResetView"));
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->icon().isNull());
    for (auto* wheel : panel->viewPane()->findChildren<didodave::ComboThumb*>())
        EXPECT_FALSE(wheel->iconLabel()->pixmap().isNull()) << wheel->objectName().toStdString();
    // Tool-bar actions: New Plot, Regenerate, Print, Export Bitmap, and the two point tools.
    int pictured = 0;
    for (QAction* action : module->actions())
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
            ++pictured;
        }
    EXPECT_GE(pictured, 6);
}

// Folding the tabs under the plot-items pane's lower caption hands the pane's height to the panes
// below it; unfolding takes it back.
TEST_F(ControlPanel, FoldingThePlotItemTabsGivesUpThePanesStretch) {
    didodave::PullDownCaption* lower = pane()->lowerCaption();
    lower->setTargetHidden(false);
    ASSERT_EQ(panelStretch(), 1000);
    auto* fold = lower->findChild<QToolButton*>();
    ASSERT_NE(fold, nullptr);
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_TRUE(lower->isTargetHidden());
    EXPECT_EQ(pane()->stretch(), 0);
    EXPECT_EQ(panelStretch(), 0);
    QTest::mouseClick(fold, Qt::LeftButton);
    EXPECT_FALSE(lower->isTargetHidden());
    EXPECT_EQ(panelStretch(), 1000);
}

// The plot-items pane's folded captions travel with the project state beside the view pane's;
// a state written before the plot-items pane kept its captions still loads the view pane's.
TEST_F(ControlPanel, ThePlotItemsPanesFoldedCaptionsComeBackWithTheProject) {
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    didodave::ControlSetItem* items = panel->itemPane();
    didodave::ControlSetView* view = panel->viewPane();
    const auto saveState = [this] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        module->saveProjectState(out, false);
        return buffer.data();
    };
    const auto restoreState = [this](const QByteArray& bytes) {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QDataStream stream(&in);
        stream.setVersion(QDataStream::Qt_4_8);
        module->restoreProjectState(stream);
        EXPECT_EQ(stream.status(), QDataStream::Ok);
        EXPECT_TRUE(in.atEnd());
    };
    didodave::ControlSetInfo* info = panel->infoPane();
    const struct {
        bool upperHidden, lowerHidden, viewHidden, infoHidden;
    } cases[] = {{true, false, false, true}, {false, true, true, false}, {true, true, false, false}, {false, false, true, true}};
    for (const auto& c : cases) {
        items->upperCaption()->setTargetHidden(c.upperHidden);
        items->lowerCaption()->setTargetHidden(c.lowerHidden);
        view->upperCaption()->setTargetHidden(c.viewHidden);
        info->caption()->setTargetHidden(c.infoHidden);
        const QByteArray saved = saveState();
        items->upperCaption()->setTargetHidden(!c.upperHidden);
        items->lowerCaption()->setTargetHidden(!c.lowerHidden);
        view->upperCaption()->setTargetHidden(!c.viewHidden);
        info->caption()->setTargetHidden(!c.infoHidden);
        restoreState(saved);
        EXPECT_EQ(items->upperCaption()->isTargetHidden(), c.upperHidden);
        EXPECT_EQ(items->lowerCaption()->isTargetHidden(), c.lowerHidden);
        EXPECT_EQ(view->upperCaption()->isTargetHidden(), c.viewHidden);
        EXPECT_EQ(info->caption()->isTargetHidden(), c.infoHidden);
        // What the captions fold: the page lists and the tabs; folded tabs give up the stretch.
        EXPECT_EQ(items->tabs()->isVisibleTo(items), !c.lowerHidden);
        EXPECT_EQ(info->textDisplay()->isVisibleTo(info), !c.infoHidden);
        EXPECT_EQ(panelStretch(), c.lowerHidden ? 0 : 1000);
        EXPECT_EQ(QSettings().value(QStringLiteral("ControlPanel/list")).toBool(), c.upperHidden);
        EXPECT_EQ(QSettings().value(QStringLiteral("ControlPanel/menu")).toBool(), c.lowerHidden);
        EXPECT_EQ(QSettings().value(QStringLiteral("ControlPanel/message")).toBool(), c.infoHidden);
    }

    // A block of the version before held the plot-items and view panes' captions: it restores
    // them and leaves the information pane as it is.
    {
        info->caption()->setTargetHidden(true);
        items->upperCaption()->setTargetHidden(true);
        QBuffer older;
        older.open(QIODevice::WriteOnly);
        {
            QDataStream out(&older);
            out.setVersion(QDataStream::Qt_4_8);
            items->save(out);
            view->save(out);
        }
        items->upperCaption()->setTargetHidden(false);
        QBuffer in;
        in.setData(older.data());
        in.open(QIODevice::ReadOnly);
        QDataStream stream(&in);
        stream.setVersion(QDataStream::Qt_4_8);
        panel->restore(stream, 3);
        EXPECT_EQ(stream.status(), QDataStream::Ok);
        EXPECT_TRUE(in.atEnd());
        EXPECT_TRUE(items->upperCaption()->isTargetHidden());
        EXPECT_TRUE(info->caption()->isTargetHidden());
        info->caption()->setTargetHidden(false);
        items->upperCaption()->setTargetHidden(false);
    }

    // The older panel block held only the view pane's captions: it still restores them and
    // leaves the plot-items pane as it is.
    items->upperCaption()->setTargetHidden(true);
    view->upperCaption()->setTargetHidden(false);
    QBuffer old;
    old.open(QIODevice::WriteOnly);
    {
        QDataStream out(&old);
        out.setVersion(QDataStream::Qt_4_8);
        view->upperCaption()->setTargetHidden(true);
        view->save(out);
        view->upperCaption()->setTargetHidden(false);
    }
    QBuffer in;
    in.setData(old.data());
    in.open(QIODevice::ReadOnly);
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_4_8);
    panel->restore(stream, 2);
    EXPECT_EQ(stream.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    EXPECT_TRUE(view->upperCaption()->isTargetHidden());
    EXPECT_TRUE(items->upperCaption()->isTargetHidden());
    items->upperCaption()->setTargetHidden(false);
    view->upperCaption()->setTargetHidden(false);
}

// The plane-by-plane setters of the cut-plane kinds announce only real changes, in order, with
// the values read back; the wedge reports its angle after every change of either plane.
TEST(CutPlaneKinds, SettersAnnounceRealChangesInOrder) {
    didodave::CutPlaneObjectSimple plane;
    QList<QString> heard;
    QObject::connect(&plane, &didodave::CutPlaneKind::planeNormalChanged, [&](int, const kavoro::DVect&) { heard << "normal"; });
    QObject::connect(&plane, &didodave::CutPlaneKind::planeDipChanged, [&](int, const double&) { heard << "dip"; });
    QObject::connect(&plane, &didodave::CutPlaneKind::planeDipDirectionChanged,
                     [&](int, const double&) { heard << "dd"; });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void()> act;
        QList<QString> expected;
    };
    const Case cases[] = {
        {"a new normal", [&] { plane.setNormal(kavoro::DVect(1, 0, 0)); }, {"normal", "dip", "dd"}},
        {"the same normal again", [&] { plane.setNormal(kavoro::DVect(1, 0, 0)); }, {}},
        {"a new dip", [&] { plane.setDip(45.0); }, {"normal", "dip"}},
        {"the same dip", [&] { plane.setDip(plane.getDip(0)); }, {}},
        {"a new dip direction", [&] { plane.setDipDirection(180.0); }, {"normal", "dd"}},
        {"a NaN always counts as a change", [&] { plane.setDip(nan); }, {"normal", "dip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        c.act();
        EXPECT_EQ(heard, c.expected);
    }
    plane.setDip(45.0);
    plane.setDipDirection(90.0);
    EXPECT_NEAR(plane.getDip(0), 45.0, 1e-9);
    EXPECT_NEAR(plane.getNormal(0).x(), std::sqrt(0.5), 1e-9);  // dips toward east: normal leans east
    EXPECT_NEAR(plane.getNormal(0).z(), std::sqrt(0.5), 1e-9);

    // Typing an increment while it is automatic ends automatic mode first.
    QList<QString> increments;
    QObject::connect(&plane, &didodave::CutPlaneObjectSimple::normalIncrementAutoChanged,
                     [&](bool on) { increments << QStringLiteral("auto %1").arg(on); });
    QObject::connect(&plane, &didodave::CutPlaneObjectSimple::normalIncrementChanged,
                     [&](const double& d) { increments << QStringLiteral("inc %1").arg(d); });
    plane.setNormalIncrement(2.5);
    EXPECT_EQ(increments, (QList<QString>{"auto 0", "inc 2.5"}));
    EXPECT_FALSE(plane.normalIncrementAuto());

    didodave::CutPlaneObjectWedge wedge;
    EXPECT_DOUBLE_EQ(wedge.wedgeAngle(), 90.0);
    // Normals 120 degrees apart: a wedge angle of 60.
    wedge.changeNormal(1, kavoro::DVect(std::cos(2 * M_PI / 3), std::sin(2 * M_PI / 3), 0));
    EXPECT_NEAR(wedge.wedgeAngle(), 60.0, 1e-9);
    QList<double> angles;
    QObject::connect(&wedge, &didodave::CutPlaneObjectWedge::wedgeAngleChanged, [&](const double& w) { angles << w; });
    wedge.setWedgeAngle(90.0);
    ASSERT_EQ(angles.size(), 1);
    EXPECT_NEAR(angles.first(), 90.0, 1e-9);
    EXPECT_EQ(wedge.getNormal(0), kavoro::DVect(1, 0, 0));  // plane 1 stays
    EXPECT_NEAR(wedge.getNormal(1).x(), 0.0, 1e-9);
    wedge.setWedgeAngle(wedge.wedgeAngle());
    EXPECT_EQ(angles.size(), 1);
}

QByteArray savedPlane(const CutPlaneObject& plane) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    plane.save(out);
    return bytes;
}

void restorePlane(CutPlaneObject& plane, const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_4_8);
    plane.restore(in);
}

TEST(CutPlaneKinds, APlaneComesBackWithItsIncrementsAndAnOldBlockKeepsThem) {
    didodave::CutPlaneObjectSimple written;
    written.setNormal(kavoro::DVect(0, 0, 2));
    written.setNormalIncrement(2.5);
    written.setNormalIncrementAuto(false);
    const QByteArray bytes = savedPlane(written);
    didodave::CutPlaneObjectSimple read;
    restorePlane(read, bytes);
    EXPECT_EQ(read.getNormalUser(0), kavoro::DVect(0, 0, 2));
    EXPECT_DOUBLE_EQ(read.normalIncrement(), 2.5);
    EXPECT_FALSE(read.normalIncrementAuto());
    EXPECT_EQ(savedPlane(read), bytes);

    // The same block as version 0 ends after the normal: the increments stay as they are.
    QByteArray old = bytes;
    const QByteArray name = QByteArrayLiteral("\0C\0u\0t\0P\0l\0a\0n\0e\0O\0b\0j\0e\0c\0t\0S\0i\0m\0p\0l\0e");
    const qsizetype at = old.indexOf(name);
    ASSERT_GT(at, 0);
    old[at + name.size() + 3] = 0;  // the version's last byte
    didodave::CutPlaneObjectSimple kept;
    restorePlane(kept, old);
    EXPECT_EQ(kept.getNormalUser(0), kavoro::DVect(0, 0, 2));
    EXPECT_TRUE(kept.normalIncrementAuto());
    EXPECT_DOUBLE_EQ(kept.normalIncrement(), 0.0);
}

// The "Target" field inside a plane's "Move Normal" row sets the fraction of the view that the
// automatic increment takes: the next PgUp moves by the new fraction, and a plot file written
// afterwards brings the fraction back into the field.
TEST_F(ControlPanel, APlanesTargetFieldSetsTheAutomaticIncrement) {
    didodave::CutPlaneObjectSimple* plane = planeAcrossSquares();
    ASSERT_NE(plane, nullptr);
    AttributeWidget* move = row(QStringLiteral("Move Normal"));
    ASSERT_NE(move, nullptr);
    auto* target = move->findChild<AttributeWidget*>(QStringLiteral("Target"));
    ASSERT_NE(target, nullptr) << "the target row sits inside the move row";
    auto* field = target->findChild<didodave::DoubleEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_DOUBLE_EQ(field->value(), 0.05);
    int redraws = 0;
    QObject::connect(plane, &CutPlaneObject::renderRequested, [&] { ++redraws; });
    type(field, QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(plane->normalIncrementTarget(), 0.25);
    EXPECT_GT(redraws, 0);
    page->setFocus();
    QTest::keyClick(page, Qt::Key_PageUp);
    EXPECT_NEAR(plane->getOrigin().x(), 0.5, 1e-12);
    EXPECT_NEAR(plane->normalIncrement(), 0.5, 1e-12);

    didodave::CutPlaneObjectSimple read;
    restorePlane(read, savedPlane(*plane));
    QWidget pane;
    read.addControls(&pane);
    auto* readField = pane.findChild<AttributeWidget*>(QStringLiteral("Target"))->findChild<didodave::DoubleEdit*>();
    EXPECT_DOUBLE_EQ(readField->value(), 0.25);
}

// A cut's caption lines keep their own looks in the plot file; a block written when the lines
// had plain on/off switches still sets whether each line shows and leaves its font as it is.
TEST(CutPlaneKinds, CaptionLooksComeBackAndAnOlderBlockSetsTheirSwitches) {
    didodave::CutPlaneObjectSimple written;
    LegendText normal = written.getNormalCaption();
    normal.size = 80;
    normal.style = 1;
    normal.color = Qt::red;
    written.setNormalCaption(normal);
    written.showDipCaption(false);
    didodave::CutPlaneObjectSimple read;
    restorePlane(read, savedPlane(written));
    EXPECT_EQ(read.getNormalCaption(), written.getNormalCaption());
    EXPECT_EQ(read.getDipCaption(), written.getDipCaption());

    // The same cut with the base block as the older layout wrote it: the caption switch, then
    // the normal and dip switches (off and on), followed by the kind's own block unchanged.
    const QByteArray current = savedPlane(written);
    QDataStream in(current);
    in.setVersion(QDataStream::Qt_4_8);
    QString name;
    qint32 version = 0;
    qint64 count = 0;
    in >> name >> version >> count;
    ASSERT_EQ(name, QStringLiteral("CutPlaneObject"));
    const qsizetype kindStart = qsizetype(in.device()->pos() + count);
    QByteArray old;
    {
        QBuffer buffer(&old);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_8);
        {
            didodave::SaveBlock block(out, QStringLiteral("CutPlaneObject"), 3);
            out << 0.0 << 0.0 << 0.0 << true << qint32(0) << true << true << false << true;
        }
    }
    old += current.mid(kindStart);
    didodave::CutPlaneObjectSimple kept;
    LegendText look = kept.getNormalCaption();
    look.size = 33;
    kept.setNormalCaption(look);
    restorePlane(kept, old);
    EXPECT_FALSE(kept.getNormalCaption().on);
    EXPECT_EQ(kept.getNormalCaption().size, 33);
    EXPECT_TRUE(kept.getDipCaption().on);
    EXPECT_EQ(kept.getNormalUser(0), written.getNormalUser(0));
}

// The view pane moves the current page's view: the zoom wheel's "+" zooms in by a tenth, the
// radius typed in its field is taken, and the field follows the view.
TEST_F(ControlPanel, TheViewPaneMovesTheCurrentPagesView) {
    squares();
    didodave::ControlSetView* view = module->controlPanel()->viewPane();
    page->setActive();
    auto* zoom = view->findChild<didodave::ComboThumb*>(QStringLiteral("ZoomWheel"));
    ASSERT_NE(zoom, nullptr);
    QTest::mouseClick(zoom->highButton(), Qt::LeftButton);
    EXPECT_NEAR(page->getView().radius(), 1.0 / 1.1, 1e-12);
    EXPECT_EQ(view->radiusEdit()->value(), page->getView().radius());
    type(view->radiusEdit(), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(page->getView().radius(), 4.0);
    type(view->centreEdit()->field(0), QStringLiteral("1.5"));
    EXPECT_EQ(page->getView().centre(), kavoro::DVect(1.5, 0, 0));
    // Dragging the ball across turns the view.
    didodave::Roller* roller = view->roller();
    QTest::mousePress(roller, Qt::LeftButton, {}, QPoint(10, 32));
    QTest::mouseMove(roller, QPoint(42, 32));
    QTest::mouseRelease(roller, Qt::LeftButton, {}, QPoint(42, 32));
    EXPECT_FALSE(page->getView().rotation().isIdentity());
}

// The three horizontal wheels sit under the ball, each named on its left; the vertical pan wheel
// stands right of them, named underneath; the reset button, top right, brings back the view a
// reset gives after the wheels moved it.
TEST_F(ControlPanel, TheWheelsSitAroundTheBallAndResetBringsBackTheView) {
    squares();
    didodave::ControlSetView* pane = module->controlPanel()->viewPane();
    page->setActive();
    pane->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane->window()));
    const auto at = [pane](QWidget* w) { return w->mapTo(pane, QPoint(0, 0)); };
    const QRect ball(at(pane->roller()), pane->roller()->size());
    int above = ball.bottom();
    for (const char* name : {"RollWheel", "HorizontalPanWheel", "ZoomWheel"}) {
        auto* wheel = pane->findChild<didodave::ComboThumb*>(QString::fromLatin1(name));
        ASSERT_NE(wheel, nullptr) << name;
        EXPECT_GT(at(wheel).y(), above) << name;
        above = at(wheel).y();
        auto* label = wheel->findChild<QLabel*>();
        EXPECT_LT(at(label).x(), at(wheel->lowButton()).x()) << name;
        EXPECT_LT(at(wheel->lowButton()).x(), at(wheel->wheel()).x()) << name;
        EXPECT_LT(at(wheel->wheel()).x(), at(wheel->highButton()).x()) << name;
    }
    auto* vertical = pane->findChild<didodave::ComboThumb*>(QStringLiteral("VerticalPanWheel"));
    EXPECT_GT(at(vertical).x(), ball.right());
    EXPECT_LT(at(vertical->lowButton()).y(), at(vertical->wheel()).y());
    EXPECT_LT(at(vertical->wheel()).y(), at(vertical->highButton()).y());
    EXPECT_LT(at(vertical->highButton()).y(), at(vertical->findChild<QLabel*>()).y());

    auto* reset = pane->findChild<QToolButton*>(QStringLiteral("ResetView"));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->toolTip(), QStringLiteral("Reset View (CTRL-R)"));
    EXPECT_TRUE(reset->autoRaise());
    EXPECT_GT(at(reset).x(), ball.right());
    EXPECT_LT(at(reset).y(), ball.center().y());
    page->resetView(true);
    const didodave::View home = page->getView();
    auto* zoom = pane->findChild<didodave::ComboThumb*>(QStringLiteral("ZoomWheel"));
    QTest::mouseClick(zoom->highButton(), Qt::LeftButton);
    QTest::mouseClick(vertical->highButton(), Qt::LeftButton);
    ASSERT_FALSE(page->getView() == home);
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_TRUE(page->getView() == home);
    EXPECT_EQ(pane->radiusEdit()->value(), home.radius());
}

// The ball reports every press and release for the sketch, whatever the button; one drag runs
// at a time and ends with any release; its mouse wheel zooms by the zoom wheel's step a notch.
TEST_F(ControlPanel, TheBallDragsOneButtonAtATimeAndZoomsWithTheWheel) {
    squares();
    didodave::ControlSetView* pane = module->controlPanel()->viewPane();
    page->setActive();
    didodave::Roller* roller = pane->roller();
    QSignalSpy sketch(roller, &didodave::Roller::sketchModeChanged);
    const auto heard = [&sketch] {
        QList<bool> seen;
        for (const QList<QVariant>& call : sketch) seen << call.at(0).toBool();
        sketch.clear();
        return seen;
    };
    const QPoint a(20, 30), b(40, 30), c(40, 12);

    // A middle-button drag moves nothing but still switches the sketch on and off.
    page->getView() = didodave::View();
    QTest::mousePress(roller, Qt::MiddleButton, {}, a);
    QTest::mouseMove(roller, b);
    QTest::mouseRelease(roller, Qt::MiddleButton, {}, b);
    EXPECT_EQ(heard(), (QList<bool>{true, false}));
    EXPECT_TRUE(page->getView() == didodave::View());

    // A right press during a left drag is ignored: the drag keeps turning and does not move the
    // centre; the right button's release ends it, so a later move changes nothing.
    QTest::mousePress(roller, Qt::LeftButton, {}, a);
    QTest::mousePress(roller, Qt::RightButton, {}, a);
    QTest::mouseMove(roller, b);
    EXPECT_FALSE(page->getView().rotation().isIdentity());
    EXPECT_EQ(page->getView().centre(), kavoro::DVect(0, 0, 0));
    QTest::mouseRelease(roller, Qt::RightButton, {}, b);
    const didodave::View afterDrag = page->getView();
    QTest::mouseMove(roller, c);
    EXPECT_TRUE(page->getView() == afterDrag);
    QTest::mouseRelease(roller, Qt::LeftButton, {}, c);
    EXPECT_EQ(heard(), (QList<bool>{true, false, false}));

    // The wheel: one notch towards the user divides the view's size by 1.1, a half notch back
    // multiplies it by the root of 1.1, and with Ctrl a notch takes a tenth of a step.
    const struct {
        int delta;
        Qt::KeyboardModifiers modifiers;
        double factor;
    } turns[] = {
        {120, {}, 1.0 / 1.1},
        {-60, {}, std::sqrt(1.1)},
        {120, Qt::ControlModifier, std::pow(1.1, -0.1)},
        {-240, {}, 1.1 * 1.1},
    };
    for (const auto& t : turns) {
        page->getView() = didodave::View();
        const QPointF at(roller->rect().center());
        QWheelEvent wheel(at, roller->mapToGlobal(at), QPoint(), QPoint(0, t.delta), Qt::NoButton, t.modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(roller, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_NEAR(page->getView().radius(), t.factor, 1e-12) << t.delta << " " << int(t.modifiers);
        EXPECT_NEAR(page->getView().distance(), 4.0 * t.factor, 1e-12) << t.delta;
        EXPECT_EQ(pane->radiusEdit()->value(), page->getView().radius()) << t.delta;
    }
}

// The ball turns the view with a left drag: across the ball about the screen's vertical axis, a
// drag across its whole side being half a turn, and with Ctrl about the screen's normal, the
// picture following the angle swept round the ball's middle; a right drag moves the picture, the
// ball's side moving it by the pan scale.  A turning drag marks the view as drag rotating until
// it ends.  The ball is drawn in the middle of a widget wider than it is high.
TEST_F(ControlPanel, TheBallTurnsInTheScreensPlaneOrAboutItsNormalAndMovesTheView) {
    squares();
    ControlSetView* pane = module->controlPanel()->viewPane();
    page->setActive();
    didodave::Roller* roller = pane->roller();
    const QSize minimum = roller->minimumSize(), maximum = roller->maximumSize();
    roller->setFixedSize(60, 40);  // a ball of side 40 from x = 10
    const QPoint mid(30, 20);
    const QVector3D right(1, 0, 0), front(0, 0, 1), origin;
    const double half = std::sqrt(0.5);
    const struct {
        const char* name;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint from, to;
        QVector3D model;   // a model point whose place on the screen is watched
        QPointF expected;  // where it shows afterwards, model units right and up of the middle
        bool rotating;     // the view is drag rotating while the button is held
    } cases[] = {
        {"a quarter of the side to the right", Qt::LeftButton, {}, mid, mid + QPoint(10, 0), front, {half, 0.0}, true},
        {"a quarter of the side down", Qt::LeftButton, {}, mid, mid + QPoint(0, 10), front, {0.0, -half}, true},
        {"Ctrl: a quarter circle clockwise", Qt::LeftButton, Qt::ControlModifier, mid + QPoint(10, 0),
         mid + QPoint(0, 10), right, {0.0, -1.0}, true},
        {"Ctrl: an eighth counter-clockwise", Qt::LeftButton, Qt::ControlModifier, mid + QPoint(10, 0),
         mid + QPoint(10, -10), right, {half, half}, true},
        {"right button", Qt::RightButton, {}, mid, mid + QPoint(10, -5), origin, {0.25, 0.125}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->getView() = didodave::View();
        QTest::mousePress(roller, c.button, c.modifiers, c.from);
        EXPECT_EQ(page->getView().isDragRotating(), c.rotating);
        QTest::mouseEvent(QTest::MouseMove, roller, Qt::NoButton, c.modifiers, c.to);
        QTest::mouseRelease(roller, c.button, c.modifiers, c.to);
        EXPECT_FALSE(page->getView().isDragRotating());
        const QVector3D seen = page->getView().modelView().map(c.model);
        EXPECT_NEAR(seen.x(), c.expected.x(), 1e-6);
        EXPECT_NEAR(seen.y(), c.expected.y(), 1e-6);
        // A turn keeps the centre; a move keeps the turn.
        if (c.rotating) EXPECT_EQ(page->getView().centre(), kavoro::DVect(0, 0, 0));
        else EXPECT_TRUE(page->getView().rotation().isIdentity());
    }
    EXPECT_EQ(roller->toolTip(),
              QStringLiteral("Left Drag=Rotate, Right Drag=Translate, Ctrl Left Drag=Rotate out of plane"));
    roller->setMinimumSize(minimum);
    roller->setMaximumSize(maximum);
}

// A left drag on the page itself turns the view as the ball does, with the page as the area:
// across half the page a quarter turn about the screen's vertical axis, and with Ctrl round the
// page's middle about the screen's normal.  While it turns, the page draws its sketch.
TEST_F(ControlPanel, ADragOnThePageTurnsTheViewAsTheBallDoes) {
    squares();
    page->setActive();
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    global->setSketchMode(true);
    ASSERT_TRUE(fraxotest::waitFor([this] { return !page->sketching(); }, 5000));
    // The page's middle and the drags' points are whole pixels: with an odd size they miss the
    // page's exact middle by half a pixel, which turns the view a little less or more (under a
    // degree for drags of 50 pixels and more).
    const int w = page->width(), h = page->height();
    ASSERT_GT(std::min(w, h), 200);
    const QPoint mid(w / 2, h / 2);
    const int q = std::min(w, h) / 4;
    const QVector3D right(1, 0, 0), front(0, 0, 1);
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        QPoint from, to;
        QVector3D model;
        QPointF expected;
    } cases[] = {
        {"half the page to the right", {}, mid - QPoint(w / 4, 0), mid - QPoint(w / 4, 0) + QPoint(w / 2, 0), front,
         {1.0, 0.0}},
        {"Ctrl: a quarter circle clockwise", Qt::ControlModifier, mid + QPoint(q, 0), mid + QPoint(0, q), right,
         {0.0, -1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->getView() = didodave::View();
        QTest::mousePress(page, Qt::LeftButton, c.modifiers, c.from);
        QTest::mouseEvent(QTest::MouseMove, page, Qt::NoButton, c.modifiers, c.to);
        EXPECT_TRUE(page->getView().isDragRotating());
        EXPECT_TRUE(page->sketching());
        QTest::mouseRelease(page, Qt::LeftButton, c.modifiers, c.to);
        EXPECT_FALSE(page->getView().isDragRotating());
        EXPECT_FALSE(page->sketching());
        const QVector3D seen = page->getView().modelView().map(c.model);
        EXPECT_NEAR(seen.x(), c.expected.x(), 0.02);
        EXPECT_NEAR(seen.y(), c.expected.y(), 0.02);
    }
    global->setSketchMode(false);
}

// The panel's title names the page brought forward last and follows the renames of the current
// page; a page renamed behind it leaves the title.  A panel that has followed no page yet is
// titled "Plot".
TEST_F(ControlPanel, TheTitleNamesTheCurrentPage) {
    auto* title = module->controlPanel()->findChild<QLabel*>(QStringLiteral("panelTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    PlotPage* other = module->createPlotPage(0, QDir(dir.path()).filePath(QStringLiteral("fracture.plt")), false);
    ASSERT_NE(other, nullptr);
    other->setActive();
    EXPECT_EQ(title->text(), QStringLiteral("fracture"));
    other->changeShortName(QStringLiteral("fracture_late"));
    EXPECT_EQ(title->text(), QStringLiteral("fracture_late"));
    page->setActive();
    const QString base = page->shortName();
    EXPECT_EQ(title->text(), base);
    other->changeShortName(QStringLiteral("fracture_final"));
    EXPECT_EQ(title->text(), base) << "a page behind the current one was renamed";
    other->setActive();
    EXPECT_EQ(title->text(), QStringLiteral("fracture_final"));
    page->setActive();
    module->destroyPlotPage(other);

    didodave::ControlPanelEntryPlotPage fresh(nullptr, false);
    EXPECT_EQ(fresh.name(), QStringLiteral("Plot"));
}

// When the current page changes while the ball or a wheel is held, the old page's sketch ends
// and its view stops turning; the new page takes both over until the control is let go.
TEST_F(ControlPanel, ChangingThePageWhileAViewControlIsHeldHandsTheSketchOver) {
    squares();
    ControlSetView* pane = module->controlPanel()->viewPane();
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    global->setSketchMode(true);
    PlotPage* other = module->createPlotPage(0, QString(), false);
    ASSERT_NE(other, nullptr);
    auto* zoom = pane->findChild<didodave::ComboThumb*>(QStringLiteral("ZoomWheel"));
    ASSERT_NE(zoom, nullptr);
    for (QWidget* control : {static_cast<QWidget*>(pane->roller()), static_cast<QWidget*>(zoom->wheel())}) {
        SCOPED_TRACE(control->metaObject()->className());
        const bool ball = control == pane->roller();
        page->setActive();
        ASSERT_TRUE(fraxotest::waitFor([&] { return !page->sketching() && !other->sketching(); }, 5000));
        const QPoint middle = control->rect().center();
        QTest::mousePress(control, Qt::LeftButton, {}, middle);
        ASSERT_TRUE(page->sketching());
        other->setActive();
        EXPECT_FALSE(page->sketching());
        EXPECT_FALSE(page->getView().isDragRotating());
        EXPECT_TRUE(other->sketching());
        EXPECT_EQ(other->getView().isDragRotating(), ball);
        // The drag now moves the new page's view only.
        const didodave::View before = page->getView();
        if (ball) {
            QTest::mouseMove(control, middle + QPoint(8, 0));
            EXPECT_FALSE(other->getView().rotation().isIdentity());
            EXPECT_TRUE(page->getView() == before);
        }
        QTest::mouseRelease(control, Qt::LeftButton, {}, middle);
        EXPECT_FALSE(other->sketching());
        EXPECT_FALSE(other->getView().isDragRotating());
        EXPECT_FALSE(page->sketching());
    }
    global->setSketchMode(false);
    page->setActive();
    module->destroyPlotPage(other);
}

// One click on a thumb wheel's step button moves the page's view by one step: 2 degrees
// clockwise about the screen's normal, a twentieth of the pan scale across the screen, or with
// Ctrl a turn of 1.8 degrees the way the button points; the zoom is covered with the radius.
TEST_F(ControlPanel, EachStepButtonMovesTheViewByOneStep) {
    squares();
    didodave::ControlSetView* pane = module->controlPanel()->viewPane();
    page->setActive();
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    const QVector3D right(1, 0, 0), front(0, 0, 1);
    const struct {
        const char* wheel;
        bool high;
        Qt::KeyboardModifiers modifiers;
        QVector3D model;     // a model point whose place on the screen is watched
        QPointF expected;    // where it shows afterwards, model units right and up of the middle
    } cases[] = {
        {"RollWheel", true, {}, right, {std::cos(2 * kDegree), -std::sin(2 * kDegree)}},
        {"RollWheel", false, {}, right, {std::cos(2 * kDegree), std::sin(2 * kDegree)}},
        {"HorizontalPanWheel", true, {}, {}, {0.05, 0.0}},
        {"HorizontalPanWheel", false, {}, {}, {-0.05, 0.0}},
        {"VerticalPanWheel", true, {}, {}, {0.0, -0.05}},
        {"VerticalPanWheel", false, {}, {}, {0.0, 0.05}},
        {"HorizontalPanWheel", true, Qt::ControlModifier, front, {std::sin(1.8 * kDegree), 0.0}},
        {"HorizontalPanWheel", false, Qt::ControlModifier, front, {-std::sin(1.8 * kDegree), 0.0}},
        {"VerticalPanWheel", true, Qt::ControlModifier, front, {0.0, -std::sin(1.8 * kDegree)}},
        {"VerticalPanWheel", false, Qt::ControlModifier, front, {0.0, std::sin(1.8 * kDegree)}},
    };
    for (const auto& c : cases) {
        page->getView() = didodave::View();
        auto* wheel = pane->findChild<didodave::ComboThumb*>(QString::fromLatin1(c.wheel));
        ASSERT_NE(wheel, nullptr) << c.wheel;
        QTest::mouseClick(c.high ? wheel->highButton() : wheel->lowButton(), Qt::LeftButton, c.modifiers);
        const QVector3D seen = page->getView().modelView().map(c.model);
        EXPECT_NEAR(seen.x(), c.expected.x(), 1e-6) << c.wheel << " " << c.high << " " << int(c.modifiers);
        EXPECT_NEAR(seen.y(), c.expected.y(), 1e-6) << c.wheel << " " << c.high << " " << int(c.modifiers);
    }
    // A zoom step divides the view's size by 1.1 ("Closer") or multiplies it by 1.1 ("Farther").
    auto* zoom = pane->findChild<didodave::ComboThumb*>(QStringLiteral("ZoomWheel"));
    page->getView() = didodave::View();
    QTest::mouseClick(zoom->highButton(), Qt::LeftButton);
    EXPECT_NEAR(page->getView().radius(), 1.0 / 1.1, 1e-12);
    EXPECT_NEAR(page->getView().distance(), 4.0 / 1.1, 1e-12);
    QTest::mouseClick(zoom->lowButton(), Qt::LeftButton);
    QTest::mouseClick(zoom->lowButton(), Qt::LeftButton);
    EXPECT_NEAR(page->getView().radius(), 1.1, 1e-12);
    EXPECT_EQ(zoom->highButton()->toolTip(), QStringLiteral("Closer"));
}

// Held down, a step button of a view wheel repeats, and every repetition carries the modifiers
// held at the press: a held Ctrl + of the horizontal pan turns the view step after step.
TEST_F(ControlPanel, AHeldStepButtonRepeatsWithThePressModifiers) {
    squares();
    didodave::ControlSetView* pane = module->controlPanel()->viewPane();
    page->setActive();
    auto* wheel = pane->findChild<didodave::ComboThumb*>(QStringLiteral("HorizontalPanWheel"));
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->highButton()->width(), wheel->highButton()->height());
    QSignalSpy steps(wheel, &didodave::ComboThumb::incremented);
    page->getView() = didodave::View();
    QTest::mousePress(wheel->highButton(), Qt::LeftButton, Qt::ControlModifier);
    // Held until it has repeated a few times, however late a loaded machine serves its timer.
    const bool repeated = fraxotest::waitFor([&] { return steps.size() >= 3; }, 20000);
    QTest::mouseRelease(wheel->highButton(), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(repeated) << steps.size() << " steps";
    for (const QList<QVariant>& step : steps) {
        EXPECT_EQ(step.at(0).toInt(), 1);
        EXPECT_EQ(step.at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ControlModifier));
    }
    // Each step turned the view by 1.8 degrees about its vertical axis.
    constexpr double kDegree = 3.14159265358979323846 / 180.0;
    const QVector3D seen = page->getView().modelView().map(QVector3D(0, 0, 1));
    EXPECT_NEAR(seen.x(), std::sin(1.8 * kDegree * double(steps.size())), 1e-5) << steps.size() << " steps";
}

// A wheel's value stays in its range: wrapping around, the wheel turns without end and reports
// every step; without it, it stops at the ends and reports only the steps it made.
TEST(ThumbWheels, StepsWrapAroundTheRangeOrStopAtItsEnds) {
    struct Case {
        const char* name;
        bool wraps;
        std::function<void(didodave::ThumbWheel&)> turn;
        QList<int> reported;
        int value;
    };
    const Case cases[] = {
        {"three steps up past 2, wrapping", true,
         [](didodave::ThumbWheel& w) { for (int i = 0; i < 3; ++i) w.incSingleStep(Qt::NoModifier); }, {1, 1, 1}, -1},
        {"three steps up past 2, stopping", false,
         [](didodave::ThumbWheel& w) { for (int i = 0; i < 3; ++i) w.incSingleStep(Qt::NoModifier); }, {1, 1}, 2},
        {"a page down, wrapping", true, [](didodave::ThumbWheel& w) { w.decPageStep(Qt::NoModifier); }, {-10}, -2},
        {"a page down, stopping", false, [](didodave::ThumbWheel& w) { w.decPageStep(Qt::NoModifier); }, {-2}, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        didodave::ComboThumb combo(Qt::Horizontal, QStringLiteral("Test"));
        combo.setRange(-2, 2);
        combo.setWrapsAround(c.wraps);
        QSignalSpy spy(&combo, &didodave::ComboThumb::incremented);
        c.turn(*combo.wheel());
        QList<int> reported;
        for (const QList<QVariant>& step : spy) reported << step.at(0).toInt();
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(combo.wheel()->value(), c.value);
    }
    // A drag of the wheel is stepped the same way: ten steps to the right on a range that
    // does not wrap stop at its top.
    didodave::ComboThumb combo(Qt::Horizontal, QStringLiteral("Test"));
    combo.setRange(-2, 2);
    combo.setWrapsAround(false);
    combo.resize(300, 30);
    combo.show();
    QSignalSpy spy(&combo, &didodave::ComboThumb::incremented);
    didodave::ThumbWheel* wheel = combo.wheel();
    const QPoint start(10, wheel->height() / 2);
    QTest::mousePress(wheel, Qt::LeftButton, {}, start);
    const QPoint end = start + QPoint(int(std::ceil(10 * wheel->pixelsPerStep())), 0);
    QTest::mouseMove(wheel, end);
    QTest::mouseRelease(wheel, Qt::LeftButton, {}, end);
    int total = 0;
    for (const QList<QVariant>& step : spy) total += step.at(0).toInt();
    EXPECT_EQ(total, 2);
    EXPECT_EQ(wheel->value(), 2);
}

// The wheel of a thumb wheel is geared: it turns three times over its range of 200, so a drag of
// one circumference (π times the visible face) moves the view by 200 / 3 steps whatever the
// length the layout gives the wheel, in moves of any size; dragging back turns it back.
TEST(ThumbWheels, ADragOfOneCircumferenceMovesAThirdOfTheRange) {
    for (const int width : {200, 420}) {
        SCOPED_TRACE(width);
        didodave::ComboThumb combo(Qt::Horizontal, QStringLiteral("Test"));
        combo.resize(width, 30);
        combo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
        didodave::ThumbWheel* wheel = combo.wheel();
        EXPECT_DOUBLE_EQ(wheel->transmissionRatio(), 3.0);
        const double circumference = M_PI * wheel->width();
        QSignalSpy spy(&combo, &didodave::ComboThumb::incremented);
        const auto drag = [&](double pixels) {
            // Press in the middle and move in pieces of 7 pixels, as a hand does.
            const QPoint start(wheel->width() / 2, wheel->height() / 2);
            QTest::mousePress(wheel, Qt::LeftButton, {}, start);
            const int sign = pixels < 0 ? -1 : 1;
            int done = 0;
            while (done < std::abs(int(pixels))) {
                done = std::min(done + 7, std::abs(int(pixels)));
                QTest::mouseMove(wheel, start + QPoint(sign * done, 0));
            }
            QTest::mouseRelease(wheel, Qt::LeftButton, {}, start + QPoint(sign * done, 0));
            int total = 0;
            for (const QList<QVariant>& step : spy) total += step.at(0).toInt();
            spy.clear();
            return total;
        };
        EXPECT_EQ(drag(circumference), 66);  // 200 / 3 steps, the last one not completed
        EXPECT_EQ(drag(-circumference), -66);
    }
}

// Any button holds a thumb wheel, once until it is let go, and only the left one drags it; the
// steps of a drag carry the modifiers held at the press, whatever is held while it moves.
TEST(ThumbWheels, AnyButtonHoldsTheWheelAndADragKeepsThePressModifiers) {
    didodave::ComboThumb combo(Qt::Horizontal, QStringLiteral("Test"));
    combo.resize(300, 30);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    didodave::ThumbWheel* wheel = combo.wheel();
    QSignalSpy held(&combo, &didodave::ComboThumb::sliderPressed);
    QSignalSpy steps(&combo, &didodave::ComboThumb::incremented);
    const QPoint start(20, wheel->height() / 2);
    const QPoint end = start + QPoint(int(std::ceil(3 * wheel->pixelsPerStep())), 0);
    QTest::mousePress(wheel, Qt::RightButton, {}, start);
    QTest::mousePress(wheel, Qt::MiddleButton, {}, start);
    QTest::mouseMove(wheel, end);
    QTest::mouseRelease(wheel, Qt::RightButton, {}, end);
    ASSERT_EQ(held.count(), 2);
    EXPECT_TRUE(held.at(0).at(0).toBool());
    EXPECT_FALSE(held.at(1).at(0).toBool());
    EXPECT_EQ(steps.count(), 0);
    held.clear();
    QTest::mousePress(wheel, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(end), wheel->mapToGlobal(QPointF(end)), Qt::NoButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(wheel, &move);
    QTest::mouseRelease(wheel, Qt::LeftButton, Qt::ControlModifier, end);
    ASSERT_FALSE(steps.isEmpty());
    for (const QList<QVariant>& step : steps)
        EXPECT_EQ(step.at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::NoModifier));
    EXPECT_EQ(held.count(), 2);
}

// With the shared sketch mode on, the page draws its sketch while the ball or a thumb wheel is
// held, and for a moment after a click of a step button; with it off, never.
TEST_F(ControlPanel, HoldingOrSteppingAViewControlDrawsThePageAsASketch) {
    squares();
    didodave::ControlSetView* pane = module->controlPanel()->viewPane();
    page->setActive();
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    auto* zoom = pane->findChild<didodave::ComboThumb*>(QStringLiteral("ZoomWheel"));
    auto* pan = pane->findChild<didodave::ComboThumb*>(QStringLiteral("VerticalPanWheel"));
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(pan, nullptr);
    QWidget* held[] = {pane->roller(), zoom->wheel(), pan->wheel()};
    // Steps clicked just before (by earlier tests) are let run out first.
    global->setSketchMode(true);
    ASSERT_TRUE(fraxotest::waitFor([this] { return !page->sketching(); }, 5000));
    for (const bool sketchMode : {true, false}) {
        global->setSketchMode(sketchMode);
        for (QWidget* control : held) {
            const QPoint middle = control->rect().center();
            QTest::mousePress(control, Qt::LeftButton, {}, middle);
            EXPECT_EQ(page->sketching(), sketchMode) << control->metaObject()->className();
            QTest::mouseRelease(control, Qt::LeftButton, {}, middle);
            EXPECT_FALSE(page->sketching()) << control->metaObject()->className();
        }
        QTest::mouseClick(zoom->highButton(), Qt::LeftButton);
        EXPECT_EQ(page->sketching(), sketchMode);
        EXPECT_TRUE(fraxotest::waitFor([this] { return !page->sketching(); }, 5000));
    }
    // The zoom step itself was made under the sketch.
    EXPECT_NEAR(page->getView().radius(), 1.0 / (1.1 * 1.1), 1e-12);
}

// "Measure Distance" picks two points on what the page shows and reports their distance;
// "Define Plane" picks three and reports the plane; clicks beside the drawing pick nothing.
TEST(ViewAngles, DipDirectionAndRollComeBackFromTheRotationTheyMake) {
    const struct {
        kavoro::DVect given, expected;
    } cases[] = {
        {{90.0, 0.0, 0.0}, {90.0, 0.0, 0.0}},
        {{45.0, 135.0, -30.0}, {45.0, 135.0, -30.0}},
        {{0.0, 270.0, 170.0}, {0.0, 270.0, 170.0}},
        {{-60.0, 10.0, 5.0}, {-60.0, 10.0, 5.0}},
        // Looking straight down or up, a roll is a turn of the dip direction.
        {{90.0, 30.0, 20.0}, {90.0, 50.0, 0.0}},
        {{-90.0, 200.0, 0.0}, {-90.0, 200.0, 0.0}},
        // Directions wrap into 0 to 360 and rolls into -180 to 180.
        {{30.0, -90.0, 270.0}, {30.0, 270.0, -90.0}},
    };
    for (const auto& c : cases) {
        const kavoro::DVect back = ControlSetView::dipDirectionRoll(ControlSetView::fromDipDirectionRoll(c.given));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], c.expected[i], 1e-3) << c.given.x() << "," << c.given.y() << "," << c.given.z();
    }
    // Dip 0 toward dip direction 90 looks east along the x axis with z up the screen.
    const QQuaternion east = ControlSetView::fromDipDirectionRoll(kavoro::DVect(0.0, 90.0, 0.0));
    EXPECT_LT((east.rotatedVector(QVector3D(1, 0, 0)) - QVector3D(0, 0, -1)).length(), 1e-6f);
    EXPECT_LT((east.rotatedVector(QVector3D(0, 0, 1)) - QVector3D(0, 1, 0)).length(), 1e-6f);
}

TEST_F(ControlPanel, TheRotationFieldsTurnTheView) {
    squares();
    didodave::ControlSetView* view = module->controlPanel()->viewPane();
    page->setActive();
    emit page->contentsChanged();
    didodave::DVectEdit* rotation = view->rotationEdit();
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->value(), kavoro::DVect(90.0, 0.0, 0.0));
    // Half a turn of roll puts the square, seen from above, at the lower left.
    EXPECT_EQ(QColor(picture().pixel(150, 50)), kRed);
    type(rotation->field(2), QStringLiteral("180"));
    const QImage turned = picture();
    EXPECT_EQ(QColor(turned.pixel(50, 150)), kRed);
    EXPECT_EQ(QColor(turned.pixel(150, 50)), kWhite);
    // A horizontal view sees the flat square edge on: nothing red is left away from its edge.
    type(rotation->field(0), QStringLiteral("0"));
    EXPECT_EQ(QColor(picture().pixel(150, 50)), kWhite);
    // A turn made elsewhere shows in the fields.
    page->getView().setRotation(ControlSetView::fromDipDirectionRoll(kavoro::DVect(30.0, 120.0, 0.0)));
    emit page->contentsChanged();
    EXPECT_EQ(rotation->value(), kavoro::DVect(30.0, 120.0, 0.0));
    // Typed angles are taken in tenths of a degree.
    type(rotation->field(0), QStringLiteral("45.27"));
    EXPECT_EQ(rotation->field(0)->text(), QStringLiteral("45.3"));
    EXPECT_NEAR(ControlSetView::dipDirectionRoll(page->getView().rotation()).x(), 45.3, 2e-3);
}

// The eye, scale, mode and clip fields of the view pane set the page's view, and show it again
// when it changes elsewhere.
TEST_F(ControlPanel, TheEyeScaleModeAndClipFieldsDriveTheViewAndFollowIt) {
    squares();
    didodave::ControlSetView* view = module->controlPanel()->viewPane();
    page->setActive();
    emit page->contentsChanged();
    EXPECT_EQ(view->eyeEdit()->value(), kavoro::DVect(0.0, 0.0, 4.0));
    EXPECT_EQ(view->distanceEdit()->value(), 4.0);
    EXPECT_EQ(view->magnificationEdit()->value(), 1.0);
    EXPECT_EQ(view->modeBox()->currentText(), QStringLiteral("Parallel"));
    EXPECT_EQ(view->modeBox()->count(), 3);
    EXPECT_EQ(view->minClipBox()->value(), 0.0);
    EXPECT_EQ(view->maxClipBox()->value(), 0.0);

    // Twice the magnification brings model (0.45, 0.45) to pixel (190, 10), inside the square.
    EXPECT_EQ(QColor(picture().pixel(190, 10)), kWhite);
    type(view->magnificationEdit(), QStringLiteral("2"));
    EXPECT_EQ(page->getView().magnification(), 2.0);
    EXPECT_EQ(QColor(picture().pixel(190, 10)), kRed);
    // The distance moves the eye along the view's normal.
    type(view->distanceEdit(), QStringLiteral("3"));
    EXPECT_EQ(page->getView().distance(), 3.0);
    EXPECT_EQ(view->eyeEdit()->value(), kavoro::DVect(0.0, 0.0, 3.0));
    // The mode box's next entry is the perspective "Model".
    view->modeBox()->setFocus();
    QTest::keyClick(view->modeBox(), Qt::Key_Down);
    EXPECT_EQ(page->getView().viewMode(), int(didodave::View::Model));
    // A back clipping plane at half the distance cuts the square, which lies at the centre.
    type(view->maxClipBox(), QStringLiteral("50"));
    EXPECT_EQ(page->getView().maxClipPlaneDistance(), 50.0);
    EXPECT_EQ(QColor(picture().pixel(190, 10)), kWhite);
    type(view->maxClipBox(), QStringLiteral("150"));
    type(view->minClipBox(), QStringLiteral("20"));
    EXPECT_EQ(page->getView().minClipPlaneDistance(), 20.0);
    EXPECT_EQ(QColor(picture().pixel(190, 10)), kRed);
    // An eye typed off to the east: the view looks from there at the centre, down to the west.
    type(view->eyeEdit()->field(0), QStringLiteral("3"));
    EXPECT_NEAR(page->getView().distance(), std::sqrt(18.0), 1e-5);
    EXPECT_NEAR(view->distanceEdit()->value(), std::sqrt(18.0), 1e-5);
    const kavoro::DVect eye = view->eyeEdit()->value();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(eye[i], kavoro::DVect(3.0, 0.0, 3.0)[i], 1e-5);
    EXPECT_NEAR(view->rotationEdit()->value().x(), 45.0, 0.05);
    EXPECT_NEAR(view->rotationEdit()->value().y(), 270.0, 0.05);

    // Changes made elsewhere show in the fields.
    page->getView().setViewMode(didodave::View::FirstPerson);
    page->getView().setMagnification(0.5);
    page->getView().setMinClipPlaneDistance(12.5);
    page->getView().setMaxClipPlaneDistance(0.0);
    emit page->contentsChanged();
    EXPECT_EQ(view->modeBox()->currentText(), QStringLiteral("First Person"));
    EXPECT_EQ(view->magnificationEdit()->value(), 0.5);
    EXPECT_EQ(view->minClipBox()->value(), 12.5);
    EXPECT_EQ(view->maxClipBox()->value(), 0.0);
    EXPECT_EQ(page->getView().minClipPlaneDistance(), 12.5);
    // A magnification that is not positive is refused and the field shows the view's again.
    type(view->magnificationEdit(), QStringLiteral("0"));
    EXPECT_EQ(page->getView().magnification(), 0.5);
    EXPECT_EQ(view->magnificationEdit()->text(), QStringLiteral("0.5"));
}

TEST_F(ControlPanel, TheToolsMeasureBetweenPointsClickedOnThePage) {
    auto* item = new TestSquares;
    item->addSquare(0.0, 0.0, 0.8, Qt::red);  // covers -0.8..0.8 in x and y at z = 0
    page->addPlotItem(item);
    ASSERT_EQ(module->tools().size(), 2);
    QAction* measure = module->tools().at(0)->action();
    QAction* plane = module->tools().at(1)->action();
    ASSERT_EQ(measure->text(), QStringLiteral("Measure Distance"));
    measure->setChecked(true);
    ASSERT_NE(page->interactiveTarget(), nullptr);
    // The pixel of a model point on the page.
    const auto pixel = [this](double x, double y) {
        didodave::RenderTargetOpenGL& target = page->renderTarget();
        target.setWindowSize(page->size());
        return CutPlaneObject::toWindow(target, kavoro::DVect(x, y, 0.0)).toPoint();
    };
    // A click where nothing is drawn is not taken; a second click on the first point before
    // the pointer moves on sets the first point again; then two points 1.0 apart along x.
    QTest::mouseClick(page, Qt::LeftButton, {}, pixel(0.95, 0.95));
    EXPECT_TRUE(fraxotest::dialogs().asked().empty());
    QTest::mouseClick(page, Qt::LeftButton, {}, pixel(-0.5, 0.2));
    QTest::mouseClick(page, Qt::LeftButton, {}, pixel(-0.5, 0.2));
    EXPECT_TRUE(fraxotest::dialogs().asked().empty()) << fraxotest::dialogs().transcript().toStdString();
    pointAndClick(pixel(0.5, 0.2));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u) << fraxotest::dialogs().transcript().toStdString();
    const QStringList rows = fraxotest::dialogs().asked().back().text.split(QLatin1Char('\n'));
    ASSERT_EQ(rows.size(), 5);
    ASSERT_TRUE(rows[2].startsWith(QStringLiteral("Distance: ")));
    // Each point is found within a pixel or so of where it was clicked.
    const double perPixel = 2.0 / std::min(page->width(), page->height());
    EXPECT_NEAR(rows[2].mid(10).toDouble(), 1.0, 3 * perPixel);
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("Azimuth (from +Y in degrees): ")));
    EXPECT_NEAR(rows[3].mid(30).toDouble(), 90.0, 1.0);
    // Seen in perspective from nearer and at a slant, the same two points are found again.
    fraxotest::dialogs().clear();
    page->getView().setDistance(2.5);
    page->getView().rotate(20.0, -30.0);
    page->getView().setViewMode(didodave::View::Model);
    pointAndClick(pixel(-0.5, 0.2));
    pointAndClick(pixel(0.5, 0.2));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u) << fraxotest::dialogs().transcript().toStdString();
    const QStringList slanted = fraxotest::dialogs().asked().back().text.split(QLatin1Char('\n'));
    ASSERT_EQ(slanted.size(), 5);
    EXPECT_NEAR(slanted[2].mid(10).toDouble(), 1.0, 6 * perPixel);
    page->getView().setViewMode(didodave::View::Parallel);
    page->getView().setRotation(QQuaternion());

    // Three points of the square give the plane z = 0: dip 0.
    fraxotest::dialogs().clear();
    plane->setChecked(true);
    EXPECT_FALSE(measure->isChecked());
    QTest::mouseClick(page, Qt::LeftButton, {}, pixel(-0.5, -0.5));
    QTest::mouseClick(page, Qt::LeftButton, {}, pixel(0.5, -0.5));
    QTest::mouseClick(page, Qt::RightButton, {}, pixel(0.5, -0.5));  // starts over
    EXPECT_TRUE(fraxotest::dialogs().asked().empty());
    QTest::mouseClick(page, Qt::LeftButton, {}, pixel(-0.5, -0.5));
    QTest::mouseClick(page, Qt::LeftButton, {}, pixel(0.5, -0.5));
    QTest::mouseClick(page, Qt::LeftButton, {}, pixel(0.0, 0.5));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    const QStringList planeRows = fraxotest::dialogs().asked().back().text.split(QLatin1Char('\n'));
    ASSERT_EQ(planeRows.size(), 6);
    ASSERT_TRUE(planeRows[4].startsWith(QStringLiteral("Dip: ")));
    EXPECT_NEAR(planeRows[4].mid(5).toDouble(), 0.0, 0.5);
    // The plane stays drawn through the three points, beside the square too; far off it the
    // page shows its ground.
    const QImage shown = page->grabFramebuffer();
    const QPoint off = pixel(0.9, 0.9), beside = pixel(-0.5, -0.9), inside = pixel(0.0, 0.0);
    for (const QPoint& at : {off, beside, inside}) ASSERT_TRUE(shown.valid(at)) << at.x() << "," << at.y();
    EXPECT_NE(QColor(shown.pixel(beside)), QColor(shown.pixel(off)));
    EXPECT_NE(QColor(shown.pixel(inside)), kRed);
    plane->setChecked(false);
    EXPECT_EQ(page->interactiveTarget(), nullptr);
}

// With the legend shown the view is drawn into the part of the window beside it: a click is
// taken back to the model through that part, not through the whole window.
TEST_F(ControlPanel, TheToolsFindThePointsOfAViewBesideTheLegend) {
    auto* item = new TestSquares;
    item->addSquare(0.0, 0.0, 0.8, Qt::red);  // covers -0.8..0.8 in x and y at z = 0
    page->addPlotItem(item);
    page->legend()->setShow(true);
    QAction* measure = module->tools().at(0)->action();
    measure->setChecked(true);
    // Where the square lies in the window as drawn, found from the picture's pixels.
    const QImage image = page->renderImage(page->size());
    QRect square;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == QColor(Qt::red)) square |= QRect(x, y, 1, 1);
    ASSERT_FALSE(square.isEmpty());
    // The legend takes room: the square is not centred in the window.
    ASSERT_GT(std::abs(square.center().x() - page->width() / 2), 10);
    const double perModel = square.width() / 1.6;
    const auto pixel = [&](double x, double y) {
        return QPoint(int(square.left() + (x + 0.8) * perModel), int(square.bottom() - (y + 0.8) * perModel));
    };
    pointAndClick(pixel(-0.5, 0.2));
    pointAndClick(pixel(0.5, 0.2));
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u) << fraxotest::dialogs().transcript().toStdString();
    const QStringList rows = fraxotest::dialogs().asked().back().text.split(QLatin1Char('\n'));
    ASSERT_EQ(rows.size(), 5);
    ASSERT_TRUE(rows[2].startsWith(QStringLiteral("Distance: ")));
    EXPECT_NEAR(rows[2].mid(10).toDouble(), 1.0, 4.0 / perModel);
    EXPECT_NEAR(rows[3].mid(30).toDouble(), 90.0, 1.0);
    measure->setChecked(false);

    // A cut plane's handle is found where its origin is drawn.
    didodave::RenderTargetOpenGL& target = page->renderTarget();
    target.setWindowSize(page->size(), QRect());
    page->renderImage(page->size());
    const QPointF origin = CutPlaneObject::toWindow(target, kavoro::DVect(0.0, 0.0, 0.0));
    EXPECT_NEAR(origin.x(), square.left() + 0.8 * perModel, 2.0);
    EXPECT_NEAR(origin.y(), square.bottom() - 0.8 * perModel, 2.0);
}

}  // namespace controlpanel_test

int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }

namespace controlpanel_test {

TEST_F(ControlPanel, TheMenuAddsAClipBoxThatTheListShowsAndDeletes) {
    squares();
    doubleClickMenu(QStringLiteral("Clip Box"));
    ASSERT_EQ(page->clipBoxes().size(), 1);
    // Fitted to the view: the centre plus and minus the radius on each axis.
    EXPECT_EQ(page->clipBoxes().first()->minimum(), kavoro::DVect(-1.0, -1.0, -1.0));
    EXPECT_EQ(page->clipBoxes().first()->maximum(), kavoro::DVect(1.0, 1.0, 1.0));
    EXPECT_EQ(QColor(picture().pixel(150, 50)), kRed);
    // Its rows edit it: a smaller maximum takes the square's right part away.
    clickRow(QStringLiteral("Clip Box"));
    ASSERT_NE(row(QStringLiteral("Minimum")), nullptr);
    ASSERT_NE(row(QStringLiteral("Maximum")), nullptr);
    page->clipBoxes().first()->setBox(kavoro::DVect(-1.0, -1.0, -1.0), kavoro::DVect(0.5, 1.0, 1.0));
    EXPECT_EQ(QColor(picture().pixel(160, 50)), kWhite);
    EXPECT_EQ(QColor(picture().pixel(135, 50)), kRed);
    // Its "Active" row switches it off; Delete removes it.
    ASSERT_NE(row(QStringLiteral("Active")), nullptr);
    QTest::mouseClick(row(QStringLiteral("Active"))->findChild<QCheckBox*>(), Qt::LeftButton);
    EXPECT_FALSE(page->clipBoxes().first()->getActive());
    EXPECT_EQ(QColor(picture().pixel(160, 50)), kRed);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Delete);
    EXPECT_TRUE(page->clipBoxes().isEmpty());
    EXPECT_EQ(list()->topLevelItemCount(), 1 + kSettingsRows);
}

// The texts of the list's rows, top to bottom.
QStringList rowTexts(const PlotItemList* rows) {
    QStringList texts;
    for (int i = 0; i < rows->topLevelItemCount(); ++i) texts << rows->topLevelItem(i)->text(PlotItemList::TextColumn);
    return texts;
}

TEST_F(ControlPanel, TheSettingsRowsCloseTheListAndTheLegendRowSwitchesTheLegend) {
    squares();
    doubleClickMenu(QStringLiteral("Plane"));
    EXPECT_EQ(rowTexts(list()), (QStringList{QStringLiteral("squares"), QStringLiteral("Plane"), QStringLiteral("Legend"),
                                             QStringLiteral("Display Settings"), QStringLiteral("Global Settings")}));
    QTreeWidgetItem* legendRow = list()->findItems(QStringLiteral("Legend"), Qt::MatchExactly, 2).first();
    EXPECT_EQ(legendRow->foreground(PlotItemList::TextColumn).color(), QColor(Qt::blue));
    // The set-up hid the legend: its eye is shut, and a click on the eye shows the legend.
    EXPECT_TRUE(sameIcon(legendRow->icon(PlotItemList::EyeColumn), didodave::icons::kHide));
    clickCell(legendRow, PlotItemList::EyeColumn);
    EXPECT_TRUE(page->legend()->show());
    EXPECT_TRUE(sameIcon(legendRow->icon(PlotItemList::EyeColumn), didodave::icons::kShow));
    // The legend's column now takes the left of the page and the view moves beside it.
    picture();
    EXPECT_GT(page->layout().port.x1, 0);
    // Hidden elsewhere (the page's context menu, the plot command): the eye follows.
    page->legend()->setShow(false);
    EXPECT_TRUE(sameIcon(legendRow->icon(PlotItemList::EyeColumn), didodave::icons::kHide));
    // A settings row stays selected while the page's items change.
    clickRow(QStringLiteral("Display Settings"));
    ASSERT_NE(row(QStringLiteral("Job Title")), nullptr);
    page->removeCutPlane(page->cutPlanes().first());
    ASSERT_NE(list()->currentItem(), nullptr);
    EXPECT_EQ(list()->currentItem()->text(PlotItemList::TextColumn), QStringLiteral("Display Settings"));
    EXPECT_NE(row(QStringLiteral("Job Title")), nullptr);
}

TEST_F(ControlPanel, TheLegendRowsEditTheLegendAndEachItemsCaption) {
    TestSquares* item = squares();
    page->legend()->setShow(true);
    clickRow(QStringLiteral("Legend"));
    EXPECT_EQ(pane()->tabs()->currentIndex(), 0);
    for (const char* title : {"Placement", "Width", "Height", "Position", "Outline", "Heading", "Copyright",
                              "View Info", "Center", "Step", "Time", "Customer Title"})
        EXPECT_NE(row(QString::fromLatin1(title)), nullptr) << title;
    auto* width = row(QStringLiteral("Width"))->findChild<QSpinBox*>();
    ASSERT_NE(width, nullptr);
    type(width, QStringLiteral("40"));
    EXPECT_EQ(page->legend()->width(), 40);
    // The field takes no width past the legend's limit of half the page.
    type(width, QStringLiteral("70"));
    EXPECT_EQ(page->legend()->width(), 40);
    // A change made elsewhere shows in the field.
    page->legend()->setWidth(30);
    EXPECT_EQ(width->value(), 30);
    auto* placement = row(QStringLiteral("Placement"))->findChild<QComboBox*>();
    ASSERT_NE(placement, nullptr);
    placement->setCurrentIndex(didodave::Legend::Right);
    EXPECT_EQ(page->legend()->placement(), didodave::Legend::Right);
    // The heading's row offers its colour only: no switch, no size.
    for (const char* title : {"Heading", "Copyright"}) {
        SCOPED_TRACE(title);
        EXPECT_EQ(row(QString::fromLatin1(title))->findChild<QCheckBox*>(), nullptr);
        EXPECT_EQ(row(QString::fromLatin1(title))->findChild<QSpinBox*>(), nullptr);
        ASSERT_NE(row(QString::fromLatin1(title))->findChild<didodave::ColorButton*>(), nullptr);
    }
    const didodave::LegendText before = page->legend()->text(didodave::Legend::Heading);
    emit row(QStringLiteral("Heading"))->findChild<didodave::ColorButton*>()->colorChanged(Qt::darkRed);
    EXPECT_EQ(page->legend()->text(didodave::Legend::Heading).color, QColor(Qt::darkRed));
    EXPECT_EQ(page->legend()->text(didodave::Legend::Heading).size, before.size);
    EXPECT_TRUE(page->legend()->text(didodave::Legend::Heading).on);
    // The item's row switches its caption in the legend.
    auto* caption = row(QStringLiteral("squares"))->findChild<QCheckBox*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isChecked());
    caption->setFocus();
    QTest::keyClick(caption, Qt::Key_Space);
    EXPECT_FALSE(item->showCaption());
    item->setShowCaption(true);
    EXPECT_TRUE(caption->isChecked());
}

// An item with caption lines of its own offers their looks inside its row of the legend pane:
// the scale box its "Scale" and "Range" lines, each with its switch, size and colour.
TEST_F(ControlPanel, TheLegendPaneEditsTheLooksOfAnItemsOwnCaptionLines) {
    auto* box = qobject_cast<didodave::PlotItemScaleBox*>(
        didodave::PlotItemRegistry::global_->create(QStringLiteral("scalebox"), nullptr));
    ASSERT_NE(box, nullptr);
    page->addPlotItem(box);
    page->legend()->setShow(true);
    clickRow(QStringLiteral("Legend"));
    AttributeWidget* itemRow = row(QStringLiteral("Scalebox"));
    ASSERT_NE(itemRow, nullptr);
    struct Look {
        const char* title;
        const didodave::LegendText& (didodave::PlotItemScaleBox::*get)() const;
    };
    for (const Look& look : {Look{"Scale", &didodave::PlotItemScaleBox::scaleCaption},
                             Look{"Range", &didodave::PlotItemScaleBox::rangeCaption}}) {
        SCOPED_TRACE(look.title);
        const auto current = [box, &look] { return (box->*look.get)(); };
        auto* lookRow = itemRow->findChild<AttributeWidget*>(QString::fromLatin1(look.title));
        ASSERT_NE(lookRow, nullptr);
        EXPECT_TRUE(lookRow->isVisibleTo(itemRow));
        auto* on = lookRow->findChild<QCheckBox*>();
        auto* size = lookRow->findChild<QSpinBox*>();
        auto* color = lookRow->findChild<didodave::ColorButton*>();
        ASSERT_TRUE(on != nullptr && size != nullptr && color != nullptr);
        EXPECT_TRUE(on->isChecked());
        on->setFocus();
        QTest::keyClick(on, Qt::Key_Space);
        EXPECT_FALSE(current().on);
        type(size, QStringLiteral("70"));
        EXPECT_EQ(current().size, 70);
        emit color->colorChanged(Qt::darkGreen);
        EXPECT_EQ(current().color, QColor(Qt::darkGreen));
        EXPECT_FALSE(current().on);
    }
    // A look changed elsewhere shows in its row.
    didodave::LegendText look = box->scaleCaption();
    look.on = true;
    look.size = 33;
    box->setScaleCaption(look);
    EXPECT_EQ(itemRow->findChild<AttributeWidget*>(QStringLiteral("Scale"))->findChild<QSpinBox*>()->value(), 33);
    EXPECT_TRUE(itemRow->findChild<AttributeWidget*>(QStringLiteral("Scale"))->findChild<QCheckBox*>()->isChecked());
}

// The module tells whether any page records movie frames each time a page's Movie switch is
// clicked in its settings: on while one page still records, off when the last one stops.
TEST_F(ControlPanel, TheModuleTellsWhetherAnyPageRecordsAMovie) {
    QSignalSpy told(module, &PlotModule::anyMovieActive);
    // Clicks the Movie switch in the Display Settings of the page and answers what the module
    // told last.
    const auto clickMovie = [this, &told](PlotPage* on) {
        page = on;
        on->setActive();
        clickRow(QStringLiteral("Display Settings"));
        AttributeWidget* movieRow = row(QStringLiteral("Movie"));
        auto* record = movieRow != nullptr ? movieRow->findChild<QCheckBox*>() : nullptr;
        if (record == nullptr) return QStringLiteral("no switch");
        const qsizetype before = told.size();
        record->setFocus();
        QTest::keyClick(record, Qt::Key_Space);
        if (told.size() != before + 1) return QStringLiteral("told %1 times").arg(told.size() - before);
        return told.last().first().toBool() ? QStringLiteral("on") : QStringLiteral("off");
    };
    PlotPage* base = page;
    module->create();
    PlotPage* other = PlotModule::currentPlotPage();
    ASSERT_NE(other, base);
    EXPECT_EQ(clickMovie(base), QStringLiteral("on"));
    EXPECT_EQ(clickMovie(other), QStringLiteral("on"));
    EXPECT_EQ(clickMovie(other), QStringLiteral("on"));  // the Base page still records
    EXPECT_EQ(clickMovie(base), QStringLiteral("off"));
}

TEST_F(ControlPanel, TheDisplaySettingsRowsNameTheFileAndEditThePage) {
    // The Base page has no file: its name cannot change.
    clickRow(QStringLiteral("Display Settings"));
    ASSERT_NE(row(QStringLiteral("Name")), nullptr);
    EXPECT_FALSE(row(QStringLiteral("Name"))->isEnabled());

    module->create();
    PlotPage* created = PlotModule::currentPlotPage();
    ASSERT_NE(created, page);
    ASSERT_TRUE(QFileInfo::exists(created->fileName()));
    const QString before = created->fileName();
    page = created;  // the fixture's helpers now work on the new page
    clickRow(QStringLiteral("Display Settings"));
    AttributeWidget* nameRow = row(QStringLiteral("Name"));
    ASSERT_NE(nameRow, nullptr);
    EXPECT_TRUE(nameRow->isEnabled());
    auto* name = nameRow->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), created->shortName());
    QSignalSpy longNames(created, &PlotPage::longNameChanged);
    type(name, QStringLiteral("Fractures"));
    EXPECT_EQ(created->shortName(), QStringLiteral("Fractures"));
    // The long name is the file's path from the working directory.
    ASSERT_FALSE(longNames.isEmpty());
    EXPECT_EQ(longNames.last().first().toString(), QStringLiteral("Fractures.plt"));
    EXPECT_EQ(created->longName(), QStringLiteral("Fractures.plt"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Fractures.plt"))));
    EXPECT_FALSE(QFileInfo::exists(before));
    // An empty name or one with a path is refused and the field shows the name in force.
    type(name, QString());
    type(name, QStringLiteral("../away"));
    EXPECT_EQ(created->shortName(), QStringLiteral("Fractures"));
    EXPECT_EQ(name->text(), QStringLiteral("Fractures"));

    // The job title typed into its row is shown and marks the page modified.
    created->setModified(false);
    auto* title = row(QStringLiteral("Job Title"))->findChild<QLineEdit*>();
    ASSERT_NE(title, nullptr);
    type(title, QStringLiteral("Stage 3"));
    EXPECT_EQ(created->properties().jobTitleLine().text, QStringLiteral("Stage 3"));
    EXPECT_TRUE(created->getModified());
    // The movie's frame number is editable only while the page records.
    AttributeWidget* movieRow = row(QStringLiteral("Movie"));
    ASSERT_NE(movieRow, nullptr);
    auto* record = movieRow->findChild<QCheckBox*>();
    auto* index = movieRow->findChild<QSpinBox*>();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(index->isEnabled());
    record->setFocus();
    QTest::keyClick(record, Qt::Key_Space);
    EXPECT_TRUE(created->properties().movieActive());
    EXPECT_TRUE(index->isEnabled());
    type(index, QStringLiteral("12"));
    EXPECT_EQ(created->properties().nextMovieIndex(), 12);
    // The page's switches: each check box sets its switch and follows it.
    for (const char* title : {"Active", "Update", "Sketch"}) {
        SCOPED_TRACE(title);
        AttributeWidget* switchRow = row(QString::fromLatin1(title));
        ASSERT_NE(switchRow, nullptr);
        auto* box = switchRow->findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
        const didodave::PlotPageProperties& p = created->properties();
        EXPECT_FALSE(QString::fromLatin1(title) == QLatin1String("Active") ? p.active()
                     : QString::fromLatin1(title) == QLatin1String("Update") ? p.autoUpdate()
                                                                             : p.sketch());
    }
    created->properties().setSketch(true);
    EXPECT_TRUE(row(QStringLiteral("Sketch"))->findChild<QCheckBox*>()->isChecked());
    // The outline row: its switch and width drive the outline, which it follows.
    AttributeWidget* outlineRow = row(QStringLiteral("Outline"));
    ASSERT_NE(outlineRow, nullptr);
    auto* outlineOn = outlineRow->findChild<QCheckBox*>();
    auto* outlineWidth = outlineRow->findChild<QSpinBox*>();
    ASSERT_NE(outlineOn, nullptr);
    ASSERT_NE(outlineWidth, nullptr);
    outlineOn->setFocus();
    QTest::keyClick(outlineOn, Qt::Key_Space);
    type(outlineWidth, QStringLiteral("6"));
    EXPECT_TRUE(created->properties().outline().on);
    EXPECT_EQ(created->properties().outline().width, 6);
    created->properties().setOutline(didodave::LegendLine{false, Qt::green, 2});
    EXPECT_FALSE(outlineOn->isChecked());
    EXPECT_EQ(outlineWidth->value(), 2);
    EXPECT_EQ(outlineRow->findChild<didodave::ColorButton*>()->color(), QColor(Qt::green));
    // The background row recolours the page.
    auto* background = row(QStringLiteral("Background"))->findChild<didodave::ColorButton*>();
    ASSERT_NE(background, nullptr);
    created->setBackground(Qt::black);
    EXPECT_EQ(background->color(), QColor(Qt::black));
}

TEST_F(ControlPanel, TheGlobalSettingsRowsEditWhatEveryPageShares) {
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    const QSize print = global->printImage();
    const int interval = global->movieInterval();
    const QString extension = global->movieFileExtension();
    const QString prefix = global->movieFilePrefix();
    clickRow(QStringLiteral("Global Settings"));
    AttributeWidget* printRow = row(QStringLiteral("Print Size"));
    ASSERT_NE(printRow, nullptr);
    const QList<QSpinBox*> printFields = printRow->findChildren<QSpinBox*>();
    ASSERT_EQ(printFields.size(), 2);
    type(printFields.at(0), QStringLiteral("800"));
    EXPECT_EQ(global->printImage().width(), 800);
    // The movie group's rows: interval, type, size and prefix.
    auto* intervalField = row(QStringLiteral("Interval"))->findChild<QSpinBox*>();
    ASSERT_NE(intervalField, nullptr);
    type(intervalField, QStringLiteral("25"));
    EXPECT_EQ(global->movieInterval(), 25);
    type(intervalField, QStringLiteral("0"));  // frames come at least one cycle apart
    EXPECT_EQ(global->movieInterval(), 25);
    auto* kind = row(QStringLiteral("Type"))->findChild<QComboBox*>();
    ASSERT_NE(kind, nullptr);
    const int jpg = didodave::GlobalPlotPageProperties::movieFormats().indexOf(QStringLiteral("jpg"));
    ASSERT_GE(jpg, 0);
    kind->setCurrentIndex(jpg);
    EXPECT_EQ(global->movieFileExtension(), QStringLiteral("jpg"));
    auto* prefixField = row(QStringLiteral("Prefix"))->findChild<QLineEdit*>();
    ASSERT_NE(prefixField, nullptr);
    type(prefixField, QStringLiteral("frac_"));
    EXPECT_EQ(global->movieFilePrefix(), QStringLiteral("frac_"));
    // Changes made elsewhere (the options dialog applies a copy) show in the rows.
    global->setMovieInterval(7);
    EXPECT_EQ(intervalField->value(), 7);
    global->setMovieFileExtension(QStringLiteral("png"));
    EXPECT_EQ(kind->currentText(), QStringLiteral("png"));

    global->setPrintImageX(print.width());
    global->setMovieInterval(interval);
    global->setMovieFileExtension(extension);
    global->setMovieFilePrefix(prefix);
}

// Every edit of a global setting, in the rows or elsewhere, announces that setting by its own
// signal before the general changed(): an edit in the rows announces that setting alone, the
// whole print size announces both its sides, and the rows show what the signals announce.  A
// format that cannot be written is kept as given, announced at position -1, and leaves the
// type list without a choice.
TEST_F(ControlPanel, GlobalSettingsAnnounceEachChangeBySettingAndTheRowsFollow) {
    didodave::GlobalPlotPageProperties* global = didodave::GlobalPlotPageProperties::global_;
    ASSERT_NE(global, nullptr);
    const QSize print = global->printImage();
    const int interval = global->movieInterval();
    const QString extension = global->movieFileExtension();
    const QSize movie = global->movieImageSize();
    const QString prefix = global->movieFilePrefix();
    const bool dxf = global->dxfWarning();
    clickRow(QStringLiteral("Global Settings"));
    const QList<QSpinBox*> printFields = row(QStringLiteral("Print Size"))->findChildren<QSpinBox*>();
    const QList<QSpinBox*> sizeFields = row(QStringLiteral("Size"))->findChildren<QSpinBox*>();
    auto* intervalField = row(QStringLiteral("Interval"))->findChild<QSpinBox*>();
    auto* kind = row(QStringLiteral("Type"))->findChild<QComboBox*>();
    auto* prefixField = row(QStringLiteral("Prefix"))->findChild<QLineEdit*>();
    auto* dxfBox = row(QStringLiteral("DXF Warning"))->findChild<QCheckBox*>();
    ASSERT_TRUE(printFields.size() == 2 && sizeFields.size() == 2 && intervalField && kind && prefixField && dxfBox);
    const QStringList formats = didodave::GlobalPlotPageProperties::movieFormats();
    const int jpg = int(formats.indexOf(QStringLiteral("jpg")));
    ASSERT_GE(jpg, 0);

    const char* const announcers[] = {SIGNAL(printImageXChanged(int)),   SIGNAL(printImageYChanged(int)),
                                   SIGNAL(movieIntervalChanged(int)), SIGNAL(movieFileExtensionChanged(QString)),
                                   SIGNAL(movieFileExtensionIndexChanged(int)),
                                   SIGNAL(movieImageSizeXChanged(int)), SIGNAL(movieImageSizeYChanged(int)),
                                   SIGNAL(movieFilePrefixChanged(QString)), SIGNAL(dxfWarningChanged(bool))};
    struct Case {
        const char* what;
        std::function<void()> change;
        // The signals announced, by their position in announcers, with their values.
        std::vector<std::pair<int, QVariant>> announced;
        std::function<bool()> shown;  // the rows show the new value
    };
    const Case cases[] = {
        {"print width typed", [&] { type(printFields.at(0), QStringLiteral("800")); }, {{0, 800}},
         [&] { return global->printImage().width() == 800; }},
        {"print size set elsewhere", [&] { global->setPrintImage(QSize(1650, 900)); }, {{0, 1650}, {1, 900}},
         [&] { return printFields.at(0)->value() == 1650 && printFields.at(1)->value() == 900; }},
        {"interval typed", [&] { type(intervalField, QStringLiteral("25")); }, {{2, 25}},
         [&] { return global->movieInterval() == 25; }},
        {"interval set elsewhere", [&] { global->setMovieInterval(7); }, {{2, 7}}, [&] { return intervalField->value() == 7; }},
        {"type chosen", [&] { kind->setCurrentIndex(jpg); }, {{3, QStringLiteral("jpg")}, {4, jpg}},
         [&] { return global->movieFileExtension() == QStringLiteral("jpg"); }},
        {"a format that cannot be written", [&] { global->setMovieFileExtension(QStringLiteral("frames")); },
         {{3, QStringLiteral("frames")}, {4, -1}},
         [&] { return kind->currentIndex() == -1 && global->movieFileExtension() == QStringLiteral("frames"); }},
        {"frame width typed", [&] { type(sizeFields.at(0), QStringLiteral("640")); }, {{5, 640}},
         [&] { return global->movieImageSize().width() == 640; }},
        {"frame height below 0", [&] { global->setMovieImageSizeY(-3); }, {{6, 0}}, [&] { return sizeFields.at(1)->value() == 0; }},
        {"prefix typed", [&] { type(prefixField, QStringLiteral("q")); }, {{7, QStringLiteral("q")}},
         [&] { return global->movieFilePrefix() == QStringLiteral("q"); }},
        {"DXF warning clicked", [&] { QTest::mouseClick(dxfBox, Qt::LeftButton, {}, QPoint(8, dxfBox->height() / 2)); }, {{8, !dxf}}, [&] { return global->dxfWarning() == !dxf; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const char* signal : announcers) {
            spies.push_back(std::make_unique<QSignalSpy>(global, signal));
            ASSERT_TRUE(spies.back()->isValid()) << signal;
        }
        QSignalSpy changed(global, &didodave::GlobalPlotPageProperties::changed);
        c.change();
        for (std::size_t n = 0; n < spies.size(); ++n) {
            const auto it = std::find_if(c.announced.begin(), c.announced.end(), [n](const auto& a) { return a.first == int(n); });
            if (it == c.announced.end()) {
                EXPECT_EQ(spies[n]->count(), 0) << announcers[n];
            } else {
                ASSERT_EQ(spies[n]->count(), 1) << announcers[n];
                EXPECT_EQ(spies[n]->first().value(0), it->second) << announcers[n];
            }
        }
        EXPECT_EQ(changed.count(), 1);
        EXPECT_TRUE(c.shown());
    }

    global->setPrintImage(print);
    global->setMovieInterval(interval);
    global->setMovieFileExtension(extension);
    global->setMovieImageSize(movie);
    global->setMovieFilePrefix(prefix);
    global->setDXFWarning(dxf);
}

TEST_F(ControlPanel, AClipBoxRowOffersToDeleteTheBox) {
    doubleClickMenu(QStringLiteral("Clip Box"));
    ASSERT_EQ(page->clipBoxes().size(), 1);
    QTreeWidgetItem* boxRow = list()->findItems(QStringLiteral("Clip Box"), Qt::MatchExactly, 2).first();
    QStringList offered;
    fraxotest::answerPopup(
        [&] {
            const QPoint at = list()->visualItemRect(boxRow).center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list()->viewport(), &event);
        },
        [&offered](QMenu& menu) {
            for (QAction* a : menu.actions()) offered << a->text();
            for (QAction* a : menu.actions())
                if (a->text() == QStringLiteral("Delete clip box")) a->trigger();
            menu.close();
        });
    EXPECT_EQ(offered, QStringList{QStringLiteral("Delete clip box")});
    EXPECT_TRUE(page->clipBoxes().isEmpty());
    EXPECT_EQ(rowTexts(list()), (QStringList{QStringLiteral("Legend"), QStringLiteral("Display Settings"),
                                             QStringLiteral("Global Settings")}));
}

// A clip box renamed in its attribute rows keeps its row in the list, under the new name.
TEST_F(ControlPanel, AClipBoxRenamedInItsRowsIsListedUnderItsNewName) {
    doubleClickMenu(QStringLiteral("Clip Box"));
    ASSERT_EQ(page->clipBoxes().size(), 1);
    clickRow(QStringLiteral("Clip Box"));
    AttributeWidget* nameRow = row(QStringLiteral("Name"));
    ASSERT_NE(nameRow, nullptr);
    auto* name = nameRow->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    type(name, QStringLiteral("Stage box"));
    EXPECT_EQ(page->clipBoxes().first()->name(), QStringLiteral("Stage box"));
    EXPECT_EQ(rowTexts(list()), (QStringList{QStringLiteral("Stage box"), QStringLiteral("Legend"),
                                             QStringLiteral("Display Settings"), QStringLiteral("Global Settings")}));
    EXPECT_EQ(list()->currentItem()->text(PlotItemList::TextColumn), QStringLiteral("Stage box"));
}

// Selecting the "Legend" row hands the page's mouse to the legend: a drag inside it moves it and
// Escape puts it back; selecting another row gives the mouse back to the view.
TEST_F(ControlPanel, TheLegendRowHandsThePagesMouseToTheLegendUntilAnotherRowIsChosen) {
    squares();
    didodave::Legend* legend = page->legend();
    legend->setShow(true);
    legend->setPlacement(didodave::Legend::Left);
    legend->setWidth(25);
    page->grabFramebuffer();  // lays the page out, which gives the legend its extent
    const QSize size = page->size();
    const QPoint inside = legend->extent().toPainter(size.height()).center();
    const QPoint across(size.width() / 4, 0);
    const auto dragLeavesTheLegend = [&](const char* when) {
        SCOPED_TRACE(when);
        const QQuaternion turn = page->getView().rotation();
        QTest::mousePress(page, Qt::LeftButton, {}, inside);
        QTest::mouseMove(page, inside + across);
        QTest::mouseRelease(page, Qt::LeftButton, {}, inside + across);
        EXPECT_EQ(legend->placement(), didodave::Legend::Left);
        EXPECT_FALSE(qFuzzyCompare(page->getView().rotation(), turn)) << "the drag turns the view";
    };
    clickRow(QStringLiteral("squares"));
    dragLeavesTheLegend("while an item is chosen");

    clickRow(QStringLiteral("Legend"));
    ASSERT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(legend));
    const QQuaternion unturned = page->getView().rotation();
    saveProject();
    ASSERT_FALSE(module->isModified());
    QTest::mouseMove(page, inside);
    EXPECT_EQ(module->controlPanel()->infoPane()->textDisplay()->lines(), QStringList{QStringLiteral("Left Drag: move")});
    QTest::mousePress(page, Qt::LeftButton, {}, inside);
    QTest::mouseMove(page, inside + across);
    EXPECT_EQ(legend->placement(), didodave::Legend::Floating);
    EXPECT_EQ(legend->x(), across.x() * 100 / size.width());
    QTest::mouseRelease(page, Qt::LeftButton, {}, inside + across);
    EXPECT_EQ(legend->placement(), didodave::Legend::Floating);
    EXPECT_EQ(page->getView().rotation(), unturned) << "the legend's drag leaves the view";
    // A change of the Base page is a change of the project.
    EXPECT_TRUE(module->isModified());
    // A second drag, undone with Escape.
    page->grabFramebuffer();
    const QPoint floating = legend->extent().toPainter(size.height()).center();
    const int x = legend->x(), y = legend->y();
    QTest::mousePress(page, Qt::LeftButton, {}, floating);
    QTest::mouseMove(page, floating + QPoint(0, size.height() / 8));
    EXPECT_NE(legend->y(), y);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(legend->x(), x);
    EXPECT_EQ(legend->y(), y);
    QTest::mouseRelease(page, Qt::LeftButton, {}, floating + QPoint(0, size.height() / 8));

    // Another row takes the mouse back.
    clickRow(QStringLiteral("squares"));
    EXPECT_EQ(page->manipulateTarget()->current(), nullptr);
    legend->setPlacement(didodave::Legend::Left);
    page->grabFramebuffer();
    dragLeavesTheLegend("after another row was chosen");
}

// What a press would do where the pointer rests shows in the main window's status bar, for
// the legend chosen in the control panel as for the other targets of a page.
TEST_F(ControlPanel, TheStatusBarTellsWhatADragOfTheLegendWouldDo) {
    squares();
    didodave::Legend* legend = page->legend();
    legend->setShow(true);
    legend->setPlacement(didodave::Legend::Floating);
    legend->setWidth(30);
    legend->setHeight(30);
    legend->setX(35);
    legend->setY(35);
    clickRow(QStringLiteral("Legend"));
    QStatusBar* status = fraxotest::window().statusBar();
    status->clearMessage();
    // Each point differs from the one before, so that every step moves the pointer.
    const struct {
        const char* where;
        QPoint (*at)(const QRect& box);
        const char* message;
    } cases[] = {
        {"inside", [](const QRect& box) { return box.center() + QPoint(3, 2); }, "Left Drag: move"},
        {"on the right side", [](const QRect& box) { return QPoint(box.right(), box.center().y()); }, "Left Drag: resize"},
        {"inside again", [](const QRect& box) { return box.center(); }, "Left Drag: move"},
        {"on the left side", [](const QRect& box) { return QPoint(box.left(), box.center().y()); }, "Left Drag: resize"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // The legend as the page lays it out now.
        QCoreApplication::processEvents();
        page->grabFramebuffer();
        const QPoint at = c.at(legend->extent().toPainter(page->size().height()));
        QMouseEvent move(QEvent::MouseMove, at, page->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &move);
        EXPECT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(legend));
        EXPECT_EQ(status->currentMessage(), QString::fromLatin1(c.message));
    }
}

// The legend's rows end with one for each cut plane: its box switches the plane's lines in
// the legend, the boxes under it the normal and the dip lines; the switches travel with the
// plane.
TEST_F(ControlPanel, ACutPlanesLegendRowSwitchesItsLinesInTheLegend) {
    squares();
    page->legend()->setShow(true);
    doubleClickMenu(QStringLiteral("Plane"));
    ASSERT_EQ(page->cutPlanes().size(), 1);
    CutPlaneObject* plane = page->cutPlanes().first();
    plane->setNormal(0, kavoro::DVect(0, 0, 1));
    clickRow(QStringLiteral("Legend"));
    AttributeWidget* planeRow = row(QStringLiteral("Plane"));
    ASSERT_NE(planeRow, nullptr);
    auto* caption = planeRow->findChild<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
    auto* normalRow = planeRow->findChild<AttributeWidget*>(QStringLiteral("Normal"));
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(normalRow, nullptr);
    auto* normal = normalRow->findChild<QCheckBox*>();
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(caption->isChecked());
    EXPECT_TRUE(normal->isChecked());
    // What the legend shows, read back from an SVG drawing of the page.
    const QString file = dir.filePath(QStringLiteral("legend.svg"));
    const auto legendText = [this, &file] {
        EXPECT_TRUE(page->writeSVG(QSize(800, 600), file));
        return QString::fromUtf8(fraxotest::readAll(file));
    };
    const QString normalLine = QStringLiteral("Normal: (0.000,0.000,1.000)");
    QString shown = legendText();
    EXPECT_TRUE(shown.contains(normalLine));
    EXPECT_TRUE(shown.contains(QStringLiteral("Dip/DD: 0.000")));
    const auto press = [](QCheckBox* box) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    };
    press(caption);
    EXPECT_FALSE(plane->getCaption());
    shown = legendText();
    EXPECT_FALSE(shown.contains(QStringLiteral("Normal:")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Dip/DD:")));
    EXPECT_TRUE(shown.contains(QStringLiteral("squares"))) << "the item's caption stays";
    press(caption);
    press(normal);
    EXPECT_FALSE(plane->getNormalCaption().on);
    shown = legendText();
    EXPECT_FALSE(shown.contains(QStringLiteral("Normal:")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Dip/DD: 0.000")));
    // A switch set elsewhere shows in its box.
    plane->showNormalCaption(true);
    EXPECT_TRUE(normal->isChecked());
    // Each line has its own font: a larger normal line from its row's size field is drawn
    // larger than the dip line.
    auto* normalSize = normalRow->findChild<QSpinBox*>();
    ASSERT_NE(normalSize, nullptr);
    normalSize->setValue(plane->getDipCaption().size * 2);
    EXPECT_EQ(plane->getNormalCaption().size, plane->getDipCaption().size * 2);
    shown = legendText();
    const auto fontSizeBefore = [&shown](const QString& text) {
        const qsizetype at = shown.indexOf(text);
        const qsizetype attribute = shown.lastIndexOf(QStringLiteral("font-size=\""), at);
        if (at < 0 || attribute < 0) return -1.0;
        const qsizetype start = attribute + 11;
        return shown.mid(start, shown.indexOf(QLatin1Char('"'), start) - start).remove(QStringLiteral("pt")).toDouble();
    };
    EXPECT_GT(fontSizeBefore(normalLine), fontSizeBefore(QStringLiteral("Dip/DD: 0.000")) * 1.5);
    // An inactive cut writes nothing.
    plane->setActive(false);
    EXPECT_FALSE(legendText().contains(QStringLiteral("Dip/DD:")));

    plane->showDipCaption(false);
    plane->setCaption(false);
    didodave::CutPlaneObjectSimple read;
    restorePlane(read, savedPlane(*plane));
    EXPECT_FALSE(read.getCaption());
    EXPECT_EQ(read.getNormalCaption(), plane->getNormalCaption());
    EXPECT_EQ(read.getDipCaption(), plane->getDipCaption());
}

// A selected clip box's rows end with its caption: the switch under "Caption" takes the box's
// lines out of the legend, the "Extent" row only its corners; the legend's rows end with the
// same row for the box, and an inactive box writes nothing.
TEST_F(ControlPanel, AClipBoxsCaptionRowSwitchesItsLinesInTheLegend) {
    squares();
    page->legend()->setShow(true);
    doubleClickMenu(QStringLiteral("Clip Box"));
    ASSERT_EQ(page->clipBoxes().size(), 1);
    didodave::ClipBox* box = page->clipBoxes().first();
    EXPECT_TRUE(box->getCaption());
    box->setBox(kavoro::DVect(0.25, 1, -1), kavoro::DVect(-0.5, 0.75, 2.5));  // corners in any order
    clickRow(QStringLiteral("Clip Box"));
    ASSERT_NE(row(QStringLiteral("Minimum")), nullptr) << "the box's own rows come first";
    AttributeWidget* captionRow = row(QStringLiteral("Caption"));
    ASSERT_NE(captionRow, nullptr);
    auto* caption = captionRow->findChild<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
    auto* titleRow = captionRow->findChild<AttributeWidget*>(QStringLiteral("Title"));
    auto* extentRow = captionRow->findChild<AttributeWidget*>(QStringLiteral("Extent"));
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(titleRow, nullptr);
    ASSERT_NE(extentRow, nullptr);
    auto* extent = extentRow->findChild<QCheckBox*>();
    ASSERT_NE(extent, nullptr);
    EXPECT_TRUE(caption->isChecked());
    EXPECT_TRUE(extent->isChecked());
    box->setName(QStringLiteral("Centre"));

    const QString file = dir.filePath(QStringLiteral("legend.svg"));
    const auto legendText = [this, &file] {
        EXPECT_TRUE(page->writeSVG(QSize(800, 600), file));
        return QString::fromUtf8(fraxotest::readAll(file));
    };
    const QString lower = QStringLiteral("Lower: (-0.5,0.75,-1)");
    const QString upper = QStringLiteral("Upper: (0.25,1,2.5)");
    QString shown = legendText();
    EXPECT_TRUE(shown.contains(QStringLiteral(">Centre<"))) << qPrintable(shown.left(4000));
    EXPECT_TRUE(shown.contains(lower));
    EXPECT_TRUE(shown.contains(upper));
    EXPECT_LT(shown.indexOf(QStringLiteral(">Centre<")), shown.indexOf(lower));
    EXPECT_LT(shown.indexOf(lower), shown.indexOf(upper));
    const auto press = [](QCheckBox* check) {
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Space);
    };
    saveProject();
    ASSERT_FALSE(module->isModified());
    press(caption);
    EXPECT_FALSE(box->getCaption());
    EXPECT_TRUE(module->isModified());
    shown = legendText();
    EXPECT_FALSE(shown.contains(QStringLiteral(">Centre<")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Lower:")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Upper:")));
    EXPECT_TRUE(shown.contains(QStringLiteral("squares"))) << "the item's caption stays";
    press(caption);
    press(extent);
    EXPECT_FALSE(box->getExtentCaption().on);
    shown = legendText();
    EXPECT_TRUE(shown.contains(QStringLiteral(">Centre<")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Lower:")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Upper:")));
    // A look set elsewhere shows in its row.
    LegendText look = box->getExtentCaption();
    look.on = true;
    look.size = 90;
    box->setExtentCaption(look);
    EXPECT_TRUE(extent->isChecked());
    EXPECT_EQ(extentRow->findChild<QSpinBox*>()->value(), 90);

    // The legend's rows end with one for the box, under its name, that switches the same caption.
    clickRow(QStringLiteral("Legend"));
    AttributeWidget* legendRow = row(QStringLiteral("Centre"));
    ASSERT_NE(legendRow, nullptr);
    auto* legendCaption = legendRow->findChild<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(legendCaption, nullptr);
    press(legendCaption);
    EXPECT_FALSE(box->getCaption());
    press(legendCaption);
    EXPECT_TRUE(legendText().contains(upper));
    // An inactive box writes nothing.
    box->setActive(false);
    EXPECT_FALSE(legendText().contains(upper));
}

// The plot tool bar's mode buttons: "Update View" lets a drag turn every page's view,
// "Manipulate" hands every page's events to its manipulation target, a tool's button to that
// page's tool.  One of them is checked at a time, and a page made afterwards starts in it.
TEST_F(ControlPanel, TheModeButtonsSetTheTargetOfEveryPageOldAndNew) {
    auto* bar = fraxotest::window().findChild<QToolBar*>(QStringLiteral("PlotToolBar"));
    ASSERT_NE(bar, nullptr);
    PlotPage* second = module->createPlotPage(0, QString(), false);
    ASSERT_NE(second, nullptr);
    const auto distanceTool = [](PlotPage* p) -> didodave::InteractiveTarget* {
        const auto tools = p->findChildren<didodave::InteractiveTargetDistance*>();
        return tools.size() == 1 ? tools.first() : nullptr;
    };
    struct Mode {
        const char* name;
        QAction* action;
        std::function<didodave::InteractiveTarget*(PlotPage*)> target;
    };
    const Mode modes[] = {
        {"Update View", module->viewModeAction(), [](PlotPage*) { return nullptr; }},
        {"Manipulate", module->manipulateModeAction(), [](PlotPage* p) { return p->manipulateTarget(); }},
        {"Measure Distance", module->tools().at(0)->action(), distanceTool},
        {"Update View", module->viewModeAction(), [](PlotPage*) { return nullptr; }},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        ASSERT_NE(m.action, nullptr);
        EXPECT_EQ(m.action->text(), QString::fromLatin1(m.name));
        EXPECT_FALSE(m.action->icon().isNull());
        QWidget* button = bar->widgetForAction(m.action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(m.action->isChecked());
        EXPECT_EQ(module->modeGroup()->checkedAction(), m.action);
        ASSERT_EQ(PlotModule::plotPageCount(), 2);
        for (PlotPage* p : PlotPage::registry()) {
            if (m.action != module->viewModeAction()) {
                ASSERT_NE(m.target(p), nullptr) << "page " << p->number();
            }
            EXPECT_EQ(p->interactiveTarget(), m.target(p)) << "page " << p->number();
        }
        PlotPage* fresh = module->createPlotPage(0, QString(), false);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->interactiveTarget(), m.target(fresh)) << "a new page";
        delete fresh->dock();
    }
}

// The legend chosen in the list is the current object of the page's manipulation target in
// either mode, but only in manipulate mode does a drag on it move it: in view mode the same drag
// turns the view.
TEST_F(ControlPanel, TheChosenLegendMovesOnlyInManipulateMode) {
    squares();
    didodave::Legend* legend = page->legend();
    legend->setShow(true);
    legend->setPlacement(didodave::Legend::Left);
    legend->setWidth(25);
    page->grabFramebuffer();  // lays the page out, which gives the legend its extent
    const QPoint inside = legend->extent().toPainter(page->height()).center();
    const QPoint across(page->width() / 4, 0);
    const auto drag = [&] {
        QTest::mousePress(page, Qt::LeftButton, {}, inside);
        QTest::mouseMove(page, inside + across);
        QTest::mouseRelease(page, Qt::LeftButton, {}, inside + across);
    };

    module->viewModeAction()->trigger();
    clickRow(QStringLiteral("Legend"));
    EXPECT_EQ(page->manipulateTarget()->current(), static_cast<didodave::InteractiveTarget*>(legend));
    EXPECT_EQ(page->interactiveTarget(), nullptr);
    const QQuaternion before = page->getView().rotation();
    drag();
    EXPECT_EQ(legend->placement(), didodave::Legend::Left);
    EXPECT_FALSE(qFuzzyCompare(page->getView().rotation(), before)) << "the drag turns the view";

    module->manipulateModeAction()->trigger();
    page->getView().setRotation(QQuaternion());
    page->grabFramebuffer();
    drag();
    EXPECT_EQ(legend->placement(), didodave::Legend::Floating);
    EXPECT_EQ(page->getView().rotation(), QQuaternion()) << "the legend's drag leaves the view";
}

}  // namespace controlpanel_test
