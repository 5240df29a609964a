#include "importdxfitemsdlg.h"

#include "ui_importdxfdlg.h"
#include "ui_importdxfitemsdlg.h"

#include "geometry/dxfdata.h"
#include "geometry/util.h"
#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QSettings>
#include <QStandardItemModel>

#include <cmath>
#include <memory>

using voduzavavedur::CADLayer;
using voduzavavedur::DXFData;
using voduzavavedur::DXFLayer;

namespace {

QString roleName(int type) {
    switch (type) {
    case CADLayer::LayerJoint: return QStringLiteral("Joint");
    case CADLayer::LayerSeam: return QStringLiteral("Seam");
    default: return QStringLiteral("None");
    }
}

QStandardItem* readOnlyCell(const QString& text) {
    auto* cell = new QStandardItem(text);
    cell->setEditable(false);
    return cell;
}

} // namespace

// ---- One layer's role and settings ----

ImportDxfDlg::ImportDxfDlg(CADLayer* layer, const voduzavavedur::ModelData& model, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ImportDxfDlgClass>()), layer_(layer) {
    ui_->setupUi(this);
    ui_->layerNameEdt->setText(layer_->name);
    ui_->layerTypeCb->addItem(QStringLiteral("Joint"), int(CADLayer::LayerJoint));
    ui_->layerTypeCb->addItem(QStringLiteral("Seam"), int(CADLayer::LayerSeam));
    ui_->layerTypeCb->addItem(QStringLiteral("None"), int(CADLayer::LayerNone));
    ui_->jointConditionCb->addItem(QStringLiteral("User Defined"));
    for (const std::string& condition : model.jointConditions)
        ui_->jointConditionCb->addItem(QString::fromStdString(condition));
    for (const auto& [name, rock] : model.rockProperties) ui_->seamMaterialCb->addItem(QString::fromStdString(name));

    const int role = ui_->layerTypeCb->findData(layer_->type);
    ui_->layerTypeCb->setCurrentIndex(role >= 0 ? role : 2);
    on_layerTypeCb_currentIndexChanged(ui_->layerTypeCb->currentIndex());
    const int condition = ui_->jointConditionCb->findText(layer_->jointCondition);
    ui_->jointConditionCb->setCurrentIndex(condition >= 0 ? condition : 0);
    ui_->tensileStrengthDsb->setValue(layer_->tensileStrength);
    ui_->frictionDsb->setValue(layer_->frictionAngle);
    ui_->cohesionDsb->setValue(layer_->cohesion);
    ui_->apertureDsb->setValue(layer_->aperture);
    ui_->normalStiffnessDsb->setValue(layer_->normalStiffness);
    ui_->shearStiffnessDsb->setValue(layer_->shearStiffness);
    ui_->dilationAngleDsb->setValue(layer_->dilationAngle);
    ui_->zeroDilationSlipDsb->setValue(layer_->zeroDilationSlip);
    ui_->impermeableChk->setChecked(layer_->impermeable);
    ui_->excludeFromSubLatticeChk->setChecked(layer_->excludeFromSubLatticeCreation);
    ui_->seamMaterialCb->setCurrentIndex(ui_->seamMaterialCb->findText(layer_->seamMaterial));
    ui_->flatJointChk->setChecked(layer_->usesFlatJointModel);

    // Joint values are held in the dataset's units, as the joint dialogs show them.
    const bool field = model.useFieldUnits;
    const QString stress = field ? QStringLiteral("psi") : QStringLiteral("MPa");
    const QString stiffness = field ? QStringLiteral("psi/ft") : QStringLiteral("GPa/m");
    ui_->tensileStrengthLbl->setText(QStringLiteral("Tensile strength (%1)").arg(stress));
    ui_->cohesionLbl->setText(QStringLiteral("Cohesion (%1)").arg(stress));
    ui_->apertureLbl->setText(field ? QStringLiteral("Aperture (in)") : QStringLiteral("Aperture (m)"));
    ui_->normalStiffnessLbl->setText(QStringLiteral("Normal stiffness (%1)").arg(stiffness));
    ui_->shearStiffnessLbl->setText(QStringLiteral("Shear stiffness (%1)").arg(stiffness));
    ui_->zeroDilationSlipLbl->setText(field ? QStringLiteral("Zero dilation slip (inch)")
                                            : QStringLiteral("Zero dilation slip (mm)"));
}

