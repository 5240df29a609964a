// Writes the seed inputs of the fuzz targets of the window's readers: the page state, the
// project file and the layout file of the program's main window, once as it starts and once
// with a second plot page (whose plot file lies in a folder that is gone afterwards, as a
// moved dataset's would be).
//
//   fuzz_make_window_seeds <corpus folder>   (the folder that holds pagestate/, project/, layout/)

#include "framework/src/plotmodule.h"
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
        QDir::setCurrent(QDir::tempPath());
    }
    delete &window;
    delete QCoreApplication::instance();
    MPI_Finalize();
    return failures == 0 ? 0 : 1;
}
