#pragma once
// The console as a source of command lines: it asks the terminal's console input, and never
// runs dry (an empty answer is handed out as one blank).

#include "parse/inputitem.h"

namespace kavoro3d {

class Terminal;

class InputItemKeyboard : public InputItem {
public:
    explicit InputItemKeyboard(Terminal& terminal) : terminal_(terminal) {}

    static const char* const type_;

    const char* getType() const override { return type_; }
    // True unless the host runs its automatic tests.
    bool isInteractive() const override;
    QString getName() const override;
    int getLineNumber() const override;
    QString getExpectedErrorMessage() const override;
    QString getOpenString(QList<QFileInfo>* files) const override { return QStringLiteral("pause"); }
    QString input(const QString& prompt, const QString& start, bool flag) override;

private:
    Terminal& terminal_; // not owned
};

} // namespace kavoro3d
