// Ranges of plot items and their editor: what a range selects, how it travels through plot
// files, and the range editor opened from the control panel's list on an item of the tests'
// own, edited through its widgets as a user does (menus, element list, attribute fields, OK and
// Cancel), with the preview that replaces the page's items while the range is edited.
#include "guitesting.h"

#include "framework/src/controlpanel.h"
#include "framework/src/displaytargetrange.h"
#include "framework/src/plotmodule.h"
#include "framework/src/rangecontrol.h"
#include "framework/src/rangedialog.h"
#include "zvmainwindow.h"

#include "gravik005_64/attributewidgetbox.h"
#include "gravik005_64/guirangeelement.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/cutplaneobject.h"
#include "plendor005_64/plotitemrange.h"
#include "plendor005_64/range.h"

#include "ostrel005_64/exception.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace rangedialog_test {

using didodave::CutPlaneObject;
using didodave::DVectEdit;
using didodave::GuiRangeElement;
using didodave::GuiRangeElementRegistry;
using didodave::PlotItemList;
using didodave::PlotModule;
using didodave::PlotPage;
using didodave::Range;
using didodave::RangeDialog;
using didodave::ItemRangeElement;
using didodave::RangeList;
using kavoro::DVect;

// Dots on a 5 by 5 grid (x, y = 0, 1, ..., 4, z = 0); it draws the dots its range selects and
// hands all of them to the range preview.
class RangedDots : public didodave::PlotItem {
public:
    explicit RangedDots(QObject* parent = nullptr) : PlotItem(parent) { enableRange(); }
    static constexpr const char* kTypeName = "rangeddots";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    PlotItem* clone(QObject* parent) const override { return new RangedDots(parent); }
    QVariant getRangePlotItemData() const override { return QVariant::fromValue(grid()); }
    int builds = 0;

protected:
    void build(didodave::DisplayItem& display) override {
        ++builds;
        for (const DVect& p : grid())
            if (getRange()->contains(p)) display.addPoint(p, Qt::black);
    }

private:
    static QList<DVect> grid() {
        QList<DVect> points;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) points.append(DVect(x, y, 0.0));
        return points;
    }
};

void registerRangedDots() {
    if (didodave::PlotItemRegistry::global_ == nullptr) new didodave::PlotItemRegistry;
    if (didodave::PlotItemRegistry::global_->find(QString::fromLatin1(RangedDots::kTypeName)) == nullptr)
        didodave::PlotItemRegistry::global_->add(new RangedDots);
}

ItemRangeElement* box(const DVect& lo, const DVect& hi, bool negated = false) {
    ItemRangeElement* e = didodave::ItemRangeElementRegistry::global().create(QStringLiteral("Box"));
    e->attribute(QStringLiteral("Lower Bound"))->setValue(QVariant::fromValue(lo));
    e->attribute(QStringLiteral("Upper Bound"))->setValue(QVariant::fromValue(hi));
    e->setNot(negated);
    return e;
}

ItemRangeElement* sphere(const DVect& c, double r) {
    ItemRangeElement* e = didodave::ItemRangeElementRegistry::global().create(QStringLiteral("Sphere"));
    e->attribute(QStringLiteral("Centre"))->setValue(QVariant::fromValue(c));
    e->attribute(QStringLiteral("Radius"))->setValue(r);
    return e;
}

// Types a value into a number field and finishes the edit with Return, as a user does.
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The centre of a cell of a tree's row.
QPoint cellCentre(QTreeWidget* tree, QTreeWidgetItem* row, int column) {
    const QRect r = tree->visualItemRect(row);
    const int x = tree->header()->sectionViewportPosition(column) + tree->header()->sectionSize(column) / 2;
    return QPoint(x, r.center().y());
}

QTreeWidgetItem* rowNamed(QTreeWidget* tree, int column, const QString& text) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(column) == text) return tree->topLevelItem(i);
    return nullptr;
}

// ---------------------------------------------------------------- the range itself

