#pragma once
// The input files of a parametric study: one dataset per realisation, drawn from a base
// model, in the study's working directory.

#include <QString>
#include <QStringList>

#include <functional>

namespace voduzavavedur {

class ModelData;
class ParametricStudyData;
struct BatchSimulation;

// Writes the dataset of every realisation i = 1 .. noRealizations of the study's run record,
// named run.getFileName(i) ("<working dir>/<base name><connect symbol><i>.xml"): the base
// model is written to the file with batch and study, read back into a fresh model, one
// realisation is drawn into that model (ParametricStudyData::applyChanges, which also gives
// the last item of batch the study's output switches) and the file is written again from it.
// The shared random generator is seeded with the model's seed value first, so the same
// dataset gives the same files byte for byte.  study's run record is bound to batch.
// files receives the names in realisation order.  True on success; false with error set
// when the working directory does not exist, the base name or connect symbol is empty or
// holds a character a file name cannot hold, a realisation file's place is taken by a link
// or by something other than a file (nothing is written then), or a realisation fails (then
// every file named so far is removed and files is emptied).  The base model and study are not changed.
// beforeRealisation, when set, is called with i and the number of realisations before
// realisation i is written (for a caller's progress report).
bool generateStudyFiles(ModelData& model, BatchSimulation& batch, ParametricStudyData& study, QStringList& files,
                        QString& error, const std::function<void(int, int)>& beforeRealisation = {});

} // namespace voduzavavedur
