// The merge files of a study set-up: every completion and pumping variant written to a file of
// its own, and a pair of such files read back into the variant tables.

#include "studies/parametricstudy.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "export/exportpaths.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace voduzavavedur {

namespace {

// Gives null when no kernel exists, so a set-up's files can be read without one; whatever receives
// this pointer has to be ready for null.
kavoro::IKernelOutput* kernelSink() {
    Kernel* kernel = Kernel::instancePtr();
    return kernel != nullptr ? kernel->output() : nullptr;
}

// A file id names a file inside the target directory: separators, the characters that file
// systems or the job scripts treat specially, and control characters would let it name
// another file or break the script that lists it.
QString refusedFileId(const QString& id) {
    // Both kinds of slash are refused on every platform, so an id such as "a/b" is turned down
    // instead of pointing into a subdirectory. An empty id passes, because the loop has nothing to
    // test, and the file name is then just the prefix and the suffix.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|$`;&'");
    for (const QChar c : id)
        if (forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("The file id '%1' holds a character that a file name cannot hold.").arg(id);
    return {};
}

// One loop serves both variant tables; the callable supplies the step that differs. Each unit adds
// exactly one message, created or failed, and a failure does not stop the units after it.
template <typename Unit, typename Write>
void writeUnits(const QVector<Unit>& units, const QString& directory, const char* prefix, const QString& created,
                const QString& failed, QStringList& messages, Write write) {
    for (const Unit& unit : units) {
        // The prefix carries the separator, so directory must come without a trailing one:
        // "/work", "/sd_" and the id "a1" give "/work/sd_a1.xml".
        const QString name = directory + QLatin1String(prefix) + unit.fileId() + QStringLiteral(".xml");
        // The first check that leaves a text in error decides. The id is tested before the path
        // built from it, and write runs only while error is still empty, so a refused name is
        // never opened for writing. On failure write puts its own reason into the same string.
        QString error = refusedFileId(unit.fileId());
        if (error.isEmpty()) error = resultFileRefusal(name, directory);
        if (error.isEmpty() && write(name, unit, error)) {
            messages << created.arg(name);
        } else {
            // The two-argument arg() fills both markers in one pass, so a path that itself
            // contains "%2" is not altered by the error text.
            messages << failed.arg(name, error);
        }
    }
}

} // namespace

// The result tells only whether the directory was usable. Files that could not be written still
// end in true, so a caller that needs to know about them has to look through messages.
bool ParametricStudySetup::createParamMergedFile(ModelData* model, const QString& directory,
                                                 QStringList& messages) const {
    // An empty name would mean the process's current directory, which the caller never chose.
    if (directory.isEmpty() || !QFileInfo(directory).isDir()) {
        messages << QStringLiteral("Invalid directory '%1'").arg(directory);
        return false;
    }
    // Made absolute once, so that the messages give full paths and both tables go to the same
    // place.
    const QString absolute = QDir(directory).absolutePath();
    // One writer serves both tables. The lambdas below hold it by reference, which is sound
    // because writeUnits calls them before it returns and does not keep them. Its errorString has
    // to be fetched right after the failing call, before the next unit uses the writer again.
    ZvData2File writer(model);
    writeUnits(param0StageDesigns_, absolute, "/sd_", QStringLiteral("Created ''Competion Design Merge File %1'."),
               QStringLiteral("Fail to create 'Competion Design Merge File %1'. Error: %2"), messages,
               [&writer](const QString& name, const Param0StageDesign& unit, QString& error) {
                   if (writer.createCompletionDesignMergeFile(name, unit)) return true;
                   error = writer.errorString();
                   return false;
               });
    // The prefix differs from that of the completion designs, so a design and a sequence that
    // share the id "a1" become sd_a1.xml and ss_a1.xml and do not meet.
    writeUnits(param0SimSequences_, absolute, "/ss_", QStringLiteral("Created 'Simulation sequence Merge File %1'."),
               QStringLiteral("Fail to create 'Simulation sequence Merge File %1'. Error: %2"), messages,
               [&writer](const QString& name, const Param0SimSequence& unit, QString& error) {
                   if (writer.createSimSequenceMergeFile(name, unit)) return true;
                   error = writer.errorString();
                   return false;
               });
    return true;
}

// Either name may be empty, which leaves that table alone; both empty is an error. Both names are
// checked for existence before either file is opened. A successful call appends at most one entry
// to each table and keeps the entries already there, so repeated calls accumulate.
bool ParametricStudySetup::readMergeFiles(const QString& stageDesignFile, const QString& simSequenceFile,
                                          QString& error) {
    if (stageDesignFile.isEmpty() && simSequenceFile.isEmpty()) {
        error = QStringLiteral(
            "Stage Design file name and Simulation Sequence file name are empty, there are files to merge");
        return false;
    }
    if (!stageDesignFile.isEmpty() && !QFileInfo::exists(stageDesignFile)) {
        error = QStringLiteral("Stage design file '%1' does not exist.").arg(stageDesignFile);
        return false;
    }
    if (!simSequenceFile.isEmpty() && !QFileInfo::exists(simSequenceFile)) {
        error = QStringLiteral("Simulation sequence file '%1' does not exist.").arg(simSequenceFile);
        return false;
    }
    // The loaders fill these locals rather than the member tables, so each early return below
    // leaves the set-up unchanged.
    Param0StageDesign design;
    Param0SimSequence sequences;
    if (!stageDesignFile.isEmpty()) {
        QFile file(stageDesignFile);
        if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
            // The existence test above also passes for a directory, which then ends up here. The
            // file's own error text is used when the file did open or is a regular one; otherwise
            // the message says that it is not a regular file.
            error = QStringLiteral("Unable to open stage design file '%1': %2.")
                        .arg(stageDesignFile, file.isOpen() || kavoro::isRegularFile(stageDesignFile) ? file.errorString()
                                                                            : QStringLiteral("it is not a regular file"));
            return false;
        }
        const DataFileReport report = loadStageDesignMergeFile(file, stageDesignFile, kernelSink(), design);
        if (report.failed()) {
            error = QStringLiteral("Error reading stage design config file '%1': %2\n")
                        .arg(stageDesignFile, report.errors.join(QLatin1Char('\n')));
            return false;
        }
    }
    if (!simSequenceFile.isEmpty()) {
        QFile file(simSequenceFile);
        if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
            error = QStringLiteral("Unable to open simulation sequence file '%1': %2.")
                        .arg(simSequenceFile, file.isOpen() || kavoro::isRegularFile(simSequenceFile) ? file.errorString()
                                                                            : QStringLiteral("it is not a regular file"));
            return false;
        }
        const DataFileReport report = loadSimSequenceMergeFile(file, simSequenceFile, kernelSink(), sequences);
        if (report.failed()) {
            error = QStringLiteral("Error reading simulation sequence config file '%1': %2\n")
                        .arg(simSequenceFile, report.errors.join(QLatin1Char('\n')));
            return false;
        }
    }
    // Both files are read before either joins the tables, so a malformed second file leaves the
    // tables as they were.
    if (!stageDesignFile.isEmpty()) param0StageDesigns_.append(design);
    if (!simSequenceFile.isEmpty()) param0SimSequences_.append(sequences);
    return true;
}

} // namespace voduzavavedur

