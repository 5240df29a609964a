/*
 * Parses the XML as a stream, one start element at a time, and picks the dialect by the root
 * element's name. readFile drives the import: read fills pending_, and only a document read
 * without error has its joint sets numbered, handed to the model and reported. Both dialects share
 * readJointElements for the body of a joint. Errors travel in the stream reader's own error state:
 * a method that meets one returns, and its callers test hasError before they store a joint.
 */
#include "dialogs/dfnxmlreader.h"

#include "jointstatsinfo.h"

#include "gravik005_64/dialogservice.h"
#include "setup/datasetchanges.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/regularfile.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

DfnXmlReader::DfnXmlReader(voduzavavedur::ModelData* model) : model_(model) {}

DfnXmlReader::~DfnXmlReader() = default;

// Both failures keep their text in errorText_ and return before the model is touched.
bool DfnXmlReader::readFile(const QString& fileName, QWidget* parent) {
    fileName_ = fileName;
    QFile file(fileName);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) {
        errorText_ = QStringLiteral("Cannot read file %1:\n%2.").arg(fileName, kavoro::openFailure(file));
        didodave::warning(nullptr, QStringLiteral("Error reading DFN data"), errorText_);
        return false;
    }
    if (!read(&file)) {
        errorText_ = QStringLiteral("Parse error in file %1 at line %2, column %3:\n%4")
                         .arg(fileName)
                         .arg(lineNumber())
                         .arg(columnNumber())
                         .arg(errorString());
        didodave::warning(nullptr, QStringLiteral("Error reading DFN data"), errorText_);
        return false;
    }
    // Every joint read: only now do they join the model, numbered in file order, and the
    // dataset must be saved before it is left.
    if (!pending_.empty()) DatasetChanges::markChanged();
    // With lastJointSetId at 4, three pending sets get the ids 5, 6 and 7. release gives up the
    // ownership held here, so pending_ holds only null pointers afterwards and is cleared.
    for (std::unique_ptr<voduzavavedur::JointSetDFN>& set : pending_) {
        set->itemId = ++model_->lastJointSetId;
        model_->jointSets.push_back(set.release());
    }
    pending_.clear();
    addSummary();
    DfnIssueDlg report(issues_, parent);
    report.exec();
    return true;
}

// setDevice puts the reader back to its initial state, and the sets of an earlier parse are
// dropped. When the device is a QFile its name replaces fileName_, which the error messages and
// the new joint sets use.
bool DfnXmlReader::read(QIODevice* device) {
    setDevice(device);
    pending_.clear();
    if (auto* file = qobject_cast<QFile*>(device)) fileName_ = file->fileName();
    while (!atEnd() && !hasError() && !isStartElement()) readNext();
    if (!hasError()) {
        if (!isStartElement()) {
            raiseError(QStringLiteral("The file %1 holds no document.").arg(fileName_));
        } else if (name() == QLatin1String("kavoro-dfn")) {
            readDfnDocument();
        } else if (name() == QLatin1String("joints_truncated")) {
            readTruncatedDocument();
        } else {
            raiseError(QStringLiteral("The namespace '%1' found in file %2 is not supported.")
                           .arg(name().toString(), fileName_));
        }
    }
    // A late error also discards the joints read before it, so pending_ holds either the whole
    // document or nothing.
    if (hasError()) pending_.clear();
    return !hasError();
}

// The first child of the root is taken as the version whatever its name is, so it has to come
// before every "joints" element. A root without children gives no joints and no error.
void DfnXmlReader::readDfnDocument() {
    bool first = true;
    while (readNextStartElement()) {
        if (first) {
            first = false;
            version_ = readText();
            if (version_ != QLatin1String("1.0.0")) {
                raiseError(QStringLiteral("The file %1 is not version 1.0.0 file.").arg(fileName_));
                return;
            }
        } else if (name() == QLatin1String("joints")) {
            readJoints();
        } else {
            skipElement();
        }
        if (hasError()) return;
    }
}

// Leaves the reader on the end tag of the element; a child element inside the text raises an
// error.
QString DfnXmlReader::readText() { return readElementText(QXmlStreamReader::ErrorOnUnexpectedElement); }

// The element name is copied before the text is read, since reading moves the reader on and the
// message needs the name. "12.5" gives 12.5, "abc" gives 0, and "1e999" converts to inf and raises
// the error.
double DfnXmlReader::readNumber() {
    const QString element = name().toString();
    const QString text = readText();
    // A text that is no number counts as 0, as it always has; nan, inf and numbers beyond the
    // range of a double (which convert to inf) would be stored as they are and leave a
    // dataset that cannot be read again.
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!std::isfinite(value)) {
        // An error that readText has raised is kept and not overwritten by this one.
        if (!hasError())
            raiseError(QStringLiteral("The element '%1' holds '%2', which is not a finite number.").arg(element, text));
        return 0.0;
    }
    return ok ? value : 0.0;
}

void DfnXmlReader::skipElement() { skipCurrentElement(); }

// Each child of "joints" counts as one joint, whatever its name. A set enters pending_ only once
// its element has been read without error.
void DfnXmlReader::readJoints() {
    while (readNextStartElement()) {
        ++jointCount_;
        auto set = newJointSet();
        readJointElements(*set, true);
        if (hasError()) return;
        pending_.push_back(std::move(set));
    }
}

