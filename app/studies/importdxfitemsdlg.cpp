/*
 * Reads a DXF file through the kernel, lists its layers for the user to assign roles, and turns
 * the assigned layers into seams and joint sets of the model. Control runs from Browse, which
 * enables Read, to Read, which fills layers_ and dxfData_, to OK, which matches the two by layer
 * name and builds the records. The layer table edits layers_ in place between Read and OK, so OK
 * sees the roles as last edited. dxfData_ being null is what tells OK that no successful read has
 * taken place.
 */
#include "importdxfitemsdlg.h"

#include "ui_importdxfitemsdlg.h"

#include "datasetchanges.h"
#include "geometry/dxfdata.h"
#include "geometry/util.h"
#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "ostrel005_64/regularfile.h"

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

// ---- The import ----

ImportDXFItemsDlg::ImportDXFItemsDlg(QWidget* mainWindow, QString* lastPath, voduzavavedur::ModelData* model,
                                     bool fieldUnits)
    : QDialog(mainWindow), ui_(std::make_unique<Ui::ImportDxfItemDlgClass>()), lastPath_(lastPath), model_(model),
      fieldUnits_(fieldUnits) {
    // The on_..._clicked slots are connected here by matching their names to the form's widgets,
    // so renaming either side silently breaks a button. The table view used below also exists only
    // from this call on.
    ui_->setupUi(this);
    // The table has two owners, the dialog as QObject parent and layerTable_. The member is
    // destroyed first and takes itself off the parent's child list, so it is deleted once. It
    // points at layers_, which is declared before it and so outlives it.
    layerTable_ = std::make_unique<ImportDXFGuiItem>(model_, this, &layers_, fieldUnits_);
    connect(ui_->cadLayerTableView, &QAbstractItemView::doubleClicked, layerTable_.get(), &ImportDXFGuiItem::editRow);
    layerTable_->setView(ui_->cadLayerTableView);
    ui_->cadLayerTableView->horizontalHeader()->setStretchLastSection(true);
    ui_->readBt->setEnabled(false);
}

ImportDXFItemsDlg::~ImportDXFItemsDlg() = default;

// No line break is added here, so each caller starts its text with one of its own.
void ImportDXFItemsDlg::appendResult(const QString& text) {
    ui_->resultsTxt->setPlainText(ui_->resultsTxt->toPlainText() + text);
}

// The stored folder replaces the caller's remembered one before the file dialog opens. Cancelling
// gives an empty name and leaves the file field and the Read button as they were.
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

// Every layer starts as None with the given seam material. Pressing OK without editing the table
// therefore skips all layers and adds nothing to the model.
void ImportDXFItemsDlg::buildLayerList(const DXFData& dxf, const QString& seamMaterial) {
    layers_.layers.clear();
    layers_.fileName = dxf.fileName;
    for (const DXFLayer* layer : dxf.layers) {
        CADLayer cad(layer->name, seamMaterial, 0, 0, 0);
        cad.type = CADLayer::LayerNone;
        layers_.layers.append(cad);
    }
}

void ImportDXFItemsDlg::on_readBt_clicked() {
    const QString path = ui_->filenameEdt->text();
    if (path.isEmpty()) {
        didodave::warning(this, QStringLiteral("Error"), QStringLiteral("Field 'File Name' must be populated."));
        ui_->filenameEdt->setFocus();
        return;
    }
    // The file is opened once just to report an unusable path early, and closed again before the
    // kernel reads it by name.
    QFile probe(path);
    if (!kavoro::openRegularFile(probe, QIODevice::ReadOnly | QIODevice::Text)) {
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
        // With dxfData_ null and the list empty, OK refuses until another read succeeds.
        dxfData_ = nullptr;
        layers_ = CadLayerList();
        layerTable_->refresh();
        return;
    }
    dxfData_ = dxf;
    buildLayerList(*dxfData_, QString::fromStdString(model_->material));
    layerTable_->refresh();
    // Read stays off until another file is chosen or an import has finished.
    ui_->readBt->setEnabled(false);
}

