#pragma once
// Writes the dataset file of a model: the dataset template is loaded into memory, its tables
// are rebuilt from the model description and its pages filled item by item, and the target
// file is replaced only once the whole document has been written.  A failed write therefore
// leaves the user's existing dataset as it was.
//
// Ownership: the writer owns its DOM document; the model description, the batch steps, the
// study records and the file object belong to the caller and must outlive each call.  The
// model's tables are converted to SI in place for the duration of the table writers, so
// nothing else may use the model while writeBd runs.

#include <QDomDocument>
#include <QDomNode>
#include <QPair>
#include <QString>
#include <QVector>

#include "ostrel005_64/vect.h"

#include <string>

class QFile;

namespace voduzavavedur {

class Distribution;
class History;
class JointSet;
class JointSetDFN;
class JointSetDXF;
class JointSetFracman;
class JointSetRect;
class JointSetStat;
class ModelData;
class Param0BoreholeStageDesign;
class Param0SimSequence;
class Param0StageDesign;
class ParametricStudyData;
class ParametricStudyRun;
class ParametricStudySetup;
class PostProcess;
class Seam;
class SeamDXF;
struct BatchSimulation;
struct BatchSimulationData;
struct FracturePolygon;
struct InjectionSequence;
struct ResolutionSpecification;
struct Segment;
struct SimSequence;
struct SurfaceSet;
struct ZvBorehole;

class ZvData2File {
public:
    // Keeps the model pointer (not owned); the document starts empty.
    explicit ZvData2File(ModelData* model);
    ZvData2File(const ZvData2File&) = delete;
    ZvData2File& operator=(const ZvData2File&) = delete;
    ~ZvData2File();

    // Writes the complete dataset to the file that file names (the object is not opened by the
    // caller); study may be null.  True on success; false with errorString set, and then the
    // file on disk is the one that was there before the call.
    bool writeBd(QFile* file, BatchSimulation& batch, ParametricStudyData* study);
    // The text of the last failure; not cleared by a later success.
    QString errorString() const { return errorText_; }
    // The batch page and the parametric study's pages as writeBd writes them into the dataset,
    // in memory: equal texts hold the same batch and study records.  Empty, with errorString
    // set, when the template lacks one of the pages.  Touches no file.
    QByteArray studyPagesText(const BatchSimulation& batch, const ParametricStudyData& study);

    // Writes a stage-design merge file: the unit's file id and one group per borehole stage
    // design.  True on success; false with errorString set and no file written.
    bool createCompletionDesignMergeFile(const QString& mergeFileName, const Param0StageDesign& design);
    // Writes a simulation-sequence merge file: the unit's file id and its sequences.  True on
    // success; false with errorString set and no file written.
    bool createSimSequenceMergeFile(const QString& mergeFileName, const Param0SimSequence& sequences);
    // Always true; touches no file.
    bool mergeCompletionDesign(const QString& first, const QString& second, const Param0StageDesign& design);

    // Uses the given file as dataset template instead of the application directory's
    // "zvconfig.xml" or the built-in resource; an empty path restores that choice.
    void setTemplatePath(const QString& path) { templateOverride_ = path; }
    // The path of the template that a write would load now.
    QString templatePath() const;

private:
    // ---- Frame ----
    // The attribute "name" of an element; empty for other nodes.
    static QString nameOf(const QDomNode& node);
    static bool hasChildNamed(const QDomNode& parent, const QString& name);
    // Why the texts and names below node cannot stand in an XML file: the place (the names of
    // the tables, pages, groups and items down to it) and the first character that XML cannot
    // hold; empty when all can.
    static QString unwritableText(const QDomNode& node);
    // Parses the template into document_ and sets rootElement_; errors name targetName.
    bool loadTemplate(const QString& targetName);
    // Serialises document_ as UTF-8 with one blank of indentation per level and replaces the
    // target file with it atomically.
    bool saveDocument(const QString& targetName);
    bool locateModel();
    bool findPageProperties(QDomNode& result, const char* pageName);
    static void findNamedElement(QDomNode& node, const char* name);
    // The first direct child of the root that is the table of the given name, or a null node.
    QDomElement findTable(const char* tableName) const;
    // Empties the named table completely; a null element with error text set when it is missing.
    QDomElement clearTable(const char* tableName, const char* missingText);

