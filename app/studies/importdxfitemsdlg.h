#pragma once
// The import of the layers of a DXF file as joint sets and seams of the model: the file is
// read through the kernel, each layer is listed with a role (Joint, Seam or None) and its
// settings, and "Import" turns every Joint layer into a joint set and every Seam layer into a
// seam, made of the layer's faces turned about the vertical and shifted.

#include "importdxfdlg.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

namespace Ui {
class ImportDxfItemDlgClass;
}

namespace voduzavavedur {
class DXFData;
class ModelData;
} // namespace voduzavavedur

class ImportDXFItemsDlg : public QDialog {
    Q_OBJECT
public:
    // Appends to model (borrowed); lastPath (borrowed) is the remembered folder of file dialogs.
    ImportDXFItemsDlg(QWidget* mainWindow, QString* lastPath, voduzavavedur::ModelData* model, bool fieldUnits);
    ~ImportDXFItemsDlg() override;
    Ui::ImportDxfItemDlgClass& form() const { return *ui_; }
    const QList<voduzavavedur::CADLayer>& layers() const { return layers_.layers; }
    // The table of the layers, on the dialog's layer view.
    ImportDXFGuiItem& layerTable() const { return *layerTable_; }

signals:
    // Joint sets or seams were appended to the model.
    void modelChanged();

private slots:
    void on_browseBt_clicked();
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    void on_readBt_clicked();

private:
    void buildLayerList(const voduzavavedur::DXFData& dxf, const QString& seamMaterial);
    void appendResult(const QString& text);

    std::unique_ptr<Ui::ImportDxfItemDlgClass> ui_;
    QString* lastPath_;                            // borrowed
    voduzavavedur::ModelData* model_;              // borrowed
    voduzavavedur::DXFData* dxfData_ = nullptr;    // the kernel's; null until a read succeeds
    CadLayerList layers_;
    std::unique_ptr<ImportDXFGuiItem> layerTable_;
    bool fieldUnits_;
};
