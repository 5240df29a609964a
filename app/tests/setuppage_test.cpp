// The set-up page and the item dialogs in the running program: the page shows each opened
// dataset, a value typed into it reaches the saved dataset, and the Resources menu opens the
// pumping-schedule and cluster-design dialogs on the program's model, whose edits mark the
// dataset modified.
#include "guitesting.h"

#include "appglobals.h"
#include "zv.h"
#include "modelmanager.h"
#include "zvmainwindow.h"

#include "datafile/datafileload.h"
#include "editclusterdesigndlg.h"
#include "editpumpingscheduledlg.h"
#include "modeldata/modeldata.h"
#include "pumpingscheduledlg.h"
#include "pumpingscheduleitemdlg.h"
#include "studies/batchsimulation.h"
#include "ui_editclusterdesigndlg.h"
#include "ui_editpumpingscheduledlg.h"
#include "ui_pumpingscheduledlg.h"
#include "ui_pumpingscheduleitemdlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using fraxotest::dialogs;
using fraxotest::trigger;
using fraxotest::waitFor;
using fraxotest::window;

namespace {

QAction* resourceAction(const QString& text) {
    for (QAction* m : window().menuBarWidget()->actions())
        if (m->text() == QStringLiteral("&Resources"))
            for (QAction* a : m->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

// Runs answer on the next modal dialog of type T once it is on top.
template <typename T>
void whenModal(std::function<void(T&)> answer) {
    QTimer::singleShot(0, [answer] {
        T* dialog = nullptr;
        waitFor([&] { return (dialog = qobject_cast<T*>(QApplication::activeModalWidget())) != nullptr; }, 10000);
        if (dialog == nullptr) {
            ADD_FAILURE() << "no modal dialog of the expected kind appeared";
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
            return;
        }
        answer(*dialog);
    });
}

void typeInto(QWidget* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

TEST(SetupPageInWindow, ShowsTheOpenedDatasetAndSavesWhatIsTyped) {
    ZvMainWindow& w = window();
    ZvGui* page = w.setupPage();
    ASSERT_NE(page, nullptr);
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    dialogs().answerFile(radial);
    trigger(w.loadDatasetAction);
    ASSERT_EQ(currentDatasetPath, radial);
    EXPECT_EQ(page->form().rockLengthEdt->text(), QString::number(globalModelData().length, 'e', 8));
    EXPECT_FALSE(w.modelManager()->isChanged());

    page->form().mainTab->setCurrentIndex(0);
    page->form().rockMainTab->setCurrentIndex(0);
    typeInto(page->form().azimuthDsb, QStringLiteral("12.5"));
    EXPECT_TRUE(w.modelManager()->isChanged());
    const QString saved = dir.filePath(QStringLiteral("saved.xml"));
    dialogs().answerFile(saved);
    trigger(w.saveDatasetAsAction);
    voduzavavedur::ModelData reread;
    voduzavavedur::BatchSimulation batch;
    ASSERT_FALSE(voduzavavedur::loadDataFile(saved, nullptr, &reread, batch, nullptr).failed());
    EXPECT_EQ(reread.azimuth, 12.5);
}

TEST(SetupPageInWindow, TheResourcesMenuOpensTheScheduleAndDesignDialogs) {
    ZvMainWindow& w = window();
    QAction* schedules = resourceAction(QStringLiteral("&Pumping Schedule..."));
    QAction* designs = resourceAction(QStringLiteral("&Cluster Design..."));
    ASSERT_NE(schedules, nullptr);
    ASSERT_NE(designs, nullptr);
    EXPECT_TRUE(schedules->isEnabled());
    const size_t before = globalModelData().pumpingSchedules.size();

    whenModal<EditPumpingScheduleDlg>([](EditPumpingScheduleDlg& items) {
        whenModal<PumpingScheduleDlg>([](PumpingScheduleDlg& d) {
            typeInto(d.form().pumpingScheduleNameEdt, QStringLiteral("From the menu"));
            whenModal<PumpingScheduleItemDlg>([](PumpingScheduleItemDlg& r) {
                typeInto(r.form().pumpTimeDsb, QStringLiteral("120"));
                typeInto(r.form().fluidVolumeDsb, QStringLiteral("3"));
                QTest::mouseClick(r.form().saveBt, Qt::LeftButton);
            });
            QTest::mouseClick(d.form().pumpScheduleAddBt, Qt::LeftButton);
            QTest::mouseClick(d.form().okBt, Qt::LeftButton);
        });
        QTest::mouseClick(items.form().addBt, Qt::LeftButton);
        QTest::mouseClick(items.form().okButton, Qt::LeftButton);
    });
    schedules->trigger();
    EXPECT_EQ(globalModelData().pumpingSchedules.size(), before + 1);
    ASSERT_EQ(globalModelData().pumpingSchedules.count("From the menu"), 1u);
    EXPECT_EQ(globalModelData().pumpingSchedules.at("From the menu").rows.at(0).finishTime, 120.0);
    EXPECT_TRUE(w.modelManager()->isChanged());

    bool opened = false;
    whenModal<EditClusterDesignDlg>([&](EditClusterDesignDlg& items) {
        opened = true;
        EXPECT_EQ(items.form().clusterDesignTableView->model()->rowCount(),
                  static_cast<int>(globalModelData().clusterDesigns.size()));
        QTest::mouseClick(items.form().okButton, Qt::LeftButton);
    });
    designs->trigger();
    EXPECT_TRUE(opened);
}

} // namespace

namespace {

TEST(SetupPageInWindow, ClosingAsksToSaveOnlyAModifiedDataset) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    dialogs().answerFile(radial);
    trigger(w.loadDatasetAction);
    ASSERT_FALSE(w.modelManager()->isChanged());
    dialogs().clear();
    w.facade()->askToSaveChanges();
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    const QByteArray original = fraxotest::readAll(radial);
    ZvGui* page = w.setupPage();
    page->form().mainTab->setCurrentIndex(0);
    page->form().rockMainTab->setCurrentIndex(0);
    typeInto(page->form().rockRefPointUpDsb, QStringLiteral("-250"));
    ASSERT_TRUE(w.modelManager()->isChanged());
    dialogs().answerNext(QMessageBox::No);
    w.facade()->askToSaveChanges();
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Closing Fraxo"));
    EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("There are unsaved data.\nDo you want to save the unsaved data?"));
    EXPECT_EQ(fraxotest::readAll(radial), original);

    dialogs().clear();
    dialogs().answerNext(QMessageBox::Yes);
    w.facade()->askToSaveChanges();
    EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_FALSE(w.modelManager()->isChanged());
    voduzavavedur::ModelData reread;
    voduzavavedur::BatchSimulation batch;
    ASSERT_FALSE(voduzavavedur::loadDataFile(radial, nullptr, &reread, batch, nullptr).failed());
    EXPECT_EQ(reread.referencePoint.z(), -250.0);
}

} // namespace

namespace {

TEST(SetupPageInWindow, ACancelledSaveLeavesTheDatasetModified) {
    ZvMainWindow& w = window();
    trigger(w.newDatasetAction);
    ASSERT_TRUE(currentDatasetPath.isEmpty());
    ZvGui* page = w.setupPage();
    page->form().mainTab->setCurrentIndex(0);
    page->form().rockMainTab->setCurrentIndex(0);
    typeInto(page->form().azimuthDsb, QStringLiteral("45"));
    ASSERT_TRUE(w.modelManager()->isChanged());
    dialogs().clear();
    dialogs().answerFile(QString());
    trigger(w.saveDatasetAction);
    EXPECT_EQ(dialogs().fileCaptions().size(), 1);
    EXPECT_TRUE(w.modelManager()->isChanged());

    QTemporaryDir dir;
    dialogs().answerFile(dir.filePath(QStringLiteral("named.xml")));
    trigger(w.saveDatasetAction);
    EXPECT_FALSE(w.modelManager()->isChanged());
}

} // namespace