    // ---- Element helpers: set the first text child of an element, or append one ----
    // The number form of the file: "%1" in format 'e' with nine decimals, or sixteen where
    // nine would not read back as the same double.
    static QString doubleText(double value);
    // The model's 8-bit texts as characters: UTF-8, the form the dialogs and the reader give
    // them (QString::toStdString); bytes that are no UTF-8 are read as Latin-1.
    static QString textOf(const std::string& bytes);
    void setElementText(const QDomNode& node, const QString& text);
    void setElementText(const QDomNode& node, const std::string& text);
    void setElementDouble(const QDomNode& node, const double& value);
    void setElementInt(const QDomNode& node, const int& value);
    void setElementVector(const QDomNode& node, const double* xyz);
    void setElementBool(const QDomNode& node, bool value);
    QDomElement appendNamedItem(QDomNode& parent, const char* tag, const QString& name, const double& value);
    QDomElement appendNamedItem(QDomNode& parent, const char* tag, const QString& name, const QString& text);
    QDomElement appendGroup(QDomNode& parent, const QString& name);
    // Appends an item of type "vector" holding the point.
    QDomElement appendVectorItem(QDomNode& parent, const QString& name, const kavoro::DVect& point);
    // A deep copy of a prototype group, renamed and no longer marked as prototype.
    static QDomElement copyPrototype(const QDomNode& prototype, const QString& name);
    // True when the first child of properties is the named prototype; else false with missingText.
    bool checkPrototype(const QDomNode& properties, const char* prototypeName, const char* missingText);
    // The value as the item's text, deviation and name into its children of those names.
    void setDistributionItem(const QDomNode& item, const Distribution& distribution);

    // ---- Tables ----
    bool writeFluidTable();
    bool writeRockTable();
    bool writeClusterDesignTable();
    bool writeStageDesignTable();
    bool writeClusterColorTable();
    bool writePumpingScheduleTable();
    bool writeConductivityCurvesTable();
    bool writeSimulationSequenceTable();
    bool writeDistributionTable();
    bool writeFlowCalibrationTable();
    bool writeJointConditionTable();
    // The table writers in file order, with the model's tables in SI while they run.
    bool writeTables();

