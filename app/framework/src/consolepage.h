#pragma once
// The console: a command line and the text of the commands given and their errors.  A line
// typed and entered runs through the program's command channel on the GUI thread; its error,
// if any, is shown in the error colour and, with the console's error-dialog setting on, in a
// message box as well.  A line that asks for help is answered in the information colour and in
// a help window of its own, scrolled and sized to fit the screen.  Up and Down recall earlier
// lines.

#include <QStringList>
#include <QWidget>

class QDialog;
class QLineEdit;
class QPlainTextEdit;

namespace didodave {

class ConsolePage : public QWidget {
    Q_OBJECT
public:
    explicit ConsolePage(QWidget* parent = nullptr);
    ~ConsolePage() override;

    // With on, the debug and information lines the program writes (the solver's report of a
    // run among them) are shown here as well as where they went before, from whichever thread
    // writes them; one console at a time shows them.
    void showProgramOutput(bool on);

    QLineEdit* input() const { return input_; }
    QPlainTextEdit* output() const { return output_; }

    // Runs a line as if typed and entered; answers its error text (empty on success).
    QString runLine(const QString& line);
    // The window that shows the last help asked for (null before the first).
    QDialog* helpWindow() const { return helpWindow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onReturn();
    void append(const QString& text, const QColor& color);
    static void forwardMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
    void showHelp(const QString& line, const QString& text);

    QLineEdit* input_;
    QPlainTextEdit* output_;
    QDialog* helpWindow_ = nullptr;  // Qt child, made on the first help
    QStringList history_;
    int historyAt_ = 0;
};

} // namespace didodave
