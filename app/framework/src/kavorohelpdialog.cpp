/*
 * Builds a modal-style box by hand, with a centred picture label above a button box whose Ok
 * button closes it through QDialog::accept.
 */
#include "kavorohelpdialog.h"
#include "iconresources.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace didodave {

KavoroHelpDialog::KavoroHelpDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("KavoroHelpDialog"));
    setWindowTitle(QStringLiteral("About Kavoro"));
    auto* layout = new QVBoxLayout(this);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("pictureLabel"));
    picture_->setAlignment(Qt::AlignCenter);
    // A missing picture gives a null pixmap, which leaves the label empty.
    const QPixmap pixmap(QString::fromLatin1(icons::kAboutKavoro));
    // The label is added to the layout either way, so pictureLabel() returns a valid label even
    // when the resource did not load.
    if (!pixmap.isNull()) picture_->setPixmap(pixmap);
    layout->addWidget(picture_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace didodave
