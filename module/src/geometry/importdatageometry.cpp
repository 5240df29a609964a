/*
 * Moves a geometric set between a file and memory, with the text and the binary form sharing the
 * same offsets and id maps. On import, offsets are fixed first, then the base class feeds records
 * to parse or read, which create objects under shifted ids and look up earlier ones by the same
 * shift. Nodes must therefore precede the edges that name them, and edges the polygons that list
 * them. On export, exportSet collects ids into three sorted maps, and outputNext or writeNext
 * drains them one object per call through takeNext, in that same order of kinds. The offsets and
 * the section number serve both directions.
 */
#include "geometry/importdatageometry.h"

#include "geometry/geomset.h"
#include "io/progress.h"
#include "parse/terminal.h"
#include "range/group.h"
#include "range/range.h"

#include "ostrel005_64/strings.h"

#include <QDataStream>
#include <QTextStream>

#include <cmath>

namespace kavoro3d {

namespace {

// Record types of the binary form.
constexpr quint8 recordNode = 0;
// The bytes are part of the file format, shared by read and writeNext, so changing one makes
// existing files unreadable. Each is one less than the kind number that takeNext returns.
constexpr quint8 recordEdge = 1;
constexpr quint8 recordPoly = 2;
// Nodes closer than this share of the node container's extent count as one (5 * 2^-22).
constexpr double geomMergeShare = 1.1920928955078125e-6;
constexpr double geomShapeTolerance = 1e-7;

// The id an edge's end is written with; an end without a node is written as 0.
quint64 endIdOf(const UDEdge* edge, unsigned end, quint64 offset) {
    // Zero can't be mistaken for a node, because exportSet sets the offset to the smallest
    // exported id less one, so written ids start at 1.
    const UDNode* node = edge->node(end);
    return node ? node->getID() - offset : 0;
}

double largestSide(const kavoro::Cube<double>& box) {
    // Taking the largest side keeps the merge tolerance above zero for a set that is flat along
    // one or two axes.
    const kavoro::DVect size = box.size();
    return std::max({size.x(), size.y(), size.z()});
}

} // namespace

// The target also serves as the source, so both pointers name the same set in the import form.
ImportDataGeometry::ImportDataGeometry(GeomSet* target, Terminal& terminal, const Group* group, unsigned slot)
    : ImportData(terminal), target_(target), source_(target), importGroup_(group), importSlot_(slot) {}

// With a null target the import methods have nothing to write to, so an object built this way is
// for exportSet only. The slot value is never used, since addImportGroup does nothing without a
// group.
ImportDataGeometry::ImportDataGeometry(const GeomSet* source, Terminal& terminal)
    : ImportData(terminal), target_(nullptr), source_(source), importGroup_(nullptr), importSlot_(~0u) {}

ImportDataGeometry::~ImportDataGeometry() = default;

void ImportDataGeometry::addImportGroup(ThingData* object) {
    // Both tests matter: callers pass on the results of addNodeToPoly and closePoly unchecked, and
    // an import may run without a group.
    if (object && importGroup_) object->addGroup(importGroup_, importSlot_);
}

double ImportDataGeometry::mergeTolerance() const {
    // The extent is asked for on every call, so the tolerance follows the container as it stands
    // at that moment. With a largest side of 1000 it is about 0.0012.
    return largestSide(target_->nodeContainer().getExtent()) * geomMergeShare;
}

UDNode* ImportDataGeometry::nodeOfFile(quint64 id, bool binary) const {
    // The id from the file is shifted here, so callers pass it unshifted; adding the offset
    // beforehand would apply it twice. The flag only selects the wording of the message.
    UDNode* node = target_->findNodeWithID(id + nodeOffset_);
    if (!node)
        throw DataException(this, binary ? QStringLiteral("Unable to find node %1.")
                                         : QStringLiteral("Geometry Node %1 not found."),
                            id);
    return node;
}

void ImportDataGeometry::importGeometry(bool merge) {
    merge_ = merge;
    // A next id of 11 gives offset 10, so the file's node 1 becomes 11. The test for zero keeps
    // the unsigned subtraction from wrapping round to a huge offset.
    const auto offsetOf = [](quint64 next) { return next > 0 ? next - 1 : 0; };
    nodeOffset_ = offsetOf(target_->nodeContainer().getNextID());
    edgeOffset_ = offsetOf(target_->edgeContainer().getNextID());
    polyOffset_ = offsetOf(target_->polyContainer().getNextID());
    // Sizes are taken before the import so that the report can give differences. Objects reused by
    // merging don't change a size and so aren't counted, while nodes made from the points of a
    // polygon are.
    const quint64 nodes = target_->nodeContainer().getSize();
    const quint64 edges = target_->edgeContainer().getSize();
    const quint64 polys = target_->polyContainer().getSize();
    doImport(QStringLiteral("geometry"));
    term().information(QStringLiteral("%1 nodes, %2 edges, and %3 polygons added to geometry set %4."),
                       target_->nodeContainer().getSize() - nodes, target_->edgeContainer().getSize() - edges,
                       target_->polyContainer().getSize() - polys, target_->getName());
}

// ---- text records ----

bool ImportDataGeometry::parse(QStringList& tokens) {
    // The base class sees each record first, and only what it declines is matched against the
    // section keywords and then the current section.
    if (ImportData::parse(tokens)) return true;
    const QString& first = tokens.front();
    if (first == QLatin1String("NODES")) {
        section_ = 1;
        return true;
    }
    if (first == QLatin1String("EDGES")) {
        section_ = 2;
        return true;
    }
    if (first == QLatin1String("POLYS")) {
        section_ = 3;
        return true;
    }
    // A record that comes before any section keyword finds section 0 and is declined, which leaves
    // the caller to deal with it.
    switch (section_) {
    case 1: parseNode(tokens); return true;
    case 2: parseEdge(tokens); return true;
    case 3: parsePolygon(tokens); return true;
    default: return false;
    }
}

kavoro::DVect ImportDataGeometry::getPosition(QStringList& tokens) const {
    kavoro::DVect position;
    for (int i = 0; i < 3; ++i) {
        // The token is copied before getDouble takes it off the list, because the message needs
        // its text afterwards.
        const QString token = tokens.isEmpty() ? QString() : tokens.front();
        position[i] = getDouble(tokens);
        // A NaN is refused as well, since both comparisons in isStorableCoordinate are false for
        // it.
        if (!isStorableCoordinate(position[i]))
            throw DataException(this, QStringLiteral("Error interpreting token '%1'"), token);
    }
    return position;
}

void ImportDataGeometry::parseNode(QStringList& tokens) {
    const quint64 id = getID(tokens) + nodeOffset_;
    const kavoro::DVect position = getPosition(tokens);
    // The search comes before createNode, otherwise the new node would be found as its own closest
    // match. A node that is reused keeps the id it already has.
    UDNode* node = merge_ ? target_->findClosestNode(position, mergeTolerance()) : nullptr;
    if (!node) node = target_->createNode(position, id);
    // Whatever is left after the position must be group data; a leftover token stops the import
    // and is named in the message.
    if (!parseGroupExtra(tokens, node))
        throw DataException(this, QStringLiteral("Unable to recognize token %1."), tokens.front());
    addImportGroup(node);
}

void ImportDataGeometry::parseEdge(QStringList& tokens) {
    const quint64 id = getID(tokens) + edgeOffset_;
    // Each getID takes one token, so the ends are read in separate statements: as arguments of one
    // call their order would be unspecified.
    UDNode* from = nodeOfFile(getID(tokens), false);
    UDNode* to = nodeOfFile(getID(tokens), false);
    UDEdge* edge = merge_ ? target_->findEdge(from, to) : nullptr;
    if (!edge) edge = target_->createEdge(from, to, id);
    if (!parseGroupExtra(tokens, edge))
        throw DataException(this, QStringLiteral("Unable to recognize token %1."), tokens.front());
    addImportGroup(edge);
}

// Fills a polygon from one of three spellings: NODE with node ids, POINT with coordinates, or
// plain edge ids. Each loop stops at the first token that isn't a number and leaves it on the
// list, where parsePolygon hands it to parseGroupExtra.
void ImportDataGeometry::fillPolygon(UDPoly* poly, QStringList& tokens) {
    quint64 k = 0;
    if (!tokens.isEmpty() && tokens.front() == QLatin1String("NODE")) {
        tokens.removeFirst();
        while (!tokens.isEmpty() && kavoro::isULong(tokens.front(), &k)) {
            tokens.removeFirst();
            // The object returned by addNodeToPoly has no record of its own in the file, so this
            // is where it receives the import group. The same goes for the result of closePoly.
            addImportGroup(target_->addNodeToPoly(poly, nodeOfFile(k, false)));
        }
        addImportGroup(target_->closePoly(poly));
    } else if (!tokens.isEmpty() && tokens.front() == QLatin1String("POINT")) {
        tokens.removeFirst();
        while (!tokens.isEmpty() && kavoro::isDouble(tokens.front())) {
            const kavoro::DVect position = getPosition(tokens);
            UDNode* node = merge_ ? target_->findClosestNode(position, mergeTolerance()) : nullptr;
            // A point carries no id in the file, so 0 is passed in place of a shifted one.
            if (!node) node = target_->createNode(position, 0);
            addImportGroup(node);
            addImportGroup(target_->addNodeToPoly(poly, node));
        }
        addImportGroup(target_->closePoly(poly));
    } else {
        while (!tokens.isEmpty() && kavoro::isULong(tokens.front(), &k)) {
            tokens.removeFirst();
            UDEdge* edge = target_->findEdgeWithID(k + edgeOffset_);
            if (!edge) throw DataException(this, QStringLiteral("Geometry Edge %1 not found."), k);
            // Edges listed by id get no import group here, because parseEdge has already given it
            // to those that the file defines.
            poly->addEdge(edge, true);
        }
    }
}

// The three tests are independent, so one polygon can draw several warnings. None of them stops
// the import, and the polygon stays in the set.
void ImportDataGeometry::warnInvalid(const UDPoly* poly) {
    if (!poly->isValid())
        term().warning(2u, QStringLiteral("Geometric Polygon %1 is not valid."), poly->getID());
    if (!poly->isPlanar(geomShapeTolerance))
        term().warning(4u, QStringLiteral("Geometry Polygon %1 is not planar."), poly->getID());
    if (!poly->isConvex(geomShapeTolerance))
        term().warning(3u, QStringLiteral("Geometry Polygon %1 is not convex."), poly->getID());
}

void ImportDataGeometry::parsePolygon(QStringList& tokens) {
    UDPoly* poly = nullptr;
    try {
        const quint64 id = getID(tokens);
        poly = target_->createPoly(id + polyOffset_);
        fillPolygon(poly, tokens);
    } catch (const kavoro::Exception& e) {
        // Errors raised while the polygon is created or filled are rethrown with this importer
        // attached, keeping only their message.
        throw DataException(this, e.message());
    }
    warnInvalid(poly);
    if (!parseGroupExtra(tokens, poly))
        throw DataException(this, QStringLiteral("Unable to recognize token %1."), tokens.front());
    addImportGroup(poly);
}

// ---- binary records ----

bool ImportDataGeometry::read(QDataStream& stream) {
    // Nothing may be read from the stream before the base class has declined, because the next
    // byte is then taken as the record type.
    if (ImportData::read(stream)) return true;
    switch (readByte(stream)) {
    case recordNode: return readNodeRecord(stream);
    case recordEdge: return readEdgeRecord(stream);
    case recordPoly: return readPolygonRecord(stream);
    default: return false;
    }
}

bool ImportDataGeometry::readNodeRecord(QDataStream& stream) {
    // The fields are read in exactly the order writeNext puts them out; there are no separators to
    // recover by.
    const quint64 id = readUInt64(stream);
    kavoro::DVect position;
    position.x() = readDouble(stream);
    position.y() = readDouble(stream);
    position.z() = readDouble(stream);
    // At the limit a box has sides of 2e100 and a volume of 8e300, still below the largest double
    // of about 1.8e308.
    if (!isStorableCoordinate(position.x()) || !isStorableCoordinate(position.y()) ||
        !isStorableCoordinate(position.z()))
        throw DataException(this, QStringLiteral("Node %1 lies outside the range of coordinates."), id);
    // Binary records always create their nodes and edges; the merge setting is consulted only by
    // the text form.
    UDNode* node = target_->createNode(position, id + nodeOffset_);
    const bool result = readGroupExtra(stream, node);
    addImportGroup(node);
    return result;
}

bool ImportDataGeometry::readEdgeRecord(QDataStream& stream) {
    const quint64 id = readUInt64(stream);
    const quint64 first = readUInt64(stream);
    const quint64 second = readUInt64(stream);
    UDNode* from = nodeOfFile(first, true);
    UDNode* to = nodeOfFile(second, true);
    UDEdge* edge = target_->createEdge(from, to, id + edgeOffset_);
    const bool result = readGroupExtra(stream, edge);
    addImportGroup(edge);
    return result;
}

bool ImportDataGeometry::readPolygonRecord(QDataStream& stream) {
    try {
        const quint64 id = readUInt64(stream);
        UDPoly* poly = target_->createPoly(id + polyOffset_);
        // The edge list has no count and ends at the id 0, which works because exported ids start
        // at 1.
        for (quint64 k = readUInt64(stream); k != 0; k = readUInt64(stream)) {
            UDEdge* edge = target_->findEdgeWithID(k + edgeOffset_);
            if (!edge) throw DataException(this, QStringLiteral("Unable to find edge %1."), k);
            poly->addEdge(edge, true);
        }
        warnInvalid(poly);
        const bool result = readGroupExtra(stream, poly);
        addImportGroup(poly);
        return result;
    } catch (const kavoro::Exception& e) {
        throw DataException(this, e.message());
    }
}

// ---- export ----

void ImportDataGeometry::exportSet(bool binary, bool nodes, bool edges) {
    nodeIds_.clear();
    edgeIds_.clear();
    polyIds_.clear();
    const IRange* range = getRange();
    const auto inRange = [range](const kavoro::IThing* thing) { return !range || range->isIn(thing); };
    const auto addEdge = [this](const UDEdge* edge) {
        // The maps act as sorted sets: an edge shared by two polygons is entered once. Entering
        // the end nodes with it ensures that every node an exported edge names is exported too,
        // even one outside the range.
        edgeIds_.insert(edge->getID(), true);
        for (unsigned end = 0; end < 2; ++end)
            if (const UDNode* node = edge->node(end)) nodeIds_.insert(node->getID(), true);
    };
    if (nodes)
        for (const UDNode& node : source_->nodeContainer())
            if (inRange(&node)) nodeIds_.insert(node.getID(), true);
    if (edges)
        for (const UDEdge& edge : source_->edgeContainer())
            if (inRange(&edge)) addEdge(&edge);
    for (const UDPoly& poly : source_->polyContainer()) {
        if (!inRange(&poly)) continue;
        polyIds_.insert(poly.getID(), true);
        for (unsigned i = 0; i < poly.getNumberOfEdges(); ++i)
            if (const UDEdge* edge = poly.edge(i)) addEdge(edge);
    }
    // The counts are saved now because writing empties the maps, and the final message needs them.
    const int nodeCount = int(nodeIds_.size());
    const int edgeCount = int(edgeIds_.size());
    const int polyCount = int(polyIds_.size());
    exportTotal_ = nodeCount + edgeCount + polyCount;
    // The maps are sorted, so the first key is the smallest: node ids 7 and 9 give offset 6 and
    // are written as 1 and 3. Gaps are kept, not closed up.
    nodeOffset_ = nodeIds_.isEmpty() ? 0 : nodeIds_.firstKey() - 1;
    edgeOffset_ = edgeIds_.isEmpty() ? 0 : edgeIds_.firstKey() - 1;
    polyOffset_ = polyIds_.isEmpty() ? 0 : polyIds_.firstKey() - 1;
    doExport(binary);
    term().information(QStringLiteral("%1 nodes, %2 edges, and %3 polygons exported to file."), nodeCount,
                       edgeCount, polyCount);
}

int ImportDataGeometry::takeNext(quint64* id) {
    QMap<quint64, bool>* maps[3] = {&nodeIds_, &edgeIds_, &polyIds_};
    // The first map that isn't empty wins, so all nodes go out before any edge and all edges
    // before any polygon, as the import's lookups require.
    for (int kind = 0; kind < 3; ++kind) {
        if (maps[kind]->isEmpty()) continue;
        *id = maps[kind]->firstKey();
        // The id is removed before its object is written, so reportExport counts that object as
        // done.
        maps[kind]->erase(maps[kind]->begin());
        return kind + 1;
    }
    return 0;
}

void ImportDataGeometry::reportExport(Progress& progress) const {
    // This also guards the division below. With 8 objects in total and 6 still in the maps, 2 are
    // done and the progress is 25.
    if (exportTotal_ <= 0) return;
    const int done = exportTotal_ - int(nodeIds_.size() + edgeIds_.size() + polyIds_.size());
    progress.update(int(float(done) * 100.0f / float(exportTotal_)));
}

bool ImportDataGeometry::outputNext(QTextStream& stream, Progress& progress) {
    quint64 id = 0;
    const int kind = takeNext(&id);
    if (kind == 0) return false;
    // The heading is written only when the kind changes, so a kind without objects gets none.
    if (kind != section_) {
        stream << (kind == 1 ? "NODES" : kind == 2 ? "EDGES" : "POLYS") << Qt::endl;
        section_ = kind;
    }
    if (kind == 1) {
        const UDNode* node = source_->findNodeWithID(id);
        const kavoro::DVect& p = node->getPosition();
        // Four characters are set aside for the brackets and two commas: a field width of 64
        // leaves 20 for each coordinate. The lower bound of 0 covers widths below 4.
        const int width = std::max(int(stream.fieldWidth()) - 4, 0) / 3;
        // QTextStream pads every item to the field width, so it is cleared before each piece of
        // punctuation and set again for each number.
        stream.setFieldWidth(0);
        stream << (id - nodeOffset_) << ' ' << '(';
        stream.setFieldWidth(width);
        stream << p.x();
        stream.setFieldWidth(0);
        stream << ',';
        stream.setFieldWidth(width);
        stream << p.y();
        stream.setFieldWidth(0);
        stream << ',';
        stream.setFieldWidth(width);
        stream << p.z();
        stream.setFieldWidth(0);
        stream << ')' << ' ';
        outputGroupExtra(stream, node);
    } else if (kind == 2) {
        const UDEdge* edge = source_->findEdgeWithID(id);
        stream << (id - edgeOffset_) << ' ' << endIdOf(edge, 0, nodeOffset_) << ' ' << endIdOf(edge, 1, nodeOffset_)
               << ' ';
        outputGroupExtra(stream, edge);
    } else {
        const UDPoly* poly = source_->findPolyWithID(id);
        stream << (id - polyOffset_) << ' ';
        for (unsigned i = 0; i < poly->getNumberOfEdges(); ++i)
            if (const UDEdge* edge = poly->edge(i)) stream << (edge->getID() - edgeOffset_) << ' ';
        outputGroupExtra(stream, poly);
    }
    stream << Qt::endl;
    reportExport(progress);
    return true;
}

bool ImportDataGeometry::writeNext(QDataStream& stream, Progress& progress) {
    quint64 id = 0;
    const int kind = takeNext(&id);
    if (kind == 0) return false;
    // Each branch must write its fields in the order that the matching read method takes them.
    if (kind == 1) {
        const UDNode* node = source_->findNodeWithID(id);
        writeByte(stream, recordNode);
        writeUInt64(stream, id - nodeOffset_);
        writeDouble(stream, node->getPosition().x());
        writeDouble(stream, node->getPosition().y());
        writeDouble(stream, node->getPosition().z());
        writeGroupExtra(stream, node);
    } else if (kind == 2) {
        const UDEdge* edge = source_->findEdgeWithID(id);
        writeByte(stream, recordEdge);
        writeUInt64(stream, id - edgeOffset_);
        writeUInt64(stream, endIdOf(edge, 0, nodeOffset_));
        writeUInt64(stream, endIdOf(edge, 1, nodeOffset_));
        writeGroupExtra(stream, edge);
    } else {
        const UDPoly* poly = source_->findPolyWithID(id);
        writeByte(stream, recordPoly);
        writeUInt64(stream, id - polyOffset_);
        for (unsigned i = 0; i < poly->getNumberOfEdges(); ++i)
            if (const UDEdge* edge = poly->edge(i)) writeUInt64(stream, edge->getID() - edgeOffset_);
        // Ends the edge list for readPolygonRecord; without it the group data would be read as
        // further edge ids.
        writeUInt64(stream, 0);
        writeGroupExtra(stream, poly);
    }
    reportExport(progress);
    return true;
}

} // namespace kavoro3d