TEST(RangeModel, SelectsByUnionIntersectionAndNot) {
    const DVect inBoth(0.5, 0.5, 0.5), inBoxOnly(1.9, 1.9, 1.9), outside(5.0, 5.0, 5.0), nan(std::nan(""), 0, 0);
    struct Case {
        const char* what;
        bool unionFlag;
        bool negateBox;
        bool expected[4];  // inBoth, inBoxOnly, outside, nan
    } cases[] = {
        {"intersection", false, false, {true, false, false, false}},
        {"union", true, false, {true, true, false, false}},
        {"intersection with the box negated", false, true, {false, false, false, false}},
        {"union with the box negated", true, true, {true, false, true, true}},
    };
    for (const Case& c : cases) {
        Range range;
        range.addElement(box(DVect(0, 0, 0), DVect(2, 2, 2), c.negateBox));
        range.addElement(sphere(DVect(0, 0, 0), 1.0));
        range.setUnion(c.unionFlag);
        const DVect points[4] = {inBoth, inBoxOnly, outside, nan};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(range.contains(points[i]), c.expected[i]) << c.what << ", point " << i;
    }
    // An empty range selects everything; a box selects its faces.
    Range empty;
    EXPECT_TRUE(empty.contains(outside));
    Range faces;
    faces.addElement(box(DVect(0, 0, 0), DVect(1, 1, 1)));
    EXPECT_TRUE(faces.contains(DVect(1, 1, 0)));
    EXPECT_FALSE(faces.contains(DVect(1, 1, 1.0000001)));
}

TEST(RangeModel, SaveRestoreKeepsEverythingAndDamageChangesNothing) {
    Range range;
    range.setName(QStringLiteral("near"));
    range.setUnion(true);
    range.addElement(box(DVect(-1, -2, -3), DVect(1, 2, 3), true));
    range.addElement(sphere(DVect(4, 5, 6), 2.5));
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        range.save(out);
    }
    Range copy;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        copy.restore(in);
    }
    EXPECT_EQ(copy.getName(), QStringLiteral("near"));
    EXPECT_TRUE(copy.getUnion());
    ASSERT_EQ(copy.getNumberOfElements(), 2);
    EXPECT_TRUE(copy.getElement(0)->isNot());
    EXPECT_EQ(copy.getElement(0)->attribute(QStringLiteral("Upper Bound"))->toDVect(), DVect(1, 2, 3));
    EXPECT_EQ(copy.getElement(1)->getName(), QStringLiteral("Sphere"));
    EXPECT_DOUBLE_EQ(copy.getElement(1)->attribute(QStringLiteral("Radius"))->toDouble(), 2.5);

    // Cut short anywhere, the read throws and the range keeps what it held.
    for (qsizetype cut : {qsizetype(10), bytes.size() / 2, bytes.size() - 4}) {
        QByteArray shortBytes = bytes.left(cut);
        QBuffer buffer(&shortBytes);
        buffer.open(QIODevice::ReadOnly);
        QDataStream in(&buffer);
        EXPECT_THROW(copy.restore(in), kavoro::Exception) << "cut at " << cut;
        EXPECT_EQ(copy.getNumberOfElements(), 2);
        EXPECT_EQ(copy.getName(), QStringLiteral("near"));
    }
}

TEST(RangeModel, NamedRangesRefuseRecursion) {
    fraxotest::window();  // its plot module keeps the named ranges
    RangeList* list = RangeList::global_;
    ASSERT_NE(list, nullptr);
    // a refers to b; b saved to refer to a would close a loop; a referring to itself too.
    Range a;
    a.setName(QStringLiteral("loopA"));
    a.addElement(QStringLiteral("Project Range"), QStringLiteral("loopB"));
    EXPECT_FALSE(a.recursionCheck());
    list->add(a);
    Range b;
    b.setName(QStringLiteral("loopB"));
    b.addElement(QStringLiteral("Project Range"), QStringLiteral("loopA"));
    EXPECT_TRUE(b.recursionCheck());
    EXPECT_THROW(list->add(b), kavoro::Exception);
    EXPECT_EQ(list->findRangeWithName(QStringLiteral("loopB")), nullptr);
    Range self;
    self.setName(QStringLiteral("self"));
    self.addElement(QStringLiteral("Project Range"), QStringLiteral("self"));
    EXPECT_TRUE(self.recursionCheck());
    // A "Project Range" element selects what the named range selects.
    Range named;
    named.setName(QStringLiteral("unitBox"));
    named.addElement(box(DVect(0, 0, 0), DVect(1, 1, 1)));
    list->add(named);
    Range user;
    user.addElement(QStringLiteral("Project Range"), QStringLiteral("unitBox"));
    EXPECT_TRUE(user.contains(DVect(0.5, 0.5, 0.5)));
    EXPECT_FALSE(user.contains(DVect(2, 0.5, 0.5)));
}

