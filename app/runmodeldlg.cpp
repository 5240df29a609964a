#include "runmodeldlg.h"

#include "dialogs/runtimefield.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

double RunModelDlg::time_ = 100.0;
bool RunModelDlg::datasetKnown_ = false;
QString RunModelDlg::timeDataset_;
bool RunModelDlg::mechActive_ = true;
bool RunModelDlg::fluidActive_ = true;
bool RunModelDlg::elastic_ = false;
bool RunModelDlg::simplifiedActive_ = false;
bool RunModelDlg::simplifiedPresGrad_ = false;
bool RunModelDlg::thermalActive_ = false;

void RunModelDlg::resetRemembered() {
    time_ = 100.0;
    datasetKnown_ = false;
    timeDataset_.clear();
    resetSwitches();
}

void RunModelDlg::resetSwitches() {
    mechActive_ = true;
    fluidActive_ = true;
    elastic_ = false;
    simplifiedActive_ = false;
    simplifiedPresGrad_ = false;
    thermalActive_ = false;
}

namespace {
QString g6(double v) { return QString::number(v, 'g', 6); }
// The shortest run the time field holds: its last decimal.
constexpr double kShortestRun = 1e-12;
const char* const kRefusedTitle = "Error - Unable to run simulation";
} // namespace

double RunModelDlg::pumpingEnd(const voduzavavedur::ModelData& model) {
    double end = 0.0;
    for (const voduzavavedur::ZvBorehole& borehole : model.boreholes)
        for (const voduzavavedur::InjectionRate& row : borehole.injectionRates) end = std::max(end, row.finishTime);
    return end;
}

void RunModelDlg::proposeFor(const QString& datasetPath, const voduzavavedur::ModelData& model, double elapsed) {
    const bool known = datasetKnown_ && datasetPath == timeDataset_;
    if (known && elapsed <= 0.0) return;
    if (!known) resetSwitches();
    datasetKnown_ = true;
    timeDataset_ = datasetPath;
    const double end = pumpingEnd(model);
    const double left = end - (model.useFieldUnits ? elapsed / 60.0 : elapsed);
    // What is left goes to the schedule's end exactly, not to the digits the field shows; a
    // rest too short for the field to hold counts as the end.  Once the pumping has ended the
    // run proposed is as long as the whole schedule, without injection.
    if (left >= kShortestRun / 2.0) time_ = left;
    else if (end > 0.0) time_ = end;
}

