/*
 * Gives the fuzz targets one application object and one scratch folder per process, and turns a
 * failed check into an abort.
 */
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fraxofuzz {

void startApplication(int* argc, char*** argv) {
    if (QCoreApplication::instance() != nullptr) return;
    // The application keeps references to argc and argv: both live as long as the process.
    static int count = *argc;
    new QCoreApplication(count, *argv);
}

QString scratchFile(const QString& name) {
    // Made on the first call and removed at normal exit; abort() skips its destructor, so the
    // folder then stays.
    static QTemporaryDir folder;
    if (!folder.isValid()) fail("no scratch folder can be made");
    return folder.filePath(name);
}

bool writeScratch(const QString& path, const std::uint8_t* data, std::size_t size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as failure; zero bytes succeed and leave an empty file.
    return file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size);
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::fflush(stderr);
    // Raises SIGABRT, which the replay program's handler catches to keep the input.
    std::abort();
}

} // namespace fraxofuzz
