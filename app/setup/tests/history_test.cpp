// The history editors driven as a user drives them: the history table with its titles, the
// history dialog with its type buttons, the inputs each type enables, the cluster, stage and
// layer lists made from the model, the once-only types, and the page's buttons.
#include "setuptesting.h"

#include "datasetchanges.h"
#include "historydlg.h"
#include "historyguiitem.h"
#include "simsequencedlg.h"
#include "simsequenceitems.h"
#include "ui_simsequencedlg.h"
#include "ui_simsequenceselectiondlg.h"
#include "ui_historydlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include <QSignalSpy>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace history_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Sets type and name only; the other fields keep the defaults of History, and tests overwrite
// those they need.
History history(History::HistType type, const QString& name = QString()) {
    History h;
    h.type = type;
    h.name = name;
    return h;
}

// Lays the segment along the x axis from the origin, so the given length is exactly the distance
// between its ends.
Segment segment(int type, double length, const QString& stage) {
    Segment s;
    s.type = type;
    s.setEnds({0, 0, 0}, {length, 0, 0});
    s.stageName = stage;
    return s;
}

// Reads what the user sees in the list, while itemData reads the key stored behind each entry. The
// two are checked separately because different entries may share a stage name.
QStringList itemTexts(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}
QStringList itemData(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemData(i).toString();
    return out;
}

// The saved types are compared as plain numbers, so a renumbered enumerator fails here even if the
// dialog and the enum still agree. Velocity without an axis click saves 1 and with Z saves 3,
// which shows that the axis is part of the type.
TEST(HistoryDialog, ANewHistoryStoresTheCheckedTypeAndAxis) {
    struct Case {
        const char* button;
        const char* axis;
        int code;
    };
    const Case cases[] = {{"historyVelocityRbt", nullptr, 1},          {"historyVelocityRbt", "historyZDirectionRbt", 3},
                          {"historyTotalDisplacementRbt", "historyYDirectionRbt", 28},
                          {"historyDisplacementRbt", "historyXDirectionRbt", 4}, {"historyCracksRbt", nullptr, 12},
                          {"historyStageVolumeRbt", nullptr, 51}};
    for (const Case& c : cases) {
        // Each case starts from an empty model, because a history saved by an earlier case could
        // disable a button needed by a later one.
        ModelData model;
        // Index -1 makes the dialog append a new history; an index from 0 up edits that entry in
        // place.
        HistoryDlg dialog(true, &model, -1, nullptr);
        setuptest::showAndWait(&dialog);
        EXPECT_TRUE(dialog.form().historyVelocityRbt->isChecked());
        click(dialog.findChild<QRadioButton*>(QLatin1String(c.button)));
        if (c.axis != nullptr) click(dialog.findChild<QRadioButton*>(QLatin1String(c.axis)));
        click(dialog.form().historySaveBt);
        // Stops the test here if nothing was saved, since the next line takes element 0 of the
        // vector.
        ASSERT_EQ(model.histories.size(), 1u) << c.button;
        const History& h = model.histories[0];
        EXPECT_EQ(int(h.type), c.code) << c.button;
        EXPECT_EQ(h.referencePoint, kavoro::DVect(0, 0, 0));
        EXPECT_EQ(h.name, QString());
        EXPECT_TRUE(h.macrocrackAreaMethod);
        // Layer -1 stands for the main rock, which is the first entry of the layer list.
        EXPECT_EQ(h.stimulatedAreaLayer, -1);
    }
}

