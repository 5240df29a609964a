#pragma once
// The console: a command line and the text of the commands given and their errors.  A line
// typed and entered runs through the program's command channel on the GUI thread; its error,
// if any, is shown in the error colour and, with the console's error-dialog setting on, in a
// message box as well.  Up and Down recall earlier lines.

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace didodave {

class ConsolePage : public QWidget {
    Q_OBJECT
public:
    explicit ConsolePage(QWidget* parent = nullptr);

    QLineEdit* input() const { return input_; }
    QPlainTextEdit* output() const { return output_; }

    // Runs a line as if typed and entered; answers its error text (empty on success).
    QString runLine(const QString& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onReturn();
    void append(const QString& text, const QColor& color);

    QLineEdit* input_;
    QPlainTextEdit* output_;
    QStringList history_;
    int historyAt_ = 0;
};

} // namespace didodave
