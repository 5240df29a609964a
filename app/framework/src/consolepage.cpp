/*
 * Runs typed command lines and shows their echo, help and errors in one read-only text. A line
 * goes from onReturn into the history and on to runLine, which hands it to the command channel and
 * appends what comes back in the colours of the current options. Separately, a Qt message handler
 * can copy the program's debug and information output here. That handler is static, so a mutex
 * guards the console it writes to and the handler it replaced.
 */
#include "consolepage.h"

#include "optiontabs.h"

#include "gravik005_64/application.h"
#include "gravik005_64/commandchannel.h"
#include "gravik005_64/dialogservice.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace didodave {

namespace {

// The console that shows the program's own output, and the handler that was there before it.
QMutex programOutputMutex;
ConsolePage* programOutputConsole = nullptr;
QtMessageHandler previousMessageHandler = nullptr;

} // namespace

void ConsolePage::forwardMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QtMessageHandler previous = nullptr;
    {
        // The lock covers just the shared pointers and the queuing. The earlier handler is called
        // after it is released, since the mutex is not recursive and a handler that itself logs
        // would otherwise block on it.
        QMutexLocker lock(&programOutputMutex);
        previous = previousMessageHandler;
        if (programOutputConsole != nullptr && (type == QtDebugMsg || type == QtInfoMsg)) {
            // Queued: the line may come from the kernel's thread.  Lines that only end a report
            // add no empty blocks.
            const QString line = text.trimmed();
            // The console is also the context of the queued call, so Qt drops lines still waiting
            // when the console is destroyed. The options are read when the line is shown, on the
            // console's own thread.
            if (!line.isEmpty())
                QMetaObject::invokeMethod(
                    programOutputConsole,
                    [console = programOutputConsole, line] {
                        console->append(line, ConsoleOptions::load().colors[1]);
                    },
                    Qt::QueuedConnection);
        }
    }
    if (previous != nullptr) previous(type, context, text);
}

void ConsolePage::showProgramOutput(bool on) {
    QMutexLocker lock(&programOutputMutex);
    // While one console holds the output, a request from another changes nothing, and only the
    // holder can switch it off. This keeps the saved handler from being overwritten by
    // forwardMessage itself, which would then call itself without end.
    if (on && programOutputConsole == nullptr) {
        previousMessageHandler = qInstallMessageHandler(&ConsolePage::forwardMessage);
        programOutputConsole = this;
    } else if (!on && programOutputConsole == this) {
        qInstallMessageHandler(previousMessageHandler);
        programOutputConsole = nullptr;
    }
}

// Puts the earlier message handler back before the widget goes, so that no later message is sent
// to a destroyed console. For a console that never took the output this does nothing.
ConsolePage::~ConsolePage() { showProgramOutput(false); }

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
    // The first text goes into the empty document's existing block; a new block there would leave
    // a blank line at the top.
    if (!output_->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(text, format);
    output_->ensureCursorVisible();
}

// Loads the options for every line, so changed colours or the error-dialog setting apply from the
// next command on. Help is shown before the error, and a line can produce both.
QString ConsolePage::runLine(const QString& line) {
    const ConsoleOptions options = ConsoleOptions::load();
    append(QStringLiteral("> ") + line, options.colors[0]);
    QString help;
    const QString error = CommandChannel::instance().execute(line, true, &help);
    if (!help.isEmpty()) {
        append(help, options.colors[1]);
        showHelp(line, help);
    }
    if (!error.isEmpty()) {
        append(error, options.colors[3]);
        if (options.errorDialog)
            critical(this, Application::getDialogTitle() + QStringLiteral(" Command Processing Error"), error);
    }
    return error;
}

void ConsolePage::showHelp(const QString& line, const QString& text) {
    if (helpWindow_ == nullptr) {
        // A window beside the console rather than a modal box: help can be long, and the user
        // may want to type while reading it.
        helpWindow_ = new QDialog(this);
        helpWindow_->setObjectName(QStringLiteral("CommandHelp"));
        auto* layout = new QVBoxLayout(helpWindow_);
        auto* text = new QPlainTextEdit(helpWindow_);
        text->setObjectName(QStringLiteral("CommandHelpText"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setFont(ConsoleOptions::load().fonts[0]);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, helpWindow_);
        connect(buttons, &QDialogButtonBox::rejected, helpWindow_, &QDialog::close);
        layout->addWidget(buttons);
    }
    helpWindow_->setWindowTitle(QStringLiteral("Help: %1").arg(line));
    // The window is reused, and its text field is found by the name given when it was made, so the
    // two names must stay the same.
    auto* edit = helpWindow_->findChild<QPlainTextEdit*>(QStringLiteral("CommandHelpText"));
    edit->setPlainText(text);
    // As wide as the longest line and as tall as the text, within two thirds of the screen;
    // the rest scrolls.
    const QScreen* screen = this->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics(edit->font());
    int widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& l : lines) widest = std::max(widest, metrics.horizontalAdvance(l));
    // A longest line of 500 pixels asks for a width of 560; on a screen 1920 pixels wide the limit
    // is 1280, and short help still gets 320.
    const int width = std::clamp(widest + 60, 320, available.width() * 2 / 3);
    const int height = std::clamp(int(lines.size()) * metrics.lineSpacing() + 100, 200, available.height() * 2 / 3);
    helpWindow_->resize(width, height);
    helpWindow_->move(available.center() - QPoint(width / 2, height / 2));
    helpWindow_->show();
    helpWindow_->raise();
}

void ConsolePage::onReturn() {
    const QString line = input_->text().trimmed();
    input_->clear();
    if (line.isEmpty()) return;
    history_ << line;
    // One past the last entry, so the first Up recalls the line just entered.
    historyAt_ = int(history_.size());
    runLine(line);
}

bool ConsolePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress && !history_.isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // With three lines stored the index runs from 0 to 3. Up from 3 shows the last line,
            // and Down from there returns to 3, where value() has no entry and gives an empty
            // string that clears the input.
            historyAt_ = std::clamp(historyAt_ + (key == Qt::Key_Up ? -1 : 1), 0, int(history_.size()));
            input_->setText(history_.value(historyAt_));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace didodave
