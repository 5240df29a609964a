#pragma once
// One parsed dataset file and the readers that turn it into the model description, the batch
// simulation and the parametric study records (or a merge file into its record).
//
// A load builds a DataBase, a DbWriter on rootNode() and an XmlReader on that writer, parses,
// sets the version, then calls populateStaticModelData and populateModelData; nothing of the
// tree outlives the DataBase.
//
// Reading conventions shared by every page reader: it is entered with the model node "data"
// current and leaves it current again; it looks up its page and the page's "properties" and
// reports a missing one with its own text; it compares the names of the children with its
// items exactly, in a fixed order, the first match deciding; it ignores names it does not
// know; a repeated item overwrites the earlier value; a missing item leaves the member as it
// was; a group with a "prototype" child is the template row and yields no record.  Flags are
// true exactly for the text "yes"; an empty number reads as 0.  A value that is not a number
// where one is needed is collected in valueErrors() (naming the file, line and item) and reads
// as 0; the load that called the readers then reports the file as unreadable.

#include "datafile/data.h"
#include "datafile/idatabase.h"
#include "facade/history.h"
#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace voduzavavedur {

class Distribution;
class ModelData;
class Param0SimSequence;
class Param0StageDesign;
class ParametricStudyData;
class ParametricStudyRun;
class ParametricStudySetup;
class PostProcess;
struct BatchSimulation;
struct ResolutionSpecification;
struct Segment;
struct SimSequence;
struct SurfaceSet;

// The point written "x,y,z": parts split at every comma (empty parts kept), the first three
// read as numbers; missing parts and parts that are no number give 0.
kavoro::DVect parseVertex(const QString& text);

// The history type of a data-file type name, compared without regard to letter case (no
// trimming); History::NoType for a name outside the table.
History::HistType historyTypeFromName(const QString& name);

class DataBase : public IDataBase {
public:
    // An empty tree: the root is an unnamed node of type unknown, and it is current.
    DataBase();
    ~DataBase() override;
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

    // ---- Navigation ----
    void goRoot() override;
    bool goChild(const QString& name) override;
    bool goParent() override;
    bool goNext() override;
    bool getItem(const QString& name, QString& value, QString& type) override;
    void getValue(QString& value) override;
    void getName(QString& name) override;
    void getType(QString& type) override;

    // The root node, where the tree writer places the document element.
    Data* rootNode() { return &root_; }
    // The current node.
    const Data& current() const { return *path_.back(); }
    // The names of the nodes from below the root to the current node, joined by "/".
    QString currentPath() const;

    // The version of the parsed file, "2.0.0" or "1.0.0", set by the caller after parsing.
    void setVersion(const QString& version) { version_ = version; }
    const QString& version() const { return version_; }
    // The file name that messages about values name.
    void setSourceName(const QString& name) { sourceName_ = name; }
    const QString& sourceName() const { return sourceName_; }

    // ---- Whole-file readers ----
    // Reads the static tables; empty when all were read, else the text that stopped the
    // reading (a missing required table or an exception).
    QString populateStaticModelData(ModelData* model);
    // Reads the model pages into model, the batch page into batch and the study pages into
    // study (not when it is null).  The texts of every page in reading order, empty when all
    // went well; readingStopped() tells whether the last one ended the reading early.
    QStringList populateModelData(ModelData* model, BatchSimulation& batch, ParametricStudyData* study);
    // True when the last populateModelData ended before its last page reader (a missing
    // "data", "mainrock" or "stress" part, or an exception).
    bool readingStopped() const { return readingStopped_; }
    // Reads a stage-design merge file; empty when its group was found, else the error.
    QString populateStageDesignData(Param0StageDesign& design);
    // Reads a simulation-sequence merge file; empty when its group was found, else the error.
    QString populateSimSequenceData(Param0SimSequence& sequences);

    // Values that are not numbers where one is needed, one text each (file, line, item, text);
    // beyond the first hundred one closing text gives their number.
    QStringList valueErrors() const;
    // Doubtful values that were read all the same (a distribution that the "distribution"
    // table does not hold), one text each; beyond the first hundred one closing text gives
    // their number.
    QStringList valueWarnings() const;

    // ---- Static tables ----
    QString readConductivityCurves(ModelData& model);

    // ---- Pages: each returns its error texts and notes, empty when all went well ----
    // The pages "mainrock" and "stress"; empty, or the one text of the part that is missing.
    QStringList readMainPages(ModelData& model);
    QStringList readJointSetsPage(ModelData& model);
    QStringList readSeamPage(ModelData& model, const QString& pageName);
    QStringList readResolutionSpecificationPage(ModelData& model);
    QStringList readDepletionSpecificationPage(ModelData& model);
    QStringList readFluidsPage(ModelData& model);
    QStringList readBoreholesPage(ModelData& model);
    QStringList readWellTrajectoryPage(ModelData& model);
    QStringList readProppantPage(ModelData& model);
    QStringList readSimSequencePage(ModelData& model);
    QStringList readHistoriesPage(ModelData& model);
    // One page of a version "1.0.0" file that holds the histories of one type.
    QStringList readHistoryTypePage(const QString& typeName, ModelData& model);
    QStringList readFileInformationPage(ModelData& model);
    QStringList readSolutionPage(ModelData& model);
    QStringList readDfnJointSetsPage(ModelData& model);
    QStringList readFracmanJointSetsPage(ModelData& model);
    QStringList readRectangularJointSetsPage(ModelData& model);
    QStringList readDxfJointSetsPage(ModelData& model);
    QStringList readBatchSimulationPage(const ModelData& model, BatchSimulation& batch);
    // The set-up, run and output pages of a study; nothing for a null study.
    QStringList readParametricStudyPages(ParametricStudyData* study);
    QStringList readParametricStudySetupPage(ParametricStudySetup* setup);
    QStringList readParametricStudyRunPage(ParametricStudyRun* run);
    QStringList readParametricStudyOutputPage(PostProcess* postProcess);

