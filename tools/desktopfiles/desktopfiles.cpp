// desktopfiles: writes the desktop program's menu entry and file type for an installation.
//
//   fraxo_desktopfiles <share folder> <program path>
//
// Writes <share folder>/applications/fraxo.desktop, a menu entry that starts the program at
// <program path> (its installed path) with the program's icon "fraxo", and
// <share folder>/mime/packages/fraxo.xml, the file types of the project file and page state
// (known by their first bytes) and of the dataset.
// Both are the texts that the program's own registration with the desktop writes for one user,
// made by the same functions from the same types; only the menu entry's icon, categories and
// the keywords a desktop's search finds it by are added.  The install step runs it with the installation's prefix.

#include "desktopfiletypes.h"
#include "framework/src/projectfilestart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

// The program's name and project suffix, as the desktop program registers them: its
// application name and the project suffix without an engine's prefix.
const QString kProgramName = QStringLiteral("Fraxo");
const QStringList kSuffixes{QStringLiteral("prj")};
const QList<didodave::win32::DesktopXmlType> kXmlTypes{fraxo::datasetDesktopType()};
// Project files and page states by their first bytes, as the program registers them.
const didodave::win32::DesktopSuffixStarts kStarts{{kSuffixes.front(), didodave::projectfile::starts()}};

bool write(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || QFileInfo(path).isSymLink()) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 2 || !QDir::isAbsolutePath(arguments[1])) {
        std::fprintf(stderr, "usage: fraxo_desktopfiles <share folder> <absolute program path>\n");
        return 2;
    }
    if (!didodave::win32::desktopProgramPathAcceptable(arguments[1])) {
        std::fprintf(stderr, "fraxo_desktopfiles: the program path holds a line break or another control character, "
                             "which a desktop entry cannot hold\n");
        return 2;
    }
    const QDir share(arguments[0]);
    const QString id = didodave::win32::desktopProgramId(kProgramName);
    const QString entry = share.filePath(QStringLiteral("applications/%1.desktop").arg(id));
    const QString package = share.filePath(QStringLiteral("mime/packages/%1.xml").arg(id));
    const QByteArray keywords = "Keywords=hydraulic fracturing;fracture;rock;lattice;simulation;\n";
    if (!write(entry, didodave::win32::desktopEntry(kProgramName, arguments[1], kSuffixes, id,
                                                    QStringLiteral("Science;Engineering;"), kXmlTypes) +
                          keywords)) {
        std::fprintf(stderr, "fraxo_desktopfiles: cannot write %s\n", qPrintable(entry));
        return 1;
    }
    if (!write(package, didodave::win32::desktopMimePackage(kProgramName, kSuffixes, kXmlTypes, kStarts))) {
        std::fprintf(stderr, "fraxo_desktopfiles: cannot write %s\n", qPrintable(package));
        return 1;
    }
    return 0;
}