TEST(GuiRangeElementRegistryTest, GenericEditorUnlessRegistered) {
    fraxotest::window();
    GuiRangeElementRegistry* program = GuiRangeElementRegistry::global_;
    ASSERT_NE(program, nullptr);  // the main window made it
    {
        GuiRangeElementRegistry registry;
        EXPECT_EQ(registry.createGuiRangeElement(nullptr, &registry), nullptr);
        EXPECT_EQ(registry.find(QStringLiteral("Box")), nullptr);
        std::unique_ptr<ItemRangeElement> element(box(DVect(0, 0, 0), DVect(1, 1, 1)));
        GuiRangeElement* generic = registry.createGuiRangeElement(element.get(), &registry);
        ASSERT_NE(generic, nullptr);
        EXPECT_EQ(generic->element(), element.get());
        EXPECT_EQ(generic->parent(), &registry);
        auto* first = new GuiRangeElement(nullptr);
        auto* second = new GuiRangeElement(nullptr);
        registry.registerElement(first, QStringLiteral("Box"));
        registry.registerElement(second, QStringLiteral("Box"));
        EXPECT_EQ(registry.find(QStringLiteral("Box")), second);
        EXPECT_EQ(first->parent(), &registry);
        EXPECT_EQ(second->parent(), &registry);
    }
    GuiRangeElementRegistry::global_ = program;
}

// ---------------------------------------------------------------- the editor

class RangeEditor : public ::testing::Test {
protected:
    void SetUp() override {
        registerRangedDots();
        module = fraxotest::window().plotModule();
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->controlPanel(), nullptr);
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        module->clearModule();
        fraxotest::dialogs().clear();
        page = module->basePage();
        page->setActive();
        item = static_cast<RangedDots*>(
            module->addPlotItem(didodave::PlotItemRegistry::global_->find(QString::fromLatin1(RangedDots::kTypeName)), 0));
        ASSERT_NE(item, nullptr);
        // The view the tests measure in, set after the first item fitted the view to itself.
        page->getView().setCentre(DVect(2.0, 2.0, 0.0));
        page->getView().setRadius(1.0);
        page->getView().setRotation(QQuaternion());
        item->regenerateIfNeeded();
        ASSERT_EQ(item->displayItem().points().vertexCount(), 25);
    }
    void TearDown() override {
        if (RangeDialog* d = module->rangeDialog()) delete d;
        module->clearModule();
        QCoreApplication::processEvents();
        QDir::setCurrent(previous);
    }

    // Opens the editor as the user does: the item's row in the control panel's list, its
    // context menu, "Edit range".
    RangeDialog* openFromList() {
        PlotItemList* list = module->controlPanel()->itemPane()->listOf(page);
        if (list == nullptr) return nullptr;
        list->rebuild();
        QTreeWidgetItem* row = list->topLevelItem(0);
        if (row == nullptr) return nullptr;
        QStringList offered;
        const QPoint at = list->visualItemRect(row).center();
        fraxotest::answerPopup(
            [&] {
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
                QApplication::sendEvent(list->viewport(), &event);
            },
            [&offered](QMenu& menu) {
                for (QAction* a : menu.actions()) offered << a->text();
                for (QAction* a : menu.actions())
                    if (a->text() == QStringLiteral("Edit range")) a->trigger();
                menu.close();
            });
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Deactivate plot item"), QStringLiteral("Edit range"),
                                        QStringLiteral("Delete plot item")}));
        return module->rangeDialog();
    }

    // Adds an element of that kind from the "Elements" tab by a click on its icon.
    void addFromMenu(RangeDialog* dialog, const QString& kind) {
        auto* menu = dialog->elementMenu();
        dialog->tabs()->setCurrentWidget(menu);
        QTreeWidgetItem* row = rowNamed(menu, 1, kind);
        ASSERT_NE(row, nullptr) << kind.toStdString();
        // Laid out before the click.
        ASSERT_TRUE(fraxotest::waitFor([menu] { return menu->isVisible() && menu->viewport()->height() > 0; }, 5000));
        menu->scrollToItem(row);  // as the user scrolls a short list to the row
        ASSERT_TRUE(fraxotest::waitFor(
            [menu, row] { return menu->viewport()->rect().contains(menu->visualItemRect(row).center()); }, 5000));
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, cellCentre(menu, row, 0));
        QCoreApplication::processEvents();  // the posted initialisation selects the new element
    }

    // The vector field of the selected element's attribute row titled title.
    DVectEdit* vectorField(RangeDialog* dialog, const QString& title) {
        for (auto* row : dialog->attributes()->box()->content()->findChildren<didodave::AttributeWidget*>())
            if (row->title() == title) return row->findChild<DVectEdit*>();
        return nullptr;
    }

    int drawnDots() {
        item->regenerateIfNeeded();
        return item->displayItem().points().vertexCount();
    }

    QTemporaryDir dir;
    QString previous;
    PlotModule* module = nullptr;
    PlotPage* page = nullptr;
    RangedDots* item = nullptr;
};

