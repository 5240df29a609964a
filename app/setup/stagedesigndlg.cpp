/*
 * Fills a form from one stage design and, on OK, checks the entries and writes them back into the
 * same record. The constructor copies the record into the widgets, sets which boxes can be edited
 * and works out the dip direction of the smallest principal stress, which the OK handler stores
 * when that choice is made. The toggle slots repeat the enabling rules while the user works. The
 * record stays as it was until every check has passed, so Cancel has nothing to undo. With the
 * stress magnitudes all zero, the choice that depends on them is refused.
 */
#include "stagedesigndlg.h"

#include "ui_stagedesigndlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

// Keeps the pointers to the map and the record without copying either, so both must outlive the
// dialog. The model is read here only, for the cluster design names and the stresses.
StageDesignDlg::StageDesignDlg(voduzavavedur::ModelData* model, QMap<QString, voduzavavedur::StageDesign>* designs,
                               voduzavavedur::StageDesign* record, bool fieldUnits, bool editMode, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::StageDlgClass>()), designs_(designs), record_(record),
      editMode_(editMode) {
    ui_->setupUi(this);
    ui_->clusterDesignCb->clear();
    for (const auto& [name, design] : model->clusterDesigns) ui_->clusterDesignCb->addItem(QString::fromStdString(name));

    const voduzavavedur::StageDesign& r = *record;
    ui_->nameEdt->setText(QString::fromStdString(r.name));
    // The search is exact and case-sensitive, since names that differ only in case are different
    // designs. A name that the list does not hold gives -1.
    const int design = ui_->clusterDesignCb->findText(QString::fromStdString(r.clusterDesignName),
                                                      Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui_->clusterDesignCb->setCurrentIndex(design >= 0 ? design : (ui_->clusterDesignCb->count() > 1 ? 1 : -1));
    ui_->noOfClustersSb->setValue(r.clusterCount);
    ui_->spacingBetweenClusterDsb->setValue(r.clusterSpacing);
    ui_->installVarResChk->setChecked(r.installVariableResolution);
    ui_->overrideWidthChk->setChecked(r.overrideWidth);
    ui_->resolutionDsb->setValue(r.resolutionDomain.localResolution);
    ui_->lengthDsb->setValue(r.resolutionDomain.length);
    ui_->heightDsb->setValue(r.resolutionDomain.thickness);
    ui_->widthDsb->setValue(r.resolutionDomain.width);
    ui_->dipDirDsb->setValue(r.resolutionDomain.dipDirection);
    ui_->dipDirMinStressRb->setChecked(r.resolutionDipDirectionType == voduzavavedur::StageDesign::FromSigma3);
    ui_->dipDirUserInputRb->setChecked(r.resolutionDipDirectionType == voduzavavedur::StageDesign::UserInput);
    ui_->dipDirClustAvegRb->setChecked(r.resolutionDipDirectionType == voduzavavedur::StageDesign::Calculated);
    ui_->createResLayersChk->setChecked(r.createResolutionLayers);
    ui_->resolutionFactorDsb->setValue(r.layerResolutionFactor);
    ui_->numberOfResLayersSb->setValue(r.resolutionLayerCount);
    ui_->firstLayerDimensionDsb->setValue(r.firstLayerDimension);
    ui_->dimensionFactorDsb->setValue(r.layerDimensionFactor);

    if (fieldUnits) {
        ui_->spacingBetweenClusterLbl->setText(QStringLiteral("Spacing between clusters (ft)"));
        // Resolutions are held in feet with field units, as the lattice builder reads them.
        ui_->resolutionLbl->setText(QStringLiteral("Resolution (ft)"));
        ui_->heightLb->setText(QStringLiteral("Height (ft)"));
        ui_->lengthLb->setText(QStringLiteral("Length (ft)"));
        ui_->overrideWidthChk->setText(QStringLiteral("Override calculated width (ft)"));
        ui_->firstLayerDimensionLbl->setText(QStringLiteral("First layer thickness (ft)"));
    }

    // A check box emits toggled only when its state changes, so filling the form may call no slot
    // at all. The enabled states are therefore set here once by hand, from the record.
    on_installVarResChk_toggled(r.installVariableResolution);
    // A width to override stays editable whether the domain is installed or not.
    ui_->widthDsb->setEnabled(r.overrideWidth);
    // Must follow the slot call above, which enables this box by the domain switch alone. For a
    // record with UserInput the box is open, for FromSigma3 or Calculated it is locked.
    ui_->dipDirDsb->setEnabled(r.resolutionDipDirectionType == voduzavavedur::StageDesign::UserInput);
    for (QWidget* w : {static_cast<QWidget*>(ui_->resolutionFactorDsb), static_cast<QWidget*>(ui_->numberOfResLayersSb),
                       static_cast<QWidget*>(ui_->firstLayerDimensionDsb)})
        w->setEnabled(r.createResolutionLayers);
    // The factor scales from one layer to the next, so it has a use only from two layers on. The
    // value is read from the spin box, which holds the count after its own range was applied.
    ui_->dimensionFactorDsb->setEnabled(ui_->numberOfResLayersSb->value() > 1);

    // The dip direction of the smallest principal stress; ties go to the lowest-numbered one.
    const kavoro::DVect* sigmas[] = {&model->sigma1, &model->sigma2, &model->sigma3};
    // Element 0 of a stress vector is compared as its magnitude and element 1 is taken as its dip
    // direction. Three zero magnitudes count as a stress that was not entered.
    stressNotSet_ = model->sigma1[0] == 0.0 && model->sigma2[0] == 0.0 && model->sigma3[0] == 0.0;
    int smallest = 0;
    // The strict comparison leaves the earlier index in place on a tie. With magnitudes 30, 20 and
    // 20 the index goes to 1 and stays there, so the dip direction of sigma2 is used.
    for (int i = 1; i < 3; ++i)
        if ((*sigmas[i])[0] < (*sigmas[smallest])[0]) smallest = i;
    minimumStressDipDirection_ = (*sigmas[smallest])[1];
    ui_->sigma3DipDirectionEdt->setText(stressNotSet_ ? QStringLiteral("Stress not initialized")
                                                      : QStringLiteral("%1").arg(minimumStressDipDirection_, 0, 'f', 5));
}

// Defined here because the unique_ptr needs the complete form class to delete it, and the header
// only declares that class.
StageDesignDlg::~StageDesignDlg() = default;

void StageDesignDlg::on_cancelBt_clicked() { reject(); }

// Runs the checks in the order stress, name, duplicate, and returns at the first one that fails
// with the dialog still open and the record untouched.
void StageDesignDlg::on_okBt_clicked() {
    // Shows the message and puts the focus on the widget to correct. Setting the result does not
    // close the dialog, and a later accept replaces it.
    auto refuse = [this](QWidget* focus, const QString& text, bool markRejected) {
        if (markRejected) setResult(QDialog::Rejected);
        didodave::warning(this, QStringLiteral("Invalid Entry"), text);
        focus->setFocus();
    };
    // Without this check the direction of an all-zero stress would be stored as if it had been
    // entered.
    if (stressNotSet_ && ui_->dipDirMinStressRb->isChecked()) {
        refuse(ui_->dipDirMinStressRb,
               QStringLiteral("You selected '%1' but it seems that the stress tensor was not set on tab "
                              "'MainRock/Stress'.\nPlease populate the stress tensor before making this selection.")
                   .arg(ui_->dipDirMinStressRb->text()),
               true);
        return;
    }
    const QString name = ui_->nameEdt->text();
    if (name.isEmpty()) {
        refuse(ui_->nameEdt, QStringLiteral("You must enter a Stage name"), false);
        return;
    }
    if (editMode_) {
        for (auto i = designs_->begin(); i != designs_->end(); ++i) {
            // In edit mode the record lies inside the map, so its address tells it from the
            // others. Without the skip, saving a design under its unchanged name would be refused
            // as a duplicate of itself.
            if (&i.value() == record_) continue;
            if (QString::fromStdString(i.value().name).compare(name, Qt::CaseInsensitive) == 0) {
                refuse(ui_->nameEdt,
                       QStringLiteral("There is another Stage with the same name in the database.\n"
                                      "Please enter a different name or quit."),
                       true);
                return;
            }
        }
    } else if (designs_->contains(name)) {
        // A new record is not in the map yet, so a key equal to its name belongs to another
        // design.
        refuse(ui_->nameEdt,
               QStringLiteral("Unable to add entry. There is another Stage with the same name in the database.\n"
                              "Please enter a different name or quit."),
               true);
        return;
    }
    // All checks are behind us, so the record is written in one go and cannot end up half changed
    // by a refusal.
    voduzavavedur::StageDesign& r = *record_;
    r.name = name.toStdString();
    r.clusterCount = ui_->noOfClustersSb->value();
    // With no entry selected the design is stored without a cluster design name.
    r.clusterDesignName = ui_->clusterDesignCb->currentIndex() >= 0 ? ui_->clusterDesignCb->currentText().toStdString()
                                                                    : std::string();
    r.clusterSpacing = ui_->spacingBetweenClusterDsb->value();
    r.installVariableResolution = ui_->installVarResChk->isChecked();
    r.overrideWidth = ui_->overrideWidthChk->isChecked();
    r.resolutionDomain.localResolution = ui_->resolutionDsb->value();
    r.resolutionDomain.length = ui_->lengthDsb->value();
    r.resolutionDomain.thickness = ui_->heightDsb->value();
    r.resolutionDomain.width = ui_->widthDsb->value();
    r.resolutionDomain.dipDirection = ui_->dipDirDsb->value();
    // The value of the box was stored just above and is replaced here for the minimum stress
    // choice, so this must come after it. The other two choices keep the number from the box.
    if (ui_->dipDirMinStressRb->isChecked()) {
        r.resolutionDipDirectionType = voduzavavedur::StageDesign::FromSigma3;
        r.resolutionDomain.dipDirection = minimumStressDipDirection_;
    } else if (ui_->dipDirUserInputRb->isChecked()) {
        r.resolutionDipDirectionType = voduzavavedur::StageDesign::UserInput;
    } else if (ui_->dipDirClustAvegRb->isChecked()) {
        r.resolutionDipDirectionType = voduzavavedur::StageDesign::Calculated;
    }
    r.createResolutionLayers = ui_->createResLayersChk->isChecked();
    r.layerResolutionFactor = ui_->resolutionFactorDsb->value();
    r.resolutionLayerCount = ui_->numberOfResLayersSb->value();
    r.firstLayerDimension = ui_->firstLayerDimensionDsb->value();
    r.layerDimensionFactor = ui_->dimensionFactorDsb->value();
    accept();
}

// The width box needs both switches: turning the domain on with the override unchecked opens the
// other boxes and leaves the width locked.
void StageDesignDlg::on_installVarResChk_toggled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->resolutionDsb, ui_->lengthDsb, ui_->heightDsb, ui_->dipDirDsb,
                                                      ui_->nestGb, ui_->overrideWidthChk})
        w->setEnabled(on);
    ui_->widthDsb->setEnabled(on && ui_->overrideWidthChk->isChecked());
}

void StageDesignDlg::on_overrideWidthChk_toggled(bool on) { ui_->widthDsb->setEnabled(on); }
void StageDesignDlg::on_dipDirUserInputRb_toggled(bool on) { ui_->dipDirDsb->setEnabled(on); }
void StageDesignDlg::on_numberOfResLayersSb_valueChanged(int layers) { ui_->dimensionFactorDsb->setEnabled(layers > 1); }

void StageDesignDlg::on_createResLayersChk_toggled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->resolutionFactorDsb, ui_->numberOfResLayersSb,
                                                      ui_->firstLayerDimensionDsb, ui_->dimensionFactorDsb})
        w->setEnabled(on);
}
