/*
 * Builds one joint set from a fracture text file in two passes, each started by its own button.
 * The first, inspectFile, walks the text section by section and leaves its findings in
 * fractureCount_, positions_ and the radio, override and multiplier controls. The second,
 * importFile, lets the dfn reader parse the file, then uses those controls and positions to pick
 * an aperture and two stiffnesses for each fracture. A scan must succeed before the Import button
 * is enabled, because the positions mean nothing without one. The model is changed at the very end
 * of importFile, so an early return there only discards the set under construction.
 */
#include "dialogs/importfracmandlg.h"

#include "ui_importfracmandlg.h"

#include "dialogs/dialogfiles.h"

#include "drunel005_64/dfnfile.h"
#include "geometry/util.h"
#include "gravik005_64/dialogservice.h"
#include "setup/datasetchanges.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

// The entry is recognised by this text, not by its index, both when the strength fields are
// enabled and when importFile checks the friction angle.
const QString kUserDefined = QStringLiteral("User Defined");
const QString kInfoTitle = QStringLiteral("Error reading FRACMAN file");
const QString kParseTitle = QStringLiteral("Error parsing FRACMAN file");

// One text line of a FRACMAN file at a time, split into tokens at runs of white space, commas
// and semicolons; counts the lines read from 1.
class FracmanLines {
public:
    // Stands before the first line: the tokens are empty and number() is 0 until next() is called,
    // so a scan calls next() once before it tests a keyword.
    explicit FracmanLines(QFile& file) : file_(file) {}

    // Reads the next line; false at the end of the file (the tokens are then empty).
    bool next() {
        // Clearing comes before the end test so that a caller which ignores the result still sees
        // zero tokens at the end of the file. The fracture loop of inspectFile relies on this.
        tokens_.clear();
        if (file_.atEnd()) return false;
        // Neighbouring separators leave empty parts, which the split drops: "1, 3;0.5" gives the
        // three tokens 1, 3 and 0.5. Double quotes are no separators and stay attached to their
        // token.
        static const QRegularExpression separator(QStringLiteral("(\\s+)|(,)|(;)"));
        // A blank line gives no tokens but still counts as a line and returns true, so number()
        // agrees with the line number an editor shows.
        tokens_ = QString::fromUtf8(file_.readLine()).trimmed().split(separator, Qt::SkipEmptyParts);
        ++number_;
        return true;
    }
    bool atEnd() const { return file_.atEnd(); }
    const QStringList& tokens() const { return tokens_; }
    int number() const { return number_; }
    // Compares whole tokens without regard to case: "BEGIN" matches begin, but a keyword glued to
    // an equals sign or a quote does not match. mentions() is the looser test.
    bool has(const char* keyword) const { return tokens_.contains(QLatin1String(keyword), Qt::CaseInsensitive); }
    bool hasBoth(const char* a, const char* b) const { return has(a) && has(b); }
    // Whether the line, tokens joined by blanks and double quotes removed, contains keyword.
    bool mentions(const char* keyword) const {
        // Joining with single blanks lets a keyword of two words match however many blanks or tabs
        // stood between them, and removing the quotes lets it match a quoted name. It is a
        // substring test, so the units or other text around the name do no harm.
        return tokens_.join(QLatin1Char(' ')).remove(QLatin1Char('"')).contains(QLatin1String(keyword), Qt::CaseInsensitive);
    }

private:
    // Borrowed: the file must be open already and must outlive this object. The read position is
    // the file's own, so nobody else may read from it during a scan.
    QFile& file_;
    QStringList tokens_;
    int number_ = 0;
};

} // namespace

