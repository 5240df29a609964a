/*
 * Turns the text of a DXF file into calls on a DXFData sink, from a single forward pass over pairs
 * of lines. One Group travels by reference through the section loop, the entity loop and the
 * entity readers, and it doubles as lookahead: a reader stops at the code 0 group that begins the
 * next entity and leaves it there for its caller. A code of -1 marks the group as used up, so the
 * loops fetch another. Failures are reported to the sink where they are found and travel up as
 * false, while stop_ tells a malformed group from the plain end of the file.
 */
#include "geometry/dxfreader.h"

#include "geometry/dxfdata.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/strings.h"
#include "ostrel005_64/regularfile.h"

#include <climits>

namespace voduzavavedur {

using kavoro::build;
using kavoro::DVect;

namespace {

// True for the group (0, text): a section, entity or file marker.
bool isMarker(const DXFReader::Group& g, const char* text) { return g.code == 0 && g.text == QLatin1String(text); }

} // namespace

// A null target fails without a message, since there is nowhere to send one. The per-file state is
// reset here, so one reader can read several files in turn.
bool DXFReader::read(const QString& fileName, DXFData* target) {
    if (target == nullptr) return false;
    sink = target;
    stop_ = Stop::None;
    skipped_.clear();
    lineNumber_ = 0;
    entityLine_ = 0;
    // QFile must not be given a new name while it is open.
    if (file.isOpen()) file.close();
    file.setFileName(fileName);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
        sink->reportError(0, QStringLiteral("Failed to open file_ ") + fileName);
        return false;
    }
    // Positions are handed on as int; files beyond its range report in megabytes.
    const qint64 size = file.size();
    // The total and the later positions have to share this divisor. A file of 3,000,000,000 bytes
    // reports a total of 3000, and position 1,500,000,000 becomes 1500, which the sink turns into
    // 50 percent.
    progressScale_ = size > INT_MAX ? 1000000 : 1;
    sink->reportProgress(0, static_cast<int>(size / progressScale_));
    stream.setDevice(&file);

    Group g;
    const bool ok = readSections(g);
    // Runs after a failed read too, so the entities passed over before the failure are still
    // listed.
    reportSkippedEntities();
    return ok;
}

// Reads a code line and a value line, and the code decides which member receives the value. The
// other members keep what an earlier group left in them, so a caller must check the code before it
// trusts text, value or intValue. On false, stop_ is BadGroup when the error has already been
// reported here, or EndOfFile when the caller still has to report it.
bool DXFReader::getGroup(Group* group) {
    stop_ = Stop::None;
    while (!stream.atEnd()) {
        const QString codeLine = stream.readLine();
        ++lineNumber_;
        // Empty lines are skipped only where a code is expected. An empty value line is a real
        // value, and skipping it would shift the pairing of all lines after it.
        if (codeLine.isEmpty()) continue;
        // Writers commonly right-align codes; the number test allows blanks around the digits.
        int code = 0;
        if (!kavoro::isInt(codeLine, &code)) {
            stop_ = Stop::BadGroup;
            sink->reportError(lineNumber_, QStringLiteral("getGroup: bad code at line %1").arg(lineNumber_));
            return false;
        }
        // A file that ends between code and value counts as BadGroup, so callers that report
        // EndOfFile do not add a second message.
        if (stream.atEnd()) {
            stop_ = Stop::BadGroup;
            sink->reportError(lineNumber_,
                              QStringLiteral("getGroup: group code without a value at line %1").arg(lineNumber_));
            return false;
        }
        const QString value = stream.readLine().trimmed();
        ++lineNumber_;
        group->code = code;
        if ((code >= 0 && code <= 9) || code == 999) {
            // Upper case lets the marker comparisons ignore case. Layer names pass through here as
            // well, so the sink receives them in upper case.
            group->text = value.toUpper();
        } else if ((code >= 10 && code <= 59) || (code >= 210 && code <= 239)) {
            if (!kavoro::isDouble(value, &group->value)) {
                stop_ = Stop::BadGroup;
                sink->reportError(lineNumber_, QStringLiteral("getGroup: bad float at line %1").arg(lineNumber_));
                return false;
            }
        } else if (code >= 60 && code <= 99) {
            if (!kavoro::isInt(value, &group->intValue)) {
                stop_ = Stop::BadGroup;
                sink->reportError(lineNumber_, QStringLiteral("getGroup: bad int at line %1").arg(lineNumber_));
                return false;
            }
        }
        // Codes outside the ranges above, such as 100, also succeed: their value line is consumed
        // but not stored or checked, which keeps the pairing intact.
        return true;
    }
    stop_ = Stop::EndOfFile;
    return false;
}

