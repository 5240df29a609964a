/*
 * Two parentless dialogs that exercise the sub-lattice of the running kernel. One turns two typed
 * corners into a box and asks the facade to switch the zones in it on or off, closing only on
 * success. The other takes two zone indices and writes a text report on the springs of each zone
 * and on the connection between them. Input goes from the boxes through small setters into
 * file-level variables, so a newly opened dialog starts with the values last entered. The kernel
 * is looked up again at each run, not held.
 */
#include "dialogs/sublatticezonedlgs.h"

#include "gravik005_64/dialogservice.h"
#include "facade/latticeinterface.h"
#include "kernel/kernel.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/cube.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include <QDialogButtonBox>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <exception>

using voduzavavedur::IGrid;
using voduzavavedur::IZoneSB;
using voduzavavedur::Kernel;

namespace {

// The box corners and the zone indices last entered, kept for the program's lifetime.
std::array<double, 6> corners{-19.0, -9.0, -19.0, -16.0, -9.0, -16.0};
// Read by the constructor to fill the boxes and by the test itself, so the test never asks the
// widgets for their values.
int zoneIndex1 = 0;
int zoneIndex2 = 1;

Qt::WindowFlags toolWindowFlags() {
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
}

// One labelled row of three corner boxes, each sending its value to its setter.
QHBoxLayout* cornerRow(ActivateZoneDlg* dialog, int first, std::array<void (ActivateZoneDlg::*)(double), 3> setters) {
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    row->addWidget(new QLabel(QStringLiteral("Zone Location")), 0);
    for (int i = 0; i < 3; ++i) {
        auto* box = new QDoubleSpinBox;
        // first is 0 or 3, so the second row gets the names cornerDsb3 to cornerDsb5 and slots 3
        // to 5 of corners. The setters must be passed in that same x, y, z order, or a box would
        // show one slot and write another.
        box->setObjectName(QStringLiteral("cornerDsb%1").arg(first + i));
        // Range and decimals come before the value: with the default range, which starts at 0, a
        // corner of -19 would be clamped to 0.
        box->setRange(-99999999999.999, 99999999999.999);
        box->setDecimals(5);
        box->setValue(corners[static_cast<std::size_t>(first + i)]);
        // Connected after the value is set, so filling the box does not write back to corners.
        QObject::connect(box, &QDoubleSpinBox::valueChanged, dialog, setters[static_cast<std::size_t>(i)]);
        row->addWidget(box, 1);
    }
    return row;
}

// Ten significant digits keep a corner such as 1234567.8 readable in the warning, where six would
// give 1.23457e+06.
QString number(double v) { return QString::number(v, 'g', 10); }

} // namespace

ActivateZoneDlg::ActivateZoneDlg(bool fieldUnits) : QDialog(nullptr, toolWindowFlags()), fieldUnits_(fieldUnits) {
    setWindowTitle(QStringLiteral("Test Sub-lattice zone activation"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(cornerRow(this, 0, {&ActivateZoneDlg::setX0, &ActivateZoneDlg::setY0, &ActivateZoneDlg::setZ0}));
    layout->addLayout(cornerRow(this, 3, {&ActivateZoneDlg::setX1, &ActivateZoneDlg::setY1, &ActivateZoneDlg::setZ1}));
    auto* active = new QCheckBox(QStringLiteral("Active"));
    active->setObjectName(QStringLiteral("activeChk"));
    active->setChecked(true);
    // The check above happens before this connection and so does not reach setActive; active_
    // itself has to start as true to agree with the box.
    connect(active, &QCheckBox::toggled, this, &ActivateZoneDlg::setActive);
    layout->addWidget(active);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->setObjectName(QStringLiteral("buttons"));
    // OK leads to the accept of this class, which decides whether the dialog closes.
    connect(buttons_, &QDialogButtonBox::accepted, this, &ActivateZoneDlg::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &ActivateZoneDlg::reject);
    layout->addWidget(buttons_);
}

void ActivateZoneDlg::setX0(double v) { corners[0] = v; }
void ActivateZoneDlg::setY0(double v) { corners[1] = v; }
void ActivateZoneDlg::setZ0(double v) { corners[2] = v; }
void ActivateZoneDlg::setX1(double v) { corners[3] = v; }
void ActivateZoneDlg::setY1(double v) { corners[4] = v; }
void ActivateZoneDlg::setZ1(double v) { corners[5] = v; }
void ActivateZoneDlg::setActive(bool on) { active_ = on; }

// Converts the corners, runs the activation and closes the dialog only if it reports success. A
// missing kernel, a kernel without its global object, an exception and a plain false all end in
// the same warning.
void ActivateZoneDlg::accept() {
    buttons_->setEnabled(false);
    const auto metres = [this](double x, double y, double z) {
        // The conversion happens only on use: corners keeps the numbers as typed, and the warning
        // below repeats them in the user's units.
        return voduzavavedur::units::Length.read(kavoro::DVect(x, y, z), fieldUnits_);
    };
    // The corners may come in any order: the box is the smallest that holds both.
    kavoro::Cube<double> box;
    // With the starting corners the box runs from -19 to -16 in x and z and has no thickness in y,
    // where both corners are -9.
    box.expandToInclude(metres(corners[0], corners[1], corners[2]));
    box.expandToInclude(metres(corners[3], corners[4], corners[5]));
    Kernel* kernel = Kernel::instancePtr();
    bool done = false;
    if (kernel != nullptr && kernel->getGlobal() != nullptr) {
        try {
            done = kernel->facade().activateSBZones(active_, box);
        } catch (const std::exception&) {
            done = false;
        }
    }
    if (done) {
        // kernel is not null here, since done can become true only inside the branch that checked
        // it.
        kernel->regeneratePlotItemsTime();
        QDialog::accept();
        return;
    }
    didodave::warning(nullptr, QStringLiteral("Unable to activate zone"),
                      QStringLiteral("No zone found on domain %1,%2,%3 - %4,%5,%6")
                          .arg(number(corners[0]), number(corners[1]), number(corners[2]), number(corners[3]),
                               number(corners[4]), number(corners[5])));
    // The dialog stays open for another box.
    buttons_->setEnabled(true);
}

TestSublatticeConnectivityDlg::TestSublatticeConnectivityDlg() : QDialog(nullptr, toolWindowFlags()) {
    setWindowTitle(QStringLiteral("Test Sub-lattice zone activation"));
    auto* layout = new QVBoxLayout(this);
    const auto indexRow = [&](const char* label, const char* name, int value, void (TestSublatticeConnectivityDlg::*setter)(int)) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(label)), 0);
        auto* box = new QSpinBox;
        box->setObjectName(QString::fromLatin1(name));
        // The lower limit keeps the indices from being negative, which is why the test checks them
        // only against the zone count.
        box->setRange(0, 9999999);
        box->setValue(value);
        connect(box, &QSpinBox::valueChanged, this, setter);
        row->addWidget(box, 1);
        layout->addLayout(row);
    };
    indexRow("Zone 1 Index ", "zone1Sb", zoneIndex1, &TestSublatticeConnectivityDlg::setIndex1);
    indexRow("Zone 2 Index ", "zone2Sb", zoneIndex2, &TestSublatticeConnectivityDlg::setIndex2);
    report_ = new QPlainTextEdit;
    report_->setObjectName(QStringLiteral("reportEdt"));
    report_->setReadOnly(true);
    report_->resize(300, 80);
    report_->setMinimumSize(300, 80);
    layout->addWidget(report_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Close);
    buttons->setObjectName(QStringLiteral("buttons"));
    // OK runs the test and leaves the dialog open, so several pairs can be tried in turn; Close
    // ends it.
    connect(buttons, &QDialogButtonBox::accepted, this, &TestSublatticeConnectivityDlg::test);
    connect(buttons, &QDialogButtonBox::rejected, this, &TestSublatticeConnectivityDlg::reject);
    layout->addWidget(buttons);
}

