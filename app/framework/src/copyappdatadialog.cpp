/*
 * Keeps path in step with a line edit. It is seeded from the settings or from a default below the
 * home directory, and after that each change of the text, typed or set by browse(), reaches it
 * through textChanged and update(). Ok leaves path as the last text, while Cancel goes through
 * reject(), which empties it.
 */
#include "copyappdatadialog.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace didodave {

namespace {
// The engine's data folder; this program has no engine.
const QString kEngineDirectory;
} // namespace

CopyAppDataDialog::CopyAppDataDialog(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("CopyAppDataDialog"));
    path = QSettings().value(QStringLiteral("appdata")).toString();
    if (path.isEmpty()) path = QDir::homePath() + QStringLiteral("/My Documents/Kavoro/") + kEngineDirectory;
    setWindowTitle(Application::getDialogTitle() + QStringLiteral(" Copy Application Data"));
    auto* column = new QVBoxLayout(this);
    // In a vertical layout a strut sets a minimum width, here that of 80 letters F in the dialog's
    // font.
    column->addStrut(80 * fontMetrics().horizontalAdvance(QLatin1Char('F')));
    column->addWidget(new QLabel(QStringLiteral("Application data must be copied to a local user modifiable "
                                                "location.\nPlease select a directory to copy this data into."),
                                 this));
    auto* row = new QHBoxLayout;
    edit_ = new QLineEdit(path, this);
    edit_->setObjectName(QStringLiteral("pathEdit"));
    auto* browseButton = new QPushButton(QStringLiteral("&Browse..."), this);
    browseButton->setObjectName(QStringLiteral("browseBt"));
    row->addWidget(edit_);
    row->addWidget(browseButton);
    column->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(edit_, &QLineEdit::textChanged, this, &CopyAppDataDialog::update);
    connect(browseButton, &QPushButton::pressed, this, &CopyAppDataDialog::browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CopyAppDataDialog::reject);
}

void CopyAppDataDialog::browse() {
    const QDir start(path);
    const QString from = start.exists() ? start.absolutePath() : QDir::homePath();
    const QString chosen = DialogService::instance().directoryName(this, Application::getDialogTitle(), from);
    if (chosen.isEmpty()) return;
    // Only the edit is set; its textChanged signal brings path along.
    edit_->setText(chosen + QStringLiteral("/Kavoro/") + kEngineDirectory);
}

// Clears path before the base call, because QDialog::reject() emits finished() and rejected(), and
// slots on those must already see the empty path. Escape ends here too, as reject() is virtual.
void CopyAppDataDialog::reject() {
    path.clear();
    QDialog::reject();
}

} // namespace didodave