// Between sections the groups are read one at a time: everything up to a section named
// ENTITIES is passed over, block definitions included.
bool DXFReader::readSections(Group& g) {
    const QString missingEof = QStringLiteral("Missing EOF: the file ends at line %1 without its EOF group");
    for (;;) {
        // The sink may ask for a stop by returning true; DXFData's own reportProgress returns
        // false.
        if (progress()) return false;
        if (g.code == -1) {
            do {
                if (!getGroup(&g)) return stop_ == Stop::EndOfFile ? endedEarly(missingEof) : false;
                // Reading succeeds only through an EOF group. Without one the result is false,
                // though the sink keeps the geometry it was given.
                if (isMarker(g, "EOF")) return true;
            } while (!isMarker(g, "SECTION"));
        }
        // Only the name right after a section start names the section; a code-2 text elsewhere
        // (a block name, say) is not a section.
        const bool sectionStart = isMarker(g, "SECTION");
        // Overwrites g, which is why sectionStart is taken beforehand. For (0, SECTION) followed
        // by (2, ENTITIES), the first group sets the flag and the second is tested against it.
        if (!getGroup(&g)) return stop_ == Stop::EndOfFile ? endedEarly(missingEof) : false;
        if (isMarker(g, "EOF")) return true;
        if (sectionStart && g.code == 2 && g.text == QLatin1String("ENTITIES")) {
            // FileEnd has to return at once: the EOF group is already consumed, and another read
            // would report it as missing. After SectionEnd, g holds ENDSEC and the search for
            // further sections goes on.
            switch (readEntities(g)) {
            case Outcome::Failed: return false;
            case Outcome::FileEnd: return true;
            case Outcome::SectionEnd: break;
            }
        }
    }
}

// On entry g is the group that named the section, so the inner loop first moves on to the first
// code 0 group.
DXFReader::Outcome DXFReader::readEntities(Group& g) {
    for (;;) {
        if (progress()) return Outcome::Failed;
        // Does nothing when an entity reader has left the next marker in g. After a skipped entity
        // or a SEQEND the code is -1, and this loop discards the remaining groups of that record.
        while (g.code != 0) {
            if (!getGroup(&g)) {
                if (stop_ == Stop::EndOfFile)
                    endedEarly(QStringLiteral("Unexpected end of file at line %1 in the ENTITIES section"));
                return Outcome::Failed;
            }
        }
        // The marker's value was the last line read, even when it was read ahead, so this is the
        // line that holds the entity's name.
        entityLine_ = lineNumber_;
        bool ok = true;
        if (g.text == QLatin1String("3DFACE")) ok = read3DFace(g);
        else if (g.text == QLatin1String("LINE")) ok = readLine(g);
        else if (g.text == QLatin1String("POLYLINE")) ok = readPolyline(g);
        else if (g.text == QLatin1String("LWPOLYLINE")) ok = readLWPolyline(g);
        else if (g.text == QLatin1String("ENDSEC")) return Outcome::SectionEnd;
        // A file whose last section lacks its ENDSEC still ends properly with EOF.
        else if (g.text == QLatin1String("EOF")) return Outcome::FileEnd;
        else {
            noteSkippedEntity(g.text);
            g.code = -1;
        }
        if (!ok) return Outcome::Failed;
    }
}

// Adds the entity's name and line to an unexpected end of file. A malformed group was already
// reported by getGroup, so a failure yields one message either way.
bool DXFReader::nextInEntity(Group& g, const QString& entity) {
    if (getGroup(&g)) return true;
    if (stop_ == Stop::EndOfFile)
        endedEarly(QStringLiteral("Unexpected end of file at line %1 inside the ") + entity +
                   QStringLiteral(" entity of line ") + QString::number(entityLine_));
    return false;
}

// Expects a %1 in the text for the line number, and returns false so that callers can return its
// result directly.
bool DXFReader::endedEarly(const QString& where) {
    sink->reportError(lineNumber_, where.arg(lineNumber_));
    return false;
}

bool DXFReader::read3DFace(Group& g) {
    DVect c[4];
    bool fourth = false;
    for (;;) {
        if (!nextInEntity(g, QStringLiteral("3DFACE"))) return false;
        if (g.code == 0) break;
        const int k = g.code % 10;
        if (g.code == 8) {
            // The selection stays in the sink, so an entity without a code 8 group lands in the
            // layer selected before it.
            sink->selectLayer(g.text);
        } else if (g.code >= 10 && g.code <= 33 && k <= 3) {
            // The last digit of the code picks the corner and the tens digit the axis: 21 gives k
            // = 1 and 21 / 10 - 1 = 1, the y of the second corner.
            c[k][static_cast<std::size_t>(g.code / 10 - 1)] = g.value;
            if (k == 3) fourth = true;
        }
    }
    // Writers give a triangle as a face whose fourth corner repeats the third.
    if (fourth && c[3] != c[2]) sink->addQuad(c[0], c[1], c[2], c[3]);
    else sink->addTriangle(c[0], c[1], c[2]);
    return true;
}

