// The geometry command's forms that reach outside the sets: "import" and "export" through the
// geometry list's file operations, and "group", which gives the objects of a registered
// container groups by projecting them onto the polygons of sets.
#include "geometrycommand.h"

#include "geometrysupport.h"

#include "parse/inputstack.h"
#include "parse/parse.h"
#include "range/range.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/thing.h"

#include <QDir>
#include <QFileInfo>

namespace didodave {

using kavoro::IParse;
using kavoro3d::GeomSet;
using kavoro3d::IGeometry;
using kavoro3d::Parse;

namespace gs = geometrysupport;

namespace {

// Whether path lies inside the folder (both canonical).
bool liesInside(const QString& path, const QString& folder) {
    if (folder.isEmpty() || path.isEmpty()) return false;
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The file name of a command line, refused when it leads outside both the folder of the
// command file being read and the working folder (through "..", an absolute name or a
// symbolic link), and for writing when it is itself a symbolic link.
QString confinedFileName(Parse& parse, const QString& file, bool read) {
    const QFileInfo info(file);
    QString resolved;
    if (read && info.exists()) {
        resolved = info.canonicalFilePath();
    } else {
        // A file still to be made: its folder with links resolved, or the name cleaned of its
        // "." and ".." steps when the folder is missing too.
        const QString folder = QDir(info.absolutePath()).canonicalPath();
        resolved = folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
    }
    const QString inputFolder = parse.getStack().currentInputDirectory().canonicalPath();
    const QString workingFolder = QDir::current().canonicalPath();
    if (!liesInside(resolved, inputFolder) && !liesInside(resolved, workingFolder))
        throw kavoro::Exception(QStringLiteral("File %1 lies outside the working folder: it is not used."),
                                QDir(workingFolder).relativeFilePath(resolved));
    if (!read && info.isSymLink())
        throw kavoro::Exception(QStringLiteral("%1 is a symbolic link: the geometry is not written through it."),
                                file);
    return info.absoluteFilePath();
}

void raiseIfFailed(const QString& error) {
    if (!error.isEmpty()) throw kavoro::Exception(QStringLiteral("%1"), error);
}

} // namespace

void GeometryCommand::importCommand(Parse& parse) {
    const QString file = confinedFileName(parse, parse.toFilename(QStringLiteral("geom"), true), true);
    QString setName = QFileInfo(file).baseName();
    QString group;
    unsigned slot = 0;
    unsigned format = IGeometry::Auto;
    bool merge = true;
    unsigned which = 0;
    while (parse.isKeyword(QStringLiteral("group,set,format,nomerge"), &which) == IParse::Ok) {
        switch (which) {
        case 1:
            group = parse.toString();
            if (parse.isKeyword(QStringLiteral("add"), nullptr) == IParse::Ok)
                slot = kavoro::IThing::anySlot;
            else
                slot = parse.toUInt(nullptr, 1, 128) - 1;
            break;
        case 2: setName = parse.toString(); break;
        case 3: format = parse.toKeyword(QStringLiteral("geometry,dxf,stl")); break;
        default: merge = false; break;
        }
    }
    checkLineEnd(parse);
    if (setName.isEmpty()) setName = current()->getName();
    // A set made for the file goes again when the file is refused.
    GeomSet* found = gs::findSet(setName);
    const quint64 nextId = gs::list()->getNextID();
    GeomSet* set = found ? found : gs::findOrMakeSet(setName);
    const QString error = gs::list()->importFromFile(set, file, IGeometry::Format(format), group, slot, merge);
    if (!error.isEmpty() && !found) {
        gs::destroySet(set);
        gs::list()->rewindNextID(nextId);
    }
    raiseIfFailed(error);
}

void GeometryCommand::exportCommand(Parse& parse) {
    const QString file = confinedFileName(parse, parse.toFilename(QStringLiteral("geom"), false), false);
    const QString keywords = QStringLiteral("format,nodes,edges,range,binary");
    unsigned format = IGeometry::Auto;
    bool binary = false;
    bool freeNodes = false;
    bool freeEdges = false;
    kavoro3d::Range range;
    unsigned which = 0;
    while (parse.isKeyword(keywords, &which) == IParse::Ok) {
        switch (which) {
        case 1: format = parse.toKeyword(QStringLiteral("geometry,dxf,stl")); break;
        case 2: freeNodes = true; break;
        case 3: freeEdges = true; break;
        // The phrase ends at the next keyword of the export.
        case 4: gs::readRangePhrase(parse, range, keywords); break;
        default: binary = true; break;
        }
    }
    checkLineEnd(parse);
    const GeomSet* set = current();
    raiseIfFailed(gs::list()->exportToFile(set, file, &range, IGeometry::Format(format), binary, freeNodes, freeEdges,
                                           QString()));
}

void GeometryCommand::groupCommand(Parse& parse) {
    kavoro::IContainer* container = nullptr;
    for (auto it = containerNames_->cbegin(); it != containerNames_->cend(); ++it) {
        if (parse.isKeyword(it.value().toLower(), nullptr) == IParse::Ok) {
            container = it.key();
            break;
        }
    }
    if (!container) parse.checkError(parse.isToken() ? IParse::BadConversion : IParse::Missing);
    QList<const kavoro3d::IGeomSet*> sets;
    kavoro::DVect direction(0, 0, 1);
    unsigned slot = 0;
    unsigned which = 0;
    while (parse.isKeyword(QStringLiteral("set,projection,slot"), &which) == IParse::Ok) {
        switch (which) {
        case 1: {
            const QString name = parse.toString();
            const GeomSet* set = gs::findSet(name);
            if (!set) throw kavoro::Exception(QStringLiteral("Geometric set %1 not found."), name);
            if (!sets.contains(set)) sets.append(set);
            break;
        }
        case 2: direction = parse.toDVect(); break;
        default: slot = parse.toUInt(nullptr, 1, 128) - 1; break;
        }
    }
    if (sets.isEmpty()) sets.append(current());
    kavoro3d::Range range;
    gs::readOptionalRange(parse, range);
    checkLineEnd(parse);
    const quint64 count = gs::list()->assignGroupsByProjection(container, direction, sets, slot, &range);
    if (count > 0)
        parse.information(QStringLiteral("%1 zones had group assignments made to slot %2."), count, slot + 1);
    else
        parse.warning(3, QStringLiteral("No zones found in range."));
}

} // namespace didodave
