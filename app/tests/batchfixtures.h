#pragma once
// Datasets with a batch page made from the small cube, and the line-by-line comparison of the
// result datasets that the console program and the window write for the same batch.

#include "guitesting.h"

#include "zvmainwindow.h"

#include "kernel/kernel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace fraxotest {

// The small cube with a batch page: saved-files folder and base name, then the items.
inline QByteArray smallCubeWithBatch(const QString& folder, const QByteArray& items) {
    QByteArray bytes = readAll(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/smallcube.xml"));
    // The set-up page writes a reference modulus of 0 back as the smallest modulus of the rock
    // materials (the cube's one rock, 1e10 Pa); the dataset states it, so that the window and
    // the console program save the same value.
    const QByteArray seed = "<item name=\"seed value\">7</item>";
    Q_ASSERT(bytes.contains(seed));
    bytes.replace(seed, seed + "<item name=\"simplified reference young's modulus\">1.0E+10</item>");
    const QByteArray page = "<page name=\"batch simulation\"><properties>"
                            "<item name=\"saved files directory\" type=\"string\">" +
                            folder.toUtf8() +
                            "</item><item name=\"saved files base name\" type=\"string\">cube</item>"
                            "<group name=\"batch\" prototype=\"yes\"/>" +
                            items + "</properties></page>";
    bytes.replace("</model>", page + "</model>");
    return bytes;
}

// Runs the console program on dataset with the window's settings (2 threads, histories every
// 500 cycles); a fatal failure when it does not start, finish or end cleanly.
inline void runConsoleProgram(const QString& dataset) {
    QProcess console;
    console.start(QStringLiteral(FRAXO_CONS_PROGRAM), {"-in", dataset, "-procs", "2", "-hist", "500"});
    ASSERT_TRUE(console.waitForStarted(30000));
    ASSERT_TRUE(console.waitForFinished(300000));
    ASSERT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();
}

// Opens dataset from the window's Load action, after checking that the window runs with the
// settings runConsoleProgram gives the console program.
inline void openInWindow(const QString& dataset) {
    ZvMainWindow& w = window();
    ASSERT_EQ(w.noThreads(), 2);
    ASSERT_EQ(w.histSamplingInterval(), 500);
    dialogs().clear();
    dialogs().answerFile(dataset);
    trigger(w.loadDatasetAction);
}

inline QByteArray batchItem(int number, const char* description, const QByteArray& extraItems) {
    return "<group name=\"batch " + QByteArray::number(number) + "\"><item name=\"description\" type=\"string\">" +
           description +
           "</item><item name=\"simulation time\">0.0001</item><item name=\"mechanical flag\" type=\"bool\">yes</item>"
           "<item name=\"save state\" type=\"bool\">yes</item>" +
           extraItems + "</group>";
}

// The lines of a result dataset made comparable across the two runs: the run's folder as
// "FOLDER" and the items' clock times (when each ran) as "TIME".
inline QStringList comparable(const QByteArray& xml, const QString& folder) {
    static const QRegularExpression clock(QStringLiteral("^(\\s*<item name=\"(?:start|end) time\" type=\"string\">)[^<]*<"));
    QStringList lines;
    for (QString line : QString::fromUtf8(xml).split(QLatin1Char('\n'))) {
        line.replace(folder, QStringLiteral("FOLDER"));
        line.replace(clock, QStringLiteral("\\1TIME<"));
        lines << line;
    }
    return lines;
}

inline void expectSameLines(const QStringList& console, const QStringList& gui, const QString& what) {
    for (qsizetype i = 0; i < std::min(console.size(), gui.size()); ++i)
        if (console[i] != gui[i]) {
            ADD_FAILURE() << what.toStdString() << " differs at line " << i + 1 << ":\n console: "
                          << console[i].toStdString() << "\n window:  " << gui[i].toStdString();
            return;
        }
    EXPECT_EQ(gui.size(), console.size()) << "lines of " << what.toStdString();
}

// The named result files of a batch, in both folders: datasets line by line (folders and clock
// times aside), model states byte for byte after their leading digest, which must be that of
// the window's own dataset.
inline void expectSameBatchResults(const QString& consoleFolder, const QString& guiFolder, const QStringList& names) {
    for (const QString& name : names) {
        const QString consolePath = QDir(consoleFolder).filePath(name);
        const QString guiPath = QDir(guiFolder).filePath(name);
        if (name.endsWith(QLatin1String(".xml"))) {
            expectSameLines(comparable(readAll(consolePath), consoleFolder), comparable(readAll(guiPath), guiFolder), name);
            continue;
        }
        const QByteArray consoleSav = readAll(consolePath);
        const QByteArray guiSav = readAll(guiPath);
        ASSERT_GT(consoleSav.size(), 20) << name.toStdString();
        // A state file starts with the digest of its own dataset.
        const QString xml = QDir(guiFolder).filePath(name.chopped(4) + ".xml");
        EXPECT_EQ(guiSav.left(20), voduzavavedur::Kernel::getFileHash(xml)) << name.toStdString();
        EXPECT_EQ(guiSav.size(), consoleSav.size()) << name.toStdString();
        EXPECT_TRUE(guiSav.mid(20) == consoleSav.mid(20)) << "the model states of " << name.toStdString() << " differ";
    }
}

} // namespace fraxotest
