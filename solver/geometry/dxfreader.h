#pragma once
// Reader of DXF files in their text form.  It walks the file once, group by group, and turns
// the entities of the ENTITIES section into calls on a DXFData: "3DFACE", "LINE", "POLYLINE"
// with its "VERTEX" records up to "SEQEND", and "LWPOLYLINE".  Other sections, block
// definitions and other entity kinds are passed over (each skipped kind is reported once as a
// warning).  Problems are reported to the sink with the line they were found on.

#include "ostrel005_64/vect.h"

#include <QFile>
#include <QString>
#include <QTextStream>
#include <QVector>

namespace voduzavavedur {

class DXFData;

class DXFReader {
public:
    // The group last read.  code is −1 before the first group and whenever the reader skips
    // ahead; the other members keep their value through groups that do not set them.
    struct Group {
        int code = -1;
        QString text;        // codes 0–9 and 999: the value line, trimmed, in upper case
        double value = 0.0;  // codes 10–59 and 210–239
        int intValue = 0;    // codes 60–99
    };

    DXFReader() = default;
    DXFReader(const DXFReader&) = delete;
    DXFReader& operator=(const DXFReader&) = delete;
    virtual ~DXFReader() = default;

    // Reads the file into the sink.  True when the file ended with its EOF group (or, for a
    // file without sections, when an EOF group was met); false, with the reason reported to
    // the sink, when the file cannot be opened, a group is malformed or the file ends early.
    // Elements added before a failure stay in the sink.
    virtual bool read(const QString& fileName, DXFData* sink);

    // Reads the next group: empty lines before the code line are skipped; the code must be an
    // integer (blanks around it allowed) and the value must suit the code.  False at the end
    // of the file or on a malformed group (reported to the sink).
    bool getGroup(Group* group);

    // Number of text lines read so far.
    int lineNumber() const { return lineNumber_; }

private:
    // Why the last getGroup failed: the file ran out, or a malformed group was reported.
    enum class Stop { None, EndOfFile, BadGroup };
    // How the ENTITIES section was left.
    enum class Outcome { Failed, SectionEnd, FileEnd };

    bool readSections(Group& g);
    Outcome readEntities(Group& g);
    // The entity rules: each reads the groups of its entity up to the group of code 0 that
    // starts the next one; false when reading failed (already reported).
    bool read3DFace(Group& g);
    bool readLine(Group& g);
    bool readPolyline(Group& g);
    bool readVertex(Group& g, bool polyface, bool extruded, const kavoro::DVect& sweep, int& count);
    bool readLWPolyline(Group& g);
    // Reads the next group of the entity that started at entityLine_; reports a file that
    // ends inside it.
    bool nextInEntity(Group& g, const QString& entity);
    // Reports a file that ended where more was expected; where says what was being read.
    bool endedEarly(const QString& where);
    void noteSkippedEntity(const QString& name);
    void reportSkippedEntities();
    // Hands the position to the sink; true when the sink asks to stop.
    bool progress();

    DXFData* sink = nullptr;          // not owned
    int lineNumber_ = 0;
    QFile file;
    QTextStream stream;

    Stop stop_ = Stop::None;
    int entityLine_ = 0;              // line of the name of the entity being read
    qint64 progressScale_ = 1;
    // Entity kinds passed over: name → (count, line of the first one), reported at the end.
    struct Skipped {
        QString name;
        int count = 0;
        int firstLine = 0;
    };
    QVector<Skipped> skipped_;
};

} // namespace voduzavavedur