TEST_F(RangeEditor, OpensFromTheListWithPreviewOverTheControlPanel) {
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(module->controlPanel()->topWidget(), dialog);
    EXPECT_TRUE(module->controlPanel()->itemPane()->isHidden());
    EXPECT_EQ(page->displayTarget(), dialog->displayTarget());
    EXPECT_TRUE(page->displayTargetActive());
    EXPECT_EQ(dialog->tabs()->tabText(0), QStringLiteral("Attributes"));
    EXPECT_EQ(dialog->tabs()->currentWidget(), dialog->elementMenu());
    EXPECT_EQ(dialog->control()->modeLabel()->text(), QStringLiteral("Intersection of:"));
    EXPECT_FALSE(dialog->defaultButton()->isEnabled());
    EXPECT_FALSE(dialog->resetButton()->isEnabled());
    EXPECT_NE(rowNamed(dialog->elementMenu(), 1, QStringLiteral("Box")), nullptr);
    EXPECT_NE(rowNamed(dialog->elementMenu(), 1, QStringLiteral("Sphere")), nullptr);
    // A second request replaces the first editor; it shows even when the user had brought the
    // set-up page's tab in front of the panel.
    if (auto* setup = fraxotest::window().findChild<QDockWidget*>(QStringLiteral("modelSetupDock"))) setup->raise();
    QPointer<RangeDialog> first(dialog);
    RangeDialog* second = openFromList();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(module->controlPanel()->topWidget(), second);
    EXPECT_TRUE(fraxotest::waitFor([second] { return second->isVisible(); }, 5000));
    // Closing it brings the list back and takes the preview off the page.
    QTest::mouseClick(second->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module->rangeDialog(), nullptr);
    EXPECT_FALSE(module->controlPanel()->itemPane()->isHidden());
    EXPECT_EQ(page->displayTarget(), nullptr);
}

// Each page keeps its own editor over the panel: another page brought forward shows its own
// plot items, the first page's editor comes back with that page, and a page that goes takes its
// editor with it.
TEST_F(RangeEditor, EachPageKeepsItsOwnEditorOverThePanel) {
    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    QPointer<RangeDialog> dialog(openFromList());
    ASSERT_FALSE(dialog.isNull());
    PlotPage* other = module->createPlotPage(0, QString(), false);
    ASSERT_NE(other, nullptr);
    other->setActive();
    EXPECT_EQ(panel->topWidget(), nullptr);
    EXPECT_FALSE(panel->itemPane()->isHidden());
    EXPECT_FALSE(dialog->isVisibleTo(panel));
    EXPECT_EQ(panel->topWidget(page), dialog.data());
    // The first page's editor, still open, comes back with its page.
    page->setActive();
    EXPECT_EQ(panel->topWidget(), dialog.data());
    EXPECT_TRUE(panel->itemPane()->isHidden());
    EXPECT_TRUE(dialog->isVisibleTo(panel));

    // An editor of the other page leaves the first page's open, and goes with its page.
    auto* item2 = static_cast<RangedDots*>(didodave::PlotItemRegistry::global_->find(QString::fromLatin1(RangedDots::kTypeName))
                                               ->safeClone(nullptr));
    other->addPlotItem(item2);
    other->setActive();
    module->editPlotItemRange(item2);
    QPointer<RangeDialog> second(module->rangeDialog());
    ASSERT_FALSE(second.isNull());
    ASSERT_NE(second.data(), dialog.data());
    EXPECT_FALSE(dialog.isNull());
    EXPECT_EQ(panel->topWidget(), second.data());
    page->setActive();
    EXPECT_EQ(panel->topWidget(), dialog.data());
    module->destroyPlotPage(other);
    // The page's dock goes, then the page's editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(dialog.isNull());
    EXPECT_EQ(panel->topWidget(), dialog.data());
    EXPECT_TRUE(panel->itemPane()->isHidden());
    delete dialog.data();
    EXPECT_FALSE(panel->itemPane()->isHidden());
}