    // ---- Pages ----
    bool writeMainRockPage();
    bool writeStressPage();
    void writeStressGroup(const QDomNode& group);
    void setStressItems(const QDomNode& group, const double* record, const double& gradient,
                        const double& deviation);
    bool writeJointSetPages();
    // Fills the item that every joint-set kind shares; false when name is none of them.
    bool setCommonJointItem(const QDomNode& item, const QString& name, const JointSet& set, bool withReferencePoint);
    void writeJointSet(const JointSetStat& set, const QDomNode& prototype, QDomNode& properties, int number);
    void writeSingleJoint(const JointSetStat& joint, QDomElement& group);
    void writeDfnJointSet(const JointSetDFN& set, const QDomNode& prototype, QDomNode& properties, int number);
    void writeFracmanJointSet(const JointSetFracman& set, const QDomNode& prototype, QDomNode& properties, int number);
    void writeRectangularJointSet(const JointSetRect& set, const QDomNode& prototype, QDomNode& properties, int number);
    void writeDxfJointSet(const JointSetDXF& set, const QDomNode& prototype, QDomNode& properties, int number);
    void writeFractures(QDomNode& fractures, const QVector<FracturePolygon>& list, bool withStiffness);
    void writeFaces(QDomNode& triangles, const SurfaceSet& surface);
    bool writeSeamPages();
    void writeSeam(const Seam& seam, const QDomNode& prototype, QDomNode& properties, int position);
    void writeDxfSeam(const SeamDXF& seam, const QDomNode& prototype, QDomNode& properties, int position);
    // Fills the seam's principal-stress group named "Sigma1", "Sigma2" or "Sigma3".
    void writeSeamStress(const QDomNode& item, const QString& name, const Seam& seam);
    bool writeResolutionPage();
    // Sets one item of a resolution-domain group by its name; other names are left alone.
    void writeResolutionSpecification(const QString& name, const QDomNode& item, const ResolutionSpecification& r);
    // Appends to parent one filled copy of prototype per domain, numbered from 1.
    void appendResolutionGroups(QDomNode& parent, const QDomNode& prototype,
                                const std::vector<ResolutionSpecification>& domains);
    // Fills a resolution list (of a simulation sequence or a batch step) whose first child is
    // the domain prototype; false with missingText as the error when the prototype is missing.
    bool writeResolutionList(QDomNode& list, const std::vector<ResolutionSpecification>& domains,
                             const char* missingText);
    bool writeDepletionPage();
    bool writeProppantPage();
    // One numbered copy of the container's first child (the named prototype) per row.
    bool writeConductivityGroup(QDomNode& container, const char* prototypeName, const char* firstItem,
                                const char* secondItem, const QVector<QPair<double, double>>& rows);
    bool writeWellTrajectoryPage();
    bool writeBoreholePage();
    bool writeInjectionRates(QDomNode& rates, const ZvBorehole& borehole);
    bool writeBoreholeSegments(QDomNode& segments, const ZvBorehole& borehole);
    // Clusters of one segment; clusters may be null when the segment has none.
    bool writeCluster(QDomNode& clusters, const Segment& segment);
    bool writeSimulationSequencePage();
    // Appends one filled copy of prototype to parent per sequence, numbered from 1.
    bool writeSimulationSequence(const QVector<SimSequence>& sequences, const QDomNode& prototype, QDomNode& parent);
    void writeInjectionPhase(QDomElement& phaseGroup, const InjectionSequence& phase);
    bool writeHistoryPage();
    // The data-file name of the history's kind, or "Invalid History type".
    static QString historyTypeName(const History& history);
    bool writeFileInformationPage();
    bool writeBatchSimulationPage(const BatchSimulation& batch);
    // Sets one item of a batch group from the step; false when name is none of its items.
    bool writeBatchStepItem(const QDomNode& item, const QString& name, const BatchSimulationData& step);
    // Sets one output-switch item; false (nothing written) when its name is none of them.
    bool writeParametricStudyOutput(const QDomNode& item, const PostProcess& postProcess);
    bool writeParametricStudyOutputPage(const PostProcess& postProcess);
    bool writeParametricStudyRun(const ParametricStudyRun& run);
    bool writeParametricStudySetup(const ParametricStudySetup& setup);
    bool writeStudyPages(const ParametricStudyData& study);
    // Appends one filled copy of prototype to parent per borehole stage design.
    void writeStageDesignGroup(const QVector<Param0BoreholeStageDesign>& designs, const QDomNode& prototype,
                               QDomNode& parent);
    // Fills a copied merge-unit group: its file id, then its rows in place of the nested prototype.
    void fillStageDesignUnit(QDomElement& group, const Param0StageDesign& unit);
    bool fillSimSequenceUnit(QDomElement& group, const Param0SimSequence& unit);
    // Loads the template for a merge file through a unique scratch copy beside it.
    bool loadMergeTemplate(const QString& mergeFileName);
    // Replaces the document by an empty merge document and returns the detached, renamed copy
    // of the named prototype group; a null element with errorText_ set on failure.
    QDomElement startMergeDocument(const QString& mergeFileName, const char* prototypeName, const char* missingText);
    bool saveMergeDocument(const QString& mergeFileName);
    bool writeSolutionPage();
    bool writeFluidsPage();

    QDomDocument document_;   // the template being filled; replaced by every load
    QDomNode rootElement_;    // the "VERivaderad" element of document_
    QDomNode modelElement_;   // the "model" element, found by locateModel
    QString errorText_;
    QString fileName_;        // target of the current writeBd
    QString templateOverride_;
    ModelData* model_;        // not owned
};

} // namespace voduzavavedur