// Leaves the dialog in the state "nothing known about the file": Import disabled, all overrides
// ticked, the file property controls disabled and every position -1. Calling inspectFile is what
// moves it on from there.
ImportFracmanDlg::ImportFracmanDlg(QString* lastPath, voduzavavedur::ModelData* model,
                                   bool oilFieldUnits, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::ImportFracmanDlgClass>()),
      lastPath_(lastPath),
      model_(model),
      oilFieldUnits_(oilFieldUnits) {
    ui_->setupUi(this);
    ui_->statusPb->setValue(0);
    ui_->okBt->setEnabled(false);
    // With the overrides ticked the typed values apply. inspectFile unticks the box of a quantity
    // as soon as it finds a property in the file that can supply it.
    ui_->apertureOverrideFileCbx->setChecked(true);
    ui_->normalStiffnessOverrideFileCbx->setChecked(true);
    ui_->shearStiffnessOverrideFileCbx->setChecked(true);

    for (const std::string& name : model_->jointConditions) ui_->descriptionCb->addItem(QString::fromStdString(name));
    ui_->descriptionCb->addItem(kUserDefined);
    // Called directly so that the strength fields match the entry selected at the start, without
    // depending on an index signal having arrived while the box was being filled.
    on_descriptionCb_currentIndexChanged(ui_->descriptionCb->currentIndex());

    // The timer drives the bar during the import: update() polls fractureCounter_, which the
    // reader advances through the pointer passed to readFile.
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, &ImportFracmanDlg::update);

    // The flag changes texts only. Neither this dialog's scan nor its import converts a number, so
    // values reach the joint set as they were typed or read.
    ui_->apertureUnitLbl->setText(oilFieldUnits_ ? QStringLiteral("feet") : QStringLiteral("meters"));
    ui_->permeabilityUnitLbl->setText(oilFieldUnits_ ? QStringLiteral("mD") : QStringLiteral("square meters"));
    ui_->thicknessUnitLbl->setText(oilFieldUnits_ ? QStringLiteral("feet") : QStringLiteral("meters"));
    ui_->normalStiffnessUnitLbl->setText(oilFieldUnits_ ? QStringLiteral("psi/ft") : QStringLiteral("GPa/m"));
    ui_->compressibilityUnitLbl->setText(oilFieldUnits_ ? QStringLiteral("ft/psi") : QStringLiteral("m/GPa"));
    ui_->shearStiffnessUnitLbl->setText(oilFieldUnits_ ? QStringLiteral("psi/ft") : QStringLiteral("GPa/m"));

    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->apertureFilePropChk, ui_->permeabilityFilePropChk, ui_->thicknessFilePropChk,
             ui_->compressibilityFilePropChk, ui_->normalStiffnessFilePropChk, ui_->shearStiffnessFilePropChk,
             ui_->apertureMultDsb, ui_->permeabilityMultDsb, ui_->thicknessMultDsb, ui_->compressibilityMultDsb,
             ui_->normalStiffnessMultDsb, ui_->shearStiffnessMultDsb})
        w->setEnabled(false);
    // The array has no initialiser in the class, and importFile takes any value of 0 or more as a
    // valid index, so the -1 must be in place before anything else runs.
    std::fill(std::begin(positions_), std::end(positions_), -1);

    ui_->tensileStrengthLbl->setText(oilFieldUnits_ ? QStringLiteral("Tensile strength (psi)")
                                                    : QStringLiteral("Tensile strength (MPa)"));
    ui_->cohesionLbl->setText(oilFieldUnits_ ? QStringLiteral("Cohesion (psi)") : QStringLiteral("Cohesion (MPa)"));
    ui_->zeroDilationSlipLbl->setText(oilFieldUnits_ ? QStringLiteral("Zero dilation slip (inch)")
                                                     : QStringLiteral("Zero dilation slip (mm)"));
    ui_->stiffnessGb->setTitle(oilFieldUnits_ ? QStringLiteral("Stiffness (psi/ft)") : QStringLiteral("Stiffness (GPa/m)"));
    ui_->apertureGb->setTitle(oilFieldUnits_ ? QStringLiteral("Aperture (fluid) (in)")
                                             : QStringLiteral("Aperture (fluid) (m)"));
}

// Deleting a child object also removes it from its parent, so the dialog does not delete the timer
// a second time.
ImportFracmanDlg::~ImportFracmanDlg() { delete refreshTimer_; }