TEST_F(RangeEditor, TheListsFunnelOpensTheEditorAndShowsWhetherTheRangeHoldsElements) {
    PlotItemList* list = module->controlPanel()->itemPane()->listOf(page);
    ASSERT_NE(list, nullptr);
    QCoreApplication::processEvents();
    QTreeWidgetItem* row = list->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    const auto funnel = [row] {
        return row->icon(PlotItemList::RangeColumn).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(funnel(), fraxotest::resourcePicture(":/Icons/range_normal_16x16.png"));
    // A click on the funnel opens the item's range editor.
    const QRect cell = list->visualRect(list->indexFromItem(row, PlotItemList::RangeColumn));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    RangeDialog* dialog = module->rangeDialog();
    ASSERT_NE(dialog, nullptr);
    // An element in the range fills the funnel; taking it away empties it again.
    addFromMenu(dialog, QStringLiteral("Box"));
    ASSERT_EQ(item->getRange()->getNumberOfElements(), 1);
    EXPECT_EQ(funnel(), fraxotest::resourcePicture(":/Icons/range_on.png"));
    item->getRange()->clearElements();
    EXPECT_EQ(funnel(), fraxotest::resourcePicture(":/Icons/range_normal_16x16.png"));
}

TEST_F(RangeEditor, BoxEditedThroughItsFieldsAndAcceptedRestrictsTheItem) {
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy regenerations(dialog, &RangeDialog::regenerateRequired);
    const int buildsBefore = item->builds;
    addFromMenu(dialog, QStringLiteral("Box"));
    Range* range = item->getRange();
    ASSERT_EQ(range->getNumberOfElements(), 1);
    // The new element is selected, its rows shown, and defaults from the view filled in: the
    // view shows one unit around (2, 2, 0).
    EXPECT_EQ(dialog->tabs()->currentIndex(), 0);
    EXPECT_TRUE(dialog->defaultButton()->isEnabled());
    EXPECT_TRUE(dialog->resetButton()->isEnabled());
    ItemRangeElement* element = range->getElement(0);
    EXPECT_EQ(element->attribute(QStringLiteral("Lower Bound"))->toDVect(), DVect(1, 1, -1));
    EXPECT_EQ(element->attribute(QStringLiteral("Upper Bound"))->toDVect(), DVect(3, 3, 1));
    // The preview shows the 9 dots of the box while the item is left alone.
    auto* preview = static_cast<didodave::DisplayTargetRange*>(dialog->displayTarget());
    preview->plotItem()->regenerateIfNeeded();
    EXPECT_EQ(preview->plotItem()->selectedCount(), 9);
    EXPECT_EQ(regenerations.count(), 0);
    // Hovering over the view's centre, the dot at (2, 2, 0), names that selected dot.
    page->legend()->setShow(false);  // the view takes the whole page
    const QPoint middle(page->width() / 2, page->height() / 2);
    const QStringList hover = page->hoverLines(middle);
    ASSERT_EQ(hover.size(), 1);
    EXPECT_EQ(hover[0], QStringLiteral("Selected object at (2, 2, 0)"));
    EXPECT_EQ(item->builds, buildsBefore);

    // The user narrows the box to x in [1, 2] by typing the upper x.
    DVectEdit* upper = vectorField(dialog, QStringLiteral("Upper Bound"));
    ASSERT_NE(upper, nullptr);
    typeInto(upper->field(0), QStringLiteral("2"));
    EXPECT_EQ(element->attribute(QStringLiteral("Upper Bound"))->toDVect(), DVect(2, 3, 1));
    preview->plotItem()->regenerateIfNeeded();
    EXPECT_EQ(preview->plotItem()->selectedCount(), 6);
    // Text that is no number changes nothing.
    typeInto(upper->field(1), QStringLiteral("abc"));
    EXPECT_EQ(element->attribute(QStringLiteral("Upper Bound"))->toDVect(), DVect(2, 3, 1));

    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(regenerations.count(), 1);  // once, on OK, since the preview was shown
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module->rangeDialog(), nullptr);
    ASSERT_EQ(range->getNumberOfElements(), 1);
    EXPECT_EQ(drawnDots(), 6);
}

// The preview's outline of a box is an editing aid: a wedge that cuts away a quarter of the page
// leaves it whole (the dots the wedge takes away go), as it is on a page without a cut.
TEST_F(RangeEditor, TheBoxOutlineOfThePreviewIsNotCutByAWedge) {
    item->getRange()->addElement(box(DVect(1, 1, -1), DVect(3, 3, 1)));
    item->requestRegeneration();
    page->legend()->setShow(false);  // the view takes the whole page
    page->getView().setRadius(2.0);
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(page->displayTargetActive());
    // The outline's green pixels on the page.
    const auto outlinePixels = [this] {
        const QImage image = page->grabFramebuffer();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                if (c.green() > 100 && c.red() < 60 && c.blue() < 60) ++count;
            }
        return count;
    };
    const int whole = outlinePixels();
    ASSERT_GT(whole, 100);
    // A wedge through the box's middle that keeps all but the quarter x > 2, y > 2.
    CutPlaneObject* wedge = module->addCutPlane(didodave::CutPlaneRegistry::global_->find(QStringLiteral("Wedge")));
    ASSERT_NE(wedge, nullptr);
    wedge->setOrigin(DVect(2, 2, 0));
    page->setCurrentInteractiveTarget(nullptr);
    EXPECT_GE(outlinePixels(), whole - whole / 50) << "the outline is cut";
    page->removeCutPlane(wedge);
}

