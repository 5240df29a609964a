#pragma once
// The "geometry" command: creates, copies, removes, imports, exports and lists the nodes,
// edges and polygons of the geometric sets, and gives the objects of registered containers
// groups by projecting them onto the sets' polygons.  Every handler works on the current set
// of the geometry list unless the line names another; a handler that fails takes back what
// it made.  There is one instance, made by the program that loads the library.

#include "command/commandplugin.h"

#include "ostrel005_64/vect.h"
#include "pelmar005_64/signal2.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <utility>

class QTextStream;

namespace kavoro {
class IArchive;
class IContainer;
class ISkevParam;
class IThing;
} // namespace kavoro

namespace kavoro3d {
class GeomSet;
class Parse;
class Terminal;
class ThingData;
class UDNode;
class UDPoly;
} // namespace kavoro3d

namespace didodave {

// The receiver base of the signals, under the name by which the meta-object casts to it.
using kavoro::Slot;

class GeometryCommand : public kavoro3d::CommandPlugin, public Slot {
    Q_OBJECT
public:
    static constexpr unsigned version_ = 2;

    // Becomes instance().
    GeometryCommand();
    ~GeometryCommand() override;

    static GeometryCommand* instance() { return global_; }

    QString getName() const override { return QStringLiteral("Geometry"); }
    QString getKeyword() const override { return QStringLiteral("geometry"); }
    // The listing: "geometry" followed by what to list.
    bool printCommand(kavoro3d::Parse& parse) const override;
    void printInformation(kavoro3d::Terminal&) const override {}
    void addDocumentation() const override;
    // Removes every geometric set; the registered containers stay.
    void resetModel() override;
    // The block "GeometryCommand": the plug-in's state, then every geometric set.
    void archiveModel(kavoro::IArchive& archive) override;
    bool processCommandKeyword(kavoro3d::Parse& parse) override;

    // Makes the container addressable as name by "geometry group"; forgotten when the
    // container is destroyed.
    void registerContainer(const QString& name, kavoro::IContainer* container);
    void onContainerDestroy(const kavoro::IThing* thing, const kavoro::IContainer* container);
    const QMap<kavoro::IContainer*, QString>& containers() const { return *containerNames_; }

    // The fixed-width text of a vector: "(x,y,z)", each component a third of the stream's
    // field width less four; the field width is 0 afterwards.
    static QTextStream& writeVector3(QTextStream& stream, const kavoro::DVect& v);
    // The area of the polygon from its corners (the start nodes of its edges).
    static double polygonArea(const kavoro3d::UDPoly* poly);
    // "(x,y,z)" with six significant digits per component.
    static QString positionText(const kavoro::DVect& v);

protected:
    virtual bool processGeometryCommand(kavoro3d::Parse& parse);
    kavoro3d::GeomSet* current();
    const kavoro3d::GeomSet* current() const;

    void copyCommand(kavoro3d::Parse& parse);
    void nodeCommand(kavoro3d::Parse& parse);
    void edgeCommand(kavoro3d::Parse& parse);
    void polygonCommand(kavoro3d::Parse& parse);
    void removeCommand(kavoro3d::Parse& parse);
    void importCommand(kavoro3d::Parse& parse);
    void exportCommand(kavoro3d::Parse& parse);
    void groupCommand(kavoro3d::Parse& parse);

    // Any number of "group" name ["slot" n] and "extra" value ["index" i] phrases: read from
    // the line first, given to the object made once the whole line has been read, so that a
    // refused line makes no group.
    class GroupExtra {
    public:
        GroupExtra() = default;
        GroupExtra(const GroupExtra&) = delete;
        GroupExtra& operator=(const GroupExtra&) = delete;
        ~GroupExtra();
        void read(kavoro3d::Parse& parse);
        void apply(kavoro3d::ThingData* object) const;

    private:
        QList<QPair<QString, unsigned>> groups_;           // name, slot
        QList<QPair<kavoro::ISkevParam*, unsigned>> extras_; // owned value, index
    };
    // One end of an edge: "node" id (the node and its position) or a position (no node).
    std::pair<kavoro3d::UDNode*, kavoro::DVect> parseNode(kavoro3d::GeomSet* set, kavoro3d::Parse& parse);
    // The nearest node strictly closer than tolerance, else a new one there (true: made).
    std::pair<kavoro3d::UDNode*, bool> findNode(kavoro3d::GeomSet* set, const kavoro::DVect& position,
                                                double tolerance);

    void listSetInfo(const kavoro3d::GeomSet* set, kavoro3d::Parse& parse) const;
    void listSetNodes(const kavoro3d::GeomSet* set, kavoro3d::Parse& parse) const;
    void listSetEdges(const kavoro3d::GeomSet* set, kavoro3d::Parse& parse) const;
    void listSetPolygons(const kavoro3d::GeomSet* set, kavoro3d::Parse& parse) const;

private:
    void addContainerDoc(const QString& name) const;
    // What follows the listing's keyword: a set and what of it to list, or the table of sets.
    void printListing(kavoro3d::Parse& parse) const;
    void listSets(kavoro3d::Parse& parse) const;

    static GeometryCommand* global_;
    QMap<kavoro::IContainer*, QString>* containerNames_; // owned
    mutable bool documented_ = false;
    // The set index of an oldest block, between its restore and its remap.
    qint64 oldSetIndex_ = 0;
};

} // namespace didodave
