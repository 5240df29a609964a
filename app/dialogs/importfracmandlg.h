#pragma once
// The modal dialog that turns the fractures of a FRACMAN fracture file (".fab") into one new
// joint set of the model description.  "File info" reads the file's header, property list and
// fracture corners itself (the count, the extents, which joint properties the file carries
// and where); "Import" reads the fractures with the fracture-file reader and appends one
// FRACMAN joint set whose apertures and stiffnesses come from the typed values or from the
// file's properties times their multipliers.
//
// The property positions count the non-blank lines of the property section, as the reader
// does, so that a position always indexes the reader's property values.  The whole file is
// read and every fracture checked before the model changes: a failure leaves the model's
// joint sets and its joint-set id counter as they were.

#include <QDialog>
#include <QString>

#include <memory>

class QTimer;

namespace Ui {
class ImportFracmanDlgClass;
}

namespace voduzavavedur {
class ModelData;
}

class ImportFracmanDlg : public QDialog {
    Q_OBJECT
public:
    // lastPath (borrowed) is the remembered directory of the file dialog; model (borrowed)
    // receives the joint set (the dialog is accepted once it has); oilFieldUnits selects the
    // unit texts of the labels only.
    ImportFracmanDlg(QString* lastPath, voduzavavedur::ModelData* model, bool oilFieldUnits,
                     QWidget* parent);
    ~ImportFracmanDlg() override;

private slots:
    void on_descriptionCb_currentIndexChanged(int);
    void on_browseBt_clicked();
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    void on_infoBt_clicked();
    void update();

private:
    // Position of each joint property within the file's property list, -1 when absent.
    enum Property { Aperture, Permeability, Thickness, Compressibility, NormalStiffness, ShearStiffness, PropertyCount };

    bool inspectFile();
    void importFile();
    void setButtonsEnabled(bool enabled);

    std::unique_ptr<Ui::ImportFracmanDlgClass> ui_;
    QString* lastPath_;                 // borrowed
    voduzavavedur::ModelData* model_;   // borrowed
    bool oilFieldUnits_;
    QTimer* refreshTimer_;              // owned through the dialog
    unsigned int fractureCounter_ = 0;  // advanced by the reader while it reads
    unsigned int fractureCount_ = 0;    // announced by the header, found by File info
    int positions_[PropertyCount];
};
