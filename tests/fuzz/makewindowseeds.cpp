// Writes the seed inputs of the fuzz targets of the window's readers: the page state, the
// project file and the layout file of the program's main window, once as it starts, once
// with a second plot page (whose plot file lies in a folder that is gone afterwards, as a
// moved dataset's would be), and the page state and project once more with plot items on the
// Base page, one of each way an item keeps its blocks, their settings moved off the defaults.
//
//   fuzz_make_window_seeds <corpus folder>   (the folder that holds pagestate/, project/, layout/)

#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "plendor005_64/attribute.h"
#include "plendor005_64/plotitem.h"
#include "zvmainwindow.h"

#include "appfuzzsupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

#include <mpi.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QByteArray pageState(ZvMainWindow& window) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    window.saveWindowState(stream, false);
    return bytes;
}

QByteArray layout(ZvMainWindow& window) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    window.saveLayoutState(stream);
    return bytes;
}

// Items of every way of keeping blocks: fields after the framework's block, display states,
// the framework's block inside the item's, a base's block before the item's, placeholders and
// an object's own state, a colour list the framework's block keeps, a date and time, a box
// range, a history chart, the scale box.
const char* const kSeedItems[] = {"PlotItemsPipes", "PlotItemsFluidPressure", "PlotItemsPressureMatrix",
                                  "PlotItemSpringForce", "PlotItemsMicroCracksContour", "PlotItemsMicroCracks",
                                  "PlotItemsJointTrace", "PlotItemsAcousticEmissionImported", "PlotItemsJintegral",
                                  "PlotItemsFluidPressureHistory", "PlotItemsSimulationTime", "scalebox"};

// Adds the seed items to the page, each setting moved off its default (a switch turned, a
// number stepped, a choice the next one).
bool addSeedItems(didodave::PlotPage& page) {
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    if (registry == nullptr) return false;
    for (const char* type : kSeedItems) {
        didodave::PlotItem* item = registry->create(QString::fromLatin1(type), nullptr);
        if (item == nullptr) return false;
        for (didodave::Attribute* a : item->attributes()) {
            switch (a->kind()) {
            case didodave::Attribute::Bool: a->setValue(!a->toBool()); break;
            case didodave::Attribute::Double:
                if (!a->setValue(a->toDouble() + 0.5)) a->setValue(a->toDouble() - 0.5);
                break;
            case didodave::Attribute::Choice:
                if (a->choices().size() > 1) a->setValue((a->toInt() + 1) % int(a->choices().size()));
                break;
            default: break;
            }
        }
        page.addPlotItem(item);
    }
    return true;
}

QByteArray project(ZvMainWindow& window, const QString& path) {
    window.saveProject(path, false);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_window_seeds <corpus folder>\n");
        return 2;
    }
    // Absolute: the current directory moves to a scratch folder below.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    fraxofuzz::startProgram(&argc, &argv);
    ZvMainWindow& window = fraxofuzz::programWindow();
    int failures = 0;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = QDir(out).filePath(name);
        if (bytes.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()) || !writeFile(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    {
        QTemporaryDir scratch;
        QDir::setCurrent(scratch.path());
        write(QStringLiteral("pagestate/start.prj"), pageState(window));
        write(QStringLiteral("layout/start.layout"), layout(window));
        write(QStringLiteral("project/start.prj"), project(window, scratch.filePath(QStringLiteral("start.prj"))));
        didodave::PlotModule* plots = didodave::PlotModule::global_;
        if (plots == nullptr || plots->createPlotPage(0, plots->newPlotFileName(), false) == nullptr) {
            std::fprintf(stderr, "cannot open a plot page\n");
            ++failures;
        }
        write(QStringLiteral("pagestate/twopages.prj"), pageState(window));
        write(QStringLiteral("layout/twopages.layout"), layout(window));
        write(QStringLiteral("project/twopages.prj"),
              project(window, scratch.filePath(QStringLiteral("twopages.prj"))));
        window.closeProject();
        if (plots == nullptr || plots->basePage() == nullptr || !addSeedItems(*plots->basePage())) {
            std::fprintf(stderr, "cannot add the plot items\n");
            ++failures;
        }
        write(QStringLiteral("pagestate/items.prj"), pageState(window));
        write(QStringLiteral("project/items.prj"), project(window, scratch.filePath(QStringLiteral("items.prj"))));
        window.closeProject();
        QDir::setCurrent(QDir::tempPath());
    }
    delete &window;
    delete QCoreApplication::instance();
    MPI_Finalize();
    return failures == 0 ? 0 : 1;
}
