#pragma once
// The completion and pumping variants of a parametric study, each a "file" that the study
// writes as a merge file of its own: the stage-design files (which stage design sits at which
// measured depth of which borehole) and the simulation-sequence files (a list of simulation
// sequences).  Each kind has a table of its files on the study dialog, a file dialog that edits
// one file on a working copy written back only by Save, and a table of the file's entries.
// Values are shown as stored; the unit switch only chooses the texts.

#include "guiitem.h"

#include "studies/studyvariants.h"

#include <QDialog>
#include <QObject>

#include <functional>
#include <memory>

namespace Ui {
class Param0StageDesignDlgClass;
class Param0WellStageDesignDlgClass;
class Param0SimSequenceDesignDlgClass;
} // namespace Ui

namespace voduzavavedur {
class ParametricStudyData;
}

// ---- Stage-design files ----

// The study's stage-design files, one row each: id, borehole names, stages with their design
// and the measured depth of the first entry.
class Param0StageDesignGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    Param0StageDesignGuiItem(voduzavavedur::ParametricStudyData* study, voduzavavedur::ModelData* model, bool fieldUnits,
                             QObject* parent);
    ~Param0StageDesignGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    QList<QStandardItem*> fileRow(const voduzavavedur::Param0StageDesign& file) const;

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QVector<voduzavavedur::Param0StageDesign>& files() const;
    voduzavavedur::ParametricStudyData* study_;  // borrowed
};

// The entries of one stage-design file with the properties of their stage designs.
class Param0WellStageDesignItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    Param0WellStageDesignItem(voduzavavedur::ModelData* model, voduzavavedur::Param0StageDesign* working, bool fieldUnits,
                              QObject* parent);
    ~Param0WellStageDesignItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    QList<QStandardItem*> entryRow(const voduzavavedur::Param0BoreholeStageDesign& entry) const;
    // Adds offset to the measured depth of every selected entry; the rows are rebuilt.
    void slideSelected(double offset);

public slots:
    void editRow(const QModelIndex& index) override;

private:
    voduzavavedur::Param0StageDesign* working_;  // borrowed: the file dialog's working copy
};

// "Stage Design - File Dialog": one file's id and entries, which can also be taken over from a
// well trajectory of the model and slid along the borehole.
class Param0StageDesignDlg : public QDialog {
    Q_OBJECT
public:
    Param0StageDesignDlg(voduzavavedur::Param0StageDesign* record, voduzavavedur::ModelData* model, bool fieldUnits,
                         QWidget* parent);
    ~Param0StageDesignDlg() override;
    Ui::Param0StageDesignDlgClass& form() const { return *ui_; }
    Param0WellStageDesignItem& entryTable() const { return *entryTable_; }

private slots:
    void on_saveBt_clicked();
    void on_getStageDesignBt_clicked();
    void on_stagesSlideBt_clicked();
    void on_stagesAddBt_clicked();
    void on_stagesDeleteBt_clicked();
    void on_stagesCloneBt_clicked();

private:
    std::unique_ptr<Ui::Param0StageDesignDlgClass> ui_;
    voduzavavedur::ModelData* model_;            // borrowed
    voduzavavedur::Param0StageDesign* record_;   // borrowed; written only by Save
    voduzavavedur::Param0StageDesign working_;
    std::unique_ptr<Param0WellStageDesignItem> entryTable_;
};