bool DXFReader::readLine(Group& g) {
    DVect s, e, sweep(0.0, 0.0, 1.0);
    bool extruded = false;
    for (;;) {
        if (!nextInEntity(g, QStringLiteral("LINE"))) return false;
        const int code = g.code;
        if (code == 0) break;
        if (code == 8) sink->selectLayer(g.text);
        else if (code == 10) s.x() = g.value;
        else if (code == 20) s.y() = g.value;
        else if (code == 30) s.z() = g.value;
        else if (code >= 11 && code <= 18) e.x() = g.value;
        else if (code >= 21 && code <= 28) e.y() = g.value;
        else if (code == 31) e.z() = g.value;
        else if (code >= 32 && code <= 38) s.z() = e.z() = g.value;
        else if (code == 210 || code == 220 || code == 230) {
            // Codes 210, 220 and 230 map to components 0, 1 and 2. Any one of them makes the line
            // extruded, and components not given keep their default: a lone 210 of 2 sweeps by (2,
            // 0, 1).
            sweep[static_cast<std::size_t>(code / 10 - 21)] = g.value;
            extruded = true;
        }
    }
    // The corners run round the outline, along the line and back along its swept copy; another
    // order would cross the sides.
    if (extruded) sink->addQuad(s, e, e + sweep, s + sweep);
    else sink->addLine(s, e);
    return true;
}

bool DXFReader::readPolyline(Group& g) {
    // Clears the closed, face and mesh flags in the sink, so it must come before the header groups
    // that set them.
    sink->beginPolyline();
    bool polyface = false, mesh = false, extruded = false;
    DVect sweep(0.0, 0.0, 1.0);
    int count = 0;
    // entityLine_ moves to each VERTEX in turn, so the polyline's own line is kept for later
    // messages.
    const int polylineLine = entityLine_;
    for (;;) {
        // Header groups, up to the next group of code 0.
        for (;;) {
            if (!nextInEntity(g, QStringLiteral("POLYLINE"))) return false;
            const int code = g.code;
            if (code == 0) break;
            if (code == 70) {
                const int f = g.intValue;
                // The order of the tests matters because bit 1 changes meaning. Flags 49 (32 + 16
                // + 1) give a mesh closed both ways, flags 1 a closed line, and flags 65 a
                // polyface whose bit 1 is ignored.
                if (f & 64) {
                    polyface = true;
                    sink->setFaceMode();
                } else if (f & 16) {
                    mesh = true;
                    // Zeroes the sizes and closures, so the closures are set after it. Sizes from
                    // codes 71 and 72 count only once this flag has been seen.
                    sink->beginMesh();
                    if (f & 1) sink->setMeshClosedM();
                    if (f & 32) sink->setMeshClosedN();
                } else if (f >= 0 && (f & 1)) {
                    sink->setClosed();
                }
            } else if (code == 71) {
                if (mesh) sink->setMeshM(g.intValue);
            } else if (code == 72) {
                if (mesh) sink->setMeshN(g.intValue);
            } else if (code == 8) {
                sink->selectLayer(g.text);
            } else if (code == 210 || code == 220 || code == 230) {
                sweep[static_cast<std::size_t>(code / 10 - 21)] = g.value;
                extruded = true;
            }
        }
        // An extruded polyline becomes one quadrilateral per segment, built by vertex index.
        if (extruded) sink->setFaceMode();
        // Face mode has to be on before the first extruded vertex, or the sink would open a line
        // for it instead of buffering. The text is current here because both the header loop and
        // readVertex stop on a code 0 group.
        while (g.text == QLatin1String("VERTEX")) {
            entityLine_ = lineNumber_;
            if (!readVertex(g, polyface, extruded, sweep, count)) return false;
        }
        if (g.text == QLatin1String("SEQEND")) {
            sink->endPolyline();
            // Marks SEQEND as used, so that the entity loop drops its remaining groups and does
            // not count it as a skipped entity.
            g.code = -1;
            return true;
        }
        // A sequence cut short by the end of the section or file: keep what it gave and let
        // the entities loop see the group that ended it.
        if (g.text == QLatin1String("ENDSEC") || g.text == QLatin1String("EOF")) {
            sink->endPolyline();
            sink->reportWarning(lineNumber_, QStringLiteral("POLYLINE of line %1 has no SEQEND before line %2")
                                                 .arg(polylineLine)
                                                 .arg(lineNumber_));
            return true;
        }
        entityLine_ = polylineLine;
        g.code = -1;
    }
}