TEST(HistoryDialog, EachCategoryEnablesItsInputs) {
    ModelData model;
    HistoryDlg dialog(true, &model, -1, nullptr);
    setuptest::showAndWait(&dialog);
    auto& w = dialog.form();
    // Collects the enabled groups in the fixed order of this list, so the expected lists below
    // must follow the same order whatever the click sequence.
    const auto enabled = [&w] {
        QStringList out;
        for (QGroupBox* g : {w.axisDirectionGb, w.referencePointGb, w.microcrackAreaGb, w.stumulatedAreaGb, w.layersGb,
                             w.stageGb, w.clusterIndexGb})
            if (g->isEnabled()) out << g->objectName();
        return out;
    };
    // Velocity is checked when the dialog opens, and a vector quantity needs both an axis and a
    // point.
    EXPECT_EQ(enabled(), (QStringList{"axisDirectionGb", "referencePointGb"}));
    click(w.historyFluidPressureRbt);
    EXPECT_EQ(enabled(), (QStringList{"referencePointGb"}));
    click(w.historyInflowRbt);
    EXPECT_EQ(enabled(), QStringList());
    click(w.historystimulatedAreaShearRbt);
    EXPECT_EQ(enabled(), (QStringList{"stumulatedAreaGb", "layersGb"}));
    // An enabled group is not enough for the layer list: it also waits for the by-layer check box.
    EXPECT_FALSE(w.saLayersCb->isEnabled());
    click(w.saByLayerChb);
    EXPECT_TRUE(w.saLayersCb->isEnabled());
    click(w.historyMacrocrackAreaRbt);
    EXPECT_EQ(enabled(), (QStringList{"microcrackAreaGb", "layersGb", "clusterIndexGb"}));
    click(w.historyClusterPressureDropRbt);
    EXPECT_EQ(enabled(), (QStringList{"clusterIndexGb"}));
    click(w.historyTotalCarterLeakoffStageRbt);
    EXPECT_EQ(enabled(), (QStringList{"stageGb"}));
}

TEST(HistoryDialog, ClusterStageAndLayerListsFollowTheModel) {
    ModelData model;
    ZvBorehole named;
    named.name = QStringLiteral("W");
    // An open-hole segment has no clusters of its own here, yet it gives one key, 1-1-1, and its
    // stage name comes from the segment.
    named.segments.push_back(segment(Segment::OpenHole, 10, QStringLiteral("S1")));
    Segment perforated = segment(Segment::NoCompletion, 10, QString());
    // The two clusters carry their own stage names, and give the keys 1-2-1 and 1-2-2: borehole,
    // segment and cluster, each counted from 1.
    perforated.clusters.resize(2);
    perforated.clusters[0].stageName = QStringLiteral("S1");
    perforated.clusters[1].stageName = QStringLiteral("S2");
    named.segments.push_back(perforated);
    model.boreholes.push_back(named);
    ZvBorehole tunnels;
    Segment t = segment(Segment::PerforationTunnels, 1.25, QStringLiteral("T"));
    // The number of tunnels is length times density, rounded: 1.25 * 2 = 2.5 gives the two keys
    // 2-1-1 and 2-1-2, while the 1.3 long segment below gives 2.6 and so three keys.
    t.tunnelsPerLength = 2;
    tunnels.segments.push_back(t);
    t.setEnds({0, 0, 0}, {1.3, 0, 0});
    tunnels.segments.push_back(t);
    Segment broken = t;
    // A negative density yields no tunnels, so no key starting with 2-3 may appear.
    broken.tunnelsPerLength = -1;
    tunnels.segments.push_back(broken);
    model.boreholes.push_back(tunnels);
    auto* seam = new Seam();
    seam->setMaterial("Shale");
    model.seams.push_back(seam);

    HistoryDlg dialog(true, &model, -1, nullptr);
    auto& w = dialog.form();
    EXPECT_EQ(itemData(w.clusterIndexCb),
              (QStringList{"1-1-1", "1-2-1", "1-2-2", "2-1-1", "2-1-2", "2-2-1", "2-2-2", "2-2-3"}));
    // The named borehole lists S1 twice: by number from the open hole, by name from a cluster.
    EXPECT_EQ(itemTexts(w.stagesCb), (QStringList{"1-S1", "W-S1", "W-S2", "2-T"}));
    // Each entry holds the key of the first cluster found for its text. Stage T occurs in several
    // segments of the second borehole but is listed once, with 2-1-1.
    EXPECT_EQ(itemData(w.stagesCb), (QStringList{"1-1-1", "1-2-1", "1-2-2", "2-1-1"}));
    EXPECT_EQ(itemTexts(w.saLayersCb), (QStringList{"(0 - Main Rock)", "1 - Shale"}));

    // A stored key or layer that no longer exists loads as none and as the main rock.
    model.histories = {history(History::ClusterPressure)};
    // No borehole has the number 9, so this key cannot be matched to an entry of the list.
    model.histories[0].clusterIndex = QStringLiteral("9-9-9");
    // The model has one seam, so layer 4 does not exist.
    model.histories[0].stimulatedAreaLayer = 4;
    model.histories[0].referencePoint = kavoro::DVect(1e3, -2.5, 0);
    model.histories[0].fromWellTrajectory = true;
    HistoryDlg edit(true, &model, 0, nullptr);
    // Index -1 means that nothing is selected, which is why saving below writes an empty key and
    // not the first cluster of the list.
    EXPECT_EQ(edit.form().clusterIndexCb->currentIndex(), -1);
    EXPECT_EQ(edit.form().saLayersCb->currentIndex(), 0);
    EXPECT_EQ(edit.form().historyRefEastEdt->text(), QStringLiteral("1.00000000e+03"));
    // The button's own click function works without the dialog being shown, so this dialog needs
    // no showAndWait.
    edit.form().historySaveBt->click();
    EXPECT_EQ(model.histories[0].clusterIndex, QString());
    EXPECT_EQ(model.histories[0].stimulatedAreaLayer, -1);
    // The point passes through text with eight decimals in exponent form and must come back as the
    // same numbers.
    EXPECT_EQ(model.histories[0].referencePoint, kavoro::DVect(1000, -2.5, 0));
    // Saving clears the trajectory flag, although nothing in the dialog was touched.
    EXPECT_FALSE(model.histories[0].fromWellTrajectory);

    // A stage history keeps the chosen text and the key of its first cluster.
    HistoryDlg stage(true, &model, -1, nullptr);
    setuptest::showAndWait(&stage);
    click(stage.form().historyStageUbalVolRbt);
    // Entry 1 is W-S1, whose first cluster is 1-2-1.
    stage.form().stagesCb->setCurrentIndex(1);
    click(stage.form().historySaveBt);
    // The new history is appended behind the one edited above, hence index 1.
    EXPECT_EQ(model.histories[1].stageName, QStringLiteral("W-S1"));
    EXPECT_EQ(model.histories[1].clusterIndex, QStringLiteral("1-2-1"));
    HistoryDlg reload(true, &model, 1, nullptr);
    EXPECT_TRUE(reload.form().historyStageUbalVolRbt->isChecked());
    // The entry is found again from the stored history, which closes the round trip from text and
    // key back to the list.
    EXPECT_EQ(reload.form().stagesCb->currentText(), QStringLiteral("W-S1"));
}

