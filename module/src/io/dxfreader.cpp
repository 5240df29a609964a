/*
 * Walks a drawing group by group and turns its entities into calls on the receiver. importFile
 * searches for the ENTITIES section and leaves it to readEntities, which picks a reader by the
 * entity's name. The readers gather values until the next code-0 group, and most call the receiver
 * only then. One DXFGroup is passed by reference through all of them and serves as the only
 * look-ahead, so a reader that succeeds must leave the next entity's name in it. The receiver,
 * stream and line count are set in importFile before the first group is read.
 */
#include "io/dxfreader.h"

#include "ostrel005_64/strings.h"

#include <vector>

namespace kavoro3d {

namespace {

using kavoro::DVect;

// Codes whose value is a text, a floating number or an integer; the rest are read and dropped.
bool dxfTextCode(int code) { return (code >= 0 && code <= 9) || code == 999; }
bool dxfRealCode(int code) { return (code >= 10 && code <= 59) || (code >= 210 && code <= 239); }
bool dxfIntCode(int code) { return code >= 60 && code <= 99; }

// The extrusion groups set one component of the vector.
bool dxfExtrusion(const DXFGroup& group, DVect& e) {
    if (group.code < 210 || group.code > 230 || group.code % 10 != 0) return false;
    // Codes 210, 220 and 230 give the components 0, 1 and 2. A code between them, such as 211, has
    // been turned away above, so callers can go on to test it for something else.
    e[std::size_t((group.code - 210) / 10)] = group.real;
    return true;
}

} // namespace

DXFReader::DXFReader() = default;

DXFReader::~DXFReader() {
    // The stream lets go of the file first, so it has no device left to touch once the file is
    // closed.
    stream.setDevice(nullptr);
    file.close();
}

// The reader must have been created with new, and nothing may use it after this call.
void DXFReader::destroy() { delete this; }

void DXFReader::report(const char* what) {
    sink->reportError(line, QString::fromLatin1(what) + QString::number(line));
}

bool DXFReader::getgroup(DXFGroup* group) {
    QString codeLine;
    do {
        if (stream.atEnd()) return false;
        codeLine = stream.readLine();
        // Empty lines are counted too, because report names the line by this count.
        ++line;
    } while (codeLine.isEmpty());
    int code = 0;
    if (!kavoro::isInt(codeLine, &code)) {
        report("getGroup: bad code at line ");
        return false;
    }
    group->code = code;
    // A code without a value line ends the read silently, like the end of the file, but
    // group->code has already changed.
    if (stream.atEnd()) return false;
    const QString value = stream.readLine().trimmed();
    ++line;
    if (dxfTextCode(code)) {
        // Upper case lets the names of sections and entities match however the file writes them.
        // Layer names reach the receiver in upper case as well.
        group->text = value.toUpper();
    } else if (dxfRealCode(code)) {
        if (!kavoro::isDouble(value, &group->real)) {
            report("getGroup: bad float at line ");
            return false;
        }
    } else if (dxfIntCode(code)) {
        if (!kavoro::isInt(value, &group->integer)) {
            report("getGroup: bad int at line ");
            return false;
        }
    }
    return true;
}

bool DXFReader::importFile(const QString& fileName, kavoro::IDXFData* data) {
    // Set before the file is opened, since a failure to open is already reported through it.
    sink = data;
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        sink->reportError(0, QStringLiteral("Failed to open file_ ") + fileName);
        return false;
    }
    // This call passes the size of the file. Later ones pass the position and 0, and a true answer
    // to those ends the import.
    sink->progress(0, file.size());
    stream.setDevice(&file);
    line = 0;
    DXFGroup group;
    // No group has been read yet, which sends the first pass of the loop into the search for a
    // section.
    group.code = -1;
    for (;;) {
        // The text stream reads ahead in blocks, so the file's position runs ahead of the line in
        // hand and serves only as a measure of progress.
        if (sink->progress(file.pos(), 0)) return false;
        if (group.code == -1) {
            // Up to the first section, or the end marker of a drawing without any.
            for (;;) {
                if (!getgroup(&group)) return false;
                if (group.text == QLatin1String("EOF")) return true;
                if (group.code == 0 && group.text == QLatin1String("SECTION")) break;
            }
        }
        if (!getgroup(&group)) return false;
        if (group.text == QLatin1String("EOF")) return true;
        if (group.code == 2 && group.text == QLatin1String("ENTITIES")) {
            // On entry the group is still the section's name. After Ok the loop goes on to the end
            // marker, and another ENTITIES section on the way would be read as well.
            switch (readEntities(group)) {
            case Outcome::Ok: break;
            case Outcome::Failed:
            case Outcome::Stopped: return false;
            }
        }
    }
}