    // ---- Shared record readers; they read the given nodes and do not move the path ----
    // One principal-stress group: (magnitude, dip direction, dip angle); gradient and
    // deviation are written only when their items are present.
    kavoro::DVect readStressComponent(const Data& group, double& gradient, double& deviation);
    // One distribution item (mean as value, children "std deviation" and "distribution");
    // empty, or the text naming the missing child (path names the item).
    QString readDistributionItem(Distribution& target, const Data& item, const char* path);
    // One item of a resolution domain; other names leave the domain unchanged.
    void readResolutionSpecificationItem(const Data& child, ResolutionSpecification& domain);
    // Appends to domains one domain per record group of list (a resolution list of a
    // simulation sequence or of a batch step).
    void readResolutionList(const Data& list, std::vector<ResolutionSpecification>& domains);
    // The children of one simulation-sequence group into sequence; false (and the caller
    // drops the record) when the group is a template row.
    bool readSimSequence(SimSequence& sequence, const Data& group);
    // The clusters of one segment; returns the notes of the stage names it assigned.
    QStringList readClusters(const Data& clusters, Segment& segment, const QString& stageName);
    // One output-switch item; true when the name is one, false (nothing changed) otherwise.
    // The two microcrack grid extent items go into gridExtent.
    bool readPostProcessItem(const Data& child, PostProcess& postProcess, kavoro::DCube& gridExtent);
    // The faces of a "triangles" group: surface is emptied, then every child whose name holds
    // "triangle" adds the face of its first three corner items.
    void readTriangles(const Data& triangles, SurfaceSet& surface);
    // The first needed corner points ("x,y,z") of an element's items into corners; an element
    // with fewer is collected in valueErrors() and answers false.
    bool readCorners(const Data& element, kavoro::DVect* corners, int needed);

    // ---- Checked value conversions of an item's value text ----
    // Each reads an empty text as 0; a text of the wrong kind is collected in valueErrors()
    // and reads as 0.
    double toDouble(const Data& item);
    // A whole number; a number with a zero fraction ("10.0") counts as whole.
    int toInt(const Data& item);
    // A whole number from -32768 to 32767.
    int toShort(const Data& item);
    // A whole number of 0 or more.
    unsigned toUInt(const Data& item);
    // Up to three comma-separated numbers (empty and missing parts 0).
    kavoro::DVect toVect3(const Data& item);
    // As toVect3 for an item that is one corner of a box: three values exactly, else a value
    // error naming the count (toVect3 would take three of four, or make up a 0).
    kavoro::DVect toCorner(const Data& item);
    // True exactly for "yes".
    static bool toBool(const Data& item);
    // A number written as the name of an item rather than as its value.
    double nameToDouble(const Data& item);
    // The history type named by the item's value; an unknown name is noted in valueWarnings()
    // and gives History::NoType.
    History::HistType historyType(const Data& item);
    // Notes a distribution name that the "distribution" table does not hold (compared without
    // regard to letter case); an empty name or an unread table is not checked.
    void checkDistributionName(const Data& item, const QString& name);

    // Lets the application handle its pending events during long loops.
    static void yieldToEventLoop();

private:
    // Static tables, each read from the table node.
    void readDistributionTable(const Data& table, ModelData& model);
    void readRockTable(const Data& table, ModelData& model);
    void readFluidTable(const Data& table, ModelData& model, double viscosityFloor);
    void readFlowCalibrationTable(const Data& table, ModelData& model);
    void readJointConditionTable(const Data& table, ModelData& model);
    void readPumpingScheduleTable(const Data& table, ModelData& model);
    void readStageDesignTable(const Data& table, ModelData& model);
    void readClusterDesignTable(const Data& table, ModelData& model);
    void readSimSequenceTable(const Data& table, ModelData& model);
    void readClusterColorTable(const Data& table, ModelData& model);
    QString readStaticTables(ModelData& model);

    // The page readers after the main pages, their texts appended to out as they arise.
    void readModelPages(ModelData& model, BatchSimulation& batch, ParametricStudyData* study, QStringList& out);

    // Records one value that is not of the kind expected.
    void reportBadValue(const Data& item, const QString& text, const char* expected);
    void recordValueError(const QString& message);
    void recordValueWarning(const QString& message);
    QString location(const Data& item) const;

    Data root_;
    QVector<Data*> path_;  // from the root to the current node; never empty; points into root_'s tree
    QString version_;
    QString sourceName_;
    bool readingStopped_ = false;
    // Texts about values: the first hundred are listed, the others only counted.
    struct ValueNotes {
        QStringList listed;
        int unlisted = 0;
        void add(const QString& text);
        // The listed texts, then closing with its %1 the number of the others, when there are any.
        QStringList all(const char* closing) const;
    };
    ValueNotes valueErrors_;
    ValueNotes valueWarnings_;
    // Lower-case names of the "distribution" table, once read.  A set, since every distribution
    // item of a file is looked up in it.
    QSet<QString> knownDistributions_;
};

} // namespace voduzavavedur
