#pragma once
// The completion and pumping variants that a parametric study combines: a stage-design unit
// says which stage design each borehole stage uses, a simulation-sequence unit holds a set of
// simulation sequences.  Each unit is written to a merge file of its own, named after its file
// id.  Plain values: the vectors hold their elements by value and copy them with the elements'
// own copy (a SimSequence copy is deep).

#include "modeldata/schedules.h"
#include "modeldata/wellgeometry.h"

#include <QString>
#include <QVector>

namespace voduzavavedur {

// One row of a completion variant: a borehole and one of its stages with the design it uses.
class Param0BoreholeStageDesign {
public:
    // Empty names, top 0.
    Param0BoreholeStageDesign();
    Param0BoreholeStageDesign(const Param0BoreholeStageDesign& other);
    // Copies the borehole name and the stage; assigning a row to itself does nothing.
    const Param0BoreholeStageDesign& operator=(const Param0BoreholeStageDesign& other);
    ~Param0BoreholeStageDesign();

    // Borehole the row applies to.
    const QString& boreholeName() const { return boreholeName_; }
    void setBoreholeName(const QString& name) { boreholeName_ = name; }
    // The stage, the stage design it uses and the measured depth of the stage's top.
    const StageMeasureDepth& stageMeasureDepth() const { return stageMeasureDepth_; }
    StageMeasureDepth& stageMeasureDepth() { return stageMeasureDepth_; }

private:
    QString boreholeName_;
    StageMeasureDepth stageMeasureDepth_;
};

// One completion variant (a stage-design merge unit).
class Param0StageDesign {
public:
    // No file id, no rows.
    Param0StageDesign();
    Param0StageDesign(const Param0StageDesign& other);
    // Copies the file id and the rows; assigning a unit to itself does nothing.
    const Param0StageDesign& operator=(const Param0StageDesign& other);
    ~Param0StageDesign();

    // Identifier of the unit; its merge file is named after it.
    const QString& fileId() const { return fileId_; }
    void setFileId(const QString& id) { fileId_ = id; }
    // The rows, in file order.
    const QVector<Param0BoreholeStageDesign>& boreholeStageDesign() const { return boreholeStageDesign_; }
    QVector<Param0BoreholeStageDesign>& boreholeStageDesign() { return boreholeStageDesign_; }

private:
    QString fileId_;
    QVector<Param0BoreholeStageDesign> boreholeStageDesign_;
};

// One pumping variant (a simulation-sequence merge unit).
class Param0SimSequence {
public:
    // No file id, no sequences.
    Param0SimSequence();
    Param0SimSequence(const Param0SimSequence& other);
    // Copies the file id and the sequences; assigning a unit to itself does nothing.
    const Param0SimSequence& operator=(const Param0SimSequence& other);
    ~Param0SimSequence();

    // Identifier of the unit; its merge file is named after it.
    const QString& fileId() const { return fileId_; }
    void setFileId(const QString& id) { fileId_ = id; }
    // The simulation sequences of the variant.
    const QVector<SimSequence>& simSequenceVect() const { return simSequenceVect_; }
    QVector<SimSequence>& simSequenceVect() { return simSequenceVect_; }

private:
    QString fileId_;
    QVector<SimSequence> simSequenceVect_;
};

} // namespace voduzavavedur
