#pragma once
// The geometry file: one geometric set's nodes, edges and polygons as a model-data file, in
// the text form (sections "NODES", "EDGES" and "POLYS" of records) or the binary form (typed
// records).  Ids in a file are shifted by an offset per kind: an import places the file's
// objects after those the set has held, an export writes each kind's ids from 1.

#include "io/importdata.h"

#include <QMap>

namespace kavoro3d {

class GeomSet;
class Group;
class UDNode;
class UDPoly;

// Whether a coordinate lies within the range that a set's cell space can file: beyond it the
// box of two nodes (its sides and volume) would overflow.
inline bool isStorableCoordinate(double value) { return value >= -1e100 && value <= 1e100; }

class ImportDataGeometry : public ImportData {
public:
    static constexpr quint32 magicNumber_ = 57755412;

    // The import form: reads into target, giving every object it makes or reuses the group
    // (null for none) in the slot.
    ImportDataGeometry(GeomSet* target, Terminal& terminal, const Group* group, unsigned slot);
    // The export form: writes source.
    ImportDataGeometry(const GeomSet* source, Terminal& terminal);
    ~ImportDataGeometry() override;

    quint32 getMagicNumber() const override { return magicNumber_; }
    QString getFileKeyword() const override { return QStringLiteral("GEOMETRY3D"); }
    bool parse(QStringList& tokens) override;
    bool read(QDataStream& stream) override;
    bool outputNext(QTextStream& stream, Progress& progress) override;
    bool writeNext(QDataStream& stream, Progress& progress) override;

    // Reads the file into the target and reports what it added; merge reuses coincident nodes
    // and existing edges of text records.
    void importGeometry(bool merge);
    // Writes the polygons in the importer's range (setRange; every polygon without one) with
    // their edges and nodes, and with the flags also the free nodes and edges in that range;
    // reports what it wrote.
    void exportSet(bool binary, bool nodes, bool edges);

    void setMerge(bool merge) { merge_ = merge; }
    quint64 nodeOffset() const { return nodeOffset_; }
    quint64 edgeOffset() const { return edgeOffset_; }
    quint64 polyOffset() const { return polyOffset_; }

protected:
    bool readNodeRecord(QDataStream& stream);
    bool readEdgeRecord(QDataStream& stream);
    bool readPolygonRecord(QDataStream& stream);
    // Gives an object that a polygon record reaches without a record of its own the import
    // group; null is left alone.
    void addImportGroup(ThingData* object);

private:
    // Three coordinates as getDVect reads them; one beyond the storable range is refused as a
    // token that cannot be interpreted.
    kavoro::DVect getPosition(QStringList& tokens) const;
    void parseNode(QStringList& tokens);
    void parseEdge(QStringList& tokens);
    void parsePolygon(QStringList& tokens);
    void fillPolygon(UDPoly* poly, QStringList& tokens);
    void warnInvalid(const UDPoly* poly);
    double mergeTolerance() const;
    UDNode* nodeOfFile(quint64 id, bool binary) const;
    // The export's next kind (1 nodes, 2 edges, 3 polygons) with its smallest id taken out of
    // its map, or 0 when all are written.
    int takeNext(quint64* id);
    void reportExport(Progress& progress) const;

    GeomSet* target_;       // not owned; null in the export form
    const GeomSet* source_; // not owned
    int section_ = 0;
    quint64 nodeOffset_ = 0;
    quint64 edgeOffset_ = 0;
    quint64 polyOffset_ = 0;
    int exportTotal_ = 0;
    QMap<quint64, bool> nodeIds_;
    QMap<quint64, bool> edgeIds_;
    QMap<quint64, bool> polyIds_;
    const Group* importGroup_; // not owned
    unsigned importSlot_;
    bool merge_ = true;
};

} // namespace kavoro3d
