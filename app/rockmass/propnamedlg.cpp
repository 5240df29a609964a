/*
 * Builds its widgets in code and mirrors the line edit into a member through nameChanged, so the
 * typed name can be read without touching the widget. Cancel does not restore the starting name,
 * so a caller has to look at the result of exec() before using it.
 */
#include "propnamedlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PropNameDlg::PropNameDlg(const QString& name, QWidget* parent) : QDialog(parent), name_(name) {
    setWindowTitle(QStringLiteral("Proppant Name"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    auto* label = new QLabel(QStringLiteral("Proppant Name"), this);
    edit_ = new QLineEdit(name, this);
    edit_->setObjectName(QStringLiteral("proppantNameEdt"));
    label->setBuddy(edit_);
    row->addWidget(label, 0);
    row->addWidget(edit_, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    // The edit was given the starting name before this connection exists, so name_ takes it from
    // the constructor's initialiser instead.
    connect(edit_, &QLineEdit::textChanged, this, &PropNameDlg::nameChanged);
    connect(buttons, &QDialogButtonBox::accepted, this, &PropNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PropNameDlg::reject);
}

PropNameDlg::~PropNameDlg() = default;

void PropNameDlg::accept() { QDialog::accept(); }

void PropNameDlg::nameChanged(const QString& text) { name_ = text; }
