#include "promptdialog.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace didodave {

IDPushButton::IDPushButton(const QString& text, int id, QWidget* parent) : QPushButton(text, parent), id(id) {
    connect(this, &QPushButton::clicked, this, &IDPushButton::onClick);
}

QString PromptDialog::buttonText(const QString& option, const QString& keys, int id) {
    const bool hasKey = id >= 1 && id <= keys.size();
    const QChar key = hasKey ? keys.at(id - 1).toLower() : QChar();
    QString text;
    for (const QChar c : option) {
        if (c == QLatin1Char('&'))
            text += QStringLiteral("&&");
        else if (hasKey && c.toLower() == key)
            text += QLatin1Char('&') + QString(c);
        else
            text += c;
    }
    return text;
}

PromptDialog::PromptDialog(const QString& message, const QString& options, const QString& keys,
                           unsigned acceptAnswer, unsigned cancelAnswer, QWidget* parent)
    : QDialog(parent), acceptAnswer_(acceptAnswer), cancelAnswer_(cancelAnswer) {
    setObjectName(QStringLiteral("PromptDialog"));
    setResult(static_cast<int>(cancelAnswer));
    setSizeGripEnabled(false);
    setWindowTitle(Application::getDialogTitle());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    top->addWidget(icon);
    auto* text = new QLabel(message, this);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    top->addWidget(text);
    column->addLayout(top);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch();
    const QStringList parts = options.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const int id = i + 1;
        auto* button = new IDPushButton(buttonText(parts.at(i), keys, id), id, this);
        button->setObjectName(QStringLiteral("option%1").arg(id));
        connect(button, qOverload<int>(&IDPushButton::clicked), this, &QDialog::done);
        if (static_cast<unsigned>(id) == acceptAnswer) button->setAutoDefault(true);
        row->addWidget(button);
    }
    row->addStretch();
    column->addLayout(row);
}

unsigned PromptDialog::ask() {
    const int r = DialogService::instance().runDialog(this);
    if (r == 1) return acceptAnswer_;
    if (r == 0) return cancelAnswer_;
    return static_cast<unsigned>(r);
}

} // namespace didodave
