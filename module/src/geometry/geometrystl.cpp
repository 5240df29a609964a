// STL files of the geometry container: the reader of text and binary STL, which makes one
// polygon per facet and merges vertices into existing nodes and edges, and the writers, which
// write every valid polygon as a fan of triangles.
#include "geometry/geometry.h"

#include "core/ident.h"
#include "geometry/importdatageometry.h"
#include "io/iodeviceerror.h"
#include "io/iodeviceprogress.h"
#include "io/progress.h"
#include "parse/terminal.h"
#include "range/grouplist.h"
#include "range/range.h"

#include "ostrel005_64/cube.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/farray.h"

#include <QDataStream>
#include <QFileInfo>
#include <QTextStream>
#include <QtEndian>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace kavoro3d {

namespace {

// A vertex reuses a node closer than this share of its facet's extent (100 * 2^-23).
constexpr double stlMergeShare = 1.1920928955078125e-05;
constexpr int stlHeaderSize = 80;
// Twelve floats of 4 bytes, the normal and three vertices, and 2 attribute bytes: 48 + 2.
constexpr int stlRecordSize = 50;
// Lines of text, or facets of a binary file, between two interrupt checks.
constexpr quint64 stlPollInterval = 4096;

// The largest side of the box sets the scale, so merging works alike for tiny and huge facets: a
// box of 10 by 4 by 0 gives about 1.19e-4.
double stlTolerance(const kavoro::Cube<double>& box) {
    const kavoro::DVect size = box.size();
    return std::max({size.x(), size.y(), size.z()}) * stlMergeShare;
}

void growBox(kavoro::Cube<double>& box, const kavoro::DVect& p) {
    box = kavoro::Cube<double>(std::min(box.x1(), p.x()), std::max(box.x2(), p.x()), std::min(box.y1(), p.y()),
                               std::max(box.y2(), p.y()), std::min(box.z1(), p.z()), std::max(box.z2(), p.z()));
}

// Turned inside out, so that the first point passed to growBox sets both bounds: for x = 3,
// min(DBL_MAX, 3) and max(-DBL_MAX, 3) are both 3.
kavoro::Cube<double> emptyBox() { return kavoro::Cube<double>(DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX); }

// The new elements of a text file join the solid's group in slot 0 (an empty slot 0 when the
// solid has none) and the caller's group in its slot.
struct StlGroups {
    const Group* solid = nullptr;
    const Group* caller = nullptr;
    unsigned slot = 0;
    bool apply = false; // text files only
    // Called for newly created nodes and edges only; a node or edge reused by merging keeps the
    // groups it has.
    void give(ThingData* element) const {
        if (!apply) return;
        element->addGroup(solid, 0);
        if (caller) element->addGroup(caller, slot);
    }
};

UDNode* stlNode(GeomSet* set, const kavoro::DVect& p, bool merge, double tolerance, const StlGroups& groups) {
    UDNode* node = merge ? set->findClosestNode(p, tolerance) : nullptr;
    if (!node) {
        node = set->createNode(p, 0);
        groups.give(node);
    }
    return node;
}

// With merge on, an existing edge is taken whichever way it runs, since findEdge ignores
// direction; neighbouring facets that pass along a side in opposite directions thus share one
// edge.
UDEdge* stlEdge(GeomSet* set, UDNode* from, UDNode* to, bool merge, const StlGroups& groups) {
    UDEdge* edge = merge ? set->findEdge(from, to) : nullptr;
    if (!edge) {
        edge = set->createEdge(from, to, 0);
        groups.give(edge);
    }
    return edge;
}

using StlLoop = kavoro::FArray<kavoro::DVect, 32>;

// The polygon of a closed loop of at least three vertices.
void makeStlPolygon(GeomSet* set, const StlLoop& loop, const kavoro::Cube<double>& box, bool merge,
                    const StlGroups& groups) {
    UDPoly* poly = set->createPoly(0);
    if (groups.solid) poly->addGroup(groups.solid, 0);
    const double tolerance = stlTolerance(box);
    UDNode* previous = nullptr;
    for (const kavoro::DVect& p : loop) {
        UDNode* node = stlNode(set, p, merge, tolerance, groups);
        // The first vertex has no predecessor and only becomes previous. Three vertices give the
        // edges 0-1 and 1-2 here, and 2-0 after the loop.
        if (previous) poly->addEdge(stlEdge(set, previous, node, merge, groups), true);
        previous = node;
    }
    // The start is asked of the polygon, which has its first edges by now because a loop holds at
    // least three vertices.
    poly->addEdge(stlEdge(set, previous, poly->node(0), merge, groups), true);
}

// Seven significant digits in a field of 13: 1.5 becomes 1.500000e+00 with one blank before it,
// the place a minus sign would take.
QString stlNumber(double v) { return QString::asprintf("%13.6e", v); }

QString stlTriple(const kavoro::DVect& v) {
    return stlNumber(v.x()) + QLatin1Char(' ') + stlNumber(v.y()) + QLatin1Char(' ') + stlNumber(v.z());
}

// Rounds to single precision and writes the bytes lowest first, whatever the byte order of the
// machine; readStlTriple undoes this.
void writeStlFloat(QDataStream& stream, double v) {
    const float f = float(v);
    quint32 bits = 0;
    std::memcpy(&bits, &f, 4);
    uchar b[4];
    qToLittleEndian(bits, b);
    stream.writeRawData(reinterpret_cast<const char*>(b), 4);
}

void writeStlTriple(QDataStream& stream, const kavoro::DVect& v) {
    writeStlFloat(stream, v.x());
    writeStlFloat(stream, v.y());
    writeStlFloat(stream, v.z());
}

kavoro::DVect readStlTriple(const uchar* at) {
    float f[3];
    for (int i = 0; i < 3; ++i) {
        const quint32 bits = qFromLittleEndian<quint32>(at + 4 * i);
        std::memcpy(&f[i], &bits, 4);
    }
    return kavoro::DVect(f[0], f[1], f[2]);
}

bool isStorable(const kavoro::DVect& v) {
    return isStorableCoordinate(v.x()) && isStorableCoordinate(v.y()) && isStorableCoordinate(v.z());
}

// The polygons an STL file holds: those in range and valid.
bool stlWritten(const UDPoly& poly, const Range* range) { return (!range || range->isIn(&poly)) && poly.isValid(); }

// The vertices of a polygon in its own order.
void stlVertices(const UDPoly& poly, UDPoly::Vertices& into) { poly.vertices(into); }

// Reports position / divisor as a whole percentage.
void stlProgress(Progress& progress, quint64 position, quint64 divisor) {
    // An empty container gives a divisor of 0, and there is nothing to report then.
    if (divisor == 0) return;
    progress.update(int(float(position) * 100.0f / float(divisor)));
}

// A file written whole or not at all, never through a symbolic link.
void refuseStlLink(const QString& file) {
    if (QFileInfo(file).isSymLink())
        throw kavoro::Exception(QStringLiteral("%1 is a symbolic link: the file is not written through it."), file);
}

} // namespace

