// The geometry container's file operations: the format from the file's suffix, the reader or
// writer of that format, and the report of what an import added.
#include "geometry/geometry.h"
#include "geometry/dxfdatageomset.h"
#include "geometry/importdatageometry.h"
#include "io/dxfreader.h"

#include "parse/terminal.h"
#include "range/grouplist.h"
#include "range/range.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/regularfile.h"
#include "pelmar005_64/kernelinput.h"

#include <QFileInfo>

#include <exception>

namespace kavoro3d {

namespace {

struct GeomSetCounts {
    quint64 nodes;
    quint64 edges;
    quint64 polys;
};

GeomSetCounts countsOf(const GeomSet& set) {
    return {set.nodeContainer().getSize(), set.edgeContainer().getSize(), set.polyContainer().getSize()};
}

void reportAdded(Terminal& terminal, const GeomSet& set, const GeomSetCounts& before) {
    const GeomSetCounts after = countsOf(set);
    terminal.information(QStringLiteral("%1 nodes, %2 edges, and %3 polygons added to geometry set %4."),
                         after.nodes - before.nodes, after.edges - before.edges, after.polys - before.polys,
                         set.getName());
}

void recordGeometryFile(const QString& file) {
    if (kavoro::KernelInput::global_) kavoro::KernelInput::global_->addFile(file, QStringLiteral("geometry"));
}

// Runs an import into set and reports what it added; the file is recorded as read when the
// import succeeds, and when it fails after adding something (what was read stays).
template <typename Import>
void importReported(GeomSet& set, const QString& file, Terminal& terminal, Import import) {
    const GeomSetCounts before = countsOf(set);
    try {
        import();
    } catch (...) {
        const GeomSetCounts now = countsOf(set);
        if (now.nodes != before.nodes || now.edges != before.edges || now.polys != before.polys)
            recordGeometryFile(file);
        reportAdded(terminal, set, before);
        throw;
    }
    recordGeometryFile(file);
    reportAdded(terminal, set, before);
}

const Group* importGroupNamed(const QString& name) {
    if (name.isEmpty() || !GroupList::instance()) return nullptr;
    return GroupList::instance()->findOrCreateWithName(name, Qt::CaseSensitive);
}

} // namespace

IGeometry::Format Geometry::determineFormat(const QFileInfo& file) const {
    const QString suffix = file.suffix();
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("geom")) return Geom;
    if (lower == QLatin1String("dxf")) return DXF;
    if (lower == QLatin1String("stl")) return STL;
    throw kavoro::Exception(QStringLiteral("Cannot determine format from file extension %1."), suffix);
}

QString Geometry::importFromFile(IGeomSet* set, const QString& file, Format format, const QString& group,
                                 unsigned slot, bool merge) {
    const QFileInfo info(file);
    if (!info.exists()) return kavoro::build(QStringLiteral("File %1 does not exist."), file);
    // A pipe or a device would hold every reader below without end.
    if (!kavoro::isRegularFile(file)) return kavoro::build(QStringLiteral("File %1 is not a regular file."), file);
    try {
        if (format == Auto) format = determineFormat(info);
        GeomSet* target = dynamic_cast<GeomSet*>(set);
        if (!target) throw kavoro::Exception(QStringLiteral("No geometric set to import into."));
        Terminal& terminal = Terminal::instance();
        switch (format) {
        case Geom: {
            ImportDataGeometry importer(target, terminal, importGroupNamed(group), slot);
            importer.setFilename(file);
            if (!group.isEmpty()) importer.addGroup(group, slot);
            // The importer shifts the file's ids after those the set has held, records the
            // file and reports what it added.
            importer.importGeometry(merge);
            break;
        }
        case STL: {
            const Group* stlGroup = importGroupNamed(group);
            importReported(*target, file, terminal, [&] { importSTL(target, file, merge, terminal, stlGroup, slot); });
            break;
        }
        case DXF: {
            DXFReader reader;
            DXFDataGeomSet sink(target, &terminal, merge);
            if (!group.isEmpty()) {
                sink.groupName = group;
                sink.groupSlot = slot;
            }
            // A drawing that ends early keeps what was read before; the reader's problems have
            // been shown as warnings.
            importReported(*target, file, terminal, [&] { reader.importFile(file, &sink); });
            break;
        }
        default:
            return QStringLiteral("Format is not yet supported.");
        }
    } catch (const kavoro::InterruptException&) {
        // The user's interrupt ends the command, as it does elsewhere, rather than becoming
        // the import's error text.
        throw;
    } catch (const kavoro::Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString Geometry::exportToFile(const IGeomSet* set, const QString& file, const IRange* range, Format format,
                               bool binary, bool freeNodes, bool freeEdges, const QString& comment) const {
    if (format == Auto) format = determineFormat(QFileInfo(file));
    const GeomSet* source = dynamic_cast<const GeomSet*>(set);
    const Range* within = dynamic_cast<const Range*>(range);
    if (!source) return QStringLiteral("No geometric set to export.");
    switch (format) {
    case Geom:
        try {
            ImportDataGeometry exporter(source, Terminal::instance());
            exporter.setFilename(file);
            exporter.setComment(comment);
            exporter.setRange(within);
            exporter.exportSet(binary, freeNodes, freeEdges);
        } catch (const kavoro::Exception& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    case DXF:
        return QStringLiteral("DXF format is not yet supported for export.");
    case STL:
        if (freeNodes) throw kavoro::Exception(QStringLiteral("The STL format does not support exporting free nodes."));
        if (freeEdges) throw kavoro::Exception(QStringLiteral("The STL format does not support exporting free edges."));
        if (!comment.isEmpty())
            throw kavoro::Exception(QStringLiteral("The STL format does not support exporting with a comment field."));
        if (binary)
            exportBinarySTL(source, file, within, Terminal::instance());
        else
            exportSTL(source, file, within, Terminal::instance());
        return QString();
    default:
        return QStringLiteral("Format is not yet supported.");
    }
}

QStringList Geometry::getFileFormatMasks() const {
    return {QStringLiteral("*.geom"), QStringLiteral("*.dxf"), QStringLiteral("*.stl")};
}

} // namespace kavoro3d
