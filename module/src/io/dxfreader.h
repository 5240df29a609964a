#pragma once
// The reader of DXF drawings in their text form.  It looks for the ENTITIES section and hands
// the entities it supports (POINT, 3DFACE, LINE, ARC, POLYLINE with its VERTEX and SEQEND
// records, LWPOLYLINE) to a receiver in file order, reduced to points, lines, faces,
// polylines and meshes.  Every other entity, section and group is skipped.  It builds and
// keeps nothing of the drawing: the receiver does.

#include "pelmar005_64/idxfdata.h"

#include <QFile>
#include <QString>
#include <QTextStream>

namespace kavoro3d {

// One group of a drawing: a code line, then a value line.  A read stores the value only in
// the field its code selects, so text keeps the last string value read.
struct DXFGroup {
    int code = -1;
    QString text;
    double real = 0.0;
    int integer = 0;
};

class DXFReader final : public kavoro::IDXFReader {
public:
    DXFReader();
    // Closes the file.
    ~DXFReader();
    DXFReader(const DXFReader&) = delete;
    DXFReader& operator=(const DXFReader&) = delete;

    // Reads the drawing into data.  True when the end-of-file marker was met; false when the
    // file cannot be opened, a group cannot be read, the file ends before the marker or the
    // receiver asks to stop.  What data was given before a failure stays given.  The file
    // stays open until the reader goes, so a reader serves one import.
    bool importFile(const QString& fileName, kavoro::IDXFData* data) override;
    void destroy() override;

protected:
    // Reads the next group into group, skipping empty lines where a code is due.  False at the
    // end of the file (silently) and for a code or value that does not read (reported).
    bool getgroup(DXFGroup* group);

private:
    // How the entities section ended: at ENDSEC, by a read failure, or by the receiver.
    enum class Outcome { Ok, Failed, Stopped };

    Outcome readEntities(DXFGroup& group);
    // Each reads the entity whose name group is the current one and returns with the first
    // group after it (the next code-0 group) current.
    bool readPoint(DXFGroup& group);
    bool read3DFace(DXFGroup& group);
    bool readLine(DXFGroup& group);
    bool readArc(DXFGroup& group);
    bool readPolyline(DXFGroup& group);
    bool readLWPolyline(DXFGroup& group);
    // Reads groups up to the next code-0 group, handing each other one to handle.  A group 8
    // sets the layer first when layer is set.
    template <typename Handle>
    bool readUpToNextEntity(DXFGroup& group, bool layer, Handle handle);
    void report(const char* what);

    kavoro::IDXFData* sink = nullptr;
    int line = 0;
    QFile file;
    QTextStream stream;
};

} // namespace kavoro3d