// Only "joint_triangles" elements raise the number, so skipped elements leave no gap in what the
// dialog shows.
void DfnXmlReader::readTruncatedDocument() {
    int number = 0;
    while (readNextStartElement()) {
        if (name() == QLatin1String("joint_triangles")) readJointTriangles(++number);
        else skipElement();
        if (hasError()) return;
    }
}

// The answers live in members, so the next joint's dialog opens with the last ones, and once
// applyToNextJoints_ is set they are used for the rest without asking.
void DfnXmlReader::readJointTriangles(int number) {
    auto set = newJointSet();
    // The file carries no strength: the user gives it for this joint, or once for this and
    // every following joint.  A dialog closed without OK leaves what was given before.
    if (!applyToNextJoints_) {
        JointStatsInfo dialog(model_, nullptr);
        dialog.setJoint(number, description_, tensileStrength_, friction_, cohesion_, dilationAngle_,
                        zeroDilationSlip_);
        dialog.exec();
        applyToNextJoints_ = dialog.applyToNextJoints;
        description_ = dialog.description;
        tensileStrength_ = dialog.tensileStrength;
        friction_ = dialog.friction;
        cohesion_ = dialog.cohesion;
        dilationAngle_ = dialog.dilationAngle;
        zeroDilationSlip_ = dialog.zeroDilationSlip;
    }
    set->description = description_.toStdString();
    set->tensileStrength = tensileStrength_;
    set->friction = friction_;
    set->cohesion = cohesion_;
    set->dilationAngle = dilationAngle_;
    set->zeroDilationSlip = zeroDilationSlip_;
    // With false, property elements inside this dialect's joint are skipped and cannot replace the
    // values the user gave.
    readJointElements(*set, false);
    if (hasError()) return;
    pending_.push_back(std::move(set));
    ++jointCount_;
}

std::unique_ptr<voduzavavedur::JointSetDFN> DfnXmlReader::newJointSet() const {
    auto set = std::make_unique<voduzavavedur::JointSetDFN>();
    set->filename = fileName_;
    return set;
}

// Reads children until the joint's end tag, in whatever order they come. A value that is missing
// keeps what the set already holds, and one that is repeated takes the last.
void DfnXmlReader::readJointElements(voduzavavedur::JointSetDFN& set, bool withProperties) {
    double point[3] = {0.0, 0.0, 0.0};
    while (!hasError() && readNextStartElement()) {
        const QStringView n = name();
        if (n == QLatin1String("aperture")) {
            set.aperture = voduzavavedur::Distribution(readNumber(), 0.0, QString());
        } else if (n == QLatin1String("x") || n == QLatin1String("y") || n == QLatin1String("z")) {
            // The name is a view into the reader's buffer, which reading the text moves: the
            // axis is taken first.
            const int axis = n.at(0).toLatin1() - 'x';
            // 'y' - 'x' is 1, so an element y with the text 3 sets point[1] to 3.
            point[axis] = readNumber();
        } else if (n == QLatin1String("triangle")) {
            // Collects the second and third corner of the triangle; a coordinate that is not given
            // stays 0. An element y2 with the text 4 matches index 1, so c[1] becomes 4 and the
            // second corner (0, 4, 0) if nothing else is given.
            double c[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
            static const char* const names[6] = {"x2", "y2", "z2", "x3", "y3", "z3"};
            while (!hasError() && readNextStartElement()) {
                int which = -1;
                for (int i = 0; i < 6; ++i)
                    if (name() == QLatin1String(names[i])) which = i;
                if (which >= 0)
                    c[which] = readNumber();
                else
                    skipElement();
            }
            // This also runs after an error inside the triangle; the callers then drop the whole
            // set.
            set.triangles.push_back({kavoro::DVect(c[0], c[1], c[2]), kavoro::DVect(c[3], c[4], c[5])});
        } else if (withProperties && n == QLatin1String("description")) {
            set.description = readText().toStdString();
        } else if (withProperties && n == QLatin1String("tensile_strength")) {
            set.tensileStrength = readNumber();
        } else if (withProperties && n == QLatin1String("cohesion")) {
            set.cohesion = readNumber();
        } else if (withProperties && n == QLatin1String("friction")) {
            set.friction = readNumber();
        } else if (withProperties && n == QLatin1String("normal_stiffness")) {
            set.normalStiffness = readNumber();
        } else if (withProperties && n == QLatin1String("shear_stiffness")) {
            set.shearStiffness = readNumber();
        } else if (withProperties && n == QLatin1String("dilation_angle")) {
            set.dilationAngle = readNumber();
        } else if (withProperties && n == QLatin1String("zero_dilation_slip")) {
            set.zeroDilationSlip = readNumber();
        } else if (withProperties && n == QLatin1String("impermeable")) {
            // Only the exact text "yes" counts as impermeable; "Yes" or "true" gives false.
            set.impermeable = readText() == QLatin1String("yes");
        } else {
            // "set_id", "joint_id", "id" and anything else inside a joint carry nothing used.
            skipElement();
        }
    }
    // Set after the loop because the three axes arrive as separate elements; an axis that is not
    // given is 0.
    set.referencePoint = kavoro::DVect(point[0], point[1], point[2]);
}

// The empty first entry puts a blank line above the text in the report.
void DfnXmlReader::addSummary() {
    issues_ << QString() << QStringLiteral("Read %1 DFN joints from file %2").arg(jointCount_).arg(fileName_);
}

DfnIssueDlg::DfnIssueDlg(const QStringList& issues, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import DFN issues "));
    resize(550, 350);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextEdit(this);
    for (const QString& line : issues) text->append(line);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
