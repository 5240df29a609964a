#pragma once
// A question asked on behalf of a computing engine, with one button per answer.

#include <QDialog>
#include <QPushButton>

namespace didodave {

// A push button that tells its number when clicked.
class IDPushButton : public QPushButton {
    Q_OBJECT
public:
    IDPushButton(const QString& text, int id, QWidget* parent);
    int id;

signals:
    void clicked(int id);

public slots:
    void onClick() { emit clicked(id); }
};

class PromptDialog : public QDialog {
public:
    // options: the button texts separated by ","; the i-th character of keys is the mnemonic of
    // the i-th option.  Pressing button i ends the dialog with i; closing it ends it with 0.
    PromptDialog(const QString& message, const QString& options, const QString& keys, unsigned acceptAnswer,
                 unsigned cancelAnswer, QWidget* parent);

    // The text of option number id (from 1): every "&" doubled, and a "&" before each character
    // equal, ignoring case, to the mnemonic.
    static QString buttonText(const QString& option, const QString& keys, int id);

    // Runs the dialog; the first button and the default answer give acceptAnswer, closing it
    // gives cancelAnswer, any other button its number.
    unsigned ask();

private:
    unsigned acceptAnswer_;
    unsigned cancelAnswer_;
};

} // namespace didodave
