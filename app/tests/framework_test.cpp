// The framework and product classes around the run, each driven on the program's one
// window: event delivery that survives a throwing handler, the status-bar progress rule, the
// project file with its damaged cases, the start-up dialog, the run dialog's rules, the output
// sink's routing, and the switching of the run actions.
#include "guitesting.h"

#include "framework/src/kavoroapplication.h"
#include "framework/src/startupdialog.h"
#include "kerneloutput.h"
#include "modelmanager.h"
#include "runmodeldlg.h"
#include "zvmainwindow.h"

#include "modeldata/modeldata.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QUrl>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using fraxotest::dialogs;
using fraxotest::window;

namespace {

// An object whose event handler throws what it is told to.
class Thrower : public QObject {
public:
    int kind = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (kind == 0) throw std::runtime_error("disk full on /data");
        throw 42;
    }
};

// A widget that counts the tool-tip events it receives.
class TipCounter : public QWidget {
public:
    int tips = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) ++tips;
        return QWidget::event(e);
    }
};

QString lastAsked() { return dialogs().asked().empty() ? QString() : dialogs().asked().back().text; }

} // namespace

TEST(FrameworkApplication, AnExceptionFromAnEventHandlerIsShownAndTheProgramGoesOn) {
    window();
    Thrower thrower;
    struct Case {
        int kind;
        const char* text;
    };
    for (const Case c : {Case{0, "disk full on /data"}, Case{1, "Unrecognized exception"}}) {
        dialogs().clear();
        thrower.kind = c.kind;
        QEvent event(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Fraxo 3.0.38"));
    }
}

TEST(FrameworkApplication, StoppedToolTipsReachNoWidgetAndAnUnchangedSwitchSaysNothing) {
    auto* app = didodave::KavoroApplication::instance();
    ASSERT_NE(app, nullptr);
    TipCounter widget;
    QSignalSpy changed(app, &didodave::KavoroApplication::stopToolTipChanged);
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QCoreApplication::sendEvent(&widget, &tip);
    EXPECT_EQ(widget.tips, 1);
    app->setStopToolTip(true);
    app->setStopToolTip(true);
    EXPECT_EQ(changed.count(), 1);
    QCoreApplication::sendEvent(&widget, &tip);
    EXPECT_EQ(widget.tips, 1) << "delivered while stopped";
    app->setStopToolTip(false);
    QCoreApplication::sendEvent(&widget, &tip);
    EXPECT_EQ(widget.tips, 2);
}

TEST(StatusFeedback, ProgressSetsTheBarOnlyAfterAHundredMillisecondsAndEndsClean) {
    ZvMainWindow& w = window();
    w.progress(-1, QStringLiteral("Saving file..."));
    EXPECT_TRUE(w.progressBar()->isVisible());
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Saving file..."));
    w.progress(50, QString());
    EXPECT_EQ(w.progressBar()->value(), 0) << "too early after the begin";
    QTest::qWait(120);
    w.progress(50, QString());
    EXPECT_EQ(w.progressBar()->value(), 50);
    w.progress(101, QString());
    EXPECT_FALSE(w.progressBar()->isVisible());
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());

    w.waitNotice(true, QStringLiteral("Loading file /data/model.xml"));
    EXPECT_TRUE(w.waitDialog()->isVisible());
    EXPECT_EQ(w.waitDialog()->windowTitle(), QStringLiteral("Please wait..."));
    EXPECT_EQ(w.waitLabel()->text(), QStringLiteral("Loading file /data/model.xml"));
    EXPECT_GE(w.waitDialog()->width(), w.waitLabel()->width());
    w.waitNotice(false, QString());
    EXPECT_FALSE(w.waitDialog()->isVisible());
}

