/*
 * Edits one cluster design directly in the object the caller passes in, with no working copy. The
 * constructor fills the form through loadRecord while signals are blocked, then calls the toggle
 * slots itself so that enabled fields match the loaded values. OK checks the name and the
 * perforation factor, and storeRecord then copies the form back into the same object; Cancel
 * leaves it untouched. The model supplies the joint conditions for the list and the existing
 * designs for the name check. Both pointers are borrowed and must stay valid while the dialog
 * lives.
 */
#include "clusterdesigndlg.h"

#include "ui_clusterdesigndlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QDoubleValidator>

namespace {
// Doubles as list entry and stored value: storeRecord saves the chosen text as the joint
// description, and enableStrength compares against it. Changing the wording would leave designs
// saved with the old text unmatched in the list.
const QString userDefined = QStringLiteral("User Defined");
}

ClusterDesignDlg::ClusterDesignDlg(voduzavavedur::ModelData* model, bool editMode,
                                   voduzavavedur::ClusterDesign* design, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ClusterDesignDlgClass>()), model_(model), editMode_(editMode),
      design_(design) {
    ui_->setupUi(this);
    ui_->perforationFactorEdt->setText(QStringLiteral("0.807249"));
    ui_->perforationFactorEdt->setEnabled(false);
    // The line edit is the parent and deletes the validator, so the dialog keeps a plain pointer
    // for the check in on_okBt_clicked.
    perforationFactorValidator_ = new QDoubleValidator(-1e21, 1e21, 6, ui_->perforationFactorEdt);
    perforationFactorValidator_->setNotation(QDoubleValidator::ScientificNotation);
    ui_->perforationFactorEdt->setValidator(perforationFactorValidator_);
    {
        // The first addItem on an empty combo box makes that entry current and emits
        // currentIndexChanged. Blocking it keeps enableStrength from running before the record is
        // loaded.
        const QSignalBlocker quiet(ui_->descriptionCb);
        for (const std::string& condition : model->jointConditions)
            ui_->descriptionCb->addItem(QString::fromStdString(condition));
        ui_->descriptionCb->addItem(userDefined);
    }
    loadRecord();

    // Units change captions only; the numbers are shown and stored unconverted. In field units the
    // perforation diameter and the aperture are in inches while the other lengths are in feet;
    // otherwise both are in metres.
    const QString length = fieldUnits ? QStringLiteral("ft") : QStringLiteral("m");
    const QString stress = fieldUnits ? QStringLiteral("psi") : QStringLiteral("MPa");
    const QString small = fieldUnits ? QStringLiteral("in") : QStringLiteral("m");
    ui_->cylLengthLbl->setText(QStringLiteral("Cylinder length (%1)").arg(length));
    ui_->perforationDiamterLbl->setText(QStringLiteral("Perforation Diameter (%1)").arg(small));
    ui_->radiusLbl->setText(QStringLiteral("Radius (%1)").arg(length));
    ui_->tensileStrengthLbl->setText(QStringLiteral("Tensile strength (%1)").arg(stress));
    ui_->cohesionLbl->setText(QStringLiteral("Cohesion (%1)").arg(stress));
    ui_->apertureLbl->setText(QStringLiteral("Aperture (%1)").arg(small));

    // loadRecord changed these boxes with their signals blocked, so the slots have not run yet.
    // They are called here by hand to bring the dependent fields into line with the record.
    on_cylindricalRb_toggled(design->cluster.shape == 1);
    on_pressureLossCalculationChk_toggled(design->cluster.pressureLossActive);
    on_installJointChk_toggled(design->installJoint);
    enableStrength();
}

// Defaulted here rather than in the header because unique_ptr needs the complete Ui class to
// delete it.
ClusterDesignDlg::~ClusterDesignDlg() = default;