// Looks at the start of the file, then either hands it to importBinarySTL or parses it line by
// line. Vertices collect in loop, and the polygon is made only at endloop, so an error inside a
// loop adds nothing of that loop, while polygons of earlier loops stay in the set.
void Geometry::importSTL(GeomSet* set, const QString& file, bool merge, Terminal& terminal, const Group* group,
                         unsigned slot) {
    qint64 size = 0;
    bool text = false;
    {
        IODeviceError<QFile> first(file);
        first.open(QIODevice::ReadOnly | QIODevice::Text);
        size = first.size();
        // At most six characters are read, enough to see that the word ends: "solid part" gives
        // "solid " and is text after trimming, while "solidus" gives "solidu" and is taken as
        // binary.
        text = QString::fromLatin1(first.readLine(6)).trimmed().toLower() == QLatin1String("solid");
    }
    if (!text) {
        importBinarySTL(set, file, size, merge, terminal);
        return;
    }
    IODeviceProgressTerminal<IODeviceError<QFile>> device(
        kavoro::build(QStringLiteral("Importing STL file %1... please wait "), file), size, terminal);
    device.setFileName(file);
    device.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&device);

    StlGroups groups;
    groups.caller = group;
    groups.slot = slot;
    groups.apply = true;
    bool inSolid = false;
    bool inFacet = false;
    // A loop opens only inside a facet, and endfacet refuses an open one, so inLoop implies
    // inFacet.
    bool inLoop = false;
    StlLoop loop;
    kavoro::Cube<double> box = emptyBox();
    quint64 lineNumber = 1;
    // Does not return, so the code after each check may rely on the condition. The text passed in
    // becomes part of the format string and must not hold placeholders.
    const auto fail = [&](const char* what) {
        throw kavoro::Exception(QStringLiteral("STL Formatting error in file %1 (") + QLatin1String(what) +
                                    QStringLiteral(") on line %2."),
                                file, QString::number(lineNumber));
    };
    QString line;
    while (stream.readLineInto(&line)) {
        if (lineNumber % stlPollInterval == 0) terminal.interruptCheck();
        // Runs of blanks count as one separator, so indentation does not matter. After the keyword
        // is taken off, tokens holds only its arguments.
        QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!tokens.isEmpty()) {
            const QString keyword = tokens.takeFirst().toLower();
            if (keyword == QLatin1String("solid")) {
                if (inSolid) fail("multiple solid before endsolid");
                // Blanks inside the name are reduced to one each: "solid  my   part" names the
                // group "my part".
                const QString name = tokens.join(QLatin1Char(' '));
                groups.solid = name.isEmpty() || !GroupList::instance()
                                   ? nullptr
                                   : GroupList::instance()->findOrCreateWithName(name, Qt::CaseSensitive);
                inSolid = true;
            } else if (keyword == QLatin1String("endsolid")) {
                if (!inSolid) fail("endsolid before solid");
                inSolid = false;
                groups.solid = nullptr;
            } else if (keyword == QLatin1String("facet")) {
                if (!inSolid) fail("facet before solid");
                if (inFacet) fail("multiple facet before endfacet");
                // The normal on this line is not read; the polygon is built from its vertices
                // alone.
                inFacet = true;
            } else if (keyword == QLatin1String("endfacet")) {
                if (inLoop) fail("endfacet during loop");
                if (!inFacet) fail("endfacet before facet");
                inFacet = false;
            } else if (keyword == QLatin1String("outer")) {
                if (!inFacet) fail("loop before facet");
                if (inLoop) fail("multiple loop before endloop");
                // Vertices and box start afresh together, since the merge tolerance must come from
                // the extent of this loop alone.
                loop.clear();
                box = emptyBox();
                inLoop = true;
            } else if (keyword == QLatin1String("endloop")) {
                if (!inLoop) fail("endloop before loop");
                if (loop.size() < 3) fail("too few vertices");
                inLoop = false;
                makeStlPolygon(set, loop, box, merge, groups);
            } else if (keyword == QLatin1String("vertex")) {
                if (!inLoop) fail("vertex before loop");
                if (tokens.size() < 3) fail("not enough tokens");
                double xyz[3];
                for (int i = 0; i < 3; ++i) {
                    bool ok = false;
                    xyz[i] = tokens[i].toDouble(&ok);
                    // Parsing as a number is not enough: the value must also be one that the set
                    // can hold, or createNode would refuse it later.
                    if (!ok || !isStorableCoordinate(xyz[i])) fail("floating point format error");
                }
                const kavoro::DVect p(xyz[0], xyz[1], xyz[2]);
                loop.push_back(p);
                growBox(box, p);
            }
        }
        // Blank lines and lines with other keywords are passed over but still counted, so that
        // errors name the right line.
        ++lineNumber;
    }
    // A file cut short inside a facet is no STL file, whatever its earlier facets gave.
    if (inFacet || inLoop) {
        --lineNumber; // the file's last line
        fail("end of file inside facet");
    }
}

