#pragma once
// The modal dialog that imports a text table of joints (".csv", ".dat", ".txt") into the model
// description as one new joint set: rectangular fractures (a header, then one row of four
// corners and an aperture per fracture) or statistical single joints (a header, the joint
// count, then one row per joint: name, id, position, dip, dip direction, radius and optional
// stiffnesses and dilation).  The dialog stays open after an import, so that several files can
// be imported one after the other.
//
// The whole file is read and checked before the model changes: a refused file leaves the
// joint sets and the joint-set id counter as they were.

#include "facade/distribution.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

namespace Ui {
class ImportJointDlgClass;
}

namespace voduzavavedur {
class ModelData;
}

class ImportJointDlg : public QDialog {
    Q_OBJECT
public:
    // receiver (borrowed, may be null) has its slot onUpdateJointPage() called after every
    // import that read the file; lastPath (borrowed) is the remembered directory of the file
    // dialog; model (borrowed) receives the joint set; fieldUnits switches the label texts only.
    ImportJointDlg(QObject* receiver, QString* lastPath, voduzavavedur::ModelData* model, bool fieldUnits,
                   QWidget* parent);
    ~ImportJointDlg() override;

    // The fields of the next line of device: trimmed, split at runs of tabs, commas,
    // semicolons and single blanks, empty fields dropped.  counter (may be null) grows by one.
    static QStringList readFields(QIODevice& device, int* counter);
    // readFields into fields; with check, a row of neither 13 nor 0 fields gives the column
    // message (parent's box) and false.
    static bool readFieldsChecked(QWidget* parent, QStringList& fields, QIODevice& device, int* counter, bool check);

    // The two readers: the number of joints imported, 0 when the file was refused.
    int importRectangularJoints(QIODevice* file);
    int importStatisticalJoints(QIODevice* file);

signals:
    void updateJointPage();

private slots:
    void on_descriptionCb_currentIndexChanged(int);
    void on_browseBt_clicked();
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    void on_useRectangularFormatCkb_toggled(bool);

private:
    void error(const QString& text);

    std::unique_ptr<Ui::ImportJointDlgClass> ui_;
    QString* lastPath_;                  // borrowed
    voduzavavedur::ModelData* model_;    // borrowed
    bool fieldUnits_;
    QString fileName_;
    QString description_;
    voduzavavedur::Distribution aperture_;
    double tensileStrength_ = 0.0;
    double friction_ = 0.0;
    double cohesion_ = 0.0;
    double dipRotation_ = 0.0;
    double dipDirectionRotation_ = 0.0;
    double translation_[3] = {0.0, 0.0, 0.0};
    bool impermeable_ = false;
    bool excludeFromSubLattice_ = false;
};
