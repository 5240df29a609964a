// The geometry listing: the table of sets, the summary of one set, and the tables of a set's
// nodes, edges and polygons with one chosen column of extra information.
#include "geometrycommand.h"

#include "geometrysupport.h"

#include "command/groupcommand.h"
#include "parse/parse.h"
#include "range/range.h"
#include "range/rangelist.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "pelmar005_64/textstream.h"

#include <algorithm>
#include <limits>
#include <set>

namespace didodave {

using kavoro::DVect;
using kavoro::IParse;
using kavoro3d::GeomSet;
using kavoro3d::Parse;
using kavoro3d::UDEdge;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;

namespace gs = geometrysupport;

namespace {

// Marks a column that is not tied to one slot; groupHeading shows it as 0.
constexpr quint32 allSlots = std::numeric_limits<quint32>::max();

// One value in a field of its own width; the stream's settings are restored afterwards.
template <typename T>
void listField(QTextStream& s, const T& value, int width) {
    // A QTextStream keeps its field width until it is changed, so without the restore the spaces
    // and line ends written next would be padded as well.
    const int previous = s.fieldWidth();
    s.setFieldWidth(width);
    s << value;
    s.setFieldWidth(previous);
}

// What write puts out in a field of its own width with the given precision and notation;
// the stream's settings are restored afterwards.
template <typename Write>
void listFormatted(QTextStream& s, int width, int precision, QTextStream::RealNumberNotation notation, Write write) {
    // All three settings persist on the stream, and write may change the width itself, as
    // writeVector3 does. They are therefore saved here and put back after it returns.
    const int previousWidth = s.fieldWidth();
    const int previousPrecision = s.realNumberPrecision();
    const QTextStream::RealNumberNotation previousNotation = s.realNumberNotation();
    s.setFieldWidth(width);
    s.setRealNumberPrecision(precision);
    s.setRealNumberNotation(notation);
    write();
    s.setFieldWidth(previousWidth);
    s.setRealNumberPrecision(previousPrecision);
    s.setRealNumberNotation(previousNotation);
}

void listReal(QTextStream& s, double value, int width, int precision, QTextStream::RealNumberNotation notation) {
    listFormatted(s, width, precision, notation, [&] { s << value; });
}

// Here width is that of the whole vector with its brackets and commas; writeVector3 reads it from
// the stream and divides it among the components.
void listVector(QTextStream& s, const DVect& v, int width, int precision, QTextStream::RealNumberNotation notation) {
    listFormatted(s, width, precision, notation, [&] { GeometryCommand::writeVector3(s, v); });
}

// The column of a table: its mode (position in the table's keyword list) and the slot or
// extra index it shows.
struct ListColumn {
    // The defaults describe the information column. The index counts from 0, although it is typed
    // and shown from 1.
    unsigned mode = 1;
    quint32 slot = allSlots;
    unsigned index = 0;
};

// Reads "range" and its phrase, then the column keyword with its slot or index option.
ListColumn readListColumn(Parse& parse, kavoro3d::Range& range, const QString& keywords, unsigned groupMode,
                          unsigned extraMode, int extraLimit) {
    // The range comes before the column keyword on the line. Without the word, range is left as
    // the caller constructed it.
    if (parse.isKeyword(kavoro3d::Range::getKeyword(), nullptr) == IParse::Ok) {
        kavoro3d::RangeListNamed* named = kavoro3d::RangeListNamed::instance();
        if (!named) throw kavoro::Exception(QStringLiteral("No list of named ranges exists."));
        named->parse(&range, parse, QString(), nullptr);
    }
    ListColumn column;
    // Set again on a miss, so that the result does not depend on what isKeyword leaves in the
    // variable.
    if (parse.isKeyword(keywords, &column.mode) != IParse::Ok) column.mode = 1;
    if (column.mode == groupMode) column.slot = kavoro3d::GroupCommand::parseSlot(parse, false);
    // "extra index 3" gives index 2, and "extra" alone keeps 0, the first one.
    if (column.mode == extraMode && parse.isKeyword(QStringLiteral("index"), nullptr) == IParse::Ok)
        column.index = unsigned(parse.toInt(nullptr, 1, extraLimit) - 1);
    return column;
}

// A table's heading: its two lines, the titles and their underlines, each as line(underline)
// writes it.
template <typename Line>
void listHeading(Parse& parse, Line line) {
    // Lives until the function ends, so the titles and the underlines belong to the same header.
    const kavoro::TextStream::Header header(parse);
    // false comes first: the titles are written before their underlines.
    for (const bool underline : {false, true}) {
        line(underline);
        parse << Qt::endl;
    }
}

void groupHeading(Parse& parse, const ListColumn& column, bool underline) {
    // The rule is 20 wide whatever the title's length, since the names below it vary. Slot 4 is
    // shown as "Group 5".
    if (underline)
        parse << QString(20, QLatin1Char('-'));
    else
        parse << QStringLiteral("Group ") << (column.slot == allSlots ? 0u : column.slot + 1);
}

void extraHeading(Parse& parse, const ListColumn& column, bool underline) {
    if (underline)
        parse << QString(20, QLatin1Char('-'));
    else
        parse << QStringLiteral("Extra ") << column.index + 1;
}

void groupField(Parse& parse, const kavoro3d::ThingData& object, const ListColumn& column) {
    parse << object.getGroupName(column.slot);
}

void extraField(Parse& parse, const kavoro3d::ThingData& object, const ListColumn& column) {
    // An object without a value at this index leaves the column blank.
    if (const kavoro::ISkevParam* value = object.getExtra(column.index)) parse << value->toQString();
}

// Two right-aligned fields of 6, matching the "------ ------" under "Groups Extras" in the three
// tables.
void countFields(Parse& parse, const kavoro3d::ThingData& object) {
    listField(parse, object.getGroupSize(), 6);
    parse << ' ';
    listField(parse, object.getExtraSize(), 6);
    parse << ' ';
}

// The group names of the object's slots, "None" for an empty one.
void gatherGroups(const kavoro3d::ThingData& object, std::set<QString>& names) {
    // The std::set keeps each name once and in sorted order, which is the order the summary prints
    // them in.
    for (unsigned slot = 0; slot < object.getGroupSize(); ++slot) names.insert(object.getGroupName(slot));
}

} // namespace

// Writes "(x,y,z)" within the stream's current field width and leaves that width at 0;
// listFormatted restores the caller's setting.
QTextStream& GeometryCommand::writeVector3(QTextStream& stream, const DVect& v) {
    // Four characters go to the brackets and commas and the rest is split in three: 46 gives 14
    // per component and 28 gives 8. A remainder is dropped, and a width below 4 gives 0, which
    // means no padding.
    const int component = std::max(stream.fieldWidth() - 4, 0) / 3;
    // Punctuation is written at width 0 each time, or every bracket and comma would be padded to a
    // full component.
    stream.setFieldWidth(0);
    stream << '(';
    stream.setFieldWidth(component);
    stream << v.x();
    stream.setFieldWidth(0);
    stream << ',';
    stream.setFieldWidth(component);
    stream << v.y();
    stream.setFieldWidth(0);
    stream << ',';
    stream.setFieldWidth(component);
    stream << v.z();
    stream.setFieldWidth(0);
    stream << ')';
    return stream;
}

// Gives 0 for a null polygon or one without edges. Triangles are computed directly, and other
// polygons as a fan of triangles around the mean of their corners.
double GeometryCommand::polygonArea(const UDPoly* poly) {
    const unsigned n = poly ? poly->getNumberOfEdges() : 0;
    if (n == 0) return 0.0;
    auto corner = [poly](unsigned i) {
        const UDNode* node = poly->node(i);
        // A missing node counts as the origin, so the sums below need no null test.
        return node ? node->getPosition() : DVect(0, 0, 0);
    };
    // Half the length of the cross product of two sides: corners (0,0,0), (4,0,0), (0,3,0) give a
    // product of length 12 and an area of 6.
    if (n == 3) return 0.5 * (corner(1) - corner(0)).cross(corner(2) - corner(0)).mag();
    DVect mean(0, 0, 0);
    for (unsigned i = 0; i < n; ++i) mean += corner(i);
    mean /= double(n);
    double area = 0.0;
    // Each edge forms a triangle with the mean. For a unit square the mean is (0.5,0.5,0), each
    // triangle has area 0.25, and the four add up to 1. Only magnitudes are summed, so the
    // direction in which an edge is stored does not matter.
    for (unsigned i = 0; i < n; ++i) {
        const UDEdge* e = poly->edge(i);
        // Skipped because both end nodes are dereferenced below.
        if (!e->isValid()) continue;
        const DVect a = e->node(0)->getPosition();
        const DVect b = e->node(1)->getPosition();
        area += 0.5 * (b - a).cross(mean - b).mag();
    }
    return area;
}

// Returns false when the line is not for this command. The list is tested before the keyword, so
// without a list the word "geometry" is not matched here.
bool GeometryCommand::printCommand(Parse& parse) const {
    if (!gs::list()) return false;
    if (parse.isKeyword(QStringLiteral("geometry"), nullptr) != IParse::Ok) return false;
    printListing(parse);
    return true;
}

// Chooses between three cases: a named set, the table of all sets when the line ends here, and
// otherwise the current set.
void GeometryCommand::printListing(Parse& parse) const {
    const GeomSet* set = nullptr;
    if (parse.isKeyword(QStringLiteral("set"), nullptr) == IParse::Ok) {
        const QString name = parse.toString();
        set = gs::findSet(name);
        if (!set) throw kavoro::Exception(QStringLiteral("Geometry set '%1' does not exist."), name);
    } else {
        // Must be tested before the current set is taken, since an empty rest of line asks for the
        // table and not for a summary.
        if (!parse.isToken()) {
            listSets(parse);
            return;
        }
        set = current();
    }
    unsigned mode = 1;
    // An unknown word falls back to the summary, whose checkLineEnd then meets that word.
    if (parse.isKeyword(QStringLiteral("information,nodes,edges,polygons"), &mode) != IParse::Ok) mode = 1;
    switch (mode) {
    case 2: listSetNodes(set, parse); break;
    case 3: listSetEdges(set, parse); break;
    case 4: listSetPolygons(set, parse); break;
    default: listSetInfo(set, parse); break;
    }
}

void GeometryCommand::listSets(Parse& parse) const {
    // Stays alive until the function returns, so the rows are written under the same pagination as
    // the heading.
    const kavoro::TextStream::Pagination page(parse, QStringLiteral("Geom Sets"));
    {
        // The inner block ends the header after its two lines, before the rows begin.
        const kavoro::TextStream::Header header(parse);
        parse << QStringLiteral("  ID  Name                  Points   Edges   Polys") << Qt::endl;
        parse << QStringLiteral(" ---- -------------------- ------- ------- -------") << Qt::endl;
    }
    for (const GeomSet* set : gs::allSets()) {
        listField(parse, set->getID(), 5);
        parse << ' ';
        // Clipped because a field width only pads and does not shorten; a longer name would push
        // the counts out of their columns.
        listField(parse, kavoro::clip(set->getName(), 20), 20);
        parse << ' ';
        listField(parse, set->nodeContainer().getSize(), 7);
        parse << ' ';
        listField(parse, set->edgeContainer().getSize(), 7);
        parse << ' ';
        listField(parse, set->polyContainer().getSize(), 7);
        parse << ' ' << Qt::endl;
    }
}

void GeometryCommand::listSetInfo(const GeomSet* set, Parse& parse) const {
    // Checked before any output, so a line with extra words prints nothing.
    checkLineEnd(parse);
    // The limits start at opposite extremes so that the first node replaces both. The negative one
    // is -max because numeric_limits<double>::min() is a tiny positive number. A set without nodes
    // keeps these values, and they are then what "Extent" shows.
    constexpr double huge = std::numeric_limits<double>::max();
    DVect low(huge, huge, huge);
    DVect high(-huge, -huge, -huge);
    quint64 freeNodes = 0;
    quint64 freeEdges = 0;
    unsigned maxExtra = 0;
    std::set<QString> groups;
    for (const UDNode& n : set->nodeContainer()) {
        const DVect& p = n.getPosition();
        // Each axis is treated by itself: nodes (1,5,0) and (3,2,0) give low (1,2,0) and high
        // (3,5,0), neither of which has to be a node.
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], p[i]);
            high[i] = std::max(high[i], p[i]);
        }
        // A node is free when no edge uses it; an edge, below, when no polygon does.
        if (!n.firstEdge().first) ++freeNodes;
        maxExtra = std::max(maxExtra, n.getExtraSize());
        gatherGroups(n, groups);
    }
    for (const UDEdge& e : set->edgeContainer()) {
        if (e.getNumberOfPolys() == 0) ++freeEdges;
        maxExtra = std::max(maxExtra, e.getExtraSize());
        gatherGroups(e, groups);
    }
    for (const UDPoly& p : set->polyContainer()) {
        maxExtra = std::max(maxExtra, p.getExtraSize());
        gatherGroups(p, groups);
    }
    const kavoro::TextStream::Pagination page(parse, QStringLiteral("Set %1").arg(set->getName()));
    parse << QStringLiteral("        ID: ") << set->getID() << Qt::endl;
    parse << QStringLiteral("      Name: ") << set->getName() << Qt::endl;
    parse << QStringLiteral("     Nodes: ") << set->nodeContainer().getSize() << Qt::endl;
    parse << QStringLiteral("Free Nodes: ") << freeNodes << Qt::endl;
    parse << QStringLiteral("     Edges: ") << set->edgeContainer().getSize() << Qt::endl;
    parse << QStringLiteral("Free Edges: ") << freeEdges << Qt::endl;
    parse << QStringLiteral("     Polys: ") << set->polyContainer().getSize() << Qt::endl;
    parse << QStringLiteral("    Extent: ");
    // 46 leaves 14 per component, just enough for a negative number with 7 decimals, such as
    // -1.2345678e+00.
    listVector(parse, low, 46, 7, QTextStream::ScientificNotation);
    // Twelve blanks, the length of the label, put the high corner under the low one.
    parse << Qt::endl << QStringLiteral("            ");
    listVector(parse, high, 46, 7, QTextStream::ScientificNotation);
    parse << Qt::endl;
    parse << QStringLiteral("  Max Slot: ") << maxExtra << Qt::endl;
    bool first = true;
    for (const QString& name : groups) {
        // Only the first name carries the label. A set whose objects have no groups prints no such
        // line.
        parse << (first ? QStringLiteral("    Groups: ") : QStringLiteral("            ")) << name << Qt::endl;
        first = false;
    }
}