void Geometry::importBinarySTL(GeomSet* set, const QString& file, qint64 size, bool merge, Terminal& terminal) {
    IODeviceProgressTerminal<IODeviceError<QFile>> device(
        kavoro::build(QStringLiteral("Importing STL file %1... please wait "), file), size, terminal);
    device.setFileName(file);
    device.open(QIODevice::ReadOnly);
    QDataStream stream(&device);
    char header[stlHeaderSize + 4];
    // Header and facet count are read together, 84 bytes; a shorter file ends the import without
    // an error and adds nothing.
    if (stream.readRawData(header, sizeof header) != int(sizeof header)) return;
    const quint32 count = qFromLittleEndian<quint32>(header + stlHeaderSize);
    const StlGroups none;
    uchar record[stlRecordSize];
    // The count is an upper limit: the loop stops earlier when the file ends, and bytes after the
    // last counted record are not read.
    for (quint32 i = 0; i < count; ++i) {
        if (i % stlPollInterval == stlPollInterval - 1) terminal.interruptCheck();
        if (stream.atEnd()) break;
        // A record cut short by the end of the file ends the import like the end itself.
        if (stream.readRawData(reinterpret_cast<char*>(record), stlRecordSize) != stlRecordSize) break;
        // Bytes 0 to 11 hold the normal and bytes 48 and 49 the attribute; both are ignored.
        const kavoro::DVect v[3] = {readStlTriple(record + 12), readStlTriple(record + 24), readStlTriple(record + 36)};
        // Checked before any element of this facet is made, so a refused facet leaves no stray
        // nodes; the facets before it remain.
        if (!isStorable(v[0]) || !isStorable(v[1]) || !isStorable(v[2]))
            throw kavoro::Exception(QStringLiteral("STL file %1 holds a vertex that is not a finite number in facet %2."),
                                    file, QString::number(i + 1));
        kavoro::Cube<double> box = emptyBox();
        for (const kavoro::DVect& p : v) growBox(box, p);
        const double tolerance = stlTolerance(box);
        UDNode* n[3];
        for (int k = 0; k < 3; ++k) n[k] = stlNode(set, v[k], merge, tolerance, none);
        UDEdge* e[3];
        // The remainder closes the triangle: edges 0-1, 1-2 and 2-0.
        for (int k = 0; k < 3; ++k) e[k] = stlEdge(set, n[k], n[(k + 1) % 3], merge, none);
        UDPoly* poly = set->createPoly(0);
        for (UDEdge* edge : e) poly->addEdge(edge, true);
    }
}

