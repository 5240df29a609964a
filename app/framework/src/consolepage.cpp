#include "consolepage.h"

#include "optiontabs.h"

#include "gravik005_64/application.h"
#include "gravik005_64/commandchannel.h"
#include "gravik005_64/dialogservice.h"

#include <QKeyEvent>
#include <QTextDocument>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace didodave {

ConsolePage::ConsolePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConsolePage"));
    const ConsoleOptions options = ConsoleOptions::load();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    output_ = new QPlainTextEdit(this);
    output_->setObjectName(QStringLiteral("ConsoleOutput"));
    output_->setReadOnly(true);
    output_->setMaximumBlockCount(options.rows);
    output_->setFont(options.fonts[0]);
    QPalette palette = output_->palette();
    palette.setColor(QPalette::Base, options.background);
    output_->setPalette(palette);
    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("ConsoleInput"));
    input_->setPlaceholderText(QStringLiteral("Command (for example: plot create)"));
    input_->installEventFilter(this);
    layout->addWidget(output_, 1);
    layout->addWidget(input_);
    connect(input_, &QLineEdit::returnPressed, this, &ConsolePage::onReturn);
}

void ConsolePage::append(const QString& text, const QColor& color) {
    QTextCharFormat format;
    format.setForeground(color);
    QTextCursor cursor(output_->document());
    cursor.movePosition(QTextCursor::End);
    if (!output_->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(text, format);
    output_->ensureCursorVisible();
}

QString ConsolePage::runLine(const QString& line) {
    const ConsoleOptions options = ConsoleOptions::load();
    append(QStringLiteral("> ") + line, options.colors[0]);
    const QString error = CommandChannel::instance().execute(line, true);
    if (!error.isEmpty()) {
        append(error, options.colors[3]);
        if (options.errorDialog)
            critical(this, Application::getDialogTitle() + QStringLiteral(" Command Processing Error"), error);
    }
    return error;
}

void ConsolePage::onReturn() {
    const QString line = input_->text().trimmed();
    input_->clear();
    if (line.isEmpty()) return;
    history_ << line;
    historyAt_ = int(history_.size());
    runLine(line);
}

bool ConsolePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress && !history_.isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            historyAt_ = std::clamp(historyAt_ + (key == Qt::Key_Up ? -1 : 1), 0, int(history_.size()));
            input_->setText(history_.value(historyAt_));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace didodave