RunModelDlg::RunModelDlg(voduzavavedur::ModelData* model, bool simplifiedAllowed, QWidget* parent, double elapsed)
    : QDialog(parent, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
      elapsed_(elapsed),
      model_(model) {
    setObjectName(QStringLiteral("RunModelDlg"));
    setWindowTitle(QStringLiteral("Fraxo"));
    fieldUnits_ = model->useFieldUnits;
    if (model->thermalActive) thermalActive_ = true;
    if (fluidActive_) fluidActive_ = model->fluidFlowOption;

    auto* layout = new QVBoxLayout(this);

    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(3);
    auto* timeLbl = new QLabel(fieldUnits_ ? QStringLiteral("Simulation Time in minutes: ")
                                           : QStringLiteral("Simulation Time in seconds: "),
                               this);
    timeLbl->setObjectName(QStringLiteral("timeLbl"));
    auto* timeDsb = new RunTimeSpinBox(this);
    timeDsb_ = timeDsb;
    timeDsb->setObjectName(QStringLiteral("timeDsb"));
    timeDsb->setRange(0.0, 99999999999.999);
    // A text that is no time yet becomes the nearest time, 0 for an empty field, rather than
    // the time shown before it: the field never runs a time it does not show.
    timeDsb->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // The run takes the time proposed to the full (what is left of the pumping need not end
    // on the field's sixth digit); a time the user types is taken as the field shows it.
    timeDsb->setValue(time_);
    proposedTime_ = time_;
    proposedText_ = timeDsb->text();
    timeLbl->setBuddy(timeDsb);
    timeRow->addWidget(timeLbl);
    timeRow->addWidget(timeDsb, 1);
    layout->addLayout(timeRow);
    timeMeaningLbl_ = new QLabel(this);
    timeMeaningLbl_->setObjectName(QStringLiteral("timeMeaningLbl"));
    timeMeaningLbl_->setWordWrap(true);
    layout->addWidget(timeMeaningLbl_);

    auto* mechRow = new QHBoxLayout;
    mechChk_ = new QCheckBox(QStringLiteral("&Mechanical active"), this);
    mechChk_->setObjectName(QStringLiteral("mechActiveChk"));
    mechChk_->setChecked(mechActive_);
    elasticChk_ = new QCheckBox(QStringLiteral("&Elastic mode"), this);
    elasticChk_->setObjectName(QStringLiteral("elasticChk"));
    elasticChk_->setChecked(mechActive_ && elastic_ && !fluidActive_ && !thermalActive_);
    elasticChk_->setEnabled(mechActive_ && !fluidActive_ && !thermalActive_);
    mechRow->addWidget(mechChk_);
    mechRow->addWidget(elasticChk_);
    layout->addLayout(mechRow);

    fluidChk_ = new QCheckBox(QStringLiteral("&Fluid active"), this);
    fluidChk_->setObjectName(QStringLiteral("fluidActiveChk"));
    fluidChk_->setChecked(fluidActive_ && model->fluidFlowOption);
    fluidChk_->setEnabled(model->fluidFlowOption);
    layout->addWidget(fluidChk_);

    auto* simplifiedRow = new QHBoxLayout;
    simplifiedRow->addSpacing(20);
    simplifiedGb_ = new QGroupBox(QStringLiteral("Simplified toughness-dominated regime"), this);
    simplifiedGb_->setObjectName(QStringLiteral("simplifiedGb"));
    auto* simplifiedLayout = new QVBoxLayout(simplifiedGb_);
    simplifiedChk_ = new QCheckBox(QStringLiteral("&Active"), simplifiedGb_);
    simplifiedChk_->setObjectName(QStringLiteral("simplifiedActiveChk"));
    simplifiedChk_->setChecked(fluidActive_ && simplifiedActive_ && model->fluidFlowOption);
    presGradChk_ = new QCheckBox(QStringLiteral("&Approximate pressure gradient"), simplifiedGb_);
    presGradChk_->setObjectName(QStringLiteral("presGradChk"));
    presGradChk_->setChecked(fluidActive_ && simplifiedPresGrad_ && model->fluidFlowOption &&
                             simplifiedChk_->isChecked());
    simplifiedChk_->setEnabled(fluidChk_->isChecked());
    presGradChk_->setEnabled(fluidChk_->isChecked());
    simplifiedLayout->addWidget(simplifiedChk_);
    simplifiedLayout->addWidget(presGradChk_);
    simplifiedRow->addWidget(simplifiedGb_);
    layout->addLayout(simplifiedRow);

    thermalChk_ = new QCheckBox(QStringLiteral("&Thermal active"), this);
    thermalChk_->setObjectName(QStringLiteral("thermalActiveChk"));
    thermalChk_->setChecked(thermalActive_ && model->thermalActive);
    thermalChk_->setEnabled(model->thermalActive);
    layout->addWidget(thermalChk_);

    // The summary: lengths in the model's unit system.
    const bool feet = model->useFieldUnits;
    QStringList summary;
    summary << QStringLiteral("Model resolution is %1 %2").arg(g6(model->modelResolution), feet ? "ft" : "cm");
    const double ratio = model->modelResolution > 1e-7
                             ? (feet ? model->gridEdge / model->modelResolution
                                     : model->gridEdge / (model->modelResolution / 100.0))
                             : 0.0;
    summary << (feet ? QStringLiteral("   Grid edge is %1 ft, %2 times the resolution (Ideal value is 5 times).")
                     : QStringLiteral("   Grid edge is %1 m, %2 times the resolution (Ideal value is 5 times)."))
                   .arg(g6(model->gridEdge), g6(ratio));
    if (model->calibrationMode) summary << QStringLiteral("Calibration is ON");
    summary << (model->spin ? QStringLiteral("Spin computation ON") : QStringLiteral("Spin computation OFF"));
    summary << QStringLiteral("Allow aperture change: %1").arg(model->allowApertureChange ? "YES" : "NO");
    if (model->allowApertureChange) {
        if (model->applyApertureCap == 1)
            summary << QStringLiteral("   Using fixed aperture cap = %1 %2").arg(g6(model->fixedApertureCap), feet ? "ft" : "m");
        else if (model->applyApertureCap == 2)
            summary << QStringLiteral("   Capping aperture with avg. cluster aperture. Factor = %1")
                           .arg(g6(model->clusterAverageCapFactor));
        else
            summary << QStringLiteral("   Not using aperture cap");
        QString effect = QStringLiteral("   Aperture Cap Effect: ");
        if (model->apertureCapEffect == 0) effect += QStringLiteral("Limit flow rate");
        else if (model->apertureCapEffect == 1) effect += QStringLiteral("No pressure drop");
        summary << effect;
    }
    for (const QString& line : summary) {
        auto* label = new QLabel(line, this);
        layout->addWidget(label);
    }
    layout->addWidget(new QLabel(QStringLiteral("Are you sure?"), this), 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    okButton_ = buttons->button(QDialogButtonBox::Ok);
    followTimeField();

    connect(buttons, &QDialogButtonBox::accepted, this, &RunModelDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RunModelDlg::reject);
    // The time typed is remembered, also when the dialog is cancelled; 0 too, which builds the
    // model and cycles nothing.
    connect(timeDsb, &QDoubleSpinBox::valueChanged, this, &RunModelDlg::setTime);
    // The line under the field and OK follow every key typed, also while the text is no time
    // (the spin box itself signals only texts that are times); the value changes after its
    // text, and the second connection comes after setTime's.
    if (auto* editor = timeDsb->findChild<QLineEdit*>())
        connect(editor, &QLineEdit::textChanged, this, &RunModelDlg::followTimeField);
    timeDsb->installEventFilter(this);
    connect(timeDsb, &QDoubleSpinBox::valueChanged, this, &RunModelDlg::followTimeField);
    connect(mechChk_, &QCheckBox::toggled, this, &RunModelDlg::setMechActive);
    connect(elasticChk_, &QCheckBox::toggled, this, &RunModelDlg::setElastic);
    connect(fluidChk_, &QCheckBox::toggled, this, &RunModelDlg::setFluidActive);
    connect(thermalChk_, &QCheckBox::toggled, this, &RunModelDlg::setThermalActive);
    simplifiedGb_->setEnabled(simplifiedAllowed);
    if (simplifiedAllowed) {
        connect(fluidChk_, &QCheckBox::toggled, simplifiedChk_, &QCheckBox::setEnabled);
        connect(simplifiedChk_, &QCheckBox::toggled, this, &RunModelDlg::setSimplifiedActive);
        connect(fluidChk_, &QCheckBox::toggled, presGradChk_, &QCheckBox::setEnabled);
        connect(presGradChk_, &QCheckBox::toggled, this, &RunModelDlg::setSimplifiedPresGrad);
    }
}

RunModelDlg::~RunModelDlg() = default;

double RunModelDlg::time() const { return voduzavavedur::units::Time.read(time_, fieldUnits_); }

double RunModelDlg::typedTime() const {
    QString text = timeDsb_->text();
    // The text proposed stands for the time proposed to the full, also when typed again.
    if (text == proposedText_) return proposedTime_;
    int position = 0;
    if (timeDsb_->validate(text, position) != QValidator::Acceptable) return -1.0;
    return timeDsb_->valueFromText(text);
}

void RunModelDlg::followTimeField() {
    const double typed = typedTime();
    if (timeDsb_->text() == proposedText_) time_ = proposedTime_;
    okButton_->setEnabled(typed >= 0.0);
    showTimeMeaning(typed);
    fitHeight();
}

bool RunModelDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter in a field that holds no time would make it 0 and press OK at once: it does nothing.
    if (watched == timeDsb_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && typedTime() < 0.0) return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RunModelDlg::fitHeight() {
    // The line under the time wraps to more lines for some texts: the dialog grows so that no
    // row below it is cut off.
    QLayout* rows = layout();
    if (rows == nullptr) return;
    rows->activate();
    const int needed = rows->hasHeightForWidth() ? rows->totalHeightForWidth(width()) : rows->totalSizeHint().height();
    if (height() < needed) resize(width(), needed);
}

void RunModelDlg::showTimeMeaning(double shown) {
    const QString unit = fieldUnits_ ? QStringLiteral("min") : QStringLiteral("s");
    const double now = fieldUnits_ ? elapsed_ / 60.0 : elapsed_;
    if (shown < 0.0) {
        timeMeaningLbl_->setText(QStringLiteral("The time is how long the run lasts: type it in %1.")
                                     .arg(fieldUnits_ ? QStringLiteral("minutes") : QStringLiteral("seconds")));
        return;
    }
    if (shown == 0.0) {
        timeMeaningLbl_->setText(
            elapsed_ <= 0.0
                ? QStringLiteral("The time is how long the run lasts: with 0 %1 the model is built and not cycled.").arg(unit)
                : QStringLiteral("The time is how long the run lasts: with 0 %1 the model, at %2 %1, is not cycled.")
                      .arg(unit, g6(now)));
        return;
    }
    if (elapsed_ <= 0.0) {
        timeMeaningLbl_->setText(QStringLiteral("The time is how long the run lasts: the model is built and runs for it."));
        return;
    }
    QString text = QStringLiteral("The time is how long the run lasts: the model has run %1 %2 and goes on to %3 %2.")
                       .arg(g6(now), unit, g6(now + shown));
    const double end = pumpingEnd(*model_);
    if (end > 0.0 && end - now < kShortestRun / 2.0)
        text += QStringLiteral(" The pumping ended at %1 %2: nothing more is injected.").arg(g6(end), unit);
    timeMeaningLbl_->setText(text);
}

void RunModelDlg::setMechActive(bool b) {
    mechActive_ = b;
    elasticChk_->setEnabled(b && !fluidActive_ && !thermalActive_);
}

void RunModelDlg::followElastic() {
    elasticChk_->setEnabled(mechActive_ && !fluidActive_ && !thermalActive_);
    elasticChk_->setChecked(mechActive_ && elastic_ && !fluidActive_ && !thermalActive_);
}

void RunModelDlg::setFluidActive(bool b) {
    fluidActive_ = b;
    followElastic();
}

void RunModelDlg::setThermalActive(bool b) {
    thermalActive_ = b;
    followElastic();
}

void RunModelDlg::accept() {
    thermalActive_ = thermalChk_->isChecked();
    fluidActive_ = fluidChk_->isChecked();
    simplifiedActive_ = simplifiedChk_->isChecked();
    simplifiedPresGrad_ = presGradChk_->isChecked();
    mechActive_ = mechChk_->isChecked();
    const QString title = QString::fromLatin1(kRefusedTitle);
    // The time the field shows is the run's; a field that holds no time runs nothing (OK is
    // off then, but Enter and a direct accept come here too).
    if (typedTime() < 0.0) {
        didodave::warning(this, title,
                          QStringLiteral("The simulation time is not a number.\nType how long the run lasts."));
        return;
    }
    if (!mechActive_ && !fluidActive_ && !thermalActive_) {
        didodave::warning(this, title,
                          QStringLiteral("At least of of the option 'Mechanical', 'Fluid' or 'Thermal' must be selected"));
        return;
    }
    if (simplifiedActive_) {
        bool rows = false;
        for (const auto& borehole : model_->boreholes) rows = rows || !borehole.injectionRates.empty();
        if (!rows) {
            didodave::warning(this, title,
                              QStringLiteral("'Simplified toughness-dominated regime' requires injection schedule to "
                                             "be specified"));
            return;
        }
    }
    // A dataset that pumps, run without its fluid, injects nothing: the user says so first.
    const double end = pumpingEnd(*model_);
    if (!fluidActive_ && fluidChk_->isEnabled() && end > 0.0 &&
        didodave::DialogService::instance().message(
            QMessageBox::Warning, this, QStringLiteral("Fluid is off"),
            QStringLiteral("'Fluid active' is off, but the dataset pumps until %1 %2: this run injects no fluid, so "
                           "no fracture is driven by it.\n\nRun without fluid?")
                .arg(g6(end), fieldUnits_ ? QStringLiteral("min") : QStringLiteral("s")),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    QDialog::accept();
}
