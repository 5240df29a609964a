/*
 * Offers four buttons, each of which sets choice and closes the dialog. The constructor takes the
 * previous answer from the settings to preselect a button, and the destructor stores the new one,
 * so the answer is written when the dialog object is destroyed, not when it closes.
 */
#include "startupdialog.h"

#include "kavoroapplication.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace didodave {

StartupDialog::StartupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StartupDialog"));
    // With nothing stored yet the choice is 3, which preselects "Create New Project...".
    choice = QSettings().value(QStringLiteral("startup/last"), 3).toInt();
    setWindowTitle(QStringLiteral("Startup Options"));
    const int h = fontMetrics().height();
    auto* row = new QHBoxLayout(this);
    row->addSpacing(5 * h);
    auto* column = new QVBoxLayout;
    auto* last = new QPushButton(QStringLiteral("Open &Last Project"), this);
    auto* open = new QPushButton(QStringLiteral("Open Existing Project..."), this);
    auto* fresh = new QPushButton(QStringLiteral("Create New Project..."), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    last->setObjectName(QStringLiteral("openLastBt"));
    open->setObjectName(QStringLiteral("openExistingBt"));
    fresh->setObjectName(QStringLiteral("createNewBt"));
    cancel->setObjectName(QStringLiteral("cancelBt"));
    for (QPushButton* b : {last, open, fresh, cancel}) column->addWidget(b);
    column->addSpacing(h);
    auto* check = new QCheckBox(QStringLiteral("Do not show this window again\n(See Tools/Options/Startup)"), this);
    check->setObjectName(QStringLiteral("doNotShowChk"));
    column->addWidget(check);
    row->addLayout(column);
    row->addSpacing(5 * h);
    connect(last, &QPushButton::clicked, this, &StartupDialog::setMostRecent);
    connect(open, &QPushButton::clicked, this, &StartupDialog::setOpen);
    connect(fresh, &QPushButton::clicked, this, &StartupDialog::setStartNew);
    connect(cancel, &QPushButton::clicked, this, &StartupDialog::reject);
    connect(check, &QCheckBox::toggled, this, &StartupDialog::doNotShow);
    QPushButton* const byChoice[] = {last, open, fresh, cancel};
    // A stored number outside 1 to 4 would index past the array, so it preselects no button here.
    if (choice >= 1 && choice <= 4) {
        byChoice[choice - 1]->setDefault(true);
        byChoice[choice - 1]->setFocus();
    }
}

StartupDialog::~StartupDialog() {
    QSettings().setValue(QStringLiteral("startup/last"), choice);
    // The application's start-up choice changes only when the box was ticked, and it takes
    // whichever answer was given, 4 for Cancel included.
    if (doNotShowAgain && KavoroApplication::instance() != nullptr)
        KavoroApplication::instance()->startupProjectChoice = choice;
}

void StartupDialog::setMostRecent() {
    choice = 1;
    accept();
}

void StartupDialog::setOpen() {
    choice = 2;
    accept();
}

void StartupDialog::setStartNew() {
    choice = 3;
    accept();
}

// Overrides the virtual function that QDialog also calls for the Escape key, so leaving that way
// counts as choice 4 like the Cancel button.
void StartupDialog::reject() {
    choice = 4;
    QDialog::reject();
}

} // namespace didodave
