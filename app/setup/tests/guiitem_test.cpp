// The table-editor base on real tables: which selections count as rows, deletion and cloning
// from the bottom up, refresh and the unit flag.
#include "setuptesting.h"

#include "editpumpingscheduleitem.h"
#include "pumpingscheduleitems.h"

#include "modeldata/modeldata.h"

#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace guiitem_test {

using namespace voduzavavedur;

// A rows table of n rows whose pump times are 1, 2, ... n.
struct RowsTable {
    // Each pump time is one more than its row index, so the times left after an operation tell
    // which rows were touched: row 2 holds 3.
    explicit RowsTable(int n) : item(true, &model, false, nullptr) {
        for (int i = 1; i <= n; ++i) {
            InjectionRate row;
            row.finishTime = i;
            item.rows.push_back(row);
        }
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        item.setView(&view);
        item.populate();
    }
    std::vector<double> pumpTimes() const {
        std::vector<double> out;
        for (const auto& r : item.rows) out.push_back(r.finishTime);
        return out;
    }
    // Spans columns 0 to 8 so that the range counts as whole rows. The Select flag adds to the
    // present selection, so successive calls leave separate ranges in the order they were made.
    void selectRows(int top, int bottom) {
        view.selectionModel()->select(QItemSelection(view.model()->index(top, 0), view.model()->index(bottom, 8)),
                                      QItemSelectionModel::Select);
    }
    // Members are built in this order and destroyed in reverse: the model and view exist before
    // the item that is given their addresses, and outlive it.
    ModelData model;
    QTableView view;
    PumpingScheduleItems item;
};

TEST(GuiItem, WholeRowRangesCountInRangeOrder) {
    RowsTable t(7);
    t.selectRows(5, 6);
    t.selectRows(2, 2);
    // The rows come back range by range, not sorted, so a caller that removes by index has to
    // order them first.
    EXPECT_EQ(t.item.selectedRows(), (QList<int>{5, 6, 2}));

    QSignalSpy changed(&t.item, &PumpingScheduleItems::changed);
    t.item.deleteSelectedRows();
    // Rows 5, 6 and 2 held 6, 7 and 3. Removing in the returned order would go wrong: once row 5
    // is gone only six rows remain, and index 6 is past the end.
    EXPECT_EQ(t.pumpTimes(), (std::vector<double>{1, 2, 4, 5}));
    EXPECT_EQ(t.view.model()->rowCount(), 4);
    EXPECT_EQ(setuptest::cellText(&t.view, 2, 0), QStringLiteral("4.000"));
    // One signal covers the whole operation, not one for each of the three rows.
    EXPECT_EQ(changed.count(), 1);
}

TEST(GuiItem, CellSelectionOrNoSelectionSelectsNoRowAndChangesNothing) {
    RowsTable t(5);
    QSignalSpy changed(&t.item, &PumpingScheduleItems::changed);
    t.item.deleteSelectedRows();
    t.item.cloneSelectedRows();
    // Covers rows 1 to 3 but only columns 0 to 2, so no row is selected over its full width.
    t.view.selectionModel()->select(QItemSelection(t.view.model()->index(1, 0), t.view.model()->index(3, 2)),
                                    QItemSelectionModel::Select);
    EXPECT_TRUE(t.item.selectedRows().isEmpty());
    t.item.deleteSelectedRows();
    t.item.cloneSelectedRows();
    EXPECT_EQ(t.pumpTimes(), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(changed.count(), 0);
}

TEST(GuiItem, DeletesExactlyTheClickedRows) {
    RowsTable t(5);
    setuptest::showAndWait(&t.view);
    setuptest::clickRow(&t.view, 1);
    // The last argument keeps row 1 selected while row 3 is added, which leaves a gap at row 2
    // that must survive.
    setuptest::clickRow(&t.view, 3, true);
    t.item.deleteSelectedRows();
    EXPECT_EQ(t.pumpTimes(), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(setuptest::cellText(&t.view, 1, 0), QStringLiteral("3.000"));
}

TEST(GuiItem, OrderedClonesGoToTheEndFromTheBottomUp) {
    RowsTable t(4);
    t.selectRows(1, 1);
    t.selectRows(3, 3);
    t.item.cloneSelectedRows();
    // Rows 1 and 3 hold 2 and 4. The lower row is copied first, so 4 is appended before 2.
    EXPECT_EQ(t.pumpTimes(), (std::vector<double>{1, 2, 3, 4, 4, 2}));
    EXPECT_EQ(t.view.model()->rowCount(), 6);
}

TEST(GuiItem, NamedClonesGetTheCloneNameAndTheChangedMark) {
    ModelData model;
    PumpingSchedule granite;
    granite.name = QStringLiteral("Granite");
    granite.fluidType = QStringLiteral("Water");
    granite.rows.resize(2);
    model.pumpingSchedules["Granite"] = granite;
    QTableView view;
    // Created on the heap because the test deletes it by hand to see what its destruction emits.
    auto* item = new EditPumpingScheduleItem(&model, false, nullptr);
    QSignalSpy changed(item, &EditPumpingScheduleItem::pumpingSchedulePropertyChanged);
    item->setView(&view);
    item->populate();
    view.selectRow(0);
    item->cloneSelectedRows();
    ASSERT_EQ(model.pumpingSchedules.size(), 2u);
    const QRegularExpression cloneName(QStringLiteral("^Granite-\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d-clone$"));
    // The copy is in row 1, below its source. Its cell text is also its key in the model's map,
    // which the lookup below relies on.
    const QString copyName = setuptest::cellText(&view, 1, 0);
    EXPECT_TRUE(cloneName.match(copyName).hasMatch()) << copyName.toStdString();
    const PumpingSchedule& copy = model.pumpingSchedules.at(copyName.toStdString());
    EXPECT_EQ(copy.name, copyName);
    EXPECT_EQ(copy.fluidType, QStringLiteral("Water"));
    EXPECT_EQ(copy.rows.size(), 2u);
    EXPECT_TRUE(item->schedulesChanged());
    // Cloning sets the changed mark but emits nothing yet; the property signal comes when the item
    // is destroyed.
    EXPECT_EQ(changed.count(), 0);
    delete item;
    EXPECT_EQ(changed.count(), 1);
}

TEST(GuiItem, RefreshOfAnEmptyCollectionKeepsHeadersAndUnitsChangeNoHeader) {
    ModelData model;
    PumpingSchedule s;
    s.name = QStringLiteral("P");
    model.pumpingSchedules["P"] = s;
    QTableView view;
    EditPumpingScheduleItem item(&model, false, nullptr);
    item.setView(&view);
    item.populate();
    EXPECT_EQ(view.model()->rowCount(), 1);
    // The model is emptied behind the item's back, so the table still shows one row until refresh
    // reads the collection again.
    model.pumpingSchedules.clear();
    item.setFieldUnits(true);
    item.refresh();
    EXPECT_EQ(view.model()->rowCount(), 0);
    // The headers still say sec and m3 although the unit flag was switched on before the refresh:
    // the flag is stored, but this path leaves captions alone.
    EXPECT_EQ(setuptest::headerTexts(&view),
              (QStringList{"Name", "Fluid Type", "Fluid Time Stp Fctr", "# items", "Time (sec)", "Fluid Volume (m3)",
                           "Proppant Volume (m3)"}));
    EXPECT_TRUE(item.fieldUnits());
}

}  // namespace guiitem_test