TEST_F(RangeEditor, CancelPutsTheRangeBack) {
    item->getRange()->addElement(box(DVect(0, 0, -1), DVect(4, 0, 1)));
    item->requestRegeneration();
    ASSERT_EQ(drawnDots(), 5);
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    // Without the preview every change regenerates the item at once.
    dialog->rangeSpecificAction()->trigger();
    EXPECT_FALSE(page->displayTargetActive());
    addFromMenu(dialog, QStringLiteral("Sphere"));
    ASSERT_EQ(item->getRange()->getNumberOfElements(), 2);
    // The union button switches the mode.
    QTest::mouseClick(dialog->control()->modeButton(), Qt::LeftButton);
    EXPECT_TRUE(item->getRange()->getUnion());
    EXPECT_EQ(dialog->control()->modeLabel()->text(), QStringLiteral("Union of:"));
    EXPECT_NE(drawnDots(), 5);

    QSignalSpy regenerations(dialog, &RangeDialog::regenerateRequired);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(regenerations.count(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(item->getRange()->getUnion());
    ASSERT_EQ(item->getRange()->getNumberOfElements(), 1);
    EXPECT_EQ(item->getRange()->getElement(0)->getName(), QStringLiteral("Box"));
    EXPECT_EQ(drawnDots(), 5);
}

TEST_F(RangeEditor, ElementListNegatesDeletesAndResetRestoresTheElement) {
    item->getRange()->addElement(box(DVect(0, 0, -1), DVect(1, 1, 1)));
    item->getRange()->addElement(sphere(DVect(4, 4, 0), 0.5));
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->control()->elementList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    ItemRangeElement* first = item->getRange()->getElement(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, list->topLevelItem(0), 0));
    EXPECT_TRUE(first->isNot());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, list->topLevelItem(0), 0));
    EXPECT_FALSE(first->isNot());

    // Selecting the box shows its rows; an edit then "Reset" puts its settings back.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, list->topLevelItem(0), 2));
    ASSERT_NE(dialog->elementEditor(), nullptr);
    EXPECT_EQ(dialog->elementEditor()->element(), first);
    DVectEdit* lower = vectorField(dialog, QStringLiteral("Lower Bound"));
    ASSERT_NE(lower, nullptr);
    typeInto(lower->field(2), QStringLiteral("0.5"));
    EXPECT_EQ(first->attribute(QStringLiteral("Lower Bound"))->toDVect(), DVect(0, 0, 0.5));
    QTest::mouseClick(dialog->resetButton(), Qt::LeftButton);
    EXPECT_EQ(first->attribute(QStringLiteral("Lower Bound"))->toDVect(), DVect(0, 0, -1));
    // The fresh rows show the restored value.
    EXPECT_EQ(vectorField(dialog, QStringLiteral("Lower Bound"))->value(), DVect(0, 0, -1));

    // The delete column removes that row's element; its editor goes with it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellCentre(list, list->topLevelItem(0), 1));
    QCoreApplication::processEvents();
    ASSERT_EQ(item->getRange()->getNumberOfElements(), 1);
    EXPECT_EQ(item->getRange()->getElement(0)->getName(), QStringLiteral("Sphere"));
    EXPECT_EQ(dialog->elementEditor(), nullptr);
    EXPECT_FALSE(dialog->resetButton()->isEnabled());
    // A single click on a menu's name column adds nothing.
    QTreeWidgetItem* boxRow = rowNamed(dialog->elementMenu(), 1, QStringLiteral("Box"));
    QTest::mouseClick(dialog->elementMenu()->viewport(), Qt::LeftButton, {}, cellCentre(dialog->elementMenu(), boxRow, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(item->getRange()->getNumberOfElements(), 1);
}

TEST_F(RangeEditor, NamedRangesAreSavedCopiedAndRecursionIsRefused) {
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    addFromMenu(dialog, QStringLiteral("Box"));
    // "Save Project Range" with no name does nothing.
    QTest::mouseClick(dialog->control()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(RangeList::global_->findRangeWithName(QString()), nullptr);
    typeInto(dialog->control()->nameEdit(), QStringLiteral("middle"));
    EXPECT_EQ(item->getRange()->getName(), QStringLiteral("middle"));
    QTest::mouseClick(dialog->control()->saveButton(), Qt::LeftButton);
    ASSERT_NE(RangeList::global_->findRangeWithName(QStringLiteral("middle")), nullptr);
    QCoreApplication::processEvents();  // the menus learn of it through the event loop
    EXPECT_NE(rowNamed(dialog->listMenu(), 1, QStringLiteral("middle")), nullptr);
    QTreeWidgetItem* namedRow = rowNamed(dialog->elementMenu(), 1, QStringLiteral("middle"));
    ASSERT_NE(namedRow, nullptr);
    EXPECT_EQ(namedRow->type(), int(didodave::GuiRangeElementMenu::NamedRow));

    // Adding the range to itself as a "Project Range" element: OK refuses with the message.
    dialog->elementMenu()->scrollToItem(namedRow);
    QTest::mouseClick(dialog->elementMenu()->viewport(), Qt::LeftButton, {},
                      cellCentre(dialog->elementMenu(), namedRow, 0));
    QCoreApplication::processEvents();
    ASSERT_EQ(item->getRange()->getNumberOfElements(), 2);
    EXPECT_EQ(item->getRange()->getElement(1)->getName(), QStringLiteral("Project Range"));
    fraxotest::dialogs().clear();
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked()[0].text, didodave::rangeRecursionMessage());
    EXPECT_EQ(module->rangeDialog(), dialog);  // still open
    // Saving it as the named range is refused the same way and the stored copy is unchanged.
    QTest::mouseClick(dialog->control()->saveButton(), Qt::LeftButton);
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 2u);
    EXPECT_EQ(fraxotest::dialogs().asked()[1].text, didodave::rangeRecursionMessage());
    EXPECT_EQ(RangeList::global_->findRangeWithName(QStringLiteral("middle"))->getNumberOfElements(), 1);

    // "Named" copies the stored range back in, with its name; the editor lets go of the
    // replaced elements.
    QTreeWidgetItem* listRow = rowNamed(dialog->listMenu(), 1, QStringLiteral("middle"));
    ASSERT_NE(listRow, nullptr);
    dialog->tabs()->setCurrentWidget(dialog->listMenu());
    ASSERT_TRUE(fraxotest::waitFor(
        [&] {
            return dialog->listMenu()->isVisible() &&
                   dialog->listMenu()->viewport()->rect().contains(dialog->listMenu()->visualItemRect(listRow).center());
        },
        5000));
    QSignalSpy chosen(dialog->listMenu(), &didodave::GuiRangeListMenu::selected);
    // A double click is a click followed by the second press that the view reports as double.
    const QPoint nameCell = cellCentre(dialog->listMenu(), listRow, 1);
    QTest::mouseClick(dialog->listMenu()->viewport(), Qt::LeftButton, {}, nameCell);
    EXPECT_EQ(chosen.count(), 0);  // a single click on the name chooses nothing
    QTest::mouseDClick(dialog->listMenu()->viewport(), Qt::LeftButton, {}, nameCell);
    ASSERT_EQ(chosen.count(), 1);
    ASSERT_EQ(item->getRange()->getNumberOfElements(), 1);
    EXPECT_EQ(item->getRange()->getElement(0)->getName(), QStringLiteral("Box"));
    EXPECT_EQ(dialog->elementEditor(), nullptr);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module->rangeDialog(), nullptr);
    EXPECT_EQ(drawnDots(), 9);
}

