#pragma once
// The import of the layers of a DXF file as joint sets and seams of the model: the file is
// read through the kernel, each layer is listed with a role (Joint, Seam or None) and its
// settings, and "Import" turns every Joint layer into a joint set and every Seam layer into a
// seam, made of the layer's faces turned about the vertical and shifted.

#include "geometry/cadlayer.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QStandardItemModel;

namespace Ui {
class ImportDxfItemDlgClass;
class ImportDxfDlgClass;
} // namespace Ui

namespace voduzavavedur {
class DXFData;
class ModelData;
} // namespace voduzavavedur

// The editor of one layer's role and settings ("CAD Layer Properties").
class ImportDxfDlg : public QDialog {
    Q_OBJECT
public:
    // Edits layer (borrowed, the caller's copy); the model offers the rock names and joint
    // conditions.
    ImportDxfDlg(voduzavavedur::CADLayer* layer, const voduzavavedur::ModelData& model, QWidget* parent = nullptr);
    ~ImportDxfDlg() override;
    Ui::ImportDxfDlgClass& form() const { return *ui_; }

private slots:
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    void on_layerTypeCb_currentIndexChanged(int index);

private:
    std::unique_ptr<Ui::ImportDxfDlgClass> ui_;
    voduzavavedur::CADLayer* layer_;
};

class ImportDXFItemsDlg : public QDialog {
    Q_OBJECT
public:
    // Appends to model (borrowed); lastPath (borrowed) is the remembered folder of file dialogs.
    ImportDXFItemsDlg(QWidget* mainWindow, QString* lastPath, voduzavavedur::ModelData* model, bool fieldUnits);
    ~ImportDXFItemsDlg() override;
    Ui::ImportDxfItemDlgClass& form() const { return *ui_; }
    const QList<voduzavavedur::CADLayer>& layers() const { return layers_; }

signals:
    // Joint sets or seams were appended to the model.
    void modelChanged();

public slots:
    // Opens the layer of the index's row in its editor; an accepted layer replaces it.
    void editRow(const QModelIndex& index);

private slots:
    void on_browseBt_clicked();
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    void on_readBt_clicked();

private:
    void buildLayerList(const voduzavavedur::DXFData& dxf, const QString& seamMaterial);
    void refreshTable();
    void appendResult(const QString& text);

    std::unique_ptr<Ui::ImportDxfItemDlgClass> ui_;
    QString* lastPath_;                            // borrowed
    voduzavavedur::ModelData* model_;              // borrowed
    voduzavavedur::DXFData* dxfData_ = nullptr;    // the kernel's; null until a read succeeds
    QList<voduzavavedur::CADLayer> layers_;
    QStandardItemModel* table_ = nullptr;          // owned by the view
    bool fieldUnits_;
};
