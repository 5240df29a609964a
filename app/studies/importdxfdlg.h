#pragma once
// The CAD layers of a DXF file and their editors: the table of the layers with the role each
// one gets (ImportDXFGuiItem) and the "CAD Layer Properties" dialog (ImportDxfDlg), in which a
// layer becomes a seam (with its material, in-situ stresses, flat-joint model, pore pressure
// and leak-off switch), a joint set (with its joint properties) or nothing.  OK stores every
// value whatever the role; the role decides which of them the import uses.  Values are shown
// and stored as the model holds them.

#include "guiitem.h"

#include "geometry/cadlayer.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace Ui {
class ImportDxfDlgClass;
}

// The layers read from one DXF file, in the file's order; owned by the import dialog.
struct CadLayerList {
    QString fileName;
    QList<voduzavavedur::CADLayer> layers;
};

class ImportDxfDlg : public QDialog {
    Q_OBJECT
public:
    // Edits the layer at index of list (borrowed); index -1 edits nothing and OK then refuses.
    ImportDxfDlg(voduzavavedur::ModelData* model, CadLayerList* list, int index, bool fieldUnits, QWidget* parent);
    ~ImportDxfDlg() override;
    Ui::ImportDxfDlgClass& form() const { return *ui_; }

    // Fills the widgets from a layer.
    void loadCADLayer(const voduzavavedur::CADLayer& layer);
    // Writes the widgets into a fresh layer record.
    voduzavavedur::CADLayer readCADLayer() const;

private slots:
    void on_noneBt_toggled(bool checked);
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_seamBt_toggled(bool checked);
    void on_jointBt_toggled(bool checked);
    void on_flatJointChk_toggled(bool checked);
    void on_pressureActiveChk_toggled(bool checked);
    void on_gradientPressureChk_toggled(bool checked);
    void on_leakoffActiveChk_toggled(bool checked);

private:
    // The strength fields are typed only for a "User Defined" joint condition.
    void applyStrengthRule();
    // Shows the Carter coefficients of the rock of that name; another name changes nothing.
    void seamMaterialChanged(const QString& name);
    void setUnitTexts(bool fieldUnits);

    std::unique_ptr<Ui::ImportDxfDlgClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    CadLayerList* list_;               // borrowed
    int index_;
};

// The layers of the list, one row each with its name and the text of its type.  Layers are
// neither added, deleted nor cloned: the list holds exactly the layers of the file.
class ImportDXFGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    ImportDXFGuiItem(voduzavavedur::ModelData* model, QObject* parent, CadLayerList* list, bool fieldUnits);
    ~ImportDXFGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override {}
    void deleteSelectedRows() override {}
    void cloneSelectedRows() override {}

    QList<QStandardItem*> cadLayerRow(const voduzavavedur::CADLayer& layer) const;
    // "Free", "Fixed", ... "None" for the codes 0 to 12; empty for any other code.
    static QString cadLayerTypeText(int type);

public slots:
    void editRow(const QModelIndex& index) override;

private:
    CadLayerList* list_;  // borrowed
    bool layerFieldUnits_;
};
