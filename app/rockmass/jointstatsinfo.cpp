/*
 * Asks for one joint's strength, either through a named joint condition or through typed values.
 * The slot of the description list switches the strength fields and derives the friction angle,
 * and OK copies the widgets into the public members. setJoint fills those members directly, so
 * they hold its values until OK is pressed.
 */
#include "jointstatsinfo.h"

#include "ui_jointstatsinfo.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <cmath>

namespace {

const QString userDefined = QStringLiteral("User Defined");

} // namespace

JointStatsInfo::JointStatsInfo(voduzavavedur::ModelData* model, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::JointStatsInfoClass>()) {
    ui_->setupUi(this);
    ui_->noticeEdtBox->setEnabled(false);
    {
        // Adding the first entry to an empty list already changes its index, so signals stay
        // blocked while filling; the slot is then called once by hand, with the complete list in
        // place.
        const QSignalBlocker quiet(ui_->descriptionCb);
        for (const std::string& condition : model->jointConditions)
            ui_->descriptionCb->addItem(QString::fromStdString(condition));
        ui_->descriptionCb->addItem(userDefined);
        ui_->descriptionCb->setCurrentIndex(0);
    }
    on_descriptionCb_currentIndexChanged(0);
}

JointStatsInfo::~JointStatsInfo() = default;

void JointStatsInfo::setJoint(const int& number, const QString& text, const double& tensile, const double& angle,
                              const double& cohesionValue, const double& dilation, const double& slip) {
    setWindowTitle(QStringLiteral("JointStats Data - Joint Number %1").arg(number));
    jointNumber = number;
    description = text;
    tensileStrength = tensile;
    friction = angle;
    cohesion = cohesionValue;
    dilationAngle = dilation;
    zeroDilationSlip = slip;
}

void JointStatsInfo::on_descriptionCb_currentIndexChanged(int) {
    const QString text = ui_->descriptionCb->currentText();
    const bool typed = text == userDefined;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->tensileStrengthDsb, ui_->frictionDsb, ui_->cohesionDsb})
        w->setEnabled(typed);
    if (typed) return;
    // A joint condition names its friction coefficient in parentheses: "Medium (0.50)".
    const int open = text.indexOf(QLatin1Char('('));
    QString factor;
    if (open >= 0) {
        // For "Medium (0.50)" the parentheses are at 7 and 12, so four characters from 8 give
        // 0.50, and atan(0.5) is about 26.57 degrees. Without a closing parenthesis the rest of
        // the text is tried; text that is no number counts as 0.
        const int close = text.indexOf(QLatin1Char(')'), open + 1);
        factor = close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
    }
    bool ok = false;
    double coefficient = factor.toDouble(&ok);
    if (!ok) coefficient = 0.0;
    ui_->frictionDsb->setValue(std::atan(coefficient) * 180.0 / 3.1416);
}

void JointStatsInfo::on_okBt_clicked() {
    description = ui_->descriptionCb->currentText();
    tensileStrength = ui_->tensileStrengthDsb->value();
    friction = ui_->frictionDsb->value();
    cohesion = ui_->cohesionDsb->value();
    // Only typed values are refused for zero friction; the dialog then stays open, because accept
    // is not reached.
    if (description == userDefined && friction == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid entry"),
                          QStringLiteral("Please enter a value greater that ZERO for 'Friction' "));
        return;
    }
    dilationAngle = ui_->dilationAngleDsb->value();
    zeroDilationSlip = ui_->zeroDilationSlipDsb->value();
    applyToNextJoints = ui_->getJointInfoChkBox->isChecked();
    accept();
}
