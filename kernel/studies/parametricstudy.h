#pragma once
// The records of a parametric study that travel with a dataset: the set-up (which properties
// vary and which completion and pumping variants are combined), the settings of the cluster
// jobs that run the realisations, and the output switches of every realisation.  The program
// keeps one ParametricStudyData beside the dataset's BatchSimulation; its run record reads and
// writes the working directory and base file name in that BatchSimulation, so a study and the
// batch runs of a dataset always share them.

#include "modeldata/materials.h"
#include "pelmar005_64/accumulator.h"
#include "ostrel005_64/vect.h"
#include "studies/batchsimulation.h"
#include "studies/postprocess.h"
#include "studies/studyparameters.h"
#include "studies/studyvariants.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <map>
#include <memory>
#include <string>

namespace voduzavavedur {

class ModelData;
class ParametricStudyData;

// The six tables of a study set-up, held by value.
class ParametricStudySetup {
public:
    // Six empty tables.
    ParametricStudySetup();
    ParametricStudySetup(const ParametricStudySetup& other);
    ParametricStudySetup& operator=(const ParametricStudySetup& other);
    ~ParametricStudySetup();

    // Rock material rows, one per material name.
    const QList<ParamMaterial>& materials() const { return materials_; }
    QList<ParamMaterial>& materials() { return materials_; }
    // Fluid rows, one per fluid name.
    const QVector<ParamFluid>& fluids() const { return fluids_; }
    QVector<ParamFluid>& fluids() { return fluids_; }
    // Stress rows: the main rock first, then one per seam in the model's seam order.
    const QVector<ParamStress>& stress() const { return stress_; }
    QVector<ParamStress>& stress() { return stress_; }
    // DFN files among which each realisation picks one.
    const QVector<ParamDfn>& dfn() const { return dfn_; }
    QVector<ParamDfn>& dfn() { return dfn_; }
    // Stage-design and simulation-sequence merge units.
    const QVector<Param0StageDesign>& param0StageDesigns() const { return param0StageDesigns_; }
    QVector<Param0StageDesign>& param0StageDesigns() { return param0StageDesigns_; }
    const QVector<Param0SimSequence>& param0SimSequences() const { return param0SimSequences_; }
    QVector<Param0SimSequence>& param0SimSequences() { return param0SimSequences_; }

    // The layer name of the main-rock stress row: "Main Rock".
    QString mainRockLabel() const;
    // Empties all six tables.
    void reset();
    // Empties the stress table only.
    void resetStress();

    // ---- Filling the property tables from a model ----
    // Adds an inactive row, with Gauss distributions of the model's values and deviations, for
    // the main rock's material and for every seam's material that has none; rows of seam
    // materials that exist take the model's current values as their means.  Throws
    // kavoro::Exception "Invalid material type (1)" or "(2)" when the main rock's or a seam's
    // material is not in the rock table (rows added before stay).
    void fillMaterialsProps(ModelData* model);
    // The same for the fluids of the table, in key order: new rows appended, existing rows
    // given the table's current means.
    void fillFluidsProps(const std::map<std::string, FluidProperty>& fluids);
    // Builds the stress table when it is empty: "Main Rock" from the model's principal
    // stresses and gradients, then one row "Layer <i> - <material>" per seam in seam order.
    void fillStressProps(ModelData* model);

    // ---- One realisation ----
    // Draws one realisation into model from the shared random generator, in a fixed order:
    // the active material rows, the active fluid rows, the active stress rows, then one
    // uniform value that picks a DFN row, whose FRACMAN file replaces the model's joint set of
    // that file.  The text of what was drawn replaces the model's file information.  Throws
    // kavoro::Exception for a row that names a material, fluid or seam the model lacks; the
    // draws made before stay in the model.  fileName and batch play no part in the drawing.
    void applyChanges(const QString& fileName, ModelData* model, BatchSimulation* batch);