ImportDxfDlg::~ImportDxfDlg() = default;

void ImportDxfDlg::on_layerTypeCb_currentIndexChanged(int) {
    const int role = ui_->layerTypeCb->currentData().toInt();
    ui_->jointGb->setEnabled(role == CADLayer::LayerJoint);
    ui_->seamGb->setEnabled(role == CADLayer::LayerSeam);
}

void ImportDxfDlg::on_cancelBt_clicked() { reject(); }

void ImportDxfDlg::on_okBt_clicked() {
    layer_->type = ui_->layerTypeCb->currentData().toInt();
    layer_->jointCondition = ui_->jointConditionCb->currentText();
    layer_->tensileStrength = ui_->tensileStrengthDsb->value();
    layer_->frictionAngle = ui_->frictionDsb->value();
    layer_->cohesion = ui_->cohesionDsb->value();
    layer_->aperture = ui_->apertureDsb->value();
    layer_->normalStiffness = ui_->normalStiffnessDsb->value();
    layer_->shearStiffness = ui_->shearStiffnessDsb->value();
    layer_->dilationAngle = ui_->dilationAngleDsb->value();
    layer_->zeroDilationSlip = ui_->zeroDilationSlipDsb->value();
    layer_->impermeable = ui_->impermeableChk->isChecked();
    layer_->excludeFromSubLatticeCreation = ui_->excludeFromSubLatticeChk->isChecked();
    if (!ui_->seamMaterialCb->currentText().isEmpty()) layer_->seamMaterial = ui_->seamMaterialCb->currentText();
    layer_->usesFlatJointModel = ui_->flatJointChk->isChecked();
    accept();
}

// ---- The import ----

ImportDXFItemsDlg::ImportDXFItemsDlg(QWidget* mainWindow, QString* lastPath, voduzavavedur::ModelData* model,
                                     bool fieldUnits)
    : QDialog(mainWindow), ui_(std::make_unique<Ui::ImportDxfItemDlgClass>()), lastPath_(lastPath), model_(model),
      fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    table_ = new QStandardItemModel(0, 2, ui_->cadLayerTableView);
    table_->setHorizontalHeaderLabels({QStringLiteral("Layer Name"), QStringLiteral("Type")});
    ui_->cadLayerTableView->setModel(table_);
    ui_->cadLayerTableView->setColumnWidth(0, 130);
    ui_->cadLayerTableView->horizontalHeader()->setStretchLastSection(true);
    connect(ui_->cadLayerTableView, &QAbstractItemView::doubleClicked, this, &ImportDXFItemsDlg::editRow);
    ui_->readBt->setEnabled(false);
}

ImportDXFItemsDlg::~ImportDXFItemsDlg() = default;

void ImportDXFItemsDlg::appendResult(const QString& text) {
    ui_->resultsTxt->setPlainText(ui_->resultsTxt->toPlainText() + text);
}

void ImportDXFItemsDlg::refreshTable() {
    table_->removeRows(0, table_->rowCount());
    for (const CADLayer& layer : std::as_const(layers_))
        table_->appendRow({readOnlyCell(layer.name), readOnlyCell(roleName(layer.type))});
}

void ImportDXFItemsDlg::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= layers_.size()) return;
    CADLayer copy = layers_.at(row);
    ImportDxfDlg editor(&copy, *model_, this);
    if (editor.exec() != QDialog::Accepted) return;
    layers_[row] = copy;
    table_->setItem(row, 1, readOnlyCell(roleName(copy.type)));
}