// "Stage-Borehole Dialog": one entry of a stage-design file.
class Param0WellStageDesignDlg : public QDialog {
    Q_OBJECT
public:
    Param0WellStageDesignDlg(voduzavavedur::ModelData* model, voduzavavedur::Param0BoreholeStageDesign* entry,
                             bool fieldUnits, QWidget* parent);
    ~Param0WellStageDesignDlg() override;
    Ui::Param0WellStageDesignDlgClass& form() const { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();

private:
    std::unique_ptr<Ui::Param0WellStageDesignDlgClass> ui_;
    voduzavavedur::Param0BoreholeStageDesign* entry_;  // borrowed; written only by OK
};

// ---- Simulation-sequence files ----

// The study's simulation-sequence files, one row each: id, number of sequences and their
// total pumping time.
class Param0SimSequenceItems : public QObject, public GuiItem {
    Q_OBJECT
public:
    Param0SimSequenceItems(voduzavavedur::ParametricStudyData* study, voduzavavedur::ModelData* model, bool fieldUnits,
                           QObject* parent);
    ~Param0SimSequenceItems() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    QList<QStandardItem*> fileRow(const voduzavavedur::Param0SimSequence& file) const;

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QVector<voduzavavedur::Param0SimSequence>& files() const;
    voduzavavedur::ParametricStudyData* study_;  // borrowed
};

// The simulation sequences of one file, in run order.
class Param0SimSequenceBoreholeItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    // The editor of one sequence (by default the set-up page's simulation-sequence dialog): it
    // edits the sequence in place and answers whether it was accepted; maySave false shows it
    // read-only. Without one, sequences cannot be added or edited here.
    using SequenceEditor = std::function<bool(voduzavavedur::SimSequence& sequence, bool maySave,
                                              voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)>;
    static SequenceEditor& sequenceEditor();

    Param0SimSequenceBoreholeItem(QVector<voduzavavedur::SimSequence>* sequences, voduzavavedur::ModelData* model,
                                  bool fieldUnits, QObject* parent);
    // Announces simSequencePropertyChanged when a sequence was added, edited or deleted.
    ~Param0SimSequenceBoreholeItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    QList<QStandardItem*> sequenceRow(const voduzavavedur::SimSequence& sequence) const;
    void setMoveButtons(QWidget* up, QWidget* down);
    void moveUp();
    void moveDown();
    // Appends a copy of each of the model's simulation sequences.
    void copyFromModel();
    bool changed() const { return changed_; }
    // How the table learns whether the solver runs a model.  Without it, the kernel is asked.
    void setModelRunning(std::function<bool()> running) { modelRunning_ = std::move(running); }

signals:
    void simSequencePropertyChanged();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    bool modelRunning() const;
    void enableMoves();
    void replaceRow(int row);
    // Makes the row that a move took the current one and adds it to the selection.
    void selectMoved(int row);

    QVector<voduzavavedur::SimSequence>* sequences_;  // borrowed: the file dialog's working list
    QWidget* up_ = nullptr;                            // borrowed
    QWidget* down_ = nullptr;                          // borrowed
    bool changed_ = false;
    std::function<bool()> modelRunning_;
};

// "Sim. Sequence Design - File  Dialog": one file's id and sequences.
class Param0SimSequenceDlg : public QDialog {
    Q_OBJECT
public:
    Param0SimSequenceDlg(voduzavavedur::Param0SimSequence* record, voduzavavedur::ModelData* model, bool fieldUnits,
                         QWidget* parent);
    ~Param0SimSequenceDlg() override;
    Ui::Param0SimSequenceDesignDlgClass& form() const { return *ui_; }
    Param0SimSequenceBoreholeItem& sequenceTable() const { return *sequenceTable_; }

private slots:
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_simSequenceAddBt_clicked();
    void on_simSequenceDeleteBt_clicked();
    void on_simSequenceCloneBt_clicked();
    void on_simSequenceUpBt_clicked();
    void on_simSequenceDownBt_clicked();
    void on_simSequenceGetSequenceBt_clicked();

private:
    std::unique_ptr<Ui::Param0SimSequenceDesignDlgClass> ui_;
    voduzavavedur::Param0SimSequence* record_;  // borrowed; written only by Save
    QVector<voduzavavedur::SimSequence> sequences_;
    std::unique_ptr<Param0SimSequenceBoreholeItem> sequenceTable_;
};
