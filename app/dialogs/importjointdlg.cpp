/*
 * Imports a delimited text file of joints as one new joint set, in one of two layouts chosen by a
 * check box. on_okBt_clicked first copies the form into members, and the importer it then calls
 * takes its settings from these members. Both importers read their lines through readFields, build
 * the set privately and hand it to the model once all rows have passed. They return the number of
 * joints, or 0 after reporting an error, and a count above zero is what marks the dataset as
 * changed.
 */
#include "dialogs/importjointdlg.h"

#include "ui_importjointdlg.h"

#include "gravik005_64/dialogservice.h"
#include "setup/datasetchanges.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {

const QString kUserDefinedChoice = QStringLiteral("User Defined");

} // namespace

ImportJointDlg::ImportJointDlg(QObject* receiver, QString* lastPath, voduzavavedur::ModelData* model, bool fieldUnits,
                               QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::ImportJointDlgClass>()),
      lastPath_(lastPath),
      model_(model),
      fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    for (const std::string& name : model_->jointConditions) ui_->descriptionCb->addItem(QString::fromStdString(name));
    ui_->descriptionCb->addItem(kUserDefinedChoice);
    ui_->descriptionCb->setCurrentIndex(0);
    // Called directly because setCurrentIndex(0) sends no signal when the index is already 0, and
    // the strength fields would then not be matched to the entry.
    on_descriptionCb_currentIndexChanged(0);
    ui_->tensileStrengthLbl->setText(fieldUnits_ ? QStringLiteral("Tensile strength (psi)")
                                                 : QStringLiteral("Tensile strength (MPa)"));
    ui_->cohesionLbl->setText(fieldUnits_ ? QStringLiteral("Cohesion (psi)") : QStringLiteral("Cohesion (MPa)"));
    ui_->apertureLbl->setText(fieldUnits_ ? QStringLiteral("Aperture (in)") : QStringLiteral("Aperture (m)"));
    ui_->refPointGb->setTitle(fieldUnits_ ? QStringLiteral("Translation reference point (ft) and rotation (degree)")
                                          : QStringLiteral("Translation reference point (m) and rotation (degree)"));
    // The receiver is known just as a QObject, so the slot is looked up by name and connected
    // through strings. A null receiver, or one without that slot, is accepted and simply gets no
    // notice.
    if (receiver != nullptr && receiver->metaObject()->indexOfSlot("onUpdateJointPage()") >= 0)
        connect(this, SIGNAL(updateJointPage()), receiver, SLOT(onUpdateJointPage()));
}

ImportJointDlg::~ImportJointDlg() = default;

void ImportJointDlg::error(const QString& text) { didodave::warning(this, QStringLiteral("Error"), text); }

// Reads at most one line. A blank line and the end of the file both give an empty list, so a
// caller that must tell them apart has to ask the device. The counter, if given, goes up in either
// case.
QStringList ImportJointDlg::readFields(QIODevice& device, int* counter) {
    // Empty columns are not kept: "a,,b" gives two fields, not three. A blank separates as well,
    // so a label made of two words takes up two fields.
    static const QRegularExpression separator(QStringLiteral("(\\t+)|(,)|(;)|(\\s)"));
    const QString line = device.atEnd() ? QString() : QString::fromUtf8(device.readLine()).trimmed();
    if (counter != nullptr) ++*counter;
    return line.split(separator, Qt::SkipEmptyParts);
}

bool ImportJointDlg::readFieldsChecked(QWidget* parent, QStringList& fields, QIODevice& device, int* counter,
                                       bool check) {
    fields = readFields(device, counter);
    // An empty list passes, which leaves it to the caller to skip blank lines. Any other size than
    // 13 is refused, because importRectangularJoints indexes up to field 12 without a check of its
    // own.
    if (check && fields.size() != 13 && !fields.isEmpty()) {
        didodave::warning(parent, QStringLiteral("Error"),
                          QStringLiteral("File may be corrupted: Read %1 columns from file. Expecting 13 columns")
                              .arg(fields.size()));
        return false;
    }
    return true;
}

void ImportJointDlg::on_descriptionCb_currentIndexChanged(int) {
    const bool own = ui_->descriptionCb->currentText() == kUserDefinedChoice;
    ui_->tensileStrengthDsb->setEnabled(own);
    ui_->frictionDsb->setEnabled(own);
    ui_->cohesionDsb->setEnabled(own);
}

// Rectangular rows bring their own aperture in the last column, so the typed one does not apply to
// them.
void ImportJointDlg::on_useRectangularFormatCkb_toggled(bool checked) {
    ui_->refPointGb->setEnabled(!checked);
    ui_->apertureLbl->setEnabled(!checked);
    ui_->apertureDsb->setEnabled(!checked);
}

void ImportJointDlg::on_browseBt_clicked() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    *lastPath_ = settings.value(QStringLiteral("path")).toString();
    // Cancelling leaves fileName_ empty, which does no harm: on_okBt_clicked works from the edit
    // field and sets fileName_ again.
    fileName_ = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), *lastPath_, QStringLiteral("Joint File  (*.csv *.dat *.txt);;All (*.*)"));
    if (fileName_.isEmpty()) return;
    *lastPath_ = QFileInfo(fileName_).absolutePath();
    settings.setValue(QStringLiteral("path"), *lastPath_);
    ui_->filenameEdt->setText(fileName_);
}