DXFReader::Outcome DXFReader::readEntities(DXFGroup& group) {
    for (;;) {
        if (sink->progress(file.pos(), 0)) return Outcome::Stopped;
        // Only the first pass has groups to skip here, as each reader that succeeds returns with a
        // code-0 group current.
        while (group.code != 0)
            if (!getgroup(&group)) return Outcome::Failed;
        // A reference into the shared group: it changes as soon as a reader gets its next group,
        // so it is good only for choosing the reader.
        const QString& name = group.text;
        bool ok = true;
        if (name == QLatin1String("POINT")) ok = readPoint(group);
        else if (name == QLatin1String("3DFACE")) ok = read3DFace(group);
        else if (name == QLatin1String("LINE")) ok = readLine(group);
        else if (name == QLatin1String("ARC")) ok = readArc(group);
        else if (name == QLatin1String("POLYLINE")) ok = readPolyline(group);
        else if (name == QLatin1String("LWPOLYLINE")) ok = readLWPolyline(group);
        else if (name == QLatin1String("ENDSEC")) return Outcome::Ok;
        else ok = readUpToNextEntity(group, false, [](const DXFGroup&) {});
        if (!ok) return Outcome::Failed;
    }
}

template <typename Handle>
bool DXFReader::readUpToNextEntity(DXFGroup& group, bool layer, Handle handle) {
    for (;;) {
        if (!getgroup(&group)) return false;
        if (group.code == 0) return true;
        // The layer goes to the receiver at once, ahead of the add call that a reader makes after
        // its last group.
        if (layer && group.code == 8) sink->setLayer(group.text);
        else handle(group);
    }
}

bool DXFReader::readPoint(DXFGroup& group) {
    DVect p;
    const bool ok = readUpToNextEntity(group, true, [&](const DXFGroup& g) {
        // 10, 20 and 30 select x, y and z: for code 20 the index is 20 / 10 - 1 = 1.
        if (g.code >= 10 && g.code <= 30 && g.code % 10 == 0) p[std::size_t(g.code / 10 - 1)] = g.real;
    });
    if (ok) sink->addPoint(p);
    return ok;
}

bool DXFReader::read3DFace(DXFGroup& group) {
    DVect c[4];
    bool fourth = false;
    const bool ok = readUpToNextEntity(group, true, [&](const DXFGroup& g) {
        // 10..13 x, 20..23 y, 30..33 z of the corners 1 to 4.
        if (g.code < 10 || g.code > 33) return;
        // The tens digit picks the axis and the last digit the corner: code 23 gives axis 1 and
        // corner 3, the y of the fourth corner.
        const int axis = g.code / 10 - 1, corner = g.code % 10;
        // Codes such as 14 to 19 lie between the ranges and would index past the four corners.
        if (corner > 3) return;
        c[corner][std::size_t(axis)] = g.real;
        if (corner == 3) fourth = true;
    });
    if (!ok) return false;
    // A NaN in a comparison counts as a difference.
    const bool distinct = fourth && !(c[3].x() == c[2].x() && c[3].y() == c[2].y() && c[3].z() == c[2].z());
    if (distinct) sink->addQuad(c[0], c[1], c[2], c[3]);
    else sink->addTriangle(c[0], c[1], c[2]);
    return true;
}

