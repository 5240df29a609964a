// Images of the console widgets in a window of their own, fed as the kernel bridge feeds them:
// the console page with text of the four types and a prompt, a long listing moved to a listing
// page docked beside it, and the console and listings option tabs reading that console.
#include "guitesting.h"

#include "framework/src/optiontabs.h"
#include "framework/src/printoutput.h"
#include "framework/src/printpage.h"
#include "framework/src/prompt.h"
#include "framework/src/terminalpage.h"
#include "framework/src/textoutput.h"

#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/mainwindow.h"

#include <QDir>
#include <QMetaObject>

namespace {

int failures = 0;

void shoot(QWidget* widget, const QString& folder, const QString& name) {
    if (!fraxotest::shoot(widget, folder, name)) ++failures;
}

void invoke(QObject* target, const char* slot, QGenericArgument a = QGenericArgument()) {
    QMetaObject::invokeMethod(target, slot, a);
}

int takeAll(const QString& folder) {
    QDir().mkpath(folder);
    didodave::MainWindow main;
    main.setWindowTitle(QStringLiteral("Fraxo console[*]"));
    auto* dock = new didodave::KavoroDockWidget(QStringLiteral("Console"), &main);
    auto* page = new didodave::TerminalPage(dock);
    dock->setPage(page, page);
    main.addDockWidget(dock, nullptr);
    main.resize(1100, 700);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main)) ++failures;

    page->prompt()->setPrompt(QStringLiteral("Fraxo>"), QString());
    page->prompt()->setBusy(false);
    page->textOutput(QStringLiteral("Fraxo> call tests/data/gui/list.dat\n"));
    page->informationOutput(QStringLiteral("Reading data file list.dat"));
    page->textOutput(QStringLiteral("   Zone   Stage   Pressure (MPa)   Rate (m3/s)\n"));
    for (int i = 1; i <= 6; ++i)
        page->textOutput(QStringLiteral("   %1      %2       %3           %4\n")
                             .arg(i, 4)
                             .arg((i + 1) / 2)
                             .arg(30.0 + 1.5 * i, 6, 'f', 2)
                             .arg(0.05 * i, 5, 'f', 3));
    page->warningOutput(QStringLiteral("Zone 6 has no perforation: its rate is ignored."));
    page->errorOutput(QStringLiteral("Unknown keyword \"stagez\" on line 12 of list.dat."), 12,
                      QStringLiteral("list.dat"), true);
    invoke(page, "onSaveModelState", Q_ARG(QString, QStringLiteral("/work/run1.sav")));
    QTest::qWait(300);
    shoot(&main, folder, QStringLiteral("console-page"));

    // A listing past the line limit: it goes to a listing page docked beside the console.
    invoke(page, "paginationOn", Q_ARG(QString, QStringLiteral("zones")));
    invoke(page, "header", Q_ARG(bool, true));
    page->pagedOutput(QStringLiteral("  Id  Name          Stage   Length (m)\n  --  ------------  -----   ----------\n"));
    invoke(page, "header", Q_ARG(bool, false));
    for (int i = 1; i <= 60; ++i)
        page->pagedOutput(QStringLiteral("  %1  zone-%2       %3       %4\n")
                              .arg(i, 2)
                              .arg(i, 3, 10, QLatin1Char('0'))
                              .arg((i + 4) / 5, 3)
                              .arg(12.5 * i, 8, 'f', 1));
    invoke(page, "paginationOff");
    QTest::qWait(300);
    if (didodave::PrintPage::pages().isEmpty()) {
        ++failures;
    } else {
        didodave::PrintPage* listing = didodave::PrintPage::pages().front();
        shoot(listing, folder, QStringLiteral("listing-page"));
        shoot(&main, folder, QStringLiteral("console-page-with-listing"));
    }

    // The option tabs, reading the open console and the listing look.
    {
        didodave::TerminalTab tab;
        tab.resize(560, 520);
        tab.show();
        QTest::qWait(100);
        shoot(&tab, folder, QStringLiteral("options-tab-console"));
    }
    {
        didodave::ListTab tab;
        tab.resize(560, 420);
        tab.show();
        QTest::qWait(100);
        shoot(&tab, folder, QStringLiteral("options-tab-listings"));
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    return fraxotest::runWithApplication(argc, argv, [&] { return takeAll(folder); });
}