void ClusterDesignDlg::loadRecord() {
    const voduzavavedur::ClusterDesign& d = *design_;
    const QSignalBlocker quietShape(ui_->cylindricalRb);
    const QSignalBlocker quietLoss(ui_->pressureLossCalculationChk);
    const QSignalBlocker quietJoint(ui_->installJointChk);
    const QSignalBlocker quietDescription(ui_->descriptionCb);
    ui_->clusterDesignNameEdt->setText(QString::fromStdString(d.name));
    // A shape other than 0 or 1 checks neither button.
    ui_->sphericalRb->setAutoExclusive(false);
    ui_->cylindricalRb->setAutoExclusive(false);
    // Qt refuses to uncheck the checked button of an auto-exclusive group. With exclusivity on, a
    // shape of 2 would leave a button checked by the form still checked; it is switched back on
    // once both states are set.
    ui_->sphericalRb->setChecked(d.cluster.shape == 0);
    ui_->cylindricalRb->setChecked(d.cluster.shape == 1);
    ui_->sphericalRb->setAutoExclusive(true);
    ui_->cylindricalRb->setAutoExclusive(true);
    ui_->cylLengthDsb->setValue(d.cluster.cylinderLength);
    ui_->radiusDsb->setValue(d.cluster.radius);
    ui_->numberOfPerforationsSb->setValue(d.cluster.perforationCount);
    ui_->pressureLossCalculationChk->setChecked(d.cluster.pressureLossActive);
    ui_->perforationDiamterDsb->setValue(d.cluster.perforationDiameter);
    // Six significant digits are shown, so 0.80724912 appears as 0.807249. storeRecord reads this
    // text back, which makes the shortened number the one that is saved.
    ui_->perforationFactorEdt->setText(QString::number(d.cluster.perforationFactor, 'g', 6));
    ui_->dischargeCoefficientDsb->setValue(d.cluster.dischargeCoefficient);
    ui_->installJointChk->setChecked(d.installJoint);
    ui_->jointRadiusFactorDsb->setValue(d.jointRadiusFactor);
    ui_->installClusterPressureHistoryChk->setChecked(d.installPressureHistory);
    ui_->installClusterPressureDropHistoryChk->setChecked(d.installPressureDropHistory);
    ui_->installFlowRateHistoryChk->setChecked(d.installFlowRateHistory);
    ui_->installClusterFracrureAreaChk->setChecked(d.installFractureAreaHistory);
    ui_->installVolumeHistoryChk->setChecked(d.installVolumeHistory);
    // The match is exact and case-sensitive. A description missing from the list gives index -1,
    // which leaves no entry selected, and enableStrength then keeps the strength fields disabled.
    ui_->descriptionCb->setCurrentIndex(ui_->descriptionCb->findText(
        QString::fromStdString(d.joint.description), Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui_->tensileStrengthDsb->setValue(d.joint.tensileStrength);
    ui_->frictionDsb->setValue(d.joint.friction);
    ui_->cohesionDsb->setValue(d.joint.cohesion);
    ui_->apertureDsb->setValue(d.joint.getAperture().val());
}

void ClusterDesignDlg::storeRecord() {
    voduzavavedur::ClusterDesign& d = *design_;
    d.name = ui_->clusterDesignNameEdt->text().toStdString();
    d.cluster.shape = ui_->sphericalRb->isChecked() ? 0 : 1;
    d.cluster.cylinderLength = ui_->cylLengthDsb->value();
    d.cluster.radius = ui_->radiusDsb->value();
    d.cluster.pressureLossActive = ui_->pressureLossCalculationChk->isChecked();
    d.cluster.perforationCount = ui_->numberOfPerforationsSb->value();
    d.cluster.perforationDiameter = ui_->perforationDiamterDsb->value();
    d.cluster.perforationFactor = ui_->perforationFactorEdt->text().toDouble();
    d.cluster.dischargeCoefficient = ui_->dischargeCoefficientDsb->value();
    d.installJoint = ui_->installJointChk->isChecked();
    d.jointRadiusFactor = ui_->jointRadiusFactorDsb->value();
    d.installPressureHistory = ui_->installClusterPressureHistoryChk->isChecked();
    d.installPressureDropHistory = ui_->installClusterPressureDropHistoryChk->isChecked();
    d.installFlowRateHistory = ui_->installFlowRateHistoryChk->isChecked();
    d.installFractureAreaHistory = ui_->installClusterFracrureAreaChk->isChecked();
    d.installVolumeHistory = ui_->installVolumeHistoryChk->isChecked();
    d.joint.description = ui_->descriptionCb->currentText().toStdString();
    d.joint.tensileStrength = ui_->tensileStrengthDsb->value();
    d.joint.friction = ui_->frictionDsb->value();
    d.joint.cohesion = ui_->cohesionDsb->value();
    // The form holds a single number for the aperture, the one loadRecord took from val(), so a
    // new Distribution is built around it instead of adjusting the old one.
    d.joint.aperture = voduzavavedur::Distribution(ui_->apertureDsb->value(), 0.0, QString());
}

void ClusterDesignDlg::on_cancelBt_clicked() { reject(); }

// The checks run in order: empty name, name already taken, perforation factor. The first failure
// warns, puts the focus on the field concerned and returns with the dialog open and the design
// unchanged.
void ClusterDesignDlg::on_okBt_clicked() {
    const QString name = ui_->clusterDesignNameEdt->text();
    auto refuse = [this](QWidget* parent, QWidget* focus, const QString& text) {
        didodave::warning(parent, QStringLiteral("Invalid Entry"), text);
        focus->setFocus();
    };
    if (name.isEmpty()) {
        refuse(this, ui_->clusterDesignNameEdt, QStringLiteral("You must enter a cluster design name"));
        return;
    }
    if (editMode_) {
        for (const auto& [key, design] : model_->clusterDesigns) {
            // The design being edited is itself in the map and is recognised by its address, so
            // design_ must point at the stored element. Without this skip, pressing OK with the
            // name unchanged would report a clash with itself. Among the others case is ignored:
            // "Stage A" clashes with "stage a".
            if (&design == design_) continue;
            if (QString::fromStdString(key).compare(name, Qt::CaseInsensitive) == 0) {
                refuse(this, ui_->clusterDesignNameEdt,
                       QStringLiteral("There is another cluster design with the same name in the database.\n"
                                      "Please enter a different name or quit."));
                return;
            }
        }
    } else if (model_->clusterDesigns.count(name.toStdString()) != 0) {
        refuse(this, ui_->clusterDesignNameEdt,
               QStringLiteral("Unable to add entry. There is another cluster design with the same name in the "
                              "database.\nPlease enter a different name or quit."));
        return;
    }
    // validate takes its text and cursor position by non-const reference, hence the local copies.
    // Empty or half-typed text such as "1e" is rated Intermediate, not Acceptable, and is refused
    // too. The message prints the limits as -1e+21 and 1e+21.
    QString factor = ui_->perforationFactorEdt->text();
    int position = 0;
    if (perforationFactorValidator_->validate(factor, position) != QValidator::Acceptable) {
        refuse(ui_->perforationFactorEdt, ui_->perforationFactorEdt,
               QStringLiteral("Value for %1 may be in wrong format or outside the range %2 to %3")
                   .arg(QStringLiteral("'Perforation Factor'"))
                   .arg(perforationFactorValidator_->bottom(), 0, 'g', 6)
                   .arg(perforationFactorValidator_->top(), 0, 'g', 6));
        return;
    }
    // The record is written before accept, so the caller finds the new values in it as soon as the
    // dialog reports acceptance.
    storeRecord();
    accept();
}

void ClusterDesignDlg::on_cylindricalRb_toggled(bool checked) {
    ui_->cylLengthLbl->setEnabled(checked);
    ui_->cylLengthDsb->setEnabled(checked);
}

void ClusterDesignDlg::on_pressureLossCalculationChk_toggled(bool checked) {
    ui_->perforationDiamterDsb->setEnabled(checked);
    ui_->dischargeCoefficientDsb->setEnabled(checked);
    ui_->perforationFactorEdt->setEnabled(checked);
}

void ClusterDesignDlg::on_descriptionCb_currentIndexChanged(int) { enableStrength(); }

void ClusterDesignDlg::enableStrength() {
    // Tensile strength, friction and cohesion can be typed in only for the user's own material;
    // with a listed joint condition selected they are locked.
    const bool own = ui_->descriptionCb->currentText() == userDefined;
    ui_->tensileStrengthDsb->setEnabled(own);
    ui_->frictionDsb->setEnabled(own);
    ui_->cohesionDsb->setEnabled(own);
}

void ClusterDesignDlg::on_installJointChk_toggled(bool checked) {
    // The casts give the braced list one element type; the different widget classes would not
    // deduce to a common one.
    for (QWidget* w : {static_cast<QWidget*>(ui_->descriptionCb), static_cast<QWidget*>(ui_->tensileStrengthDsb),
                       static_cast<QWidget*>(ui_->frictionDsb), static_cast<QWidget*>(ui_->cohesionDsb),
                       static_cast<QWidget*>(ui_->apertureDsb), static_cast<QWidget*>(ui_->jointRadiusFactorDsb)})
        w->setEnabled(checked);
}