TEST(ProjectFile, SavedProjectOpensAgainAndDamagedFilesOpenNothing) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("study.prj"));
    dialogs().clear();
    ASSERT_TRUE(w.saveProject(path, true));
    EXPECT_EQ(w.projectFileName(), path);
    EXPECT_EQ(QSettings().value(QStringLiteral("project/last project")).toString(), path);
    w.closeProject();
    EXPECT_TRUE(w.projectFileName().isEmpty());
    ASSERT_TRUE(w.openProject(path)) << dialogs().transcript().toStdString();
    EXPECT_EQ(w.projectFileName(), path);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    good.close();
    QByteArray otherProduct = bytes;
    // The product name follows the 12 bytes of magic and stream version: "FRAXO" in UTF-16.
    const qsizetype at = otherProduct.indexOf(QByteArray("\0F\0R\0A\0X\0O", 10));
    ASSERT_GT(at, 0);
    otherProduct[at + 1] = 'G';
    struct Case {
        const char* what;
        QByteArray content;
        QString message;
    };
    const Case cases[] = {
        {"not a project file", QByteArray("plain text, no magic"), QStringLiteral(" is not a project file.")},
        {"another product", otherProduct, QStringLiteral(" is not a Fraxo project file.")},
        {"cut short in its window state", bytes.left(bytes.size() - 30), QStringLiteral(" is damaged: ")},
        {"empty", QByteArray(), QStringLiteral(" is not a project file.")},
    };
    for (const Case& c : cases) {
        const QString damaged = dir.filePath(QStringLiteral("damaged.prj"));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        w.closeProject();
        dialogs().clear();
        EXPECT_FALSE(w.openProject(damaged)) << c.what;
        EXPECT_TRUE(lastAsked().contains(c.message)) << c.what << ": " << lastAsked().toStdString();
        EXPECT_TRUE(w.projectFileName().isEmpty()) << c.what;
    }
    w.closeProject();
}

TEST(StartupDialog, RemembersTheChoiceAndCanStopAsking) {
    auto* app = didodave::KavoroApplication::instance();
    const int before = app->startupProjectChoice;
    QSettings().remove(QStringLiteral("startup/last"));
    {
        didodave::StartupDialog dialog(&window());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Startup Options"));
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("createNewBt"))->isDefault()) << "first start";
        QTimer::singleShot(0, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        dialog.exec();
        EXPECT_EQ(dialog.choice, 4);
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("startup/last")).toInt(), 4);
    {
        didodave::StartupDialog dialog(&window());
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("cancelBt"))->isDefault()) << "the last choice";
        QTimer::singleShot(0, [&dialog] {
            QTest::mouseClick(dialog.findChild<QCheckBox*>(QStringLiteral("doNotShowChk")), Qt::LeftButton);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("openLastBt")), Qt::LeftButton);
        });
        dialog.exec();
    }
    EXPECT_EQ(app->startupProjectChoice, 1) << "later start-ups open the last project without asking";
    app->startupProjectChoice = before;
}