// The five strength fields can be edited for the user defined entry only. For a named condition
// they are merely disabled: importFile still copies their values into the set next to the
// description.
void ImportFracmanDlg::on_descriptionCb_currentIndexChanged(int) {
    const bool own = ui_->descriptionCb->currentText() == kUserDefined;
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->tensileStrengthDsb, ui_->frictionDsb, ui_->cohesionDsb,
                                                      ui_->dilationAngleDsb, ui_->zeroDilationSlipDsb})
        w->setEnabled(own);
}

void ImportFracmanDlg::on_browseBt_clicked() {
    QSettings settings;
    // ImportJointDlg uses the same group and key, so both dialogs start in the folder where either
    // of them last picked a file.
    settings.beginGroup(QStringLiteral("ZvGui"));
    *lastPath_ = settings.value(QStringLiteral("path")).toString();
    const QString chosen = didodave::DialogService::instance().openFileName(this, QStringLiteral("Open File"), *lastPath_,
                                                                            QStringLiteral("FRACMAN (*.fab)"));
    // An empty name means the user cancelled: the file name field and the stored folder stay as
    // they were.
    if (chosen.isEmpty()) return;
    *lastPath_ = QFileInfo(chosen).absolutePath();
    settings.setValue(QStringLiteral("path"), *lastPath_);
    ui_->filenameEdt->setText(chosen);
}

void ImportFracmanDlg::on_cancelBt_clicked() { reject(); }

// Hides the update() overloads of QWidget, which is what makes the member pointer in the
// constructor's connect unambiguous. Inside this class a plain update() therefore moves the bar
// and does not request a repaint.
void ImportFracmanDlg::update() { ui_->statusPb->setValue(static_cast<int>(fractureCounter_)); }

// All three buttons are locked while a pass runs. inspectFile processes events in its loop, and a
// click handled there could otherwise start a second pass in the middle of the first.
void ImportFracmanDlg::setButtonsEnabled(bool enabled) {
    ui_->okBt->setEnabled(enabled);
    ui_->cancelBt->setEnabled(enabled);
    ui_->infoBt->setEnabled(enabled);
}

void ImportFracmanDlg::on_infoBt_clicked() {
    setButtonsEnabled(false);
    const bool found = inspectFile();
    // Import follows the result of the latest scan: a failed one disables it even if an earlier
    // scan had succeeded.
    ui_->okBt->setEnabled(found);
    ui_->cancelBt->setEnabled(true);
    ui_->infoBt->setEnabled(true);
}

void ImportFracmanDlg::on_okBt_clicked() {
    setButtonsEnabled(false);
    importFile();
    // Restored after success and failure alike. A failed import leaves the dialog open, so the
    // user can correct an entry and press Import again; a successful one has already called
    // accept().
    setButtonsEnabled(true);
}