void ImportDXFItemsDlg::on_browseBt_clicked() {
    QSettings settings;
    *lastPath_ = settings.value(QStringLiteral("ZvGui/path")).toString();
    const QString file = didodave::DialogService::instance().openFileName(this, QStringLiteral("Open File"), *lastPath_,
                                                                          QStringLiteral("Joint File (*.dxf)"));
    if (file.isEmpty()) return;
    *lastPath_ = QFileInfo(file).absolutePath();
    settings.setValue(QStringLiteral("ZvGui/path"), *lastPath_);
    ui_->filenameEdt->setText(file);
    ui_->readBt->setEnabled(true);
}

void ImportDXFItemsDlg::buildLayerList(const DXFData& dxf, const QString& seamMaterial) {
    layers_.clear();
    for (const DXFLayer* layer : dxf.layers) {
        CADLayer cad(layer->name, seamMaterial, 0, 0, 0);
        cad.type = CADLayer::LayerNone;
        layers_.append(cad);
    }
}

void ImportDXFItemsDlg::on_readBt_clicked() {
    const QString path = ui_->filenameEdt->text();
    if (path.isEmpty()) {
        didodave::warning(this, QStringLiteral("Error"), QStringLiteral("Field 'File Name' must be populated."));
        ui_->filenameEdt->setFocus();
        return;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly | QIODevice::Text)) {
        didodave::warning(this, QStringLiteral("Error"), QStringLiteral("Error opening file '%1'").arg(path));
        return;
    }
    probe.close();
    voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    if (kernel == nullptr) return;
    DXFData* dxf = kernel->readDxfFile(path);
    // A file the reader could not read to its end is not imported in part: its layers are not
    // offered, and what was offered before stays as it was.
    if (dxf == nullptr || !dxf->errors.isEmpty()) {
        didodave::warning(this, QStringLiteral("Error"),
                          QStringLiteral("Error reading file '%1':\n%2")
                              .arg(path, dxf != nullptr ? dxf->errors.join(QLatin1Char('\n')) : QString()));
        dxfData_ = nullptr;
        layers_.clear();
        refreshTable();
        return;
    }
    dxfData_ = dxf;
    buildLayerList(*dxfData_, QString::fromStdString(model_->material));
    refreshTable();
    ui_->readBt->setEnabled(false);
}

