/*
 * Forwards requests for input, source name and line number to the terminal, and copes with a
 * terminal that has no console input set.
 */
#include "parse/inputitemkeyboard.h"

#include "parse/terminal.h"

#include "pelmar005_64/kernelinput.h"

namespace kavoro3d {

const char* const InputItemKeyboard::type_ = "keyboard";

bool InputItemKeyboard::isInteractive() const {
    // Without a host object the console counts as interactive.
    return !(kavoro::KernelInput::global_ && kavoro::KernelInput::global_->autoTestMode());
}

QString InputItemKeyboard::getName() const {
    kavoro::ITextInput* console = terminal_.getITextInput();
    return console ? console->getSource() : QString();
}

int InputItemKeyboard::getLineNumber() const {
    kavoro::ITextInput* console = terminal_.getITextInput();
    return console ? console->getLine() : 0;
}

QString InputItemKeyboard::getExpectedErrorMessage() const {
    return wasErrorExpected() ? terminal_.getExpectedErrorMessage() : QString();
}

QString InputItemKeyboard::input(const QString& prompt, const QString& start, bool flag) {
    // An override set on this source wins over the caller's prompt for as long as it is not empty.
    const QString shown = getPromptOverride().isEmpty() ? prompt : getPromptOverride();
    const QString line = terminal_.getInput(shown, start, flag);
    return line.isEmpty() ? QStringLiteral(" ") : line;
}

} // namespace kavoro3d