// Reads forward once and expects the sections in this order: the fracture count, the property
// list, the fractures. Each search starts where the last one stopped, so a section that comes too
// early is not found. Every failure shows a warning and returns false.
bool ImportFracmanDlg::inspectFile() {
    const QString name = ui_->filenameEdt->text();
    if (name.isEmpty()) {
        didodave::warning(this, QStringLiteral("Error"), QStringLiteral("Field 'File Name' must be populated"));
        ui_->filenameEdt->setFocus();
        return false;
    }
    QFile file(name);
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) {
        didodave::warning(nullptr, kInfoTitle, QStringLiteral("Error opening file '%1'").arg(name));
        return false;
    }
    // Peeking leaves the read position at the first byte, so the scan below still sees the whole
    // first line. A file shorter than four bytes, such as an empty one, is refused here.
    if (file.peek(4).size() < 4) {
        didodave::warning(nullptr, kInfoTitle, QStringLiteral("Unable to read from file %1.").arg(name));
        return false;
    }
    // Returns false so that an error exit can report and leave in one statement.
    const auto fail = [&](const QString& text) {
        didodave::warning(nullptr, kInfoTitle, text);
        return false;
    };
    FracmanLines lines(file);
    // Loads the first line before the loop tests it; each search below tests the current line
    // first and reads on only when the keyword is not there.
    lines.next();
    while (!lines.has("no_fractures"))
        if (!lines.next()) return fail(QStringLiteral("There is no %1 specifier in the header file").arg(QStringLiteral("no_fractures")));
    {
        // The count is the token after a free-standing equals sign, or the first token if there is
        // none: "No_Fractures = 120" has the sign at index 1 and takes index 2, while "120
        // No_Fractures" takes index 0. The block ends the life of this reference before next()
        // replaces the tokens it refers to.
        const QStringList& t = lines.tokens();
        const qsizetype equals = t.indexOf(QStringLiteral("="));
        const QString count = equals < 0 ? t.value(0) : t.value(equals + 1);
        bool ok = false;
        const int value = count.toInt(&ok);
        // Text that is not a whole number counts as zero fractures, and the corner loop below then
        // does not run.
        fractureCount_ = ok ? static_cast<unsigned int>(value) : 0u;
    }
    lines.next();
    while (!lines.hasBoth("begin", "properties"))
        if (!lines.next()) return fail(QStringLiteral("There is no BEGIN PROPERTIES specifier in the file %1.").arg(name));

    // The positions count the property lines that are not blank: the fracture reader takes
    // one property per such line, and the import indexes its values by these positions.
    struct Action {
        const char* keyword;
        // Serves as the index into positions_ where the line's position is stored.
        Property property;
        QAbstractButton* radio;
        // The other sources of the same quantity. They must lose their mark, because importFile
        // takes the first marked source it meets.
        QList<QAbstractButton*> unchecked;
        QWidget* multiplier;
        // Shared by all sources of one quantity: aperture, permeability and thickness have one box
        // between them, since just one of the three supplies the aperture.
        QAbstractButton* override;
    };
    // Three rows can supply the aperture, two the normal stiffness and one the shear stiffness. If
    // a file lists several sources of one quantity, the last one in the file ends up marked. The
    // positions of the others are kept and their buttons enabled, so the user can still switch to
    // them.
    const Action actions[] = {
        {"aperture", Aperture, ui_->apertureFilePropChk, {ui_->permeabilityFilePropChk, ui_->thicknessFilePropChk},
         ui_->apertureMultDsb, ui_->apertureOverrideFileCbx},
        {"permeability", Permeability, ui_->permeabilityFilePropChk, {ui_->apertureFilePropChk, ui_->thicknessFilePropChk},
         ui_->permeabilityMultDsb, ui_->apertureOverrideFileCbx},
        {"thickness", Thickness, ui_->thicknessFilePropChk, {ui_->permeabilityFilePropChk, ui_->apertureFilePropChk},
         ui_->thicknessMultDsb, ui_->apertureOverrideFileCbx},
        {"compressibility", Compressibility, ui_->compressibilityFilePropChk, {ui_->normalStiffnessFilePropChk},
         ui_->compressibilityMultDsb, ui_->normalStiffnessOverrideFileCbx},
        {"normal stiffiness", NormalStiffness, ui_->normalStiffnessFilePropChk, {ui_->compressibilityFilePropChk},
         ui_->normalStiffnessMultDsb, ui_->normalStiffnessOverrideFileCbx},
        {"shear stiffiness", ShearStiffness, ui_->shearStiffnessFilePropChk, {}, ui_->shearStiffnessMultDsb,
         ui_->shearStiffnessOverrideFileCbx},
    };
    int position = 0;
    for (;;) {
        if (!lines.next()) return fail(QStringLiteral("There is no END PROPERTIES specifier in the file %1.").arg(name));
        if (lines.hasBoth("end", "properties")) break;
        if (lines.tokens().isEmpty()) continue;
        for (const Action& a : actions) {
            // There is no early exit after a match, so a line is tested against each keyword and
            // may fill more than one position.
            if (!lines.mentions(a.keyword)) continue;
            // Radio buttons of one group exclude each other only while auto-exclusive; the
            // others of the group are unchecked explicitly as well.
            a.radio->setEnabled(true);
            a.radio->setChecked(true);
            for (QAbstractButton* other : a.unchecked) {
                // Qt refuses to uncheck the checked button of an auto-exclusive group, so the
                // property is switched off around the call and restored afterwards.
                other->setAutoExclusive(false);
                other->setChecked(false);
                other->setAutoExclusive(true);
            }
            a.multiplier->setEnabled(true);
            positions_[a.property] = position;
            a.override->setChecked(false);
        }
        // Counts properties with no matching keyword as well, since the fractures carry values for
        // them too. For a list of aperture, a blank line, an unknown name and thickness, aperture
        // gets 0, the unknown name takes up 1 and thickness gets 2.
        ++position;
    }
    lines.next();
    while (!lines.hasBoth("begin", "fracture"))
        if (!lines.next()) return fail(QStringLiteral("There is no BEGIN FRACTURE specifier in the file %1.").arg(name));

    ui_->numberOfFracturesLbl->setText(QStringLiteral("Number of fractures = %1").arg(fractureCount_));
    ui_->statusPb->setMaximum(static_cast<int>(std::min<unsigned int>(fractureCount_, std::numeric_limits<int>::max())));
    ui_->statusGb->setTitle(QStringLiteral("Parsing FRACMAN file for information."));

    // Starting from the opposite extremes makes the first corner set both bounds: after x values
    // 3, -1 and 5 the low bound is -1 and the high bound 5.
    constexpr double big = std::numeric_limits<double>::max();
    double low[3] = {big, big, big};
    double high[3] = {-big, -big, -big};
    // A fracture takes one head line whose second token is the number of corners, then one line
    // per corner, then one closing line. With four corners that is six lines, and the loop must
    // consume exactly that many to stay in step with the file.
    for (unsigned int i = 0; i < fractureCount_; ++i) {
        // Lets the window repaint once per thousand fractures; doing it for each one would slow
        // down large files.
        if (i % 1000 == 0) QApplication::processEvents();
        ui_->statusPb->setValue(static_cast<int>(std::min<unsigned int>(i, std::numeric_limits<int>::max())));
        // The result is not tested because the size check covers it: at the end of the file there
        // are no tokens, which is fewer than three.
        lines.next();
        if (lines.tokens().size() < 3)
            return fail(QStringLiteral("Reached the end of the fracture specification prior to the target number of "
                                       "fractures in file %1.")
                            .arg(name));
        const int vertices = lines.tokens()[1].toInt();
        for (int v = 0; v < vertices; ++v) {
            lines.next();
            // A corner line has a leading token, which is not used, and three coordinates. "2 10.0
            // 5.0 -3.0" gives x 10, y 5 and z -3, hence the axis + 1 below.
            if (lines.tokens().size() != 4)
                return fail(QStringLiteral("Error in line %1 of file %2: the vertex position does not have %3 values.")
                                .arg(lines.number())
                                .arg(name)
                                .arg(3));
            for (int axis = 0; axis < 3; ++axis) {
                const double c = lines.tokens()[axis + 1].toDouble();
                low[axis] = std::min(low[axis], c);
                high[axis] = std::max(high[axis], c);
            }
        }
        // Steps over the closing line of the fracture; its content plays no part in the extents.
        lines.next();
    }
    ui_->statusPb->setValue(ui_->statusPb->maximum());
    ui_->centroidLbl->setText(showExtent({{ui_->xFromLbl, ui_->yFromLbl, ui_->zFromLbl},
                                          {ui_->xToLbl, ui_->yToLbl, ui_->zToLbl},
                                          {ui_->xLengthLbl, ui_->yLengthLbl, ui_->zLengthLbl}},
                                         low, high));
    return true;
}