TEST(RunDialog, TimeUnitsSwitchesAndRefusalsFollowTheModel) {
    voduzavavedur::ModelData model;
    model.fluidFlowOption = true;
    model.modelResolution = 15.0;
    model.gridEdge = 0.75;
    RunModelDlg::resetRemembered();
    {
        RunModelDlg dialog(&model, true, nullptr);
        auto* elastic = dialog.findChild<QCheckBox*>(QStringLiteral("elasticChk"));
        auto* fluid = dialog.findChild<QCheckBox*>(QStringLiteral("fluidActiveChk"));
        EXPECT_TRUE(fluid->isChecked());
        EXPECT_FALSE(elastic->isEnabled()) << "fluid is on";
        QStringList labels;
        for (QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("Simulation Time in seconds: ")));
        EXPECT_TRUE(labels.contains(QStringLiteral("   Grid edge is 0.75 m, 5 times the resolution (Ideal value is 5 times).")));
        fluid->setChecked(false);
        EXPECT_TRUE(elastic->isEnabled()) << "mechanics alone";
        elastic->setChecked(true);
        fluid->setChecked(true);
        EXPECT_FALSE(elastic->isChecked()) << "fluid clears elastic mode";
        fluid->setChecked(false);
        EXPECT_FALSE(elastic->isChecked()) << "and it stays cleared";

        // Nothing to compute is refused and the dialog stays open.
        dialog.findChild<QCheckBox*>(QStringLiteral("mechActiveChk"))->setChecked(false);
        dialogs().clear();
        dialog.accept();
        EXPECT_EQ(lastAsked(), QStringLiteral("At least of of the option 'Mechanical', 'Fluid' or 'Thermal' must be selected"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // The simplified regime needs injection rows.
        dialog.findChild<QCheckBox*>(QStringLiteral("mechActiveChk"))->setChecked(true);
        fluid->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("simplifiedActiveChk"))->setChecked(true);
        dialog.accept();
        EXPECT_EQ(lastAsked(),
                  QStringLiteral("'Simplified toughness-dominated regime' requires injection schedule to be specified"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // Field units: the time is typed in minutes and run in seconds.
    RunModelDlg::resetRemembered();
    model.useFieldUnits = true;
    RunModelDlg dialog(&model, false, nullptr);
    EXPECT_FALSE(dialog.findChild<QGroupBox*>(QStringLiteral("simplifiedGb"))->isEnabled());
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"))->setValue(2.0);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.time(), 120.0);
    RunModelDlg::resetRemembered();
}

TEST(KernelOutputSink, LogsWhileABatchItemLogsAndShowsBoxesFromAnyThread) {
    KernelOutput sink;
    QStringList log;
    dialogs().clear();
    sink.setLogActive(true);
    sink.information(QStringLiteral("no log list yet"));
    EXPECT_EQ(dialogs().asked().size(), 1u) << "switch on without a list shows a box";
    sink.setLogList(&log);
    sink.information(QStringLiteral("info"));
    sink.warning(QStringLiteral("warn"));
    sink.error(QStringLiteral("bad"));
    EXPECT_EQ(log, (QStringList{"info", "warn"}));
    ASSERT_EQ(dialogs().asked().size(), 2u);
    EXPECT_EQ(dialogs().asked()[1].icon, QMessageBox::Critical) << "errors always show";
    EXPECT_EQ(sink.createTextOutput(QStringLiteral("any")), nullptr);

    // From another thread the box is shown on the GUI thread while that thread waits for it.
    sink.setLogList(nullptr);
    dialogs().clear();
    bool returned = false;
    QThread* worker = QThread::create([&] {
        sink.warning(QStringLiteral("from the kernel's thread"));
        returned = true;
    });
    worker->start();
    ASSERT_TRUE(fraxotest::waitFor([&] { return worker->isFinished(); }, 10000));
    delete worker;
    EXPECT_TRUE(returned);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("from the kernel's thread"));
}

TEST(RunActions, StopAndTheModelActionSwitchFollowTheRunStateAndLeaveMissingCommandsDisabled) {
    ZvMainWindow& w = window();
    QSignalSpy stop(&w, &ZvMainWindow::stopSimulation);
    QSignalSpy load(&w, &ZvMainWindow::loadDataset);
    // Commands whose operations this version lacks stay disabled whatever the run state.
    for (QAction* missing : {w.recordAviAction}) {
        EXPECT_FALSE(missing->isEnabled()) << missing->text().toStdString();
        EXPECT_TRUE(missing->toolTip().endsWith(QStringLiteral("(not available in this version)")));
    }
    w.enableModelActions(false);
    EXPECT_FALSE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.stopSimulationAction->isEnabled()) << "the model switch leaves Stop alone";
    EXPECT_FALSE(w.resetLatticeAction->isEnabled());
    w.enableModelActions(true);
    EXPECT_TRUE(w.resetLatticeAction->isEnabled());
    w.setSimulationRunning(true);
    EXPECT_FALSE(w.resetLatticeAction->isEnabled()) << "no lattice reset while the kernel runs";
    EXPECT_FALSE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.loadDatasetAction->isEnabled());
    EXPECT_TRUE(w.stopSimulationAction->isEnabled());
    fraxotest::trigger(w.stopSimulationAction);
    EXPECT_EQ(stop.count(), 1);
    EXPECT_TRUE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.stopSimulationAction->isEnabled());
    // Load state asks for the dataset without its page state.
    dialogs().answerFile(QString());
    w.loadStateAction->trigger();
    ASSERT_EQ(load.count(), 1);
    EXPECT_FALSE(load.at(0).at(0).toBool());
}