    // ---- Merge files ----
    // Writes every stage-design variant to "<dir>/sd_<file id>.xml" and every simulation-
    // sequence variant to "<dir>/ss_<file id>.xml" (dir made absolute), appending one message
    // per file.  False, with nothing written, only when the directory does not exist.
    bool createParamMergedFile(ModelData* model, const QString& directory, QStringList& messages) const;
    // Reads a stage-design merge file and a simulation-sequence merge file (either name may be
    // empty) and appends their records to the variant tables.  False with error set when a
    // named file is missing, cannot be opened or is not accepted.
    bool readMergeFiles(const QString& stageDesignFile, const QString& simSequenceFile, QString& error);
    // For each pair (stage-design merge file, simulation-sequence merge file; either may be
    // empty), in ascending order of the names: applies the completion variant to model (the
    // clusters of the boreholes it names are rebuilt after every item built from a well
    // trajectory was removed), the pumping variant to model and batch (the sequences
    // replaced, the batch items and injection rates rebuilt), and saves model, batch and study
    // as "<directory>/<dataset base>_<sd base>_<ss base>.xml", whose name is put in mergedFile
    // first.  A pair that cannot be read is reported and skipped.  False at once when a
    // variant cannot be applied or a file cannot be saved (earlier files stay); true
    // otherwise.  Needs the kernel.  Messages are appended to messages.
    bool mergeParamMergeFiles(ModelData* model, BatchSimulation* batch, ParametricStudyData* study,
                              const QString& datasetFile, const QSet<QPair<QString, QString>>& pairs,
                              const QString& directory, QString& mergedFile, bool oilFieldUnits,
                              QStringList& messages) const;

private:
    QStringList applyChangedMaterials(ModelData* model);
    QStringList applyChangedFluid(ModelData* model);
    QStringList applyChangedStress(ModelData* model);
    QStringList applyChangedDFN(const double& u, ModelData* model);
    static bool applyStageDesignVariant(ModelData* model, const QVector<Param0StageDesign>& variants,
                                        const QString& stageDesignFile, const QString& simSequenceFile,
                                        QStringList& messages);
    static bool applySimSequenceVariant(ModelData* model, BatchSimulation* batch,
                                        const QVector<Param0SimSequence>& variants, const QString& simSequenceFile,
                                        bool oilFieldUnits, QStringList& messages);
    // Deletes the joint sets and drops the histories and resolution domains that building a
    // well trajectory added; the others keep their order.
    static void removeWellTrajectoryItems(ModelData* model);

    QList<ParamMaterial> materials_;
    QVector<ParamFluid> fluids_;
    QVector<ParamStress> stress_;
    QVector<ParamDfn> dfn_;
    QVector<Param0StageDesign> param0StageDesigns_;
    QVector<Param0SimSequence> param0SimSequences_;
};

// The settings of the cluster jobs of a study.  Bound to the BatchSimulation given at
// construction (not owned; it must outlive the record), whose saved-files directory and base
// name are the study's working directory and base file name.
class ParametricStudyRun {
public:
    using AccumulationMode = kavoro::Accumulator::Config::AccumulationMode;

    // Bound to batch, which must not be null, with the defaults that reset() gives and an
    // empty cluster queue.
    explicit ParametricStudyRun(BatchSimulation* batch);
    // Copies every member, the binding included: the copy refers to the same BatchSimulation.
    ParametricStudyRun(const ParametricStudyRun& other);
    ParametricStudyRun& operator=(const ParametricStudyRun& other);
    ~ParametricStudyRun();

    // 15 realisations, existing files not reused, 24 processes, history sampling interval 500,
    // status refresh 120 s, connect symbol "_", empty project, job and parallel-environment
    // names, 600 hours, MPI domains (20, 2, 2), accumulation mode 0, MPI off, epsilon override
    // off with -1.  The cluster queue, the binding and the batch's texts are left as they are.
    void reset();

    // "%1/%2%3%4.xml": working directory, base name, connect symbol and the realisation number.
    QString getFileName(int number) const;
    // "%1%2": base name and connect symbol, without a directory.
    QString getBaseFileName() const;

    // The bound batch simulation's saved-files directory and base name.
    QString workingDir() const;
    void setWorkingDir(const QString& dir);
    QString baseFileName() const;
    void setBaseFileName(const QString& name);