TEST_F(RangeEditor, RangeTravelsWithTheItemThroughAPlotFile) {
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    addFromMenu(dialog, QStringLiteral("Sphere"));
    typeInto(dialog->control()->nameEdit(), QStringLiteral("ball"));
    QTest::mouseClick(dialog->control()->modeButton(), Qt::LeftButton);
    item->getRange()->getElement(0)->setNot(true);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int shown = drawnDots();
    ASSERT_LT(shown, 25);

    PlotPage* other = module->createPlotPage(2, QDir(dir.path()).filePath(QStringLiteral("ranged.plt")), false);
    ASSERT_NE(other, nullptr);
    other->copyFrom(*page);
    ASSERT_TRUE(other->writePlotFile(other->fileName()));
    PlotPage* reread = module->createPlotPage(3, QDir(dir.path()).filePath(QStringLiteral("reread.plt")), false);
    ASSERT_NE(reread, nullptr);
    ASSERT_TRUE(reread->readPlotFile(other->fileName()));
    ASSERT_EQ(reread->plotItems().size(), 1);
    auto* restored = reread->plotItems().first();
    ASSERT_TRUE(restored->usesRange());
    const Range* range = restored->getRange();
    EXPECT_EQ(range->getName(), QStringLiteral("ball"));
    EXPECT_TRUE(range->getUnion());
    ASSERT_EQ(range->getNumberOfElements(), 1);
    EXPECT_TRUE(range->getElement(0)->isNot());
    restored->regenerateIfNeeded();
    EXPECT_EQ(restored->displayItem().points().vertexCount(), shown);
}

