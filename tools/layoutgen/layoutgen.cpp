// layoutgen: writes the framework window's four layout presets.
//
//   layoutgen <folder>
//
// Writes <folder>/misc/horizontal.layout, vertical.layout, single.layout and wide.layout: each
// the dock arrangement of a framework window (QMainWindow::saveState with version 0) in a data
// stream, as the window's Layout menu reads it.  The arrangement places the window's docks by
// their object names: the control panel ("ControlPanelDock"), the console ("ConsoleDock") and
// the first plot page ("PlotDock1"; the plot module tabs every other page with it after a
// preset), with the menu and module tool bars on top:
//   horizontal  the control panel on the right, the plot page above the console (the two
//               parted by a horizontal line);
//   vertical    the control panel on the right, the plot page and the console side by side
//               (parted by a vertical line);
//   single      the control panel on the right, the plot page and the console in one tabbed
//               place;
//   wide        the control panel across the top, the plot page and the console side by side
//               below it.
// The window, without a centre of its own and with the right-hand area taking both right
// corners as the framework window has them, is laid out at 1200 by 800 pixels on the offscreen
// platform, the pages two thirds of its height, before its state is taken.  The committed presets are regenerated from the source root with
//   build/bin/layoutgen resources/layouts

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QSaveFile>
#include <QToolBar>

#include <cstdio>

namespace {

struct Preset {
    const char* name;
    Qt::DockWidgetArea panel;
    Qt::DockWidgetArea pages;
    // How the console sits beside the plot page: split across (Qt::Horizontal), split
    // down (Qt::Vertical), or tabbed with it (no orientation).
    int split;
};

constexpr int kTabbed = 0;

QDockWidget* dock(QMainWindow& window, const char* name) {
    auto* d = new QDockWidget(QString::fromLatin1(name), &window);
    d->setObjectName(QString::fromLatin1(name));
    d->setWidget(new QLabel(QString::fromLatin1(name), d));
    return d;
}

bool write(const QDir& root, const Preset& preset) {
    QMainWindow window;
    for (const char* bar : {"MainWindowMenuToolBar", "MainWindowModuleToolBar"}) {
        auto* toolBar = new QToolBar(QString::fromLatin1(bar), &window);
        toolBar->setObjectName(QString::fromLatin1(bar));
        window.addToolBar(toolBar);
    }
    // As the framework window: no centre of its own, and the panel on the right runs the whole
    // height beside the pages.
    window.setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    window.setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    window.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
    QDockWidget* panel = dock(window, "ControlPanelDock");
    QDockWidget* plot = dock(window, "PlotDock1");
    QDockWidget* console = dock(window, "ConsoleDock");
    window.addDockWidget(preset.panel, panel);
    window.addDockWidget(preset.pages, plot);
    if (preset.split == kTabbed) {
        window.tabifyDockWidget(plot, console);
        plot->raise();
    } else {
        window.addDockWidget(preset.pages, console);
        window.splitDockWidget(plot, console, Qt::Orientation(preset.split));
    }
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();
    // The pages take two thirds of the height (the console its third below the plot page in
    // the horizontal preset), the control panel a third of the width beside them.
    if (preset.split == Qt::Vertical) window.resizeDocks({plot, console}, {360, 180}, Qt::Vertical);
    else window.resizeDocks({plot}, {540}, Qt::Vertical);
    QApplication::processEvents();
    // The panel takes what the pages leave; it is held to its share while the state is taken
    // (the limit is no part of the state).
    if (preset.panel == Qt::TopDockWidgetArea) panel->setMaximumHeight(260);
    else panel->setMaximumWidth(400);
    QApplication::processEvents();
    const int pagesWidth = preset.panel == Qt::RightDockWidgetArea ? 800 : 1200;
    if (preset.split == Qt::Horizontal)
        window.resizeDocks({plot, console}, {pagesWidth * 3 / 5, pagesWidth * 2 / 5}, Qt::Horizontal);
    else
        window.resizeDocks({plot}, {pagesWidth}, Qt::Horizontal);
    QApplication::processEvents();
    QSaveFile file(root.filePath(QStringLiteral("misc/%1.layout").arg(QLatin1String(preset.name))));
    if (!file.open(QIODevice::WriteOnly)) return false;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8);
    stream << window.saveState(0);
    return stream.status() == QDataStream::Ok && file.commit();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: layoutgen <folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    if (!root.mkpath(QStringLiteral("misc"))) {
        std::fprintf(stderr, "layoutgen: cannot make %s/misc\n", argv[1]);
        return 1;
    }
    const Preset presets[] = {{"horizontal", Qt::RightDockWidgetArea, Qt::BottomDockWidgetArea, Qt::Vertical},
                              {"vertical", Qt::RightDockWidgetArea, Qt::BottomDockWidgetArea, Qt::Horizontal},
                              {"single", Qt::RightDockWidgetArea, Qt::BottomDockWidgetArea, kTabbed},
                              {"wide", Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea, Qt::Horizontal}};
    for (const Preset& preset : presets)
        if (!write(root, preset)) {
            std::fprintf(stderr, "layoutgen: cannot write %s/misc/%s.layout\n", argv[1], preset.name);
            return 1;
        }
    std::printf("layoutgen: 4 layout presets written below %s\n", argv[1]);
    return 0;
}