// QSaveFile collects the output in a temporary file that replaces the target only at commit, so an
// exception on the way leaves an existing file as it was.
void Geometry::exportSTL(const GeomSet* set, const QString& file, const Range* range, Terminal& terminal) const {
    refuseStlLink(file);
    IODeviceError<QSaveFile> device(file);
    device.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    {
        Progress progress(terminal, kavoro::build(QStringLiteral("Exporting polygons to STL file %1."), file));
        QTextStream stream(&device);
        stream << "solid " << set->getName() << '\n';
        const quint64 total = set->polyContainer().getSize();
        quint64 position = 0;
        UDPoly::Vertices p;
        for (const UDPoly& poly : set->polyContainer()) {
            stlProgress(progress, position++, total);
            if (!stlWritten(poly, range)) continue;
            const QString normal = stlTriple(poly.getNormal());
            stlVertices(poly, p);
            // Each triangle shares the first vertex: five vertices give 0-1-2, 0-2-3 and 0-3-4.
            // Comparing k + 1 with the size, rather than k with the size less one, avoids unsigned
            // wraparound for an empty list.
            for (unsigned k = 1; k + 1 < p.size(); ++k) {
                stream << "facet normal " << normal << '\n' << "  outer loop\n";
                stream << "    vertex " << stlTriple(p[0]) << '\n';
                stream << "    vertex " << stlTriple(p[k]) << '\n';
                stream << "    vertex " << stlTriple(p[k + 1]) << '\n';
                stream << "  endloop\n" << "endfacet\n";
            }
        }
        stream << "endsolid " << set->getName() << '\n';
        // Text still buffered in the stream must reach the device before the commit.
        stream.flush();
    }
    if (!device.commit()) throw kavoro::FileException(QStringLiteral("Error writing to %1."), file);
}

// Goes through the polygons twice, because the triangle count stands ahead of the records: the
// first pass counts, the second writes.
void Geometry::exportBinarySTL(const GeomSet* set, const QString& file, const Range* range,
                               Terminal& terminal) const {
    refuseStlLink(file);
    IODeviceError<QSaveFile> device(file);
    device.open(QIODevice::WriteOnly | QIODevice::Truncate);
    {
        Progress progress(terminal, kavoro::build(QStringLiteral("Exporting polygons to STL file %1."), file));
        QDataStream stream(&device);
        QByteArray header(stlHeaderSize, '\0');
        const QString name = Ident::exists() ? Ident::instance().getName() : QString();
        const QString version = Ident::exists() ? Ident::instance().getVersionString() : QString();
        // Cut to 79 bytes, so the copy fits the header and its last byte stays zero. The text
        // starts with "Genera", not "solid", which makes importSTL read the file as binary.
        const QByteArray text = kavoro::build(QStringLiteral("Generated by %1 %2 :::"), name, version).toLatin1().left(79);
        std::memcpy(header.data(), text.constData(), size_t(text.size()));
        stream.writeRawData(header.constData(), stlHeaderSize);

        // Both passes share one progress scale: counting covers the first half and writing the
        // second.
        const quint64 divisor = 2 * set->polyContainer().getSize();
        quint64 position = 0;
        quint32 count = 0;
        for (const UDPoly& poly : set->polyContainer()) {
            stlProgress(progress, position++, divisor);
            // A fan over n vertices has n - 2 triangles, so five edges count 3. Both passes must
            // select polygons by the same test, or the count would disagree with the records that
            // follow.
            if (stlWritten(poly, range)) count += poly.getNumberOfEdges() - 2;
        }
        uchar b[4];
        qToLittleEndian(count, b);
        stream.writeRawData(reinterpret_cast<const char*>(b), 4);
        UDPoly::Vertices p;
        const char attribute[2] = {0, 0};
        for (const UDPoly& poly : set->polyContainer()) {
            stlProgress(progress, position++, divisor);
            if (!stlWritten(poly, range)) continue;
            const kavoro::DVect normal = poly.getNormal();
            stlVertices(poly, p);
            for (unsigned k = 1; k + 1 < p.size(); ++k) {
                writeStlTriple(stream, normal);
                writeStlTriple(stream, p[0]);
                writeStlTriple(stream, p[k]);
                writeStlTriple(stream, p[k + 1]);
                // Completes the record: 12 bytes of normal, 36 of vertices and these 2 make the 50
                // that importBinarySTL reads at a time.
                stream.writeRawData(attribute, 2);
            }
        }
    }
    // Reached after the inner block has ended, so the stream and the progress display are gone
    // before the file is put in place.
    if (!device.commit()) throw kavoro::FileException(QStringLiteral("Error writing to %1."), file);
}

} // namespace kavoro3d