void GeometryCommand::listSetNodes(const GeomSet* set, Parse& parse) const {
    kavoro3d::Range range;
    // The numbers 2 and 3 are the places of "group" and "extra" in the keyword list, counted from
    // 1. The switches below use the same numbering, so a change to the list must be made in all of
    // them.
    const ListColumn column = readListColumn(parse, range, QStringLiteral("information,group,extra,edges"), 2, 3,
                                             std::numeric_limits<int>::max());
    checkLineEnd(parse);
    const kavoro::TextStream::Pagination page(parse, QStringLiteral("%1 Nodes").arg(set->getName()));
    listHeading(parse, [&](bool underline) {
        // Widths follow the rows: 8 for the id and a space, then 46 for the position and a space.
        if (underline)
            parse << QStringLiteral(" ------- ") << QString(46, QLatin1Char('-')) << ' ';
        else
            parse << QStringLiteral("      ID ") << QStringLiteral("Position").leftJustified(46) << ' ';
        switch (column.mode) {
        case 2: groupHeading(parse, column, underline); break;
        case 3: extraHeading(parse, column, underline); break;
        case 4: parse << (underline ? QString(20, QLatin1Char('-')) : QStringLiteral("Edges")); break;
        default: parse << (underline ? QStringLiteral("------ ------") : QStringLiteral("Groups Extras")); break;
        }
    });
    for (const UDNode& n : set->nodeContainer()) {
        if (!range.isIn(&n)) continue;
        listField(parse, n.getID(), 8);
        parse << ' ';
        listVector(parse, n.getPosition(), 46, 7, QTextStream::ScientificNotation);
        parse << ' ';
        switch (column.mode) {
        case 2: groupField(parse, n, column); break;
        case 3: extraField(parse, n, column); break;
        case 4:
            // The walk starts at the node's first edge and passes each pair's second part back to
            // nextEdge. A free node leaves the column empty.
            for (std::pair<UDEdge*, unsigned> at = n.firstEdge(); at.first; at = at.first->nextEdge(at.second))
                parse << at.first->getID() << ' ';
            break;
        default: countFields(parse, n); break;
        }
        parse << Qt::endl;
    }
}

