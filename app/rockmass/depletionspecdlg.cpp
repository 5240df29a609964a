/*
 * Loads one depletion record into the form, or a fresh one with default values, and on Save builds
 * a new record from the widgets and stores it in the model. The seam layer is handled by its
 * display text, number first, which serves as the stored layer name and is parsed back to find the
 * seam. Choosing a layer switches the up, height and coordinate fields, so the same slot runs on
 * user changes and once at the end of the constructor.
 */
#include "depletionspecdlg.h"

#include "datasetchanges.h"
#include "ui_depletionspecdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QRegularExpression>

namespace {

const QString none = QStringLiteral("None");

// The leading decimal number of a text after optional blanks and sign; 0 when there is none.
int leadingNumber(const QString& text) {
    // The digits end at the dash, so "12-Sand" gives 12, while "None" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

DepletionSpecDlg::DepletionSpecDlg(bool noModel, voduzavavedur::ModelData* model, int index, bool fieldUnits,
                                   QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::DepletionSpecDlgClass>()), model_(model), index_(index) {
    ui_->setupUi(this);
    ui_->saveBt->setEnabled(noModel);
    voduzavavedur::DepletionSpecification record;
    const int count = static_cast<int>(model_->depletionSpecifications.size());
    // An index outside the list counts as a new domain; after this index_ is either -1 or a valid
    // position. The new name is the next number, "4" when three domains exist.
    if (index_ >= 0 && index_ < count) {
        record = model_->depletionSpecifications[index_];
    } else {
        index_ = -1;
        record.name = QString::number(count + 1);
    }
    {
        // Filling an empty combo box selects its first item, which would run
        // on_layersCb_currentIndexChanged before the other fields are set.
        const QSignalBlocker quiet(ui_->layersCb);
        ui_->layersCb->addItem(none, -1);
        for (int i = 0; i < static_cast<int>(model_->seams.size()); ++i)
            ui_->layersCb->addItem(
                QStringLiteral("%1-%2").arg(i + 1).arg(QString::fromStdString(model_->seams[i]->getMaterial())), i);
        // The record keeps the layer as text, so a seam whose number or material has changed since
        // is no longer found and the choice falls back to None.
        const int layer = ui_->layersCb->findText(record.layerName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ui_->layersCb->setCurrentIndex(layer < 0 ? 0 : layer);
    }
    ui_->nameEdt->setText(record.name);
    ui_->refEastDsb->setValue(record.originEast);
    ui_->refNorthDsb->setValue(record.originNorth);
    ui_->refUpDsb->setValue(record.originUp);
    ui_->heightDsb->setValue(record.height);
    ui_->radius1Dsb->setValue(record.radius1);
    ui_->radius2Dsb->setValue(record.radius2);
    ui_->pressureDropDsb->setValue(record.pressureDrop);
    ui_->globalCordinateCkb->setChecked(record.usesGlobalCoordinate);

    const auto pick = [fieldUnits](const char* si, const char* field) {
        return QString::fromLatin1(fieldUnits ? field : si);
    };
    ui_->refPointGb->setTitle(pick("Reference point (m)", "Reference point (ft)"));
    ui_->heightLbl->setText(pick("Height (m)", "Height (ft)"));
    ui_->radius1Lbl->setText(pick("Radius 1 (m)", "Radius 1 (ft)"));
    ui_->radius2Lbl->setText(pick("Radius 2 (m)", "Radius 2 (ft)"));
    ui_->pressureDropLbl->setText(pick("Pressure Drop (MPa)", "Pressure Drop (PSI)"));
    // Must follow the setChecked above: for a seam layer the slot replaces the record's coordinate
    // flag with the seam's.
    on_layersCb_currentIndexChanged(ui_->layersCb->currentIndex());
}

DepletionSpecDlg::~DepletionSpecDlg() = default;

void DepletionSpecDlg::on_layersCb_currentIndexChanged(int) {
    const QString layer = ui_->layersCb->currentText();
    const bool free = layer == none;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->refUpLbl, ui_->refUpDsb, ui_->heightLbl, ui_->heightDsb,
                                                      ui_->globalCordinateCkb})
        w->setEnabled(free);
    if (free) return;
    // Layer texts count from 1 and seams from 0: "2-Coal" gives seam 1. A text without a number
    // gives -1 and fails the range test.
    const int seam = leadingNumber(layer) - 1;
    if (seam >= 0 && seam < static_cast<int>(model_->seams.size()))
        ui_->globalCordinateCkb->setChecked(model_->seams[seam]->getUsesGlobalCoordinate());
}

void DepletionSpecDlg::on_cancelBt_clicked() { reject(); }

void DepletionSpecDlg::on_saveBt_clicked() {
    if (ui_->nameEdt->text().isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Depletion Domain Name"),
                          QStringLiteral("Please provide a name for the depletion domain."));
        ui_->nameEdt->setFocus();
        return;
    }
    // Equal radii are refused as well.
    if (!(ui_->radius1Dsb->value() < ui_->radius2Dsb->value())) {
        didodave::warning(nullptr, QStringLiteral("Radius definition"),
                          QStringLiteral("'Radius (1)' must be smaller than 'Radius (2)'."));
        ui_->radius1Dsb->setFocus();
        return;
    }
    // A height is demanded only without a seam, since choosing a seam layer disables its box.
    if (ui_->layersCb->currentText() == none && ui_->heightDsb->value() == 0.0) {
        didodave::warning(nullptr, QStringLiteral("Height"), QStringLiteral("Please enter a value for 'height'."));
        ui_->heightDsb->setFocus();
        return;
    }
    voduzavavedur::DepletionSpecification record;
    record.name = ui_->nameEdt->text().trimmed();
    record.originEast = ui_->refEastDsb->value();
    record.originNorth = ui_->refNorthDsb->value();
    record.originUp = ui_->refUpDsb->value();
    record.height = ui_->heightDsb->value();
    record.radius1 = ui_->radius1Dsb->value();
    record.radius2 = ui_->radius2Dsb->value();
    record.pressureDrop = ui_->pressureDropDsb->value();
    record.usesGlobalCoordinate = ui_->globalCordinateCkb->isChecked();
    record.layerName = ui_->layersCb->currentText();
    // accept() closes the dialog, but exec() returns only after this slot ends, so the record is
    // in the list before the caller reads it.
    accept();
    if (index_ < 0) model_->depletionSpecifications.push_back(record);
    else model_->depletionSpecifications[index_] = record;
    DatasetChanges::markChanged();
}