TEST(HistoryDialog, OnceOnlyTypesAndTypesWithoutAButton) {
    ModelData model;
    model.histories = {history(History::Cracks), history(History::CalibrationForce), history(History::AverageViscosity)};
    HistoryDlg again(true, &model, 0, nullptr);
    EXPECT_TRUE(again.form().historyCracksRbt->isChecked());
    // Cracks may occur once, so its button is disabled even when the existing cracks history is
    // the one being edited; it still shows as checked.
    EXPECT_FALSE(again.form().historyCracksRbt->isEnabled());
    // Calibration force is in the list too, but its button stays enabled: being present does not
    // block every type.
    EXPECT_TRUE(again.form().historyCalibrationForceRbt->isEnabled());
    EXPECT_TRUE(again.form().historyInflowRbt->isEnabled());

    // The average viscosity has no button: it keeps its type unless another is picked.
    HistoryDlg viscosity(true, &model, 2, nullptr);
    EXPECT_FALSE(viscosity.form().historyClusterPressureRbt->isChecked());
    // Saves without any type click, the case in which the stored type has to be kept.
    viscosity.form().historySaveBt->click();
    EXPECT_EQ(model.histories[2].type, History::AverageViscosity);

    // With a simulation model Save is disabled; Cancel leaves the list but the type click
    // has flagged the dataset.
    HistoryDlg locked(false, &model, 1, nullptr);
    EXPECT_FALSE(locked.form().historySaveBt->isEnabled());
    setuptest::showAndWait(&locked);
    // The watched object is shared by the whole program, so the spy is created right before the
    // clicks it counts, after the dialogs above have done their work.
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    click(locked.form().historyTemperatureRbt);
    click(locked.form().historyCancelBt);
    // The single notification comes from the type click; cancelling adds none and takes none back.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.histories[1].type, History::CalibrationForce);
}

