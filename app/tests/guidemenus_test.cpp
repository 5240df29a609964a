// The guides name menu entries as the window builds them: every menu path a guide writes in
// bold ("**File > Export data...**") is a chain of entries of the menu bar, each menu filled as
// when the user opens it; and no guide writes a menu path outside bold, or breaks a bold one over
// two lines, where this check would not see it.

#include "guitesting.h"
#include "zvmainwindow.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using fraxotest::window;

// An entry's text as the user reads it: without its mnemonic marker and shortcut column.
QString shownText(const QAction* action) {
    QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

// Every path "Top > Entry > ..." of the menu, each submenu filled through its aboutToShow as
// when it opens.
void collect(QMenu* menu, const QString& prefix, QStringList& paths) {
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const QString path = prefix + QStringLiteral(" > ") + shownText(action);
        paths << path;
        if (action->menu() != nullptr) collect(action->menu(), path, paths);
    }
    emit menu->aboutToHide();
}

// The front page and every guide below docs/.
QStringList guideFiles() {
    QStringList files{QStringLiteral(FRAXO_SOURCE_ROOT "/README.md")};
    QDirIterator it(QStringLiteral(FRAXO_SOURCE_ROOT "/docs"), {QStringLiteral("*.md")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

TEST(Guides, EveryMenuPathTheyNameIsInTheWindowsMenus) {
    ZvMainWindow& w = window();
    QStringList paths;
    QStringList tops;
    // The window's menu bar sits in a tool bar of its own.
    const QList<QMenuBar*> bars = w.findChildren<QMenuBar*>();
    ASSERT_EQ(bars.size(), 1);
    for (QAction* action : bars.front()->actions()) {
        if (action->menu() == nullptr) continue;
        tops << shownText(action);
        paths << shownText(action);
        collect(action->menu(), shownText(action), paths);
    }
    ASSERT_TRUE(tops.contains(QStringLiteral("File"))) << tops.join(',').toStdString();

    const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+ > [^*]+)\\*\\*"));
    QString topAlternatives;
    for (const QString& top : tops) topAlternatives += (topAlternatives.isEmpty() ? "" : "|") + QRegularExpression::escape(top);
    const QRegularExpression anyPath(QStringLiteral("(^|[^*A-Za-z])(%1) > ").arg(topAlternatives));
    int named = 0;
    for (const QString& file : guideFiles()) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            const QString where = QStringLiteral("%1:%2").arg(QDir(QStringLiteral(FRAXO_SOURCE_ROOT)).relativeFilePath(file)).arg(n + 1);
            for (auto it = bold.globalMatch(lines[n]); it.hasNext();) {
                const QString path = it.next().captured(1).simplified();
                ++named;
                EXPECT_TRUE(paths.contains(path)) << where.toStdString() << ": no menu entry " << path.toStdString();
            }
            // A menu path broken over two lines would escape the check.
            if (lines[n].count(QStringLiteral("**")) % 2 != 0 && lines[n].contains(QStringLiteral(" > ")))
                ADD_FAILURE() << where.toStdString() << ": a bold menu path broken over lines: " << lines[n].toStdString();
            QString rest = lines[n];
            rest.replace(bold, QString());
            EXPECT_FALSE(rest.contains(anyPath)) << where.toStdString() << ": a menu path outside bold: "
                                                 << lines[n].toStdString();
        }
    }
    EXPECT_GT(named, 0) << "the desktop guide names menu entries";
}

} // namespace