void ImportDXFItemsDlg::on_okBt_clicked() {
    if (dxfData_ == nullptr) {
        didodave::warning(this, QStringLiteral("Error"),
                          QStringLiteral("You must read the file first and assign joints and seams properties."));
        ui_->readBt->setFocus();
        return;
    }
    const double angle = ui_->rotateDipDirectionDsb->value() * 0.017453292519943295;
    const double sine = std::sin(angle);
    const double cosine = std::cos(angle);
    const kavoro::DVect shift(ui_->refEastDsb->value(), ui_->refNorthDsb->value(), ui_->refUpDsb->value());
    const bool global = ui_->jointGlobalCordinateCkb->isChecked();
    // Clockwise about the vertical, then shifted; written back into the file's faces.
    const auto place = [&](kavoro::DVect& p) {
        voduzavavedur::Util::rotateZ(sine, cosine, p, true);
        p += shift;
    };
    QMap<QString, DXFLayer*> byName;
    for (DXFLayer* layer : dxfData_->layers) byName[layer->name.toUpper()] = layer;

    for (const CADLayer& cad : std::as_const(layers_)) {
        appendResult(QStringLiteral("\nProcessing layer '%1'").arg(cad.name));
        DXFLayer* layer = byName.value(cad.name.toUpper(), nullptr);
        std::unique_ptr<voduzavavedur::SeamDXF> seam;
        std::unique_ptr<voduzavavedur::JointSetDXF> joint;
        voduzavavedur::SurfaceSet* faces = nullptr;
        if (cad.type == CADLayer::LayerSeam) {
            seam = std::make_unique<voduzavavedur::SeamDXF>();
            seam->setMaterial(cad.seamMaterial.toStdString());
            seam->fileName = dxfData_->fileName;
            seam->setStressActive(cad.stressActive);
            seam->setStresses(cad.sigma1, cad.sigma2, cad.sigma3);
            seam->setGradients(kavoro::DVect(cad.sigma1Gradient, cad.sigma2Gradient, cad.sigma3Gradient));
            seam->setSpringModel(cad.usesFlatJointModel ? QStringLiteral("Flat Joint Model") : QStringLiteral("Default Model"));
            seam->setDiskRadiusMultiplier(cad.diskRadiusMultiplier);
            seam->setContactPoints(cad.contactPoints);
            seam->setUsesGlobalCoordinate(global);
            seam->setPressureActive(cad.porePressureActive() != 0);
            seam->setPressureType(cad.pressureResetMode());
            seam->setConstantPressure(cad.constantPressure());
            seam->setPressureGradient(cad.gradientPressure());
            seam->setApplyPressureGradient(cad.useGradientPressure());
            seam->setGradientElevation(cad.referenceElevation());
            seam->setCarterLeakoffActive(cad.leakOffActive());
            faces = &seam->surface;
        } else if (cad.type == CADLayer::LayerJoint) {
            joint = std::make_unique<voduzavavedur::JointSetDXF>();
            joint->rotation = ui_->rotateDipDirectionDsb->value();
            joint->filename = dxfData_->fileName;
            joint->translationX = shift.x();
            joint->translationY = shift.y();
            joint->translationZ = shift.z();
            joint->description = cad.jointCondition.toStdString();
            joint->tensileStrength = cad.tensileStrength;
            joint->cohesion = cad.cohesion;
            joint->friction = cad.frictionAngle;
            joint->referencePoint = kavoro::DVect(0.0, 0.0, 0.0);
            joint->aperture = voduzavavedur::Distribution(cad.aperture, 0.0, QString());
            joint->number = 1;
            joint->normalStiffness = cad.normalStiffness;
            joint->shearStiffness = cad.shearStiffness;
            joint->dilationAngle = cad.dilationAngle;
            joint->zeroDilationSlip = cad.zeroDilationSlip;
            joint->impermeable = cad.impermeable;
            joint->excludeFromSubLatticeCreation = cad.excludeFromSubLatticeCreation;
            joint->usesGlobalCoordinate = global;
            faces = &joint->faces;
        } else {
            appendResult(QStringLiteral("\n\tLayer was skipped."));
            continue;
        }
        if (layer != nullptr) {
            for (voduzavavedur::DXFQuad& q : layer->quads) {
                for (kavoro::DVect* p : {&q.p1, &q.p2, &q.p3, &q.p4}) place(*p);
                faces->addFace(q.p1, q.p2, q.p3);
                faces->addFace(q.p3, q.p4, q.p1);
            }
            for (voduzavavedur::DXFTriangle& t : layer->triangles) {
                for (kavoro::DVect* p : {&t.p1, &t.p2, &t.p3}) place(*p);
                faces->addFace(t.p1, t.p2, t.p3);
            }
            for (const auto& line : layer->lines)
                if (!line.isEmpty()) appendResult(QStringLiteral("\n\tNo support for polylines"));
        }
        if (faces->count() == 0) {
            appendResult(QStringLiteral("\n\tLayer '%1' does not have a valid surfaces.").arg(cad.name));
            continue;
        }
        if (seam) {
            appendResult(QStringLiteral("\n\tAdded seam (%1) with %2 faces.")
                             .arg(QString::fromStdString(seam->getMaterial()))
                             .arg(faces->count()));
            model_->seams.push_back(seam.release());
        } else {
            appendResult(QStringLiteral("\n\tAdded joint with %1 faces.").arg(faces->count()));
            model_->jointSets.push_back(joint.release());
        }
    }
    emit modelChanged();
    QCoreApplication::processEvents();
    appendResult(QStringLiteral("\n\t****Task completed****"));
    ui_->readBt->setEnabled(true);
}

void ImportDXFItemsDlg::on_cancelBt_clicked() { reject(); }