void ImportJointDlg::on_cancelBt_clicked() { reject(); }

void ImportJointDlg::on_okBt_clicked() {
    const QString name = ui_->filenameEdt->text();
    if (name.isEmpty()) {
        error(QStringLiteral("Field 'File Name' must be populated"));
        ui_->filenameEdt->setFocus();
        return;
    }
    QFile file(name);
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) {
        error(QStringLiteral("Error opening file '%1'").arg(name));
        return;
    }
    // Both importers read these members and not the widgets, so all of them must be set before the
    // importer is called.
    fileName_ = name;
    description_ = ui_->descriptionCb->currentText();
    tensileStrength_ = ui_->tensileStrengthDsb->value();
    friction_ = ui_->frictionDsb->value();
    cohesion_ = ui_->cohesionDsb->value();
    if (description_ == kUserDefinedChoice && friction_ == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid entry"),
                          QStringLiteral("Please enter a value greater that ZERO for 'Friction Angle'"));
        return;
    }
    aperture_ = voduzavavedur::Distribution(ui_->apertureDsb->value(), 0.0, QString());
    dipRotation_ = ui_->rotateDipDsb->value();
    dipDirectionRotation_ = ui_->rotateDipDirectionDsb->value();
    translation_[0] = ui_->refEastDsb->value();
    translation_[1] = ui_->refNorthDsb->value();
    translation_[2] = ui_->refUpDsb->value();
    impermeable_ = ui_->jointImpermeableCkb->isChecked();
    excludeFromSubLattice_ = ui_->excludeFromSubLatticeCreationCkb->isChecked();
    const int count = ui_->useRectangularFormatCkb->isChecked() ? importRectangularJoints(&file)
                                                                : importStatisticalJoints(&file);
    // A joint set joined the dataset: it must be saved before the dataset is left.
    if (count > 0) DatasetChanges::markChanged();
    // Reached after a failed import too: the importer has then shown its own error and the closing
    // message reports 0 joints. The dialog is not accepted here, so further files can be imported.
    QApplication::processEvents();
    emit updateJointPage();
    didodave::warning(this, QStringLiteral("Task completed"), QStringLiteral("Imported %1 joints").arg(count));
}

// Goes through the file twice: once to count the lines, for the range of the bar and the final
// comparison, and once to read the joints.
int ImportJointDlg::importRectangularJoints(QIODevice* file) {
    int lines = 0;
    readFields(*file, &lines);
    if (file->atEnd()) {
        error(QStringLiteral("The number of lines read from the file is %1. The file mist read at least 2 lines")
                  .arg(file->size() == 0 ? 0 : 1));
        return 0;
    }
    while (!file->atEnd()) readFields(*file, &lines);
    // The first line is a heading and holds no joint: a file of 11 lines is expected to give 10.
    const int expected = lines - 1;
    // Back to the start for the second pass; the heading is read again merely to step over it,
    // with no counter since the counting is done.
    file->seek(0);
    readFields(*file, nullptr);
    ui_->statusPb->setRange(0, expected);
    ui_->statusPb->setValue(0);

    // The set takes its number when it is made, once the file passed its opening checks: a
    // file refused later still uses up that number, and the next set takes the one after.
    auto set = std::make_unique<voduzavavedur::JointSetRect>();
    set->itemId = ++model_->lastJointSetId;
    set->filename = fileName_;
    set->translationX = translation_[0];
    set->translationY = translation_[1];
    set->translationZ = translation_[2];
    set->usesGlobalCoordinate = false;
    set->impermeable = impermeable_;
    set->excludeFromSubLatticeCreation = excludeFromSubLattice_;
    set->label = QStringLiteral("Imported %1 rectangular joints").arg(expected);
    set->description = set->label.toStdString();
    set->tensileStrength = tensileStrength_;
    set->cohesion = cohesion_;
    set->friction = friction_;
    int rows = 0;
    while (!file->atEnd()) {
        QStringList f;
        // Leaving here destroys the unfinished set, so none of the rows read so far reach the
        // model.
        if (!readFieldsChecked(this, f, *file, nullptr, true)) return 0;
        if (f.isEmpty()) continue;
        QVector<kavoro::DVect> corners;
        // Corner c takes the fields 3c to 3c + 2: the third corner, c = 2, takes 6, 7 and 8. Four
        // corners use up fields 0 to 11, which leaves 12 for the aperture.
        for (int c = 0; c < 4; ++c)
            corners.push_back(kavoro::DVect(f[3 * c].toDouble(), f[3 * c + 1].toDouble(), f[3 * c + 2].toDouble()));
        // This layout has no columns for stiffness, hence the two zeros.
        set->addFracture(corners, f[12].toDouble(), 0.0, 0.0);
        ++rows;
        if (rows % 100 != 0) {
            ui_->statusPb->setValue(rows);
            QApplication::processEvents();
        }
    }
    if (rows != expected) {
        error(QStringLiteral("The number of joints informed (%1) does not match the number of joints read (%2)")
                  .arg(expected)
                  .arg(rows));
        return 0;
    }
    // Read and checked: only now does the set join the model.
    model_->jointSets.push_back(set.release());
    ui_->statusPb->setValue(rows);
    return rows;
}

