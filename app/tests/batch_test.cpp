// Batch items and lattice tools from the model manager: the names of batch results, a refused
// item, a batch of two items on the small cube (the second changing the running lattice first)
// whose numbered result datasets and model states are those of the console program's run of
// the same batch, a lattice reset between runs, the batch items' domain lists and the domains
// around perforation tunnels.
#include "batchfixtures.h"
#include "guitesting.h"

#include "appglobals.h"
#include "dialogs/jointlabels.h"
#include "modelmanager.h"
#include "zvmainwindow.h"
#include "zvgui.h"

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "studies/resetlattice.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace batch_test {

using fraxotest::dialogs;
using fraxotest::expectSameBatchResults;
using fraxotest::batchItem;
using fraxotest::openInWindow;
using fraxotest::runConsoleProgram;
using fraxotest::smallCubeWithBatch;
using fraxotest::readAll;
using fraxotest::trigger;
using fraxotest::window;
using voduzavavedur::BatchSimulation;
using voduzavavedur::BatchSimulationData;

bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

BatchSimulationData savingItem(const QString& description, bool projectName, bool resultsFile) {
    BatchSimulationData item;
    item.description = description;
    item.saveState = true;
    item.saveStateUsingProjectName = projectName;
    item.saveStateResultsFile = resultsFile;
    return item;
}

TEST(BatchResultNames, FollowTheItemsSaveSwitchesAndTakeTheFirstFreeNumber) {
    QTemporaryDir dir;
    // A folder whose name holds place markers: they stay text in every name.
    const QString folder = dir.filePath(QStringLiteral("runs %1 %2"));
    ASSERT_TRUE(QDir().mkpath(folder));
    BatchSimulation batch;
    batch.savedFilesDirectory = folder;
    batch.savedFilesBaseName = QStringLiteral("B");
    const QString dataset = dir.filePath(QStringLiteral("model.v2.xml"));
    ASSERT_TRUE(touch(folder + "/B_stage1_3600_0.xml"));

    const struct {
        const char* what;
        BatchSimulationData item;
        double seconds;
        bool fieldUnits;
        bool saved;
        QString name;
    } cases[] = {
        {"nothing saved", BatchSimulationData(), 3600.0, false, false, dataset},
        {"numbered, first number taken", savingItem("stage1", false, false), 3600.0, false, true,
         folder + "/B_stage1_3600_1.xml"},
        {"numbered, minutes in field units", savingItem("stage1", false, false), 3600.0, true, true,
         folder + "/B_stage1_60_0.xml"},
        {"numbered results file", savingItem("stage1", false, true), 3600.0, false, true,
         folder + "/B_stage1_3600_0_results.xml"},
        {"numbered, fractional seconds", savingItem("%1", false, false), 0.000123456789, false, true,
         folder + "/B_%1_0.000123457_0.xml"},
        {"dataset's name up to its first dot", savingItem("stage1", true, true), 3600.0, false, true,
         folder + "/model_results.xml"},
        {"dataset's name, dataset file", savingItem("stage1", true, false), 3600.0, false, true, folder + "/model.xml"},
    };
    for (const auto& c : cases) {
        QString error;
        QString name = dataset;
        EXPECT_EQ(ModelManager::resultFileNames(batch, c.seconds, c.fieldUnits, error, name, c.item), c.saved) << c.what;
        EXPECT_EQ(name, c.name) << c.what;
        EXPECT_TRUE(error.isEmpty()) << c.what;
    }

    // Without a saved-files folder the results go beside the dataset.
    BatchSimulation noFolder;
    noFolder.savedFilesBaseName = QStringLiteral("B");
    QString error;
    QString name = dataset;
    EXPECT_TRUE(ModelManager::resultFileNames(noFolder, 1.0, false, error, name, savingItem("s", false, false)));
    EXPECT_EQ(name, dir.path() + "/B_s_1_0.xml");

    // Every number up to 4999 taken: no name, and the error names the folder.
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(touch(folder + "/B_full_7_" + QString::number(i) + ".xml"));
    name = dataset;
    EXPECT_FALSE(ModelManager::resultFileNames(batch, 7.0, false, error, name, savingItem("full", false, false)));
    EXPECT_EQ(error, "\nDirectory " + folder + " has 5000 files. Please clean directory before run a batch simulation");
}