// Runs in stages: questions about missing quantities, reading, checks, building the set, and last
// the change to the model. Every return before that last stage leaves the dialog open and the
// model as it was.
void ImportFracmanDlg::importFile() {
    // Reset before the timer starts, or the bar would first show the count of an earlier attempt.
    fractureCounter_ = 0;
    ui_->statusPb->setMaximum(static_cast<int>(std::min<unsigned int>(fractureCount_, std::numeric_limits<int>::max())));
    ui_->statusPb->setValue(0);
    ui_->statusGb->setTitle(QStringLiteral("Parsing FRACMAN file."));

    // Returns true to go on with the import. The focus is set before the question appears, so that
    // after Cancel the user is already in the field that needs a value.
    const auto ask = [](QWidget* focus, const QString& title, const QString& text) {
        focus->setFocus();
        return didodave::DialogService::instance().message(QMessageBox::Question, nullptr, title, text,
                                                           QMessageBox::Ok | QMessageBox::Cancel,
                                                           QMessageBox::NoButton) != QMessageBox::Cancel;
    };
    // Asked only when the override is off and none of the three sources is known. If the user goes
    // on regardless, every fracture gets the aperture 0.0.
    if (positions_[Aperture] < 0 && positions_[Permeability] < 0 && positions_[Thickness] < 0 &&
        !ui_->apertureOverrideFileCbx->isChecked() &&
        !ask(ui_->apertureDsb, QStringLiteral("Missing aperture property in FRACMAN file"),
             QStringLiteral("File does not define an 'Aperture' or 'Permeability' or 'Thickness' properties.\nPress "
                            "CANCEL to populate the 'Override Aperture' field.")))
        return;
    if (positions_[NormalStiffness] < 0 && positions_[Compressibility] < 0 &&
        !ui_->normalStiffnessOverrideFileCbx->isChecked() &&
        !ask(ui_->normalStiffnessDsb, QStringLiteral("Missing 'Normal Stiffness' property in FRACMAN file"),
             QStringLiteral("File does not define a 'Normal Stiffness' or a 'Compressibility' property.\nPress CANCEL "
                            "to populate the 'Override Normal Stiffness' field.")))
        return;
    if (positions_[ShearStiffness] < 0 && !ui_->shearStiffnessOverrideFileCbx->isChecked() &&
        !ask(ui_->shearStiffnessDsb, QStringLiteral("Missing 'Shear Stiffness' property in FRACMAN file"),
             QStringLiteral("File does not define an 'Shear Stiffness' property.\nPress CANCEL to populate the "
                            "'Override Shear Stiffness' field.")))
        return;

    const QString name = ui_->filenameEdt->text();
    QFile file(name);
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) {
        didodave::warning(nullptr, QStringLiteral("Error opening FRACMAN file"),
                          QStringLiteral("Error opening file '%1'").arg(name));
        return;
    }

    refreshTimer_->start(1000);
    // Declared outside the try block because the fractures, property values and property names are
    // fetched from it long after the reading is done.
    std::unique_ptr<dfn::DFNFileFracman> reader;
    QString error;
    try {
        reader = std::make_unique<dfn::DFNFileFracman>(&file);
        const double limit = 1e14;
        // A failure arrives either as a returned text or as an exception; both end up in error,
        // where an empty text means success. The vector passed here is zero because the reference
        // point is subtracted further down, corner by corner.
        error = reader->readFile(&fractureCounter_, 0, nullptr, kavoro::DVect(0.0, 0.0, 0.0), name, limit, true, false, 0);
    } catch (const kavoro::Exception& e) {
        error = e.message();
        // An exception without a message must not pass for success, which the test below
        // recognises by the empty text.
        if (error.isEmpty()) error = QStringLiteral("The fracture file could not be read.");
    }
    refreshTimer_->stop();
    if (!error.isEmpty()) {
        didodave::warning(nullptr, kParseTitle, error);
        return;
    }
    ui_->statusPb->setValue(ui_->statusPb->maximum());
    ui_->statusGb->setTitle(QStringLiteral("Creating ZV joint sets."));
    ui_->statusPb->setValue(0);

    const QString description = ui_->descriptionCb->currentText();
    // Applies to the user defined entry alone, the one case in which the friction field can be
    // edited.
    if (description == kUserDefined && ui_->frictionDsb->value() == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid entry"),
                          QStringLiteral("Please enter a value greater that ZERO for 'Friction Angle'"));
        return;
    }

    // Every fracture must carry a value at each position it is given from: File info may have
    // inspected another file than the one read now.
    const std::vector<std::vector<QVariant>>& values = reader->propertyValues();
    const std::vector<dfn::Fracture>& fractures = reader->fractures();
    // Gives the index that one quantity will read from each fracture's values, or -1 when the
    // typed value applies or no source is marked. With the override off, permeability marked and
    // its position 1, the result is 1.
    const auto used = [&](bool overridden, std::initializer_list<std::pair<QAbstractButton*, Property>> choices) {
        if (overridden) return -1;
        for (const auto& [radio, property] : choices)
            if (radio->isChecked()) return positions_[property];
        return -1;
    };
    const int aperturePosition =
        used(ui_->apertureOverrideFileCbx->isChecked(), {{ui_->apertureFilePropChk, Aperture},
                                                         {ui_->permeabilityFilePropChk, Permeability},
                                                         {ui_->thicknessFilePropChk, Thickness}});
    const int normalPosition = used(ui_->normalStiffnessOverrideFileCbx->isChecked(),
                                    {{ui_->normalStiffnessFilePropChk, NormalStiffness},
                                     {ui_->compressibilityFilePropChk, Compressibility}});
    const int shearPosition =
        used(ui_->shearStiffnessOverrideFileCbx->isChecked(), {{ui_->shearStiffnessFilePropChk, ShearStiffness}});
    // Testing the largest index covers the smaller ones: positions 0, 2 and -1 give 2, so each
    // fracture needs at least three values. A result of -1 means that nothing is taken from the
    // file.
    const int needed = std::max({aperturePosition, normalPosition, shearPosition});
    for (std::size_t i = 0; i < fractures.size(); ++i) {
        if (needed < 0) break;
        // The row is tested before its length, so values[i] is never accessed for a fracture
        // without a row.
        if (i >= values.size() || static_cast<std::size_t>(needed) >= values[i].size()) {
            didodave::warning(nullptr, kParseTitle,
                              QStringLiteral("Fracture %1 of the file %2 has no value for property %3; press 'File "
                                             "info' to inspect the file again.")
                                  .arg(i + 1)
                                  .arg(name)
                                  .arg(needed + 1));
            return;
        }
    }
    // Has no bounds check of its own. It depends on the loop above and on callers passing a
    // position of 0 or more, since -1 would turn into a huge index.
    const auto valueAt = [&](std::size_t i, int position) { return values[i][static_cast<std::size_t>(position)].toDouble(); };
    const auto multiplierOf = [&](Property p) -> double {
        switch (p) {
        case Aperture: return ui_->apertureMultDsb->value();
        case Permeability: return ui_->permeabilityMultDsb->value();
        case Thickness: return ui_->thicknessMultDsb->value();
        case Compressibility: return ui_->compressibilityMultDsb->value();
        case NormalStiffness: return ui_->normalStiffnessMultDsb->value();
        default: return ui_->shearStiffnessMultDsb->value();
        }
    };
    // Must go through the sources in the same order as used() does; otherwise the check above
    // would cover one property and the conversion would read another. PropertyCount stands for
    // "none marked".
    const auto chosen = [](std::initializer_list<std::pair<QAbstractButton*, Property>> choices) {
        for (const auto& [radio, property] : choices)
            if (radio->isChecked()) return property;
        return PropertyCount;
    };
    const Property apertureFrom = chosen({{ui_->apertureFilePropChk, Aperture},
                                          {ui_->permeabilityFilePropChk, Permeability},
                                          {ui_->thicknessFilePropChk, Thickness}});
    const Property normalFrom =
        chosen({{ui_->normalStiffnessFilePropChk, NormalStiffness}, {ui_->compressibilityFilePropChk, Compressibility}});

    auto set = std::make_unique<voduzavavedur::JointSetFracman>();
    set->description = description.toStdString();
    // The set itself keeps the typed values, whatever the overrides say; the values chosen per
    // fracture go in through addFracture.
    set->aperture = voduzavavedur::Distribution(ui_->apertureDsb->value(), 0.0, QString());
    set->tensileStrength = ui_->tensileStrengthDsb->value();
    set->friction = ui_->frictionDsb->value();
    set->cohesion = ui_->cohesionDsb->value();
    set->dilationAngle = ui_->dilationAngleDsb->value();
    set->zeroDilationSlip = ui_->zeroDilationSlipDsb->value();
    set->normalStiffness = ui_->normalStiffnessDsb->value();
    set->shearStiffness = ui_->shearStiffnessDsb->value();
    set->filename = name;
    set->impermeable = ui_->jointImpermeableCkb->isChecked();
    set->excludeFromSubLatticeCreation = ui_->excludeFromSubLatticeCreationCkb->isChecked();
    // Recorded for reference: the corners added below already have this translation and the
    // rotation applied.
    set->translationX = ui_->refEastDsb->value();
    set->translationY = ui_->refNorthDsb->value();
    set->translationZ = ui_->refUpDsb->value();
    set->jointPropertyNames = reader->propertyNames();

    // A positive rotation turns the set clockwise seen from above, a negative one the other
    // way, as a study turns its FRACMAN sets; only a turn too small to move a vertex is skipped.
    const double angle = ui_->rotateDipDirectionDsb->value() * 0.017453292519943295;
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const bool turn = std::abs(angle) > 1e-14;
    const kavoro::DVect shift(set->translationX, set->translationY, set->translationZ);
    for (std::size_t i = 0; i < fractures.size(); ++i) {
        ui_->statusPb->setValue(static_cast<int>(std::min<std::size_t>(i, std::numeric_limits<int>::max())));
        QVector<kavoro::DVect> corners;
        corners.reserve(static_cast<qsizetype>(fractures[i].vertices.size()));
        // Taken by value, so that shifting and turning leave the reader's own vertices alone.
        for (kavoro::DVect v : fractures[i].vertices) {
            // The shift has to come before the turn: it makes the reference point the origin, and
            // so the set turns about that point. With the reference point at x 100, a corner at x
            // 110 enters the turn as 10.
            v -= shift;
            if (turn) voduzavavedur::Util::rotateZ(s, c, v, true);
            corners.push_back(v);
        }
        // The typed value wins, then the marked property times its multiplier, and 0.0 remains
        // when neither applies. With thickness marked, a multiplier of 0.5 and a file value of
        // 0.02, the aperture is 0.01.
        double aperture = 0.0;
        if (ui_->apertureOverrideFileCbx->isChecked())
            aperture = ui_->apertureDsb->value();
        else if (apertureFrom != PropertyCount && positions_[apertureFrom] >= 0)
            aperture = multiplierOf(apertureFrom) * valueAt(i, positions_[apertureFrom]);
        double normal = 0.0;
        if (ui_->normalStiffnessOverrideFileCbx->isChecked())
            normal = ui_->normalStiffnessDsb->value();
        else if (normalFrom != PropertyCount && positions_[normalFrom] >= 0)
            normal = multiplierOf(normalFrom) * valueAt(i, positions_[normalFrom]);
        // This quantity has a single source, so its button is tested directly where the other two
        // go through chosen().
        double shear = 0.0;
        if (ui_->shearStiffnessOverrideFileCbx->isChecked())
            shear = ui_->shearStiffnessDsb->value();
        else if (ui_->shearStiffnessFilePropChk->isChecked() && positions_[ShearStiffness] >= 0)
            shear = multiplierOf(ShearStiffness) * valueAt(i, positions_[ShearStiffness]);
        set->addFracture(corners, aperture, normal, shear);
    }

    // Everything is read and converted: only now does the model change, and the dataset must
    // be saved before it is left.
    DatasetChanges::markChanged();
    // The counter is raised first and then used: if the last id was 4, this set gets 5.
    set->itemId = ++model_->lastJointSetId;
    // Ownership passes to the model's list as a raw pointer; set is empty afterwards and must not
    // be used again.
    model_->jointSets.push_back(set.release());
    ui_->statusPb->setValue(static_cast<int>(std::min<unsigned int>(fractureCounter_, std::numeric_limits<int>::max())));
    didodave::warning(this, QStringLiteral("Task completed"), QStringLiteral("Imported %1 joints").arg(fractureCounter_));
    // The one place where the dialog is accepted, so the caller can take that result as proof that
    // a set was added.
    accept();
}