void GeometryCommand::listSetEdges(const GeomSet* set, Parse& parse) const {
    kavoro3d::Range range;
    // Modes 2 and 3 mean the same as in the node table, while 4 lists polygons here.
    const ListColumn column =
        readListColumn(parse, range, QStringLiteral("information,group,extra,polygons"), 2, 3, 128);
    checkLineEnd(parse);
    const kavoro::TextStream::Pagination page(parse, QStringLiteral("%1 Edges").arg(set->getName()));
    listHeading(parse, [&](bool underline) {
        parse << (underline ? QStringLiteral(" ------- ------- ------- ") : QStringLiteral("      ID  Node 1  Node 2 "));
        switch (column.mode) {
        case 2: groupHeading(parse, column, underline); break;
        case 3: extraHeading(parse, column, underline); break;
        case 4: parse << (underline ? QString(20, QLatin1Char('-')) : QStringLiteral("Polygons")); break;
        default:
            // 14, 28, 6 and 6 characters with a space between them, as listReal, listVector and
            // countFields fill them below.
            if (underline)
                parse << QStringLiteral("-------------- ") << QString(28, QLatin1Char('-'))
                      << QStringLiteral(" ------ ------");
            else
                parse << QStringLiteral("    Length     ") << QStringLiteral("Direction").leftJustified(28)
                      << QStringLiteral(" Groups Extras");
            break;
        }
    });
    for (const UDEdge& e : set->edgeContainer()) {
        if (!range.isIn(&e)) continue;
        listField(parse, e.getID(), 8);
        parse << ' ';
        // A missing end is shown as 0.
        listField(parse, e.node(0) ? e.node(0)->getID() : 0, 7);
        parse << ' ';
        listField(parse, e.node(1) ? e.node(1)->getID() : 0, 7);
        parse << ' ';
        switch (column.mode) {
        case 2: groupField(parse, e, column); break;
        case 3: extraField(parse, e, column); break;
        case 4:
            for (std::pair<UDPoly*, unsigned> at = e.firstPoly(); at.first; at = at.first->nextPoly(at.second))
                parse << at.first->getID() << ' ';
            break;
        default: {
            // An edge that is not valid gets the zero vector, so its nodes are not dereferenced
            // and its length comes out as 0.
            const DVect d = e.isValid() ? e.node(1)->getPosition() - e.node(0)->getPosition() : DVect(0, 0, 0);
            const double length = d.mag();
            listReal(parse, length, 14, 7, QTextStream::ScientificNotation);
            parse << ' ';
            // Dividing is avoided at length 0 and the zero vector is printed instead. Ends (0,0,0)
            // and (3,4,0) give length 5 and direction (0.6,0.8,0). Width 28 leaves 8 per
            // component, which holds -0.60000 exactly.
            listVector(parse, length != 0.0 ? d / length : d, 28, 5, QTextStream::FixedNotation);
            parse << ' ';
            countFields(parse, e);
            break;
        }
        }
        parse << Qt::endl;
    }
}