    const int& noRealizations() const { return noRealizations_; }
    void setNoRealizations(const int& count) { noRealizations_ = count; }
    // Files of an earlier series are reused instead of being written again.
    bool useExistingFiles() const { return useExistingFiles_; }
    void setUseExistingFiles(bool on) { useExistingFiles_ = on; }
    const int& noProcesses() const { return noProcesses_; }
    void setNoProcesses(const int& count) { noProcesses_ = count; }
    const int& historySamplingInterval() const { return historySamplingInterval_; }
    void setHistorySamplingInterval(const int& cycles) { historySamplingInterval_ = cycles; }
    // Joins the base name and the realisation number in file names.
    const QString& fileConnectSymbol() const { return fileConnectSymbol_; }
    void setFileConnectSymbol(const QString& symbol) { fileConnectSymbol_ = symbol; }
    const QString& projectName() const { return projectName_; }
    void setProjectName(const QString& name) { projectName_ = name; }
    const QString& jobName() const { return jobName_; }
    void setJobName(const QString& name) { jobName_ = name; }
    // The cluster's parallel environment.
    const QString& paralellEnvironment() const { return paralellEnvironment_; }
    void setParalellEnvironment(const QString& name) { paralellEnvironment_ = name; }
    // The cluster queue; not stored in the data file.
    const QString& clusterQueue() const { return clusterQueue_; }
    void setClusterQueue(const QString& name) { clusterQueue_ = name; }
    // Run-time limit of a job, hours.
    double maxHoursRun() const { return maxHoursRun_; }
    void setMaxHoursRun(double hours) { maxHoursRun_ = hours; }
    // Period of the job-status query, seconds; the setter keeps it within 15 to 300.
    const int& statusRefreshInterval() const { return statusRefreshInterval_; }
    void setStatusRefreshInterval(const int& seconds);
    // MPI domain counts along x, y and z.
    kavoro::Vector3<int> doms() const { return doms_; }
    void setDoms(const int& x, const int& y, const int& z) { doms_ = kavoro::Vector3<int>(x, y, z); }
    // Accumulation mode handed to the console program; stored as given, without a range check.
    const AccumulationMode& accMode() const { return accMode_; }
    void setAccMode(int mode) { accMode_ = static_cast<AccumulationMode>(mode); }
    bool useMpi() const { return useMpi_; }
    void setUseMpi(bool on) { useMpi_ = on; }
    // A fixed epsilon replaces the computed one when the switch is on.
    bool overrideCalculatedEpsilonValueOn() const { return overrideCalculatedEpsilonValueOn_; }
    void setOverrideCalculatedEpsilonValueOn(bool on) { overrideCalculatedEpsilonValueOn_ = on; }
    const double& overrideCalculatedEpsilonValue() const { return overrideCalculatedEpsilonValue_; }
    void setOverrideCalculatedEpsilonValue(const double& value) { overrideCalculatedEpsilonValue_ = value; }

    // ---- Cluster job scripts ----
    // Each generator makes workingDir() the process's current directory (and leaves it so),
    // replaces a blank job name by the base file name, checks every name that goes into the
    // script, and writes the C-shell script named after the job through a save file.  True
    // when the script is written and nothing was refused; otherwise false with the reason in
    // error (error is changed only then).
    // Array job with one task per listed data file; sets noRealizations to the file count.
    bool generateSGEscriptJob(QString& error, const QStringList& dataFiles);
    // Array job with one task per numbered variant file (base name, connect symbol, number).
    bool generateSGEscriptJob(QString& error);
    // One task running the first listed file over the MPI processes of doms(); more than one
    // file writes the script for the first and reports it.  oilFieldUnits changes nothing.
    bool generateSGEMPIscriptJob(QString& error, const QStringList& dataFiles, bool oilFieldUnits);
    // " -acc <letter> " (n, d or i; no letter for a mode outside 0 to 2).
    QString getAccModeforCommandLine() const;
    // " -doms <x> <y> <z> ".
    QString getDomsForCommandLine() const;
    // "-epsilon <value>" when the override is on, else empty; the flag changes nothing.
    QString getEpsilonForCommandLine(bool oilFieldUnits) const;