void ImportDXFItemsDlg::on_okBt_clicked() {
    if (dxfData_ == nullptr) {
        didodave::warning(this, QStringLiteral("Error"),
                          QStringLiteral("You must read the file first and assign joints and seams properties."));
        ui_->readBt->setFocus();
        return;
    }
    // Degrees to radians: 90 becomes about 1.5708. Sine and cosine are taken once and serve all
    // corners.
    const double angle = ui_->rotateDipDirectionDsb->value() * 0.017453292519943295;
    const double sine = std::sin(angle);
    const double cosine = std::cos(angle);
    const kavoro::DVect shift(ui_->refEastDsb->value(), ui_->refNorthDsb->value(), ui_->refUpDsb->value());
    const bool global = ui_->jointGlobalCordinateCkb->isChecked();
    // Clockwise about the vertical, then shifted.  The file's faces keep their own corners, so
    // that a second Import of the same layers builds the same records again instead of turning
    // and shifting them twice.
    const auto place = [&](kavoro::DVect p) {
        // The turn must come before the shift, or the shift would be turned as well. In this order
        // a corner at the origin lands exactly on shift, whatever the angle.
        voduzavavedur::Util::rotateZ(sine, cosine, p, true);
        return p + shift;
    };
    // Both sides of the lookup are upper-cased, so "Fault" finds "FAULT". Of layers whose names
    // differ only in case, the later one is kept.
    QMap<QString, DXFLayer*> byName;
    for (DXFLayer* layer : dxfData_->layers) byName[layer->name.toUpper()] = layer;

    for (const CADLayer& cad : std::as_const(layers_.layers)) {
        appendResult(QStringLiteral("\nProcessing layer '%1'").arg(cad.name));
        DXFLayer* layer = byName.value(cad.name.toUpper(), nullptr);
        std::unique_ptr<voduzavavedur::SeamDXF> seam;
        std::unique_ptr<voduzavavedur::JointSetDXF> joint;
        // Borrowed pointer to the surface inside the seam or joint set built below, which lets one
        // loop fill either kind. It is valid only as long as that record lives.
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
            // The turn and the shift are recorded on the joint set too, beside faces that already
            // carry them.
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
            for (const voduzavavedur::DXFQuad& q : layer->quads) {
                // A quad is split along its p1-p3 diagonal into p1-p2-p3 and p3-p4-p1, which keeps
                // the corner order in both halves. Three quads and two triangles thus hand over
                // eight faces.
                const kavoro::DVect p1 = place(q.p1), p2 = place(q.p2), p3 = place(q.p3), p4 = place(q.p4);
                faces->addFace(p1, p2, p3);
                faces->addFace(p3, p4, p1);
            }
            for (const voduzavavedur::DXFTriangle& t : layer->triangles)
                faces->addFace(place(t.p1), place(t.p2), place(t.p3));
            for (const auto& line : layer->lines)
                if (!line.isEmpty()) appendResult(QStringLiteral("\n\tNo support for polylines"));
        }
        // This also catches a listed layer with no match in the file data. The unfinished record
        // is freed by its unique_ptr, so the model never gets a seam or joint set without faces.
        if (faces->count() == 0) {
            appendResult(QStringLiteral("\n\tLayer '%1' does not have a valid surfaces.").arg(cad.name));
            continue;
        }
        if (seam) {
            // The message is written before the release below, since seam is null afterwards and
            // its material could no longer be read.
            appendResult(QStringLiteral("\n\tAdded seam (%1) with %2 faces.")
                             .arg(QString::fromStdString(seam->getMaterial()))
                             .arg(faces->count()));
            // Ownership passes to the model here.
            model_->seams.push_back(seam.release());
        } else {
            appendResult(QStringLiteral("\n\tAdded joint with %1 faces.").arg(faces->count()));
            model_->jointSets.push_back(joint.release());
        }
    }
    // The appended records belong to the dataset now: it must be saved before it is left.
    DatasetChanges::markChanged();
    // Sent once after the whole loop, so listeners see all the new records together.
    emit modelChanged();
    QCoreApplication::processEvents();
    appendResult(QStringLiteral("\n\t****Task completed****"));
    // dxfData_ and the layer list are kept, so pressing OK again appends a further set of records.
    ui_->readBt->setEnabled(true);
}

void ImportDXFItemsDlg::on_cancelBt_clicked() { reject(); }