void GeometryCommand::listSetPolygons(const GeomSet* set, Parse& parse) const {
    kavoro3d::Range range;
    // "edges" and "nodes" come first in this list, so group and extra are modes 4 and 5 here,
    // unlike in the other two tables.
    const ListColumn column = readListColumn(parse, range, QStringLiteral("information,edges,nodes,group,extra"), 4,
                                             5, std::numeric_limits<int>::max());
    checkLineEnd(parse);
    const kavoro::TextStream::Pagination page(parse, QStringLiteral("%1 Polys").arg(set->getName()));
    listHeading(parse, [&](bool underline) {
        parse << (underline ? QStringLiteral(" ------- ----- ") : QStringLiteral("      ID Edges "));
        switch (column.mode) {
        // The id lists get a heading 40 wide, but the rows are not cut to it; a polygon with many
        // edges runs past the underline.
        case 2: parse << (underline ? QString(40, QLatin1Char('-')) : QStringLiteral("Edge IDs").leftJustified(40)); break;
        case 3: parse << (underline ? QString(40, QLatin1Char('-')) : QStringLiteral("Node IDs").leftJustified(40)); break;
        case 4: groupHeading(parse, column, underline); break;
        case 5: extraHeading(parse, column, underline); break;
        default:
            parse << (underline ? QStringLiteral("-------------- ---------------------------- ------ ------")
                                : QStringLiteral("      Area               Normal             Groups Extras"));
            break;
        }
    });
    for (const UDPoly& p : set->polyContainer()) {
        if (!range.isIn(&p)) continue;
        listField(parse, p.getID(), 8);
        parse << ' ';
        listField(parse, p.getNumberOfEdges(), 5);
        parse << ' ';
        switch (column.mode) {
        case 2:
            for (unsigned i = 0; i < p.getNumberOfEdges(); ++i) parse << p.edge(i)->getID() << ' ';
            break;
        case 3:
            // A missing node is left out, so a row can hold fewer ids than its edge count says.
            for (unsigned i = 0; i < p.getNumberOfEdges(); ++i)
                if (const UDNode* n = p.node(i)) parse << n->getID() << ' ';
            break;
        case 4: groupField(parse, p, column); break;
        case 5: extraField(parse, p, column); break;
        default:
            // The area is computed for each row as it is printed, and only in this mode.
            listReal(parse, polygonArea(&p), 14, 7, QTextStream::ScientificNotation);
            parse << ' ';
            listVector(parse, p.getNormal(), 28, 5, QTextStream::FixedNotation);
            parse << ' ';
            countFields(parse, p);
            break;
        }
        parse << Qt::endl;
    }
}

} // namespace didodave
