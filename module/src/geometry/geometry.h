#pragma once
// The one list of all geometric sets.  It owns the sets in creation order under unique ids,
// finds them by id and by name (with the settings' case rule), keeps the current set, relays
// the added and removed notices of every set and of every set's node, edge and polygon
// containers through two aggregate signals, and saves, restores and remaps all sets in the
// model archive.  The one instance registers itself in global_ while it lives.

#include "container/flexcontainer.h"
#include "geometry/geomset.h"
#include "geometry/igeometry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

class QFileInfo;

namespace kavoro3d {

class Group;
class Range;
class Terminal;

class Geometry : public kavoro::Container<GeomSet>, public IGeometry {
public:
    static constexpr kavoro::TType type_ = 1283546080;
    static constexpr quint32 version_ = 1;
    using ChangeSignal = kavoro::Signal2<const kavoro::IThing*, const kavoro::IContainer*>;

    static inline Geometry* global_ = nullptr;
    static Geometry* instance() { return global_; }

    Geometry();
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;
    ~Geometry() override;

    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("GeometryList"); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const Geometry*>(this)->convertToType(type));
    }
    // The "Geometry" record: the container's record of next id and count, every set's own
    // record, then the archive index of the current set.  Restoring empties the geometry first.
    void archive(kavoro::IArchive& archive) override;
    // Deletes every set; the next id starts again at 1 and no set is current.
    void clear() override;

    // --- the list of sets ---------------------------------------------------------------
    const kavoro::IContainer* getIContainer() const override { return this; }
    kavoro::IContainer* getIContainer() override { return this; }
    unsigned getIGeomPointType() const override { return UDNode::type_; }
    unsigned getIGeomEdgeType() const override { return UDEdge::type_; }
    unsigned getIGeomPolyType() const override { return UDPoly::type_; }
    const GeomSet* getFirstGeomSet() const override { return first(); }
    GeomSet* getFirstGeomSet() override { return first(); }
    const GeomSet* lookupWithID(quint64 id) const override { return findWithID(id); }
    GeomSet* lookupWithID(quint64 id) override { return findWithID(id); }
    // The set indexed under a name equal to name under the settings' case rule; of several
    // sets of one name the one indexed first.
    const GeomSet* lookupWithName(const QString& name) const override;
    GeomSet* lookupWithName(const QString& name) override;
    // The distinct names of the sets of the registered geometry, in no defined order.
    QStringList findAllGeomSets() const override;
    // A new set at the end of the list: id 0 takes the next free id, a taken id raises "Object
    // with ID %1 already exists." and leaves the list alone.  An empty name names the set after
    // the id argument.
    GeomSet* create(const QString& name, quint64 id) override;
    // Removes and deletes the set; answers the set that followed it (null for the last one, for
    // null and for anything that is no geometric set).
    GeomSet* removeSet(IGeomSet* set) override;

    // The current set: the one chosen, else the set named "Default", else the first set, else
    // a new set "Default"; the set taken stays current.
    GeomSet* current();
    // The stored current set, possibly null; chooses nothing.
    const GeomSet* current() const { return current_; }
    void current(GeomSet* set) { current_ = set; }
    void setCurrent(GeomSet* set) { current_ = set; }

    // --- groups of points and edges -----------------------------------------------------
    unsigned getNumberOfPointGroups(const IGeomPoint* point, unsigned slot) const override;
    QString getPointGroup(const IGeomPoint* point, unsigned index, unsigned slot) const override;
    unsigned getNumberOfEdgeGroups(const IGeomEdge* edge, unsigned slot) const override;
    QString getEdgeGroup(const IGeomEdge* edge, unsigned index, unsigned slot) const override;

    // --- files --------------------------------------------------------------------------
    QString importFromFile(IGeomSet* set, const QString& file, Format format, const QString& group, unsigned slot,
                           bool merge) override;
    QString exportToFile(const IGeomSet* set, const QString& file, const IRange* range, Format format, bool binary,
                         bool freeNodes, bool freeEdges, const QString& comment) const override;
    QStringList getFileFormatMasks() const override;

    // --- grouping by projection ---------------------------------------------------------
    quint64 assignGroupsByProjection(kavoro::IContainer* container, const kavoro::DVect& direction,
                                     const QList<const IGeomSet*>& sets, unsigned slot,
                                     const IRange* range) override;

    ChangeSignal* getAnyAddedSignal2() const override { return &anyAdded_; }
    ChangeSignal* getAnyRemovedSignal2() const override { return &anyRemoved_; }

protected:
    // Run after a set entered (null: after a restore, for every set): indexes its name and
    // connects its element containers to the aggregate signals.
    void added(GeomSet* set) override;
    // Run before a set leaves (null: all of them): drops its name and, when it was current,
    // the current set.
    void removed(GeomSet* set) override;

private:
    // The format that the file's suffix names (in any case); raises "Cannot determine format
    // from file extension %1." for any other suffix.
    Format determineFormat(const QFileInfo& file) const;
    // Reads an STL file, text or binary as its first line tells, into set: a polygon per facet,
    // vertices merged into existing nodes and edges when merge is set.  A text file's named
    // solids and the caller's group (null for none) go to the new elements.
    void importSTL(GeomSet* set, const QString& file, bool merge, Terminal& terminal, const Group* group,
                   unsigned slot);
    void importBinarySTL(GeomSet* set, const QString& file, qint64 size, bool merge, Terminal& terminal);
    // Writes the valid polygons of set in range as fans of triangular facets.
    void exportSTL(const GeomSet* set, const QString& file, const Range* range, Terminal& terminal) const;
    void exportBinarySTL(const GeomSet* set, const QString& file, const Range* range, Terminal& terminal) const;

    // Orders names by QString::compare under the case rule in force at each comparison.
    struct NameOrder {
        bool operator()(const QString& a, const QString& b) const;
    };
    using NameMap = std::map<QString, GeomSet*, NameOrder>;

    void index(GeomSet* set);
    void connectSet(GeomSet* set);

    NameMap nameMap_;
    mutable ChangeSignal anyAdded_;
    mutable ChangeSignal anyRemoved_;
    GeomSet* current_ = nullptr;
    // The archive index of the current set between the restore and the remap pass.
    qint64 currentIndex_ = 0;
};

} // namespace kavoro3d