TEST(HistoryTable, TitlesAndRowOperationsFollowTheList) {
    ModelData model;
    model.histories = {history(History::TotalInflow), history(History::TotalInflow, QStringLiteral("Q")),
                       history(History::FluidPressure)};
    model.histories[2].referencePoint = kavoro::DVect(1, 2, 3);
    QTableView view;
    view.resize(400, 300);
    HistoryGuiItem item(&model, false, nullptr);
    item.setView(&view);
    item.populate();
    EXPECT_EQ(setuptest::headerTexts(&view), QStringList{"History Description"});
    EXPECT_EQ(cellText(&view, 0, 0), QStringLiteral("Total inflow"));
    EXPECT_EQ(cellText(&view, 1, 0), QStringLiteral("Total inflow name=(Q)"));
    EXPECT_TRUE(cellText(&view, 2, 0).startsWith(QStringLiteral("Fluid pressure.Local"))) << cellText(&view, 2, 0).toStdString();
    // The tooltip repeats the full description, so that it can be read where the cell cuts it off.
    EXPECT_EQ(view.model()->index(1, 0).data(Qt::ToolTipRole).toString(), cellText(&view, 1, 0));
    setuptest::showAndWait(&view);
    // The description takes the table's width, so that a long one does not wrap while the
    // table has room for it.
    EXPECT_EQ(view.horizontalHeader()->sectionSize(0), view.viewport()->width());
    // Makes sure that the equality above was not met by a table squeezed to a narrow width.
    EXPECT_GT(view.viewport()->width(), 300);
    // The table's double click is connected to the item by the test itself. The overload has to be
    // named because editRow exists in more than one form.
    QObject::connect(&view, &QAbstractItemView::doubleClicked, &item, qOverload<const QModelIndex&>(&HistoryGuiItem::editRow));

    // Edit in place: the row is replaced where it was.
    whenModal<HistoryDlg>([](HistoryDlg& d) {
        typeInto(d.form().historyNameTxt, QStringLiteral("P"));
        click(d.form().historySaveBt);
    });
    // The handler above has to be registered first: this double click opens the modal dialog, and
    // the checks below rely on it being closed again.
    setuptest::doubleClickRow(&view, 2);
    EXPECT_EQ(model.histories[2].name, QStringLiteral("P"));
    EXPECT_TRUE(cellText(&view, 2, 0).contains(QStringLiteral("P"))) << cellText(&view, 2, 0).toStdString();

    // Clone rows 1 and 2: the copy of 2 first; then delete rows 0 and 2.
    setuptest::clickRow(&view, 1);
    setuptest::clickRow(&view, 2, true);
    item.cloneSelectedRows();
    ASSERT_EQ(model.histories.size(), 5u);
    // The list is now unnamed, Q, P, P, Q. The copies follow the order in which they were made,
    // from the bottom row up.
    EXPECT_EQ(model.histories[3].name, QStringLiteral("P"));
    EXPECT_EQ(model.histories[4].name, QStringLiteral("Q"));
    // A plain click replaces the selection left by the cloning, so only rows 0 and 2 are selected
    // after the next line.
    setuptest::clickRow(&view, 0);
    setuptest::clickRow(&view, 2, true);
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    item.deleteSelectedRows();
    ASSERT_EQ(model.histories.size(), 3u);
    // Removing rows 0 and 2 from the five leaves Q, P, Q.
    EXPECT_EQ(model.histories[0].name, QStringLiteral("Q"));
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_EQ(cellText(&view, 0, 0), QStringLiteral("Total inflow name=(Q)"));
    view.clearSelection();
    item.deleteSelectedRows();
    // The spy has seen both delete calls: removing two rows and then deleting with nothing
    // selected gives two notifications in total.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.histories.size(), 3u);

    // Cancel adds nothing.
    whenModal<HistoryDlg>([](HistoryDlg& d) { click(d.form().historyCancelBt); });
    item.add();
    EXPECT_EQ(model.histories.size(), 3u);
}