// ---- Merging pairs of merge files into datasets ----

namespace voduzavavedur {

// Clears what an earlier well trajectory build left in the model, so that a new stage design does
// not add to the old one's items. Items without the flag stay, in their order.
void ParametricStudySetup::removeWellTrajectoryItems(ModelData* model) {
    auto& sets = model->jointSets;
    sets.erase(std::remove_if(sets.begin(), sets.end(),
                              [](JointSet* set) {
                                  // The list holds raw pointers, so a set has to be deleted as it
                                  // is dropped. Deleting inside the predicate works because
                                  // remove_if applies it exactly once to each element, and the
                                  // leftover tail is erased without being dereferenced. A set
                                  // listed twice would be deleted twice.
                                  if (!set->fromWellTrajectoryBuild) return false;
                                  delete set;
                                  return true;
                              }),
               sets.end());
    auto& histories = model->histories;
    histories.erase(std::remove_if(histories.begin(), histories.end(),
                                   [](const History& h) { return h.fromWellTrajectory; }),
                    histories.end());
    auto& domains = model->resolutionSpecifications;
    domains.erase(std::remove_if(domains.begin(), domains.end(),
                                 [](const ResolutionSpecification& d) { return d.fromWellTrajectory; }),
                  domains.end());
}

// Rebuilds the clusters and resolution domains of the boreholes that the variants name. With no
// variants it reports that and returns true before touching the model, so the present design
// stays. A false result comes after the old items and clusters have gone, so the model is then
// only partly rebuilt and should not be saved.
bool ParametricStudySetup::applyStageDesignVariant(ModelData* model, const QVector<Param0StageDesign>& variants,
                                                   const QString& stageDesignFile, const QString& simSequenceFile,
                                                   QStringList& messages) {
    if (variants.isEmpty()) {
        messages << QStringLiteral("No stage design defined for file ") + stageDesignFile;
        return true;
    }
    removeWellTrajectoryItems(model);

    // By name; of boreholes that share a name the last one is kept.
    QMap<QString, ZvBorehole*> selected;
    // The map stores addresses of the model's own boreholes, so that container must not be resized
    // or reallocated until the rows below have been applied. One matching row is enough to select
    // a borehole.
    for (ZvBorehole& borehole : model->boreholes) {
        for (const Param0StageDesign& variant : variants) {
            const auto& rows = variant.boreholeStageDesign();
            if (std::any_of(rows.begin(), rows.end(),
                            [&borehole](const Param0BoreholeStageDesign& r) { return r.boreholeName() == borehole.name; })) {
                selected.insert(borehole.name, &borehole);
                break;
            }
        }
    }
    // Clusters are emptied for all selected boreholes before any row is applied. Two rows for
    // stages 1 and 2 of the same borehole both have to survive; clearing inside the row loop would
    // wipe stage 1 when stage 2 came. Boreholes that no row names keep their clusters.
    for (ZvBorehole* borehole : std::as_const(selected))
        for (Segment& segment : borehole->segments) segment.clusters.clear();

    kavoro::IKernelOutput* output = kernelSink();
    for (const Param0StageDesign& variant : variants) {
        for (const Param0BoreholeStageDesign& row : variant.boreholeStageDesign()) {
            ZvBorehole* borehole = selected.value(row.boreholeName(), nullptr);
            // A row for a borehole that the model does not have is passed over without a message.
            if (borehole == nullptr) continue;
            // Declared afresh for each row, so the resolution domain below is made from this row's
            // segments and not from those of earlier rows.
            QMap<QString, QPair<QString, QList<Segment>>> segmentsByStage;
            const QVector<StageMeasureDepth> stages{row.stageMeasureDepth()};
            if (model->createBoreholeClusters(output, row.boreholeName().toLatin1().toStdString(), stages, segmentsByStage,
                                              *borehole) == -1) {
                messages << QStringLiteral("Unable to process files %1 and %2:").arg(stageDesignFile, simSequenceFile) +
                                QStringLiteral("Error cretating stage %1 for borehole %2")
                                    .arg(row.stageMeasureDepth().stageName, row.boreholeName());
                return false;
            }
            model->createResolutionDomain(row.boreholeName(), segmentsByStage, borehole->usesGlobalCoordinate);
        }
    }
    return true;
}

// Replaces the batch records, injection rates and simulation sequences by those of the first
// variant; further variants are not used. With no variants it returns true before clearing
// anything, so the batch and rates already present carry on.
bool ParametricStudySetup::applySimSequenceVariant(ModelData* model, BatchSimulation* batch,
                                                   const QVector<Param0SimSequence>& variants,
                                                   const QString& simSequenceFile, bool oilFieldUnits,
                                                   QStringList& messages) {
    if (variants.isEmpty()) {
        messages << QStringLiteral("No simulation sequence defined for file ") + simSequenceFile;
        return true;
    }
    // Emptied before the build, so that the number of batch records reported below does not
    // include records from an earlier sequence.
    batch->items.clear();
    for (ZvBorehole& borehole : model->boreholes) borehole.injectionRates.clear();
    model->simSequences = variants.first().simSequenceVect();

    QSet<QString> wells;
    QStringList built;
    QStringList notes;
    // The result is kept rather than acted on at once, so that the counts, well names and notes
    // gathered so far reach the caller even when the build fails.
    const bool result = Kernel::instance().buildSimulationSequence(model, *batch, wells, oilFieldUnits, built, notes,
                                                                   model->simSequences);
    QString created = QStringLiteral("Created %1 batch records\n").arg(batch->items.size());
    if (!built.isEmpty()) created += built.join(QLatin1Char('\n'));
    messages << created;
    if (wells.isEmpty()) {
        messages << QStringLiteral("No injection rate records were created. (No pumping schedule defined)");
    } else {
        // Sorted, so that the message does not depend on the order of a hash.
        QStringList names(wells.begin(), wells.end());
        names.sort();
        messages << QStringLiteral("\nCreated injection rate records for the following wells: ") +
                        names.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    messages << notes.join(QLatin1Char('\n'));
    return result;
}

// Works through the pairs on one model and batch, changing both, so a pair without a stage or
// sequence file inherits that part from the pair before it. A pair that cannot be read is reported
// and skipped, and the result can still be true. A name clash, a failed variant or a failed save
// ends the merge with false; files already written stay.
bool ParametricStudySetup::mergeParamMergeFiles(ModelData* model, BatchSimulation* batch, ParametricStudyData* study,
                                                const QString& datasetFile, const QSet<QPair<QString, QString>>& pairs,
                                                const QString& directory, QString& mergedFile, bool oilFieldUnits,
                                                QStringList& messages) const {
    if (pairs.isEmpty()) return true;
    // Checked before the model is touched, because building the sequence and saving the dataset
    // both go through the kernel.
    if (Kernel::instancePtr() == nullptr) {
        messages << QStringLiteral("Merge files can only be merged while the kernel exists.");
        return false;
    }
    // A set's own order depends on the process's hash seed; what one pair leaves to the next
    // must not.
    QList<QPair<QString, QString>> ordered(pairs.begin(), pairs.end());
    // Pairs compare by stage file first and sequence file second.
    std::sort(ordered.begin(), ordered.end());

    // Names are taken up to their last dot, so that files that differ only after an inner dot
    // (sd_a.v1.xml, sd_a.v2.xml) give merged files of their own; a pair whose merged file
    // another pair of this merge has already written is refused rather than overwrite it.
    const QString datasetBase = QFileInfo(datasetFile).completeBaseName();
    // Keyed by the merged file's path and filled only after a successful save, so a pair that
    // could not be read does not reserve its name.
    QMap<QString, QPair<QString, QString>> mergedBy;
    for (const auto& [stageFile, sequenceFile] : std::as_const(ordered)) {
        const QString stageBase = QFileInfo(stageFile).completeBaseName();
        const QString sequenceBase = QFileInfo(sequenceFile).completeBaseName();
        // Directories are dropped from the names, so x/sd_a.xml and y/sd_a.xml merged with the
        // same sequence file clash here. An empty stage name leaves its place empty: well.xml with
        // ss_1.xml gives well__ss_1.xml.
        const QString merged = QStringLiteral("%1/%2_%3_%4.xml").arg(directory, datasetBase, stageBase, sequenceBase);
        if (const auto earlier = mergedBy.constFind(merged); earlier != mergedBy.constEnd()) {
            messages << QStringLiteral("Unable to merge files '%1' and '%2': their merged file '%3' is already the "
                                       "merge of files '%4' and '%5'. Rename one of the files.")
                            .arg(stageFile, sequenceFile, merged, earlier->first, earlier->second);
            return false;
        }
        // A new set-up for each pair keeps its tables to at most one entry each, which is why
        // using only the first sequence variant loses nothing. This object's own tables take no
        // part.
        ParametricStudySetup variants;
        QString error;
        if (!variants.readMergeFiles(stageFile, sequenceFile, error)) {
            messages << QStringLiteral("Unable to process files %1 and %2: ").arg(stageFile, sequenceFile) + error;
            continue;
        }
        if (!applyStageDesignVariant(model, variants.param0StageDesigns(), stageFile, sequenceFile, messages))
            return false;
        if (!applySimSequenceVariant(model, batch, variants.param0SimSequences(), sequenceFile, oilFieldUnits, messages))
            return false;

        // Set before the save, so after a failed save it names the file that could not be written.
        // After a full run it names the last pair merged, and if no pair got this far it keeps the
        // caller's value.
        mergedFile = merged;
        QFile file(mergedFile);
        QString saveError = resultFileRefusal(mergedFile, directory);
        // A refusal skips the save altogether; otherwise the save reports its reason through the
        // same string.
        if (!saveError.isEmpty() || !Kernel::instance().saveXmlFile(file, model, *batch, study, saveError)) {
            messages << QStringLiteral("Unable to save the merge of files '%1' and '%2': %3")
                            .arg(stageBase, sequenceBase, saveError);
            return false;
        }
        mergedBy.insert(merged, {stageFile, sequenceFile});
        messages << QStringLiteral("Files '%1' and '%2' were successfully merge into file '%3'")
                        .arg(stageBase, sequenceBase, mergedFile);
    }
    return true;
}

} // namespace voduzavavedur