// The first line is skipped, the second starts with the number of joints, and each line after that
// describes one joint. The counter runs on from the first line, so the error messages name the
// line of the file.
int ImportJointDlg::importStatisticalJoints(QIODevice* file) {
    int lines = 0;
    readFields(*file, &lines);
    const QStringList countLine = readFields(*file, &lines);
    if (countLine.isEmpty()) {
        error(QStringLiteral("File may be corrupted, expecting second line"));
        return 0;
    }
    // Text that is not a whole number gives 0 and is refused by the same test as a real zero.
    const int expected = countLine[0].toInt();
    if (expected == 0) {
        error(QStringLiteral("The number of joints read from the file is zero"));
        return 0;
    }
    // A negative count would make an invalid range. With -3 the bar gets 0 to 0, the row loop does
    // not run, and the comparison at the end refuses the file.
    ui_->statusPb->setRange(0, std::max(expected, 0));
    ui_->statusPb->setValue(0);

    auto set = std::make_unique<voduzavavedur::JointSetStat>();
    set->itemId = ++model_->lastJointSetId;
    set->dipRotation = dipRotation_;
    set->dipDirectionRotation = dipDirectionRotation_;
    set->filename = fileName_;
    set->translation = kavoro::DVect(translation_[0], translation_[1], translation_[2]);
    set->usesGlobalCoordinate = false;
    set->impermeable = impermeable_;
    set->excludeFromSubLatticeCreation = excludeFromSubLattice_;
    int joints = 0;
    for (int i = 0; i < expected; ++i) {
        // Past the end of the file this gives no fields, so a file with fewer rows than announced
        // stops at the size check below.
        const QStringList f = readFields(*file, &lines);
        if (f.size() < 8) {
            error(QStringLiteral("Line %1 has only %2 columns. Expecting at least 8 columns per line. File may be "
                                 "corrupted")
                      .arg(lines)
                      .arg(f.size()));
            return 0;
        }
        // Any text that is not a whole number also converts to 0, so "1.5" or a word in the second
        // column is refused as well.
        if (f[1].toInt() == 0) {
            error(QStringLiteral("ID of Joint %1 is invalid (zero). File may be corrupted").arg(lines));
            return 0;
        }
        // Missing trailing columns count as 0.0: a row of ten fields supplies the normal stiffness
        // from field 9 and leaves the other three at zero.
        const auto optional = [&](int field) { return f.size() > field ? f[field].toDouble() : 0.0; };
        // Each row becomes a set of its own holding one joint, and these are collected in
        // singleJoints of the outer set.
        voduzavavedur::JointSetStat joint;
        joint.description = description_.toStdString();
        // The translation is added to the position here, and the outer set records it as well; the
        // rotations below are handled the same way. A dip of 30 with a rotation of 5 is stored as
        // 35.
        joint.referencePoint = kavoro::DVect(f[2].toDouble() + translation_[0], f[3].toDouble() + translation_[1],
                                             f[4].toDouble() + translation_[2]);
        joint.aperture = aperture_;
        joint.number = 1;
        joint.tensileStrength = tensileStrength_;
        joint.cohesion = cohesion_;
        joint.friction = friction_;
        joint.normalStiffness = optional(9);
        joint.shearStiffness = optional(10);
        joint.dilationAngle = optional(11);
        joint.zeroDilationSlip = optional(12);
        joint.usesGlobalCoordinate = false;
        joint.label = f[0];
        joint.impermeable = impermeable_;
        joint.excludeFromSubLatticeCreation = excludeFromSubLattice_;
        joint.dipAngle = voduzavavedur::Distribution(f[5].toDouble() + dipRotation_, 0.0, QString());
        joint.dipDirection = voduzavavedur::Distribution(f[6].toDouble() + dipDirectionRotation_, 0.0, QString());
        joint.spacing = voduzavavedur::Distribution(0.0, 0.0, QString());
        joint.areaRatio = voduzavavedur::Distribution(0.0, 0.0, QString());
        joint.radius = voduzavavedur::Distribution(f[7].toDouble(), 0.0, QString());
        set->singleJoints.push_back(joint);
        // The outer set has no name of its own in the file, so it takes the label of its first
        // joint.
        if (joints == 0) set->label = f[0];
        ++joints;
        if (joints % 100 != 0) {
            ui_->statusPb->setValue(joints);
            QApplication::processEvents();
        }
    }
    if (joints != expected) {
        error(QStringLiteral("The number of joints informed (%1) does not match the number of joints read (%2)")
                  .arg(expected)
                  .arg(joints));
        return 0;
    }
    // The model's list takes over the raw pointer here, after every row has been accepted; the
    // unique pointer is empty from now on.
    model_->jointSets.push_back(set.release());
    ui_->statusPb->setValue(joints);
    return joints;
}