TEST_F(RangeEditor, PreviewSwitchedOffAfterAChangeRegeneratesTheItem) {
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy regenerations(dialog, &RangeDialog::regenerateRequired);
    QSignalSpy renders(dialog, &RangeDialog::renderRequired);
    dialog->rangeSpecificAction()->trigger();  // off, nothing changed yet
    EXPECT_EQ(regenerations.count(), 0);
    EXPECT_EQ(renders.count(), 1);
    dialog->rangeSpecificAction()->trigger();  // on again
    addFromMenu(dialog, QStringLiteral("Box"));
    EXPECT_EQ(regenerations.count(), 0);
    dialog->rangeSpecificAction()->trigger();  // off after a change
    EXPECT_EQ(regenerations.count(), 1);
    EXPECT_EQ(drawnDots(), 9);
}

TEST_F(RangeEditor, RemovingTheItemWhileEditingClosesTheEditor) {
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    addFromMenu(dialog, QStringLiteral("Box"));
    page->removePlotItem(item);
    item = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module->rangeDialog(), nullptr);
    EXPECT_EQ(page->displayTarget(), nullptr);
    EXPECT_FALSE(module->controlPanel()->itemPane()->isHidden());
}

// The editor with an element's rows is taller than the room the panel has beside the panes
// below it: it scrolls inside the panel, and the window keeps its size on the screen rather
// than growing to the editor's height.
TEST_F(RangeEditor, TheEditorScrollsAndTheWindowKeepsItsSizeOnTheScreen) {
    QWidget& w = fraxotest::window();
    ASSERT_NE(w.screen(), nullptr);
    const QRect available = w.screen()->availableGeometry();
    w.showNormal();
    const QSize asked(std::min(1200, available.width()), available.height() * 3 / 4);
    w.setGeometry(QRect(available.topLeft(), asked));
    ASSERT_TRUE(fraxotest::waitFor([&] { return available.contains(w.frameGeometry()) && w.size() == asked; }, 5000));
    const QSize before = w.frameGeometry().size();

    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    addFromMenu(dialog, QStringLiteral("Box"));
    dialog->tabs()->setCurrentIndex(0);  // the box's rows
    // The editor has been laid out in its area, which scrolls it.
    auto* editorArea = module->controlPanel()->findChild<QScrollArea*>(QStringLiteral("topWidgetArea"));
    ASSERT_NE(editorArea, nullptr);
    ASSERT_TRUE(fraxotest::waitFor([&] { return editorArea->verticalScrollBar()->maximum() > 0; }, 5000));
    const QRect frame = w.frameGeometry();
    EXPECT_TRUE(available.contains(frame));
    EXPECT_EQ(frame.size(), before) << "window " << frame.width() << "x" << frame.height() << ", before "
                                    << before.width() << "x" << before.height();
    // What does not fit is reached by the scroll bar of the area around the editor.
    auto* area = module->controlPanel()->findChild<QScrollArea*>(QStringLiteral("topWidgetArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->widget(), dialog);
    ASSERT_GT(dialog->minimumSizeHint().height(), area->viewport()->height());
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // The editor gone, the plot-items pane is back in the panel and the area is gone too (the
    // editor goes at the first pass of deferred deletions, its area at the next).
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(module->controlPanel()->topWidget(), nullptr);
    EXPECT_EQ(module->controlPanel()->findChild<QScrollArea*>(QStringLiteral("topWidgetArea")), nullptr);
    EXPECT_FALSE(module->controlPanel()->itemPane()->isHidden());
}

TEST_F(RangeEditor, ScreenshotOfTheEditorWithItsPreview) {
    RangeDialog* dialog = openFromList();
    ASSERT_NE(dialog, nullptr);
    addFromMenu(dialog, QStringLiteral("Box"));
    typeInto(vectorField(dialog, QStringLiteral("Upper Bound"))->field(0), QStringLiteral("2"));
    typeInto(dialog->control()->nameEdit(), QStringLiteral("middle band"));
    page->getView().setCentre(DVect(2.0, 2.0, 0.0));
    page->getView().setRadius(3.0);
    QWidget* window = &fraxotest::window();
    window->resize(1400, 900);
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    EXPECT_TRUE(fraxotest::shoot(window, folder, QStringLiteral("range_dialog_with_preview")));
    EXPECT_TRUE(fraxotest::shoot(dialog, folder, QStringLiteral("range_dialog")));
}

}  // namespace rangedialog_test

int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }
