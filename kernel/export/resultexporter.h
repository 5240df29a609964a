#pragma once
// The listings and result files that the kernel writes from a running model: history
// listings, maximum-value files, microcrack, acoustic-emission and node listings, and the
// layer labels they carry.
//
// Every export writes through an ExportFile, so the file appears only when the export ran to
// its end: a refused, failed or cancelled export leaves no file (and an older file of that
// name as it was).  Each export returns whether it wrote its file; the reason of a failure is
// reported through the kernel (warning or status) and kept in failures().  Values are written
// in the unit system that the description's oil-field switch selects.

#include "export/exportgrid.h"
#include "export/runningmodelview.h"
#include "facade/history.h"
#include "ostrel005_64/vect.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class IAE;
class QTextStream;

namespace voduzavavedur {

class ExportFile;
class IFJoint;
class INode;
class ISpring;
class Kernel;
class KeyedRowPack;
class ModelData;

// Unit text and oil-field conversion of a history column.
struct HistoryColumnUnit {
    QString fieldText;   // title suffix in oil-field units
    QString metricText;  // title suffix in metric units
    double factor = 1.0; // oil-field value = SI value * factor + offset
    double offset = 0.0;
};
HistoryColumnUnit historyColumnUnit(History::HistType type);

// Dip and dip direction (degrees) written for a crack whose end nodes are a and b: the dip is
// kept at or below 90 and the dip direction in [0, 360].
kavoro::DVect2 crackOrientationDegrees(const kavoro::DVect& a, const kavoro::DVect& b);

class ResultExporter {
public:
    // kernel receives the messages and status texts; model (borrowed) gives units, histories,
    // seams and frames; view the running model.
    ResultExporter(Kernel& kernel, ModelData* model, RunningModelView view);

    // ---- Histories ----
    // Every history column, records from startTime on; scientific notation, 10 digits.
    bool exportHistory(const QString& title, const QString& fileName, const double& startTime,
                       bool useGlobalCoordinates, const bool* canceled);
    // The columns of one cluster history type (cluster pressure, pressure drop, flow rate or
    // fracture area); label names it in messages.
    bool exportHistoryType(const QString& fileName, const QString& label, History::HistType type);
    // The x-, y- and z-displacement histories at their reference points; title heads the
    // messages.  False without a file when there is nothing to write.
    bool exportDispHistory(const QString& title, const QString& fileName);
    // The titles and the largest value reached of every history of the type; only in a run
    // distributed over MPI processes (false without a message otherwise).  A description
    // without a history of the type writes no file and only warns: it is not a failure.
    bool createMaxValueFile(History::HistType type, const QString& label, const QString& fileName);

    // ---- Listings ----
    // One row per broken spring with a fluid joint of the main lattice, in spring order.  In a
    // run distributed over MPI processes (every process calls it) each spring once, sent by
    // the process whose box holds its fluid joint and written by process 0 in the order of the
    // springs in the whole model, without progress or cancel.  With subLattice, one row per
    // broken spring of the running sub-lattice's zones, zone by zone, each spring once, at the
    // midpoint of its ends, taken when connectivityThreshold does not exceed its fluid
    // saturation; refused while no sub-lattice runs, and in a distributed run.
    bool exportMicrocracksCSVSprings(bool useGlobalCoordinates, const QString& fileName, bool connectedOnly,
                                     bool proppedOnly, const double& apertureCap, bool subLattice,
                                     const double& connectivityThreshold, bool useQuotes, const bool* canceled);
    // Joint-slip events, then broken-spring events.  In a run distributed over MPI processes
    // (every process calls it) each event once, sent by the process whose box holds it and
    // written by process 0, each kind in the order of the start times.
    bool exportAcousticEmissions(const QString& fileName, bool useGlobalCoordinates, const bool* canceled);
    // Position, displacement and velocity of every lattice node, ordered by position identifier;
    // in a run distributed over MPI processes (every process calls it) each node once, sent by
    // the process whose box holds it and written by process 0.
    bool exportNodes(const QString& fileName);
    // Position, displacement and velocity of every node of the active sub-lattice zones, once
    // each, ordered by grid node index; nothing (and no message) while no sub-lattice runs.  In
    // a run distributed over MPI processes (every process calls it) each node is sent by the
    // process whose box holds it, under its place in the whole grid, and process 0 writes the
    // listing of one process holding the whole grid.
    bool exportSBNodes(const QString& fileName);
    // Zone, midpoint, force, pore pressure and broken and joint flags of every spring of the
    // active sub-lattice zones with index in [startZone, endZone) (clamped to the grid), once
    // each, ordered by the position identifier of its midpoint; nothing while no sub-lattice
    // runs.  In a run distributed over MPI processes (every process calls it) a spring is
    // sent by each process whose box holds one of its ends and written once by process 0.
    bool exportSBSprings(const QString& fileName, unsigned int startZone, unsigned int endZone);
    // The microcracks of the main lattice (with subLattice: of the running sub-lattice, chosen
    // as its microcrack listing chooses them) as squares in a FRACMAN fracture file, in world
    // coordinates; the header states the length unit (M or FT) and the two properties.
    bool exportMicrocracksToFracman(const QString& fileName, bool connectedOnly, bool proppedOnly,
                                    const double& apertureCap, bool subLattice, const double& connectivityThreshold,
                                    const bool* canceled);
    // Fracture statistics of the export grid's zone at every block centre of a grid file
    // (centres in the description's length unit), keeping the blocks' I, J, K; with subLattice
    // those of the sub-lattice's export grid and springs (refused while no sub-lattice runs,
    // and in a distributed run).  In a run
    // distributed over MPI processes (every process calls it; only process 0 needs the
    // centres) every counted spring is sent once per zone and process 0 sums the zones.
    bool exportMicrocracksCSVGrid(const QString& fileName, const QVector<GridCentroid>& centroids,
                                  bool includeNaturalFractures, const double& apertureCap, bool subLattice,
                                  const double& connectivityThreshold, bool includeOpenFractures, const bool* canceled);
    // Matrix flow of the export grid's zone at every block centre; refused in a run distributed
    // over MPI processes, whose zones each hold one process's springs only.
    bool exportMatrixCSVGrid(const QString& fileName, const QVector<GridCentroid>& centroids, const bool* canceled);
    // Cluster, midpoint, flow rate and aperture of every active pipe, in pipe order; in a run
    // distributed over MPI processes (every process calls it) each pipe once, gathered to
    // process 0 and ordered by the identifiers of its end fluid joints.
    bool exportPipes(const QString& fileName);
    // The nodes of every borehole of the wellbore flow below its wellhead ("Borehole logic:",
    // left out without a wellbore flow), then the lattice's clusters as they write themselves
    // ("Lattice clusters:"); not in a run distributed over MPI processes.
    bool exportClusters(const QString& fileName);
    // The description's joint sets as polygons in a FRACMAN fracture file: one 16-gon per
    // statistical set, the fractures of rectangular and FRACMAN sets as stored.
    bool exportFluidElementsToFracman(const QString& fileName, bool useGlobalCoordinates, const bool* canceled);
    // Every active fluid joint whose spring broke between minTime and maxTime (seconds, or
    // minutes in oil-field units), bounds included.  In a run distributed over MPI processes
    // (every process calls it) each joint once, sent by the process whose box holds it, written
    // by process 0 in the order of the joints' global identifiers, without progress or cancel.
    bool exportFluidElementsCSV(const QString& fileName, const double& apertureCap, const double& minTime,
                                const double& maxTime, const bool* canceled);
    // Normal displacement across the spring of every active fluid joint.  In a run distributed
    // over MPI processes (every process calls it) each joint once, as the fluid-element listing.
    bool exportJointDisplacement(const QString& fileName);
    // Midpoint, ends, pore pressure, temperature and matrix flow of every intact spring.  In a
    // run distributed over MPI processes (every process calls it) each spring once, sent by the
    // process whose box holds its midpoint, written by process 0 in the order of the springs
    // in the whole model with the ends' indexes in it.
    bool exportMatrixCSVSprings(const QString& fileName, const bool* canceled);

    // ---- Layer labels ----
    QString getLayer(const INode* node, bool useQuotes) const;
    // position in model coordinates, in the description's length unit.
    QString getLayer(const kavoro::DVect& position, bool useQuotes) const;

    // The reasons of the exports that failed, in order.
    const QStringList& failures() const { return failures_; }
    // Whether a failure is reported through the kernel as well as kept (by default it is); a
    // caller that reports the failures it gets switches it off.
    void setReportsFailures(bool on) { reportsFailures_ = on; }

private:
    // Finds the model and its lattice and opens the file; on false message holds the reason,
    // which (with a non-empty title) was reported as title + ". " + reason.
    bool exportCheck(const QString& title, ExportFile& file, QString& message);
    // What a listing needs besides the model and its lattice.  A listing of the sub-lattice is
    // refused while the model runs none.
    struct ListingNeeds {
        bool subLatticeAsked = false;
        bool fluidNetwork = false;
        bool exportGrid = false;
    };
    // exportCheck with the reason also shown on the status line, then the refusals of what
    // the listing needs and the model lacks, in the order of ListingNeeds.
    bool openListing(const QString& title, ExportFile& file, const ListingNeeds& needs);
    // The rows every MPI process packed for a listing, gathered to process 0 (every process
    // calls it); on process 0 rows receives them in key order.  False after a warning headed
    // by title when the gather fails.
    bool gatherRows(const QString& title, const KeyedRowPack& pack, std::map<std::int64_t, QString>& rows);
    // header, then the rows in key order; then finish.
    bool writeRows(ExportFile& file, const char* header, const std::map<std::int64_t, QString>& rows);
    // The gathered forms of the node, fluid-element, microcrack, acoustic-emission, joint
    // displacement and matrix flow listings.
    bool exportNodesDistributed(const QString& fileName);
    bool exportFluidElementsDistributed(const QString& fileName, const double& apertureCap, const double& minTime,
                                        const double& maxTime);
    // What the microcrack listing selects and how it writes a row.
    struct MicrocrackFilter {
        bool useGlobalCoordinates = false;
        bool connectedOnly = false;
        bool proppedOnly = false;
        double apertureCap = 0.0;
        bool useQuotes = true;
        // A spring is taken only when the threshold does not exceed its fluid saturation
        // (the sub-lattice's listings).
        bool applyThreshold = false;
        double connectivityThreshold = 0.0;
    };
    bool exportMicrocracksDistributed(const QString& fileName, const MicrocrackFilter& filter, bool subLattice);
    // The microcrack listing of the sub-lattice in a distributed run: each process sends the
    // broken springs whose midpoint lies in its box, keyed by the identifier of the midpoint.
    bool exportSubLatticeMicrocracksDistributed(const QString& fileName, const MicrocrackFilter& filter);
    // The FRACMAN file of the sub-lattice's microcracks in a distributed run, gathered as its
    // listing is.
    bool exportSubLatticeFracmanDistributed(const QString& fileName, const MicrocrackFilter& filter);
    bool exportAcousticEmissionsDistributed(const QString& fileName, bool useGlobalCoordinates);
    bool exportJointDisplacementDistributed(const QString& fileName);
    bool exportMatrixDistributed(const QString& fileName);
    bool exportMatrixGridDistributed(const QString& fileName, const QVector<GridCentroid>& centroids);
    bool exportMicrocracksGridDistributed(const QString& fileName, const QVector<GridCentroid>& centroids,
                                          bool includeNaturalFractures, const double& apertureCap, bool subLattice,
                                          const double& connectivityThreshold, bool includeOpenFractures);
    // Whether the microcrack listing lists a broken spring (of the main lattice, with a fluid
    // joint, or of the sub-lattice); connected receives whether the spring counts as connected.
    bool microcrackListed(const ISpring& spring, const MicrocrackFilter& filter, bool& connected) const;
    // Whether a crack is connected to the fluid network: one of the main lattice through its
    // fluid joint's cluster, one of the sub-lattice through the lattice springs it stands in for.
    bool connectedCrack(const ISpring& spring) const;
    // The springs of the sub-lattice zones that its microcrack listings take, zone by zone,
    // each once (a spring whose pair of nodes two zones list, at its first); the progress and cancel step
    // runs every 100 zones.  False after a cancel.
    bool subLatticeMicrocracks(const MicrocrackFilter& filter, const bool* canceled,
                               std::vector<const ISpring*>& springs);
    // The sub-lattice node at a grid index, or null outside the grid or for a removed node.
    const INode* subLatticeNode(std::int64_t index) const;
    // One row of the microcrack listing of a main-lattice spring, or with subLattice of a
    // sub-lattice spring (placed at the midpoint of its ends), line end included.
    void writeMicrocrackRow(QTextStream& out, const ISpring& spring, bool connected, const MicrocrackFilter& filter,
                            bool subLattice) const;
    // One row of the acoustic-emission listing, line end included.
    void writeEventRow(QTextStream& out, const IAE& event, bool slip, bool useGlobalCoordinates) const;
    // The normal displacement row of an active fluid joint with a spring, line end included;
    // false (nothing written) when an end node is missing.
    bool writeJointDisplacementRow(QTextStream& out, const ISpring& spring, const IFJoint& joint) const;
    // The matrix row of an intact spring with end identifiers e1 and e2, line end included.
    void writeMatrixRow(QTextStream& out, const ISpring& spring, std::int64_t e1, std::int64_t e2,
                        bool withFlow) const;
    // The spring of a fluid joint that the fluid-element listing lists (active, broken inside
    // [lowest, highest] seconds), else null; kavoro::Exception for an active joint without one.
    const ISpring* fluidElementSpring(const IFJoint* joint, double lowest, double highest) const;
    // One row of the fluid-element listing, line end included.
    void writeFluidElementRow(QTextStream& out, const IFJoint& joint, const ISpring& spring, bool field,
                              double density, const double& apertureCap) const;
    // Shows text on the status line, keeps it among the failures and returns false.
    bool refuse(const QString& text);
    // The time column and the given history columns of every record, in the default number
    // format, under titles "<title(history)><unit>"; values converted in oil-field units.
    void writeHistoryColumns(ExportFile& file, const std::vector<int>& columns, const HistoryColumnUnit& unit,
                             const std::function<QString(const History&)>& title);
    // Puts the file in place; a failure is reported as a warning.
    bool finish(ExportFile& file);
    // finish, then done shown on the status line with the progress value.
    bool finishWithStatus(ExportFile& file, const QString& done, int value);
    // The progress step of a long loop: events, status, cancel.  True when cancelled (the
    // cancel text has then been shown).
    bool progressStep(int counter, const bool* canceled);
    void warn(const QString& text);
    void status(const QString& text, int value);
    // Model frame to world frame in the description's length unit, when apply is set.
    kavoro::DVect toWorld(kavoro::DVect p, bool apply) const;
    bool imperial() const;

    Kernel& kernel_;
    ModelData* model_; // borrowed
    RunningModelView view_;
    QStringList failures_;
    bool reportsFailures_ = true;
};

} // namespace voduzavavedur
