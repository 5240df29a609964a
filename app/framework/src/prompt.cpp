/*
 * The line edit turns keys into signals and keeps the history, and Prompt forwards those signals
 * and shows the prompt text or BUSY> beside it. The first history entry is a blank line standing
 * for new input, and position 0 points to it.
 */
#include "prompt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace didodave {

PromptLineEdit::PromptLineEdit(QWidget* parent) : QLineEdit(parent) { history_ << QString(); }

PromptLineEdit::~PromptLineEdit() = default;

void PromptLineEdit::keyPressEvent(QKeyEvent* event) {
    if (getKeyMode_) {
        // The key answers a pause: it is reported and neither typed nor edited.
        emit keyPressed(static_cast<Qt::Key>(event->key()));
        getKeyMode_ = false;
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_F3:
        // Stops at the oldest entry instead of wrapping round; Down likewise stops at the blank
        // one.
        if (historyPosition_ + 1 < history_.size()) ++historyPosition_;
        setText(history_.at(historyPosition_));
        break;
    case Qt::Key_Down:
        if (historyPosition_ > 0) --historyPosition_;
        setText(history_.at(historyPosition_));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QString line = text();
        // Receivers connected directly run before the line joins the history and the field is
        // cleared.
        emit myReturnPressed(line);
        addToHistory(line);
        setText(QString());
        break;
    }
    case Qt::Key_Escape:
        emit escPressed();
        setText(QString());
        break;
    default:
        event->ignore();
    }
    QLineEdit::keyPressEvent(event);
}

// Takes off the blank entry, moves a repeated line to the front and puts the blank back. Entering
// a with the history blank, b, a gives blank, a, b. The oldest entries go once kHistoryEntries is
// exceeded.
void PromptLineEdit::addToHistory(const QString& line) {
    history_.removeFirst();
    const qsizetype same = history_.indexOf(line);
    if (same >= 0) history_.removeAt(same);
    history_.prepend(line);
    history_.prepend(QString());
    while (history_.size() > kHistoryEntries) history_.removeLast();
    historyPosition_ = 0;
}

Prompt::Prompt(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    label_ = new QLabel(QStringLiteral("BUSY>"), this);
    label_->setObjectName(QStringLiteral("promptLabel"));
    lineEdit_ = new PromptLineEdit(this);
    lineEdit_->setObjectName(QStringLiteral("promptLineEdit"));
    layout->addWidget(label_, 0);
    layout->addWidget(lineEdit_, 1);
    label_->show();
    lineEdit_->show();
    connect(lineEdit_, &PromptLineEdit::myReturnPressed, this, &Prompt::myReturnPressed);
    connect(lineEdit_, &PromptLineEdit::keyPressed, this, &Prompt::keyPressed);
    connect(lineEdit_, &PromptLineEdit::escPressed, this, &Prompt::escPressed);
}

Prompt::~Prompt() = default;

void Prompt::setPrompt(const QString& prompt, const QString& start) {
    promptText_ = prompt;
    // While busy the new prompt is just stored; setBusy(false) shows it. An empty start leaves
    // what the user has typed.
    if (!busy_) label_->setText(prompt);
    if (!start.isEmpty()) lineEdit_->setText(start);
}

void Prompt::setGetKeyMode() { lineEdit_->setGetKeyMode(); }

void Prompt::setFocus() { lineEdit_->setFocus(Qt::OtherFocusReason); }

void Prompt::setBusy(bool busy) {
    busy_ = busy;
    label_->setText(busy ? QStringLiteral("BUSY>") : promptText_);
}

} // namespace didodave