TEST(DatasetNames, CompanionsReplaceTheXmlExtensionInAnyCaseAndNeverNameTheDatasetItself) {
    struct Case {
        const char* dataset;
        const char* suffix;
        const char* companion;
    };
    const Case cases[] = {
        {"/data/model.xml", ".sav", "/data/model.sav"},
        {"/data/Model.XML", ".prj", "/data/Model.prj"},
        {"/data/model.xml", "_results.xml", "/data/model_results.xml"},
        {"/data/model.xml.bak", ".sav", "/data/model.xml.bak.sav"},
        {"/data/model", "_results.xml", "/data/model_results.xml"},
        {"/data.xml/model.xml", ".sav", "/data.xml/model.sav"},
    };
    for (const Case& c : cases) {
        const QString companion = ModelManager::companionPath(QString::fromLatin1(c.dataset), QString::fromLatin1(c.suffix));
        EXPECT_EQ(companion, QString::fromLatin1(c.companion)) << c.dataset << " " << c.suffix;
        EXPECT_NE(companion, QString::fromLatin1(c.dataset));
    }
}

TEST(UpdateCheck, TheAnnouncedBuildIsTheNumberAfterTheSecondDot) {
    struct Case {
        const char* answer;
        std::optional<quint32> build;
    };
    const Case cases[] = {
        {"latest_version_number=3.0.39", 39u},
        {"header\nlatest_version_number=3.0.38\n", 38u},
        {"latest_version_number=12", 12u},
        {"latest_version_number=3.x", 0u},
        {"no version here", std::nullopt},
        {"LATEST_VERSION_NUMBER=3.0.40", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(didodave::KavoroMainWindow::announcedBuild(QByteArray(c.answer)), c.build) << c.answer;
    // Text after a zero byte is not part of the answer.
    EXPECT_EQ(didodave::KavoroMainWindow::announcedBuild(QByteArray("x\0latest_version_number=3.0.99", 30)),
              std::nullopt);
}

TEST(UpdateCheck, NoServerIsQuietAndANewerBuildAddsTheMarkerOnce) {
    ZvMainWindow& w = window();
    dialogs().clear();
    // Nothing listens on the discard port of this machine: the request fails at once.
    w.startUpdateCheck(QUrl(QStringLiteral("http://127.0.0.1:9/modifications")), 5000);
    ASSERT_TRUE(fraxotest::waitFor([&] { return !w.updateCheckRunning(); }, 15000)) << "the check hung";
    EXPECT_EQ(w.updateMarker(), nullptr);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    // The program's own build is not newer.
    const quint32 build = static_cast<quint32>(didodave::KavoroApplication::instance()->buildNumber());
    w.startUpdateCheck(QUrl(QStringLiteral("data:text/plain,latest_version_number=3.0.%1").arg(build)));
    ASSERT_TRUE(fraxotest::waitFor([&] { return !w.updateCheckRunning(); }, 15000));
    EXPECT_EQ(w.updateMarker(), nullptr);
    w.startUpdateCheck(QUrl(QStringLiteral("data:text/plain,latest_version_number=3.0.%1").arg(build + 1)));
    ASSERT_TRUE(fraxotest::waitFor([&] { return !w.updateCheckRunning(); }, 15000));
    ASSERT_NE(w.updateMarker(), nullptr);
    EXPECT_EQ(w.updateMarker()->toolTip(), QStringLiteral("New update available"));
    EXPECT_TRUE(w.menuBarWidget()->actions().contains(w.updateMarker()));
}

// Runs last (declared last in the last file): closing the idle window asks the model manager
// to stop a run once and closes.
TEST(ZzClosing, AnIdleWindowStopsTheKernelOnceAndCloses) {
    ZvMainWindow& w = window();
    QSignalSpy stop(&w, &ZvMainWindow::stopSimulation);
    QSignalSpy batch(&w, &ZvMainWindow::closeBatchSimulationDlg);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(batch.count(), 1);
    EXPECT_EQ(stop.count(), 1);
}