bool DXFReader::readLine(DXFGroup& group) {
    // An extrusion group replaces only its own component of e, so a lone group 210 with the value
    // 1 gives (1, 0, 1).
    DVect start, end, e(0, 0, 1);
    bool extruded = false;
    const bool ok = readUpToNextEntity(group, true, [&](const DXFGroup& g) {
        if (dxfExtrusion(g, e)) extruded = true;
        else if (g.code == 10) start.x() = g.real;
        else if (g.code == 20) start.y() = g.real;
        else if (g.code == 30) start.z() = g.real;
        else if (g.code >= 11 && g.code <= 18) end.x() = g.real;
        else if (g.code >= 21 && g.code <= 28) end.y() = g.real;
        else if (g.code == 31) end.z() = g.real;
        else if (g.code >= 32 && g.code <= 38) start.z() = end.z() = g.real;
    });
    if (!ok) return false;
    // The quad spans the line and its copy moved by e. The length of e is used as it stands: (0,
    // 0, 5) makes a side 5 high.
    if (extruded) sink->addQuad(start, end, end + e, start + e);
    else sink->addLine(start, end);
    return true;
}

bool DXFReader::readArc(DXFGroup& group) {
    DVect centre;
    // An arc without groups 50 and 51 is a full turn, and one without group 40 has the radius 1.
    double radius = 1.0, startAngle = 0.0, endAngle = 360.0;
    const bool ok = readUpToNextEntity(group, true, [&](const DXFGroup& g) {
        if (g.code >= 10 && g.code <= 30 && g.code % 10 == 0) centre[std::size_t(g.code / 10 - 1)] = g.real;
        else if (g.code == 40) radius = g.real;
        else if (g.code == 50) startAngle = g.real;
        else if (g.code == 51) endAngle = g.real;
    });
    if (ok) sink->addArc(centre, radius, startAngle, endAngle);
    return ok;
}