// Count follows the number of vertices sent to the sink, which makes it the 1-based index of the
// last one. A record becomes a vertex, a face or a swept pair, depending on the polyline.
bool DXFReader::readVertex(Group& g, bool polyface, bool extruded, const DVect& sweep, int& count) {
    DVect p;
    int flags = 0;
    int index[4] = {0, 0, 0, 0};
    const int vertexLine = entityLine_;
    for (;;) {
        if (!nextInEntity(g, QStringLiteral("VERTEX"))) return false;
        const int code = g.code;
        if (code == 0) break;
        if (code == 10 || code == 20 || code == 30) p[static_cast<std::size_t>(code / 10 - 1)] = g.value;
        else if (code == 70) flags = g.intValue & 0xFF;
        else if (code >= 71 && code <= 74) index[code - 71] = g.intValue;
    }
    if (polyface) {
        // Flags 64 and 128 together mark a vertex of the mesh; otherwise the record is a face.
        if ((flags & 192) == 192) {
            sink->addVertex(p);
            ++count;
        } else if (index[0] != 0 && index[1] != 0 && index[2] != 0) {
            // The sink ignores faces that refer to vertices it has not yet received, so the mesh
            // vertices must come first in the file.
            sink->addFace(index[0], index[1], index[2], index[3] > 0 ? index[3] : 0);
        } else {
            sink->reportWarning(vertexLine, QStringLiteral("Polyface: Bad face indices at line %1").arg(vertexLine));
        }
    } else if (extruded) {
        // Point and swept copy take neighbouring indices. The first point brings count to 2 and
        // makes no face; the second brings it to 4 and makes face (1, 2, 4, 3).
        sink->addVertex(p);
        sink->addVertex(p + sweep);
        count += 2;
        // The quadrilateral between the previous point, its swept copy, this point's swept
        // copy and this point.
        if (count > 2) sink->addFace(count - 3, count - 2, count, count - 1);
    } else {
        sink->addVertex(p);
        ++count;
    }
    return true;
}

// Collects the points before sending any, because elevation, closing flag, extrusion and layer
// apply to the whole entity and are known for certain only at its end.
bool DXFReader::readLWPolyline(Group& g) {
    QVector<DVect> points;
    double x = 0.0, y = 0.0, z = 0.0;
    bool closed = false, extruded = false;
    DVect sweep(0.0, 0.0, 1.0);
    for (;;) {
        if (!nextInEntity(g, QStringLiteral("LWPOLYLINE"))) return false;
        const int code = g.code;
        if (code == 0) break;
        if (code == 8) {
            sink->selectLayer(g.text);
        } else if (code == 70) {
            closed = g.intValue >= 0 && (g.intValue & 1);
        } else if (code == 38) {
            z = g.value;
        } else if (code == 10) {
            x = g.value;
        } else if (code == 20) {
            // A point is complete with its y; the elevation is applied when it is added.
            y = g.value;
            // Code 10 must precede its code 20. The reset that follows keeps an x from leaking
            // into the next point, so a 20 without a 10 gets x = 0.
            points.append(DVect(x, y, 0.0));
            x = y = 0.0;
        } else if (code == 210 || code == 220 || code == 230) {
            sweep[static_cast<std::size_t>(code / 10 - 21)] = g.value;
            extruded = true;
        }
    }
    if (extruded) {
        // The signed comparison yields no quadrilateral for zero or one point; n points give n -
        // 1.
        for (qsizetype i = 0; i + 1 < points.size(); ++i) {
            const DVect a(points[i].x(), points[i].y(), z);
            const DVect b(points[i + 1].x(), points[i + 1].y(), z);
            sink->addQuad(a, b, b + sweep, a + sweep);
        }
        return true;
    }
    // Resets elevation and closed state in the sink, so both are set after it. The elevation must
    // also precede the vertices, since addLWVertex uses it as it appends each one.
    sink->beginLWPolyline();
    sink->setElevation(z);
    for (const DVect& p : points) sink->addLWVertex(p.x(), p.y());
    if (closed) sink->setClosed();
    sink->endLWPolyline();
    return true;
}

void DXFReader::noteSkippedEntity(const QString& name) {
    for (Skipped& s : skipped_) {
        if (s.name == name) {
            ++s.count;
            return;
        }
    }
    skipped_.append(Skipped{name, 1, entityLine_});
}

void DXFReader::reportSkippedEntities() {
    for (const Skipped& s : skipped_) {
        const QString text = s.count == 1
                                 ? build(QStringLiteral("Skipped 1 %1 entity at line %2: it is not read"), s.name,
                                         s.firstLine)
                                 : build(QStringLiteral("Skipped %1 %2 entities, the first at line %3: they are not read"),
                                         s.count, s.name, s.firstLine);
        sink->reportWarning(s.firstLine, text);
    }
}

// A total of 0 leaves the one sent by read in force. The position is that of the file, which runs
// ahead of the parsed group because the stream reads in blocks.
bool DXFReader::progress() { return sink->reportProgress(static_cast<int>(file.pos() / progressScale_), 0); }

} // namespace voduzavavedur