TEST(BatchItems, ARefusedItemLogsItsErrorsSetsTheAbortFlagAndLeavesTheRunningState) {
    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    trigger(w.newDatasetAction);
    voduzavavedur::ModelData& model = globalModelData();
    model.fluidFlowOption = true;
    model.fluidSettings.baseFluidType = QStringLiteral("Water");
    model.fluidSettings.highViscosityFluidType.clear();
    // Set behind the set-up page, which shows it as a load would.
    w.setupPage()->resetGui();
    BatchSimulationData item = savingItem("refused", false, false);
    item.simulationTime = 0.0001;
    QStringList log;
    QObject receiver;
    QObject::connect(&manager, &ModelManager::batchStatus, &receiver, [&](const QStringList& lines) { log << lines; });
    dialogs().clear();
    bool abort = false;
    manager.executeBatchItem(item, abort);
    EXPECT_TRUE(abort);
    EXPECT_TRUE(item.status.isEmpty());
    EXPECT_TRUE(item.startTime.isEmpty());
    EXPECT_EQ(log.value(0), QStringLiteral("Version: 3.0.38"));
    EXPECT_EQ(log.value(1), "Current directory: " + QDir::currentPath());
    EXPECT_TRUE(log.contains(QStringLiteral("When a 'Base Fluid Type' is specified you must selct a 'High Viscosity "
                                            "Fluid' type.")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(w.kernel()->getGlobal(), nullptr) << "nothing ran";
    EXPECT_FALSE(w.kernel()->isLogActive());
    EXPECT_FALSE(manager.output().isLogging());
    EXPECT_TRUE(w.startSimulationAction->isEnabled());
    trigger(w.newDatasetAction);
}

TEST(BatchItems, TwoItemsFromTheModelManagerSaveTheConsoleRunsNumberedResults) {
    // Folders whose names hold a place marker, which must stay text in the result names.
    QTemporaryDir consoleDir(QDir::tempPath() + QStringLiteral("/console %1 XXXXXX"));
    QTemporaryDir guiDir(QDir::tempPath() + QStringLiteral("/window %1 XXXXXX"));
    ASSERT_TRUE(consoleDir.path().contains("%1"));
    // The second item changes the running lattice before it runs and saves a results file.
    const QByteArray items =
        batchItem(1, "settle", {}) +
        batchItem(2, "more",
                  "<item name=\"reset node displacement\" type=\"bool\">yes</item>"
                  "<item name=\"save state results file\" type=\"bool\">yes</item>");
    const QString consoleDataset = consoleDir.filePath(QStringLiteral("cube.xml"));
    const QString guiDataset = guiDir.filePath(QStringLiteral("cube.xml"));
    for (const auto& [path, folder] : {std::pair{consoleDataset, consoleDir.path()}, std::pair{guiDataset, guiDir.path()}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(smallCubeWithBatch(folder, items));
    }

    // The console program: 2 threads, histories every 500 cycles (the window's settings).
    ASSERT_NO_FATAL_FAILURE(runConsoleProgram(consoleDataset));

    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    ASSERT_NO_FATAL_FAILURE(openInWindow(guiDataset));
    ASSERT_EQ(manager.batch().items.size(), 2u);
    // The reader's notes on the pages the small cube leaves out are no part of the batch.
    dialogs().clear();
    QStringList log;
    int statusChanges = 0;
    bool runningSeen = false;
    QObject receiver;
    QObject::connect(&manager, &ModelManager::batchStatus, &receiver, [&](const QStringList& lines) { log << lines; });
    QObject::connect(&manager, &ModelManager::updateSimulationStatus, &receiver, [&] {
        ++statusChanges;
        runningSeen = runningSeen || !w.startSimulationAction->isEnabled();
    });
    // As the batch dialog runs them: every item without status while the abort flag is clear.
    bool abort = false;
    for (BatchSimulationData& item : manager.batch().items) {
        if (abort || w.kernel()->canceled()) break;
        if (item.status.isEmpty()) manager.executeBatchItem(item, abort);
    }
    QObject::disconnect(&manager, nullptr, &receiver, nullptr);
    EXPECT_FALSE(abort);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(statusChanges, 4);
    EXPECT_TRUE(runningSeen) << "the window is in its running state while an item runs";
    EXPECT_TRUE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.kernel()->isLogActive());
    for (const BatchSimulationData& item : manager.batch().items) {
        EXPECT_EQ(item.status, QStringLiteral("Completed")) << item.description.toStdString();
        EXPECT_FALSE(item.startTime.isEmpty());
        EXPECT_FALSE(item.endTime.isEmpty());
    }
    const QString joined = log.join('\n');
    EXPECT_TRUE(joined.contains("\nBatch Item Name: settle\nStarted Simulation - Time: 0.0001 seconds\n"
                                "                   - Mode: Mech:On Elastic:Off Fluid:Off Simp.:Off Grad.:Off  "
                                "Thermal:Off Trace Interval:-1 steps"))
        << joined.toStdString();
    EXPECT_LT(joined.indexOf("Batch Item Name: settle"), joined.indexOf("Batch Item Name: more"));
    EXPECT_EQ(log.count(QStringLiteral("Completed\n\n")), 2) << joined.toStdString();

    // The two numbered results of each run, with the same names (the console program also
    // writes the results of the whole run under the dataset's name).
    const QStringList numbered{"cube_settle_*", "cube_more_*"};
    const QStringList consoleNames = QDir(consoleDir.path()).entryList(numbered, QDir::Files, QDir::Name);
    const QStringList guiNames = QDir(guiDir.path()).entryList(numbered, QDir::Files, QDir::Name);
    ASSERT_EQ(consoleNames.size(), 4) << consoleNames.join(' ').toStdString();
    EXPECT_EQ(guiNames, consoleNames);
    const QStringList saved = log.filter(QStringLiteral("File saved: '"));
    ASSERT_EQ(saved.size(), 2) << joined.toStdString();
    const QStringList results = QDir(guiDir.path()).entryList({"cube_more_*_0_results.xml"}, QDir::Files);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(saved.back(), "\nFile saved: '" + guiDir.filePath(results.front()) + "'");
    EXPECT_EQ(currentDatasetPath, guiDir.filePath(results.front()));

    expectSameBatchResults(consoleDir.path(), guiDir.path(), consoleNames);

    // The lattice reset between runs works on the running model the batch left.
    voduzavavedur::ResetLattice restart;
    restart.resetSimulationTimeOn = true;
    restart.resetSimulationTimeTo = 10.0;
    dialogs().clear();
    EXPECT_TRUE(manager.applyLatticeReset(restart)) << dialogs().transcript().toStdString();
    EXPECT_DOUBLE_EQ(w.kernel()->simulationTime(), 10.0);
    EXPECT_TRUE(w.loadDatasetAction->isEnabled());
    // Without a running model the kernel refuses and says so.
    trigger(w.newDatasetAction);
    ASSERT_EQ(w.kernel()->getGlobal(), nullptr);
    dialogs().clear();
    EXPECT_FALSE(manager.applyLatticeReset(restart));
    EXPECT_FALSE(dialogs().asked().empty());
    EXPECT_TRUE(w.loadDatasetAction->isEnabled());
    dialogs().clear();
}

TEST(BatchDomainLists, FollowTheResolutionTableAndFillTheComboBoxes) {
    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    std::vector<BatchSimulationData>& items = manager.batch().items;
    items.assign(3, BatchSimulationData());
    const auto domain = [](const char* name) {
        voduzavavedur::ResolutionSpecification d;
        d.name = QString::fromLatin1(name);
        return d;
    };
    items[1].resetLattice.resolutionSpecifications->push_back(domain("own"));
    manager.appendToBatchItems(domain("a"));
    manager.appendToBatchItems(domain("b"));
    const auto names = [&](std::size_t i) {
        QStringList out;
        for (const auto& d : *items[i].resetLattice.resolutionSpecifications) out << d.name;
        return out;
    };
    EXPECT_EQ(names(0), (QStringList{"a", "b"}));
    EXPECT_EQ(names(1), (QStringList{"own", "a", "b"}));
    // Row 2 (the third domain) goes only where there is one; a negative row changes nothing.
    const struct {
        int row;
        QStringList first, second;
    } deletions[] = {{2, {"a", "b"}, {"own", "a"}}, {-1, {"a", "b"}, {"own", "a"}}, {0, {"b"}, {"a"}}};
    for (const auto& d : deletions) {
        manager.deleteVARFromBatchItems(d.row);
        EXPECT_EQ(names(0), d.first) << d.row;
        EXPECT_EQ(names(1), d.second) << d.row;
        EXPECT_EQ(names(2), d.first) << d.row;
    }
    items.clear();

    QComboBox groups;
    groups.addItem(QStringLiteral("kept"));
    manager.populateResolutionGroupCombo({domain("1"), domain("2"), domain("1")}, &groups);
    QStringList groupTexts;
    for (int i = 1; i < groups.count(); ++i) {
        groupTexts << groups.itemText(i);
        EXPECT_EQ(groups.itemData(i).toString(), groups.itemText(i));
    }
    groupTexts.sort();
    EXPECT_EQ(groups.itemText(0), QStringLiteral("kept"));
    EXPECT_EQ(groupTexts, (QStringList{"1", "2"}));

    voduzavavedur::JointSet a, all, again;
    a.label = QStringLiteral("A");
    all.label = QStringLiteral("All");
    again.label = QStringLiteral("A");
    const struct {
        std::vector<voduzavavedur::JointSet*> sets;
        QStringList texts;
        int allWithoutData;
    } combos[] = {{{&a, &all, &again}, {"A", "All"}, 0}, {{&a, &again}, {"A", "All"}, 1}, {{}, {"All"}, 1}};
    for (const auto& c : combos) {
        QComboBox labels;
        populateJointLabelCombo(c.sets, &labels);
        QStringList texts;
        int allWithoutData = 0;
        for (int i = 0; i < labels.count(); ++i) {
            texts << labels.itemText(i);
            if (labels.itemText(i) == "All" && labels.itemData(i).toString().isEmpty()) ++allWithoutData;
        }
        if (c.allWithoutData == 1) {
            EXPECT_EQ(labels.itemText(0), QStringLiteral("All")) << "added first";
        }
        texts.sort();
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(allWithoutData, c.allWithoutData);
    }
}

TEST(PerfTunnelResolutions, NestTheDomainsAroundEveryTunnelOfPerforationSegments) {
    ZvMainWindow& w = window();
    ModelManager& manager = *w.modelManager();
    trigger(w.newDatasetAction);
    voduzavavedur::ModelData& model = globalModelData();
    ModelManager::PerfTunnelResolution values;
    values.domainsPerTunnel = 2;
    values.firstResolution = 4.0;
    values.firstRadiusFactor = 3.0;
    values.outerRadiusFactor = 2.0;
    values.resolutionFactor = 1.5;
    values.flatJoint = true;
    values.contactPoints = 5;
    values.diskRadiusMultiplier = 0.7;
    // Without perforation tunnels nothing is added.
    voduzavavedur::ZvBorehole borehole;
    voduzavavedur::Segment openHole;
    openHole.type = voduzavavedur::Segment::OpenHole;
    borehole.segments.push_back(openHole);
    model.boreholes.assign(1, borehole);
    const std::size_t before = model.resolutionSpecifications.size();
    EXPECT_FALSE(manager.addPerfTunnelResolutions(values));
    EXPECT_EQ(model.resolutionSpecifications.size(), before);

    // A vertical segment 4 m long with one tunnel a metre, 0.5 m long, 2 cm wide at the tip.
    voduzavavedur::Segment tunnels;
    tunnels.type = voduzavavedur::Segment::PerforationTunnels;
    tunnels.setEnds(kavoro::DVect(0.0, 0.0, 0.0), kavoro::DVect(0.0, 0.0, -4.0));
    tunnels.tunnelsPerLength = 1.0;
    tunnels.tunnelLength = 0.5;
    tunnels.tunnelRadius = 0.01;
    tunnels.tunnelTipRadius = 0.02;
    model.boreholes.front().segments.push_back(tunnels);
    model.boreholes.front().usesGlobalCoordinate = true;
    const qsizetype count = voduzavavedur::PerfTunnelDesign::calculatePerforatedTunnels(&tunnels, false).size();
    ASSERT_GE(count, 2);
    // A batch step and a simulation sequence hold copies of the domain list as it is now.
    voduzavavedur::BatchSimulationData step;
    *step.resetLattice.resolutionSpecifications = model.resolutionSpecifications;
    manager.batch().items.push_back(step);
    voduzavavedur::SimSequence sequence;
    sequence.resolutionSpecifications = model.resolutionSpecifications;
    model.simSequences.push_back(sequence);
    EXPECT_TRUE(manager.addPerfTunnelResolutions(values));
    ASSERT_EQ(model.resolutionSpecifications.size(), before + 2 * count);
    // Both copies took the new domains, entry for entry.
    const auto names = [](const std::vector<voduzavavedur::ResolutionSpecification>& domains) {
        QStringList out;
        for (const auto& d : domains) out << QStringLiteral("%1@%2").arg(d.name).arg(d.thickness);
        return out;
    };
    EXPECT_EQ(names(*manager.batch().items.back().resetLattice.resolutionSpecifications),
              names(model.resolutionSpecifications));
    EXPECT_EQ(names(model.simSequences.back().resolutionSpecifications), names(model.resolutionSpecifications));
    for (qsizetype i = 0; i < 2 * count; ++i) {
        const voduzavavedur::ResolutionSpecification& d = model.resolutionSpecifications[before + i];
        const bool outer = i >= count;
        EXPECT_EQ(d.name, QString::number(before + i + 1));
        EXPECT_DOUBLE_EQ(d.thickness, outer ? 0.24 : 0.12) << i;
        EXPECT_DOUBLE_EQ(d.localResolution, outer ? 6.0 : 4.0) << i;
        // Each domain starts at the tunnel's start and reaches past its tip by the added radius.
        EXPECT_NEAR(d.length, 0.5 + (outer ? 0.06 : 0.04), 1e-12) << i;
        EXPECT_DOUBLE_EQ(d.originUp, model.resolutionSpecifications[before + i % count].originUp);
        // Horizontal tunnels: the cylinder's axis lies flat.
        EXPECT_NEAR(d.dip, 0.0, 1e-9) << i;
        EXPECT_EQ(d.shape, voduzavavedur::ResolutionSpecification::Cylinder);
        EXPECT_EQ(d.width, 360.0);
        EXPECT_EQ(d.seamType, 1);
        EXPECT_TRUE(d.usesGlobalCoordinate);
        EXPECT_TRUE(d.usesFlatJointModel);
        EXPECT_EQ(d.flatJointContactPoints, 5);
        EXPECT_EQ(d.flatJointRadiusMultiplier, 0.7);
    }
    trigger(w.newDatasetAction);
}

}  // namespace batch_test