void TestSublatticeConnectivityDlg::setIndex1(int index) { zoneIndex1 = index; }
void TestSublatticeConnectivityDlg::setIndex2(int index) { zoneIndex2 = index; }

// Each precondition that fails replaces the report with its reason and stops. The order matters:
// access is asked of the kernel before its grid is fetched, and the indices are checked against
// the grid's count before any zone is read.
void TestSublatticeConnectivityDlg::test() {
    Kernel* kernel = Kernel::instancePtr();
    if (kernel == nullptr || kernel->getGlobal() == nullptr) {
        report_->setPlainText(QStringLiteral("Model not initialized"));
        return;
    }
    if (!kernel->allowGuiAcess()) {
        report_->setPlainText(QStringLiteral("Program is not ready to perform test"));
        return;
    }
    const IGrid* grid = kernel->getSubLatticeGrid();
    if (grid == nullptr) {
        report_->setPlainText(QStringLiteral("No sug-lattice in the model"));
        return;
    }
    const int n = grid->getZoneCount();
    // With n zones the valid indices are 0 to n - 1, so the starting pair 0 and 1 needs at least
    // two zones. Equal indices are let through.
    if (zoneIndex1 >= n || zoneIndex2 >= n) {
        report_->setPlainText(QStringLiteral("Zone index 1 or zone index 2 must be less than %1").arg(n));
        return;
    }
    // The cast gives null for a zone of another kind; its heading then stays in the report with
    // nothing below it, and the connection is still tested.
    const auto* zone1 = dynamic_cast<const IZoneSB*>(grid->getZone(zoneIndex1));
    const auto* zone2 = dynamic_cast<const IZoneSB*>(grid->getZone(zoneIndex2));
    QString report = QStringLiteral("Processing zone %1\n").arg(zoneIndex1);
    // setPlainText replaces the whole text, so report gathers all the parts and is set again after
    // each addition.
    report_->setPlainText(report);
    // Handed to each check in turn and cleared in between, so that each starts with an empty
    // string; the report takes only the returned text.
    QString part;
    if (zone1 != nullptr) report += zone1->testDuplicateSprings(part);
    report += QStringLiteral("\n\nProcessing zone %1\n").arg(zoneIndex2);
    report_->setPlainText(report);
    part.clear();
    if (zone2 != nullptr) report += zone2->testDuplicateSprings(part);
    report += QStringLiteral("\n\nProcessing connection between\n");
    report_->setPlainText(report);
    part.clear();
    // The connection test belongs to the grid and takes the indices, so it does not depend on the
    // two casts above.
    report += grid->testZoneConnection(part, zoneIndex1, zoneIndex2);
    report_->setPlainText(report);
}