    // ---- Cluster job control ----
    // Each runs one Grid Engine client program (qsub, qstat, qdel, qconf) directly, with an
    // argument list, and waits at most clusterToolTimeoutMs() for it.  A tool that cannot be
    // started or does not answer in time throws Exception with a message that says so.
    // Submits the script named jobName() from the current directory; throws when a job of that
    // name is listed, when the name is refused, or when qsub fails.  answer gets qsub's
    // output, trimmed.
    void startJob(QString* answer);
    // Whether the scheduler lists a job named exactly jobName().  Throws when qstat fails.
    bool jobIsRunning() const;
    // Cancels the job (all its tasks) by number; answer gets qdel's output, trimmed.
    void killJob(const int& jobNumber, QString* answer);
    // The parallel environments of clusterQueue() (its "pe_list"); empty for a blank queue.
    void availablePE(QStringList& names) const;
    // The cluster queues and their available slots, for the user whose home folder this is.
    void availableClasterQueue(QMap<QString, int>& queues) const;
    // The scheduler's plain status listing, lines joined by line feeds.
    QString checkStatus() const;

private:
    BatchSimulation* batch_;  // not owned; never null
    int noRealizations_ = 15;
    bool useExistingFiles_ = false;
    int noProcesses_ = 24;
    int historySamplingInterval_ = 500;
    QString fileConnectSymbol_ = QStringLiteral("_");
    QString projectName_;
    QString jobName_;
    QString paralellEnvironment_;
    QString clusterQueue_;
    double maxHoursRun_ = 600.0;
    int statusRefreshInterval_ = 120;
    kavoro::Vector3<int> doms_{20, 2, 2};
    AccumulationMode accMode_ = AccumulationMode::Normal;
    bool useMpi_ = false;
    bool overrideCalculatedEpsilonValueOn_ = false;
    double overrideCalculatedEpsilonValue_ = -1.0;
};

// The output switches of every realisation of a study.
class ParametricStudyOutput {
public:
    // The PostProcess defaults.
    ParametricStudyOutput();
    ParametricStudyOutput(const ParametricStudyOutput& other);
    // Copies the switches; assigning a record to itself does nothing.
    ParametricStudyOutput& operator=(const ParametricStudyOutput& other);
    ~ParametricStudyOutput();
    // Resets the switches as PostProcess::reset does (the fluid-elements file name stays).
    void reset();

    const PostProcess& postProcess() const { return postProcess_; }
    PostProcess& postProcess() { return postProcess_; }

private:
    PostProcess postProcess_;
};

// A study as it travels with a dataset.  It owns exactly one run record, on the heap, for its
// whole life.  The record is bound to the BatchSimulation given at construction; a copy, or a
// record assigned from another, is bound to the source's.  There are no move operations: a
// moved record is copied, so no run record ever changes hands.
class ParametricStudyData {
public:
    // Empty set-up, default output switches and a new run record bound to batch (not null).
    explicit ParametricStudyData(BatchSimulation* batch);
    // A copy with a run record of its own, a copy of the source's and bound to the same
    // BatchSimulation.
    ParametricStudyData(const ParametricStudyData& other);
    // Copies set-up, run settings (binding included) and output into this record's own parts;
    // assigning a record to itself does nothing.
    ParametricStudyData& operator=(const ParametricStudyData& other);
    // Deletes the run record.
    ~ParametricStudyData();

    // Empties the set-up's tables, restores the run defaults (ParametricStudyRun::reset) and
    // resets the output switches (PostProcess::reset), in that order.
    void reset();
    // Makes model one realisation of the study (ParametricStudySetup::applyChanges, whose
    // exceptions pass through) and gives the last batch item of batch, when there is one, the
    // study's output switches.
    void applyChanges(const QString& fileName, ModelData* model, BatchSimulation* batch);

    const ParametricStudySetup& ppSetup() const { return setup_; }
    ParametricStudySetup& ppSetup() { return setup_; }
    const ParametricStudyRun& ppRun() const { return *run_; }
    ParametricStudyRun& ppRun() { return *run_; }
    const ParametricStudyOutput& ppOutput() const { return output_; }
    ParametricStudyOutput& ppOutput() { return output_; }

private:
    ParametricStudySetup setup_;
    std::unique_ptr<ParametricStudyRun> run_;  // owned; never null
    ParametricStudyOutput output_;
};

} // namespace voduzavavedur