// Handles the header, the VERTEX records and SEQEND in one loop over the current group. Header
// groups set the kind of polyline, which then decides how each vertex is passed on. Unlike most
// other readers it calls the receiver while it reads, so a failure halfway leaves a polyline begun
// but not ended.
bool DXFReader::readPolyline(DXFGroup& group) {
    sink->beginPolyline();
    bool polyface = false, mesh = false, extruded = false, subEntitySeen = false;
    DVect e(0, 0, 1);
    int count = 0;
    // The current group is still the POLYLINE name. Its code is 0, so the loop would take it for
    // the first record after the header.
    if (!getgroup(&group)) return false;
    for (;;) {
        if (group.code == 0) {
            if (!subEntitySeen) {
                subEntitySeen = true;
                // The header is complete only at the first code-0 group, so this is the earliest
                // point where a missing extrusion is certain.
                if (extruded) sink->beginPolyface();
            }
            if (group.text == QLatin1String("VERTEX")) {
                DVect p;
                int flags = 0, face[4] = {0, 0, 0, 0};
                // The layer flag is off, so a layer named in a vertex is ignored and the polyline
                // keeps the one from its header.
                if (!readUpToNextEntity(group, false, [&](const DXFGroup& g) {
                        if (g.code >= 10 && g.code <= 30 && g.code % 10 == 0) p[std::size_t(g.code / 10 - 1)] = g.real;
                        else if (g.code == 70) flags = g.integer;
                        else if (g.code >= 71 && g.code <= 74) face[g.code - 71] = g.integer;
                    }))
                    return false;
                if (polyface) {
                    // Both bits together mark a corner position. Any other vertex of a polyface is
                    // taken as a face, whose groups 71 to 74 hold indices of corners.
                    if ((flags & 64) && (flags & 128)) {
                        sink->addVertex(p);
                        ++count;
                    } else if (face[0] == 0 || face[1] == 0 || face[2] == 0) {
                        sink->reportError(line, QStringLiteral("Polyface: Bad face indices"));
                    } else {
                        // A record without group 74 keeps the 0 that face was filled with, so the
                        // receiver gets 0 as the fourth index of a triangle.
                        sink->addIndexedFace(face[0], face[1], face[2], face[3] < 1 ? 0 : face[3]);
                    }
                } else if (extruded) {
                    sink->addVertex(p);
                    sink->addVertex(p + e);
                    // Each vertex read adds two, itself and its copy. After the second one count
                    // is 4 and the side gets the indices 1, 2, 4, 3, counted from 1.
                    count += 2;
                    // The side between the previous vertex, this one and their copies moved by e.
                    if (count > 2) sink->addIndexedFace(count - 3, count - 2, count, count - 1);
                } else {
                    sink->addVertex(p);
                    ++count;
                }
                continue; // the group after the vertex is current
            }
            if (group.text == QLatin1String("SEQEND")) {
                sink->endPolyline();
                // Passes over SEQEND's own groups, so that the next entity's name is current on
                // return.
                return readUpToNextEntity(group, false, [](const DXFGroup&) {});
            }
        } else if (group.code == 70) {
            const int flags = group.integer;
            // The kinds exclude one another in this order, and bit 1 means closed in M for a mesh:
            // 17 is 16 + 1, a mesh closed that way, while 1 alone is a closed polyline.
            if (flags & 64) {
                polyface = true;
                sink->beginPolyface();
            } else if (flags & 16) {
                mesh = true;
                sink->beginMesh();
                if (flags & 1) sink->setMeshClosedM();
                if (flags & 32) sink->setMeshClosedN();
            } else if (flags % 2 == 1) {
                sink->setClosed();
            }
        } else if (group.code == 71) {
            // The sizes count only once group 70 has marked the polyline as a mesh, so that group
            // has to come before 71 and 72.
            if (mesh) sink->setMeshM(group.integer);
        } else if (group.code == 72) {
            if (mesh) sink->setMeshN(group.integer);
        } else if (group.code == 8) {
            sink->setLayer(group.text);
        } else if (dxfExtrusion(group, e)) {
            extruded = true;
        }
        if (!getgroup(&group)) return false;
    }
}

bool DXFReader::readLWPolyline(DXFGroup& group) {
    // Vertices are collected first because the elevation and the extrusion, which apply to all of
    // them, may stand after them in the file.
    std::vector<std::pair<double, double>> vertices;
    bool closed = false, extruded = false;
    DVect e(0, 0, 1);
    double elevation = 0.0, x = 0.0, y = 0.0;
    const bool ok = readUpToNextEntity(group, true, [&](const DXFGroup& g) {
        if (dxfExtrusion(g, e)) extruded = true;
        else if (g.code == 70) closed = g.integer % 2 == 1;
        else if (g.code == 38) elevation = g.real;
        else if (g.code == 10) x = g.real;
        else if (g.code == 20) {
            y = g.real;
            // The y value completes a vertex, so its x must have come before it. Both are then
            // reset, and a vertex without group 10 gets x = 0.
            vertices.emplace_back(x, y);
            x = y = 0.0;
        }
    });
    if (!ok) return false;
    if (extruded) {
        // One side per segment; a closed outline gets no side from its last vertex to its first.
        for (std::size_t j = 0; j + 1 < vertices.size(); ++j) {
            const DVect a(vertices[j].first, vertices[j].second, elevation);
            const DVect b(vertices[j + 1].first, vertices[j + 1].second, elevation);
            sink->addQuad(a, b, b + e, a + e);
        }
        return true;
    }
    sink->beginLWPolyline();
    sink->setElevation(elevation);
    for (const auto& v : vertices) sink->addVertex2D(v.first, v.second);
    if (closed) sink->setClosed();
    sink->endLWPolyline();
    return true;
}

} // namespace kavoro3d
