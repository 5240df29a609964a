#pragma once
// The loads of dataset and merge files: what the kernel's load operations and the import
// actions call.  Each parses one file into a DataBase of its own, checks it and reads it, and
// discards the tree afterwards.
//
// A load either succeeds, possibly with warnings (a page the file lacks, a note about a value
// the reader completed), or fails: errors is then not empty and the records given to it are
// left as a fresh load would start them (the model description reset, the batch simulation
// empty, the study reset; a merge record unchanged), never half filled.  A file fails when it
// is not well-formed XML, has another root or version than a dataset, lacks a required table
// or the pages "mainrock" and "stress", holds a value that is not a number where one is needed,
// or when a reader throws.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class ModelData;
class Param0SimSequence;
class Param0StageDesign;
class ParametricStudyData;
struct BatchSimulation;

struct DataFileReport {
    QStringList errors;    // why the file could not be read; empty when it was
    QStringList warnings;  // texts for the user of a file that was read (or of the readable part)
    bool wrongVersion = false;  // the file's version is none the reader knows (errors says so too)
    // The first of errors is the report of a parse that stopped, which the output sink given
    // to the load has received already: a caller that prints both to one place skips it.
    bool parseErrorSent = false;

    bool failed() const { return !errors.isEmpty(); }
    // Errors first, then warnings: the list to show.
    QStringList messages() const { return errors + warnings; }
};

// Reads a dataset into model (reset first), batch and study (not when null).  sourceName names
// the file in messages; output, when not null, receives the report of a parse that stopped,
// as the kernel's error.  The device is opened for reading when it is not open.
DataFileReport loadDataFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                            ModelData* model, BatchSimulation& batch, ParametricStudyData* study);
DataFileReport loadDataFile(const QByteArray& bytes, const QString& sourceName, kavoro::IKernelOutput* output,
                            ModelData* model, BatchSimulation& batch, ParametricStudyData* study);
// The same for the file of that name, which also names it in messages.
DataFileReport loadDataFile(const QString& fileName, kavoro::IKernelOutput* output, ModelData* model,
                            BatchSimulation& batch, ParametricStudyData* study);

// Appends the rows of a stage-design merge file to design (its file id stays the caller's).
DataFileReport loadStageDesignMergeFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                                        Param0StageDesign& design);
// Appends the sequences of a simulation-sequence merge file to sequences and takes its file id.
DataFileReport loadSimSequenceMergeFile(QIODevice& source, const QString& sourceName, kavoro::IKernelOutput* output,
                                        Param0SimSequence& sequences);

// Brings the records to the state in which a load starts: the model description reset,
// including the members that its own reset keeps (flow calibration factors, cluster colours,
// file notes and two Solution switches), the batch simulation empty, the study reset.
void resetForLoad(ModelData& model, BatchSimulation& batch, ParametricStudyData* study);

} // namespace voduzavavedur