TEST(SetupPageTables, TheSequenceAndHistoryButtonsDriveTheirTables) {
    ModelData model;
    model.histories = {history(History::Cracks)};
    ZvGui page(&model, {QStringLiteral("Default Model")}, nullptr);
    auto& f = page.form();
    // The page fills its tables while it is built; the test calls no populate or refresh.
    EXPECT_EQ(f.historyTableView->model()->rowCount(), 1);
    // Without sequences there is nothing to move, so the button is disabled. After the reset with
    // two sequences it has to be enabled.
    EXPECT_FALSE(f.simSequenceUpBt->isEnabled());
    // Brings the history tab to the front before the page is shown, so that the buttons clicked
    // below are visible.
    page.form().mainTab->setCurrentWidget(f.tabHistory);
    setuptest::showAndWait(&page);
    whenModal<HistoryDlg>([](HistoryDlg& d) {
        // The rule for once-only types holds for an added history as well: the model has one
        // cracks history already.
        EXPECT_FALSE(d.form().historyCracksRbt->isEnabled());
        click(d.form().historyTotalVolumeRbt);
        click(d.form().historySaveBt);
    });
    click(f.historyAddBt);
    ASSERT_EQ(model.histories.size(), 2u);
    EXPECT_EQ(model.histories[1].type, History::TotalVolume);
    f.historyTableView->selectRow(1);
    click(f.historyCloneBt);
    EXPECT_EQ(model.histories.size(), 3u);
    // Row 0 is the cracks history, so the added total volume and its copy remain.
    f.historyTableView->selectRow(0);
    click(f.historyDeleteBt);
    EXPECT_EQ(model.histories.size(), 2u);
    EXPECT_EQ(f.historyTableView->model()->rowCount(), 2);

    // A reset of the page follows the model's lists.
    model.histories.clear();
    // The lists are changed directly in the model, past the page, which learns of it only through
    // resetGui.
    model.simSequences = {SimSequence(), SimSequence()};
    model.simSequences[0].description = QStringLiteral("a");
    model.simSequences[1].description = QStringLiteral("b");
    page.resetGui();
    EXPECT_EQ(f.historyTableView->model()->rowCount(), 0);
    ASSERT_EQ(f.simSequenceTableView->model()->rowCount(), 2);
    EXPECT_TRUE(f.simSequenceUpBt->isEnabled());
    page.form().mainTab->setCurrentWidget(f.tabClusters);
    // The sequence table sits in a tab within a tab, so both levels have to be switched.
    f.tabBoreholeWidget->setCurrentWidget(f.simulationSequenceTab);
    f.simSequenceTableView->selectRow(1);
    click(f.simSequenceUpBt);
    EXPECT_EQ(model.simSequences[0].description, QStringLiteral("b"));
    // No row is selected again before this click: the selection has moved up with b, so Down takes
    // b back and a is first again.
    click(f.simSequenceDownBt);
    EXPECT_EQ(model.simSequences[0].description, QStringLiteral("a"));
    f.simSequenceTableView->selectRow(0);
    click(f.simSequenceCloneBt);
    EXPECT_EQ(model.simSequences.size(), 3);
    // The copy was appended as row 2; deleting it leaves the two sequences from before.
    f.simSequenceTableView->selectRow(2);
    click(f.simSequenceDeleteBt);
    EXPECT_EQ(model.simSequences.size(), 2);
    whenModal<SimSequenceSelectionDlg>([](SimSequenceSelectionDlg& d) {
        // Accepting the first dialog opens a second one, so the inner handler has to be registered
        // before OK is clicked. Cancelling the second adds no sequence.
        whenModal<SimSequenceDlg>([](SimSequenceDlg& s) { click(s.form().cancelBt); });
        click(d.form().okBt);
    });
    click(f.simSequenceAddBt);
    EXPECT_EQ(model.simSequences.size(), 2);
}

}  // namespace history_test
