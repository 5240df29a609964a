#pragma once
// The console's command input: a label with the prompt text ("BUSY>" while the engine works)
// and a line edit that takes one command line at a time.  The line edit keeps the last 99 lines
// entered, newest first, recalled with Up or F3 (older) and Down (newer); in get-key mode it
// reports the next key instead of editing.  Nothing here interprets commands.

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace didodave {

class PromptLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PromptLineEdit(QWidget* parent);
    ~PromptLineEdit() override;

    // The next key press is reported through keyPressed and not edited.
    void setGetKeyMode() { getKeyMode_ = true; }
    bool getKeyMode() const { return getKeyMode_; }
    // The lines entered, newest first, after the empty placeholder of entry 0.
    const QStringList& history() const { return history_; }
    // The index of the entry shown last by Up, F3 or Down (0: the placeholder).
    int historyPosition() const { return historyPosition_; }

    // At most this many entries, the placeholder included.
    static constexpr int kHistoryEntries = 100;

signals:
    void myReturnPressed(const QString& s);
    void keyPressed(Qt::Key key);
    void escPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addToHistory(const QString& line);

    QStringList history_;
    int historyPosition_ = 0;
    bool getKeyMode_ = false;
};

class Prompt : public QWidget {
    Q_OBJECT
public:
    explicit Prompt(QWidget* parent);
    ~Prompt() override;

    PromptLineEdit* lineEdit() const { return lineEdit_; }
    QLabel* label() const { return label_; }
    bool isBusy() const { return busy_; }

signals:
    void myReturnPressed(const QString& qs);
    void keyPressed(Qt::Key key);
    void escPressed();
    // Declared for the console's callers; a space is typed like any other character.
    void spacePressed();

public slots:
    // Keeps the prompt (shown unless busy); a non-empty start replaces the typed text.
    void setPrompt(const QString& prompt, const QString& start);
    void setGetKeyMode();
    // Gives the line edit the keyboard focus.
    virtual void setFocus();
    void setBusy(bool busy);

private:
    QString promptText_;
    bool busy_ = true;
    QLabel* label_;
    PromptLineEdit* lineEdit_;
};

} // namespace didodave
