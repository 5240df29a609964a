// The shipped radial example run to its end from the window, against the console program on
// the same dataset with the same thread count and history sampling: the window's results
// dataset and model state are the console's, byte for byte, and the microcrack listing of the
// window's model has the console run's microcracks.
#include "guitesting.h"

#include "appglobals.h"
#include "modelmanager.h"
#include "zvmainwindow.h"

#include "kernel/kernel.h"
#include "studies/parametricstudy.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace radialexample_test {

using fraxotest::dialogs;
using fraxotest::readAll;
using fraxotest::trigger;
using fraxotest::waitFor;
using fraxotest::window;

// The rows of the one microcrack listing in folder/post_process (without its header).
qsizetype microcrackRows(const QString& folder) {
    const QStringList names = QDir(folder + "/post_process").entryList({"radial_*_mc.csv"}, QDir::Files);
    EXPECT_EQ(names.size(), 1) << names.join(' ').toStdString();
    if (names.size() != 1) return -1;
    return QString::fromUtf8(readAll(folder + "/post_process/" + names.front())).split('\n', Qt::SkipEmptyParts).size() - 1;
}

TEST(RadialExampleFromTheWindow, WritesTheConsoleRunsResultsWithTheSameThreadCount) {
    QTemporaryDir consoleDir;
    QTemporaryDir guiDir;
    const QString consoleDataset = fraxotest::copyRadialExample(consoleDir.path());
    const QString guiDataset = fraxotest::copyRadialExample(guiDir.path());

    // The console program: 2 threads, histories every 500 cycles (the window's settings).
    QProcess console;
    console.start(QStringLiteral(FRAXO_CONS_PROGRAM), {"-in", consoleDataset, "-procs", "2", "-hist", "500"});
    ASSERT_TRUE(console.waitForStarted(30000));
    // One run at a time: the machine's cores are shared.
    ASSERT_TRUE(console.waitForFinished(800000));
    ASSERT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();

    // The window: open, Start with the end of the injection rows, wait, save the results.
    ZvMainWindow& w = window();
    ASSERT_EQ(w.noThreads(), 2);
    ASSERT_EQ(w.histSamplingInterval(), 500);
    dialogs().answerFile(guiDataset);
    trigger(w.loadDatasetAction);
    QString result = QStringLiteral("(none)");
    QObject::connect(w.modelManager(), &ModelManager::runFinished, &w, [&](const QString& r) { result = r; });
    fraxotest::answerRunDialog(0.01);
    trigger(w.startSimulationAction);
    ASSERT_TRUE(waitFor([&] { return !w.modelManager()->isRunning(); }, 800000));
    ASSERT_EQ(result, QString()) << dialogs().transcript().toStdString();
    for (const auto& asked : dialogs().asked())
        EXPECT_NE(asked.icon, QMessageBox::Critical) << asked.text.toStdString();
    dialogs().clear();
    trigger(w.saveResultFileAction);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    const QByteArray consoleXml = readAll(consoleDir.filePath("radial_results.xml"));
    ASSERT_FALSE(consoleXml.isEmpty());
    const QByteArray guiXml = readAll(guiDir.filePath("radial_results.xml"));
    // The writer's attribute order is fixed, so the two datasets are line for line the same.
    const QStringList consoleLines = QString::fromUtf8(consoleXml).split(QLatin1Char('\n'));
    const QStringList guiLines = QString::fromUtf8(guiXml).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::min(consoleLines.size(), guiLines.size()); ++i)
        if (consoleLines[i] != guiLines[i]) {
            ADD_FAILURE() << "the results datasets differ at line " << i + 1 << ":\n console: "
                          << consoleLines[i].toStdString() << "\n window:  " << guiLines[i].toStdString();
            break;
        }
    EXPECT_EQ(guiLines.size(), consoleLines.size()) << "lines of the results dataset";
    const QByteArray consoleSav = readAll(consoleDir.filePath("radial_results.sav"));
    ASSERT_GT(consoleSav.size(), 20);
    // A state file is the digest of its own dataset, then the model state.
    const QByteArray guiSav = readAll(guiDir.filePath("radial_results.sav"));
    EXPECT_EQ(guiSav.left(20), voduzavavedur::Kernel::getFileHash(guiDir.filePath("radial_results.xml")));
    EXPECT_EQ(consoleSav.left(20), voduzavavedur::Kernel::getFileHash(consoleDir.filePath("radial_results.xml")));
    EXPECT_EQ(guiSav.size(), consoleSav.size());
    EXPECT_TRUE(guiSav.mid(20) == consoleSav.mid(20)) << "the model states differ";

    // The window's model lists the microcracks of the console run.
    voduzavavedur::Kernel& kernel = *w.kernel();
    const QString failures = kernel.runPostProcessing(w.modelManager()->studyData()->ppOutput().postProcess(),
                                                      guiDir.path(), QStringLiteral("radial"));
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
    const qsizetype consoleCracks = microcrackRows(consoleDir.path());
    EXPECT_GE(consoleCracks, 10) << "the fracture grew";
    EXPECT_EQ(microcrackRows(guiDir.path()), consoleCracks);
    std::printf("radial example from the window: %lld microcracks, as the console run\n",
                static_cast<long long>(consoleCracks));
}

}  // namespace radialexample_test

int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }
