/*
 * Keeps nested input sources in a list and lets only the last one supply lines. push() closes the
 * source it covers, and pop() reopens the one it uncovers, so at most the top is open between
 * calls. getInput() ties this together: it reads from the top, pops sources that return an empty
 * text, and tells the terminal where the returned line came from. Echo settings and expected
 * errors are stored on the sources themselves, so they go when their source is deleted.
 */
#include "parse/inputstack.h"

#include "core/settings.h"
#include "parse/inputitemfile.h"
#include "parse/inputitemkeyboard.h"
#include "parse/inputitemstringlist.h"
#include "parse/terminal.h"

#include "ostrel005_64/currentdirectory.h"
#include "ostrel005_64/exception.h"

namespace didodave {

using kavoro3d::InputItem;

// With neither an argument nor a global terminal the pointer stays null; pushKeyboard() and
// getInput() dereference it, so hasTerm() must hold before they are used.
InputStack::InputStack(kavoro3d::Terminal* terminal)
    : terminal_(terminal ? terminal : (kavoro3d::Terminal::exists() ? &kavoro3d::Terminal::instance() : nullptr)) {}

InputStack::~InputStack() {
    // Sources below the top were closed when they were covered, so only the last needs closing.
    if (!items_.isEmpty())
        items_.last()->close();
    while (!items_.isEmpty())
        delete items_.takeLast();
}

InputItem* InputStack::push(InputItem* item) {
    // Checked before anything is closed or announced, so a refused push leaves the current source
    // open: with 256 sources held, the 257th is deleted.
    if (items_.size() >= maxDepth_) {
        delete item;
        throw kavoro::Exception(QStringLiteral("Input nested deeper than %1 sources."), maxDepth_);
    }
    // Taken before the append: true when input begins from nothing or directly from a lone
    // interactive source, false for deeper nesting.
    const bool start = items_.size() == 0 || (items_.size() == 1 && items_.first()->isInteractive());
    if (!items_.isEmpty())
        items_.last()->close();
    items_.append(item);
    emit pushInputItem(item->getType(), item->getName(), start);
    // Opened last, because opening may raise; the item is by then owned by the list and can be
    // removed with pop() or popAll().
    item->open();
    return item;
}

InputItem* InputStack::pushKeyboard() { return push(new kavoro3d::InputItemKeyboard(*terminal_)); }

InputItem* InputStack::pushFile(const QString& fileName, int line, const QString& label) {
    return push(new kavoro3d::InputItemFile(fileName, line, label));
}

InputItem* InputStack::pushStringList(const QStringList& lines, const QString& name, int line, bool newAllowed,
                                      bool listFlag, bool safeInterrupt) {
    InputItem* item = push(new kavoro3d::InputItemStringList(lines, name, unsigned(line), listFlag, safeInterrupt));
    item->setNewAllowed(newAllowed);
    item->setSafeInterrupt(safeInterrupt);
    return item;
}

void InputStack::restoreEcho(const InputItem* item) {
    if (item->isEchoSuppressed() && Settings::exists())
        Settings::instance().setEcho(item->getEchoAtStart());
}

void InputStack::pop() {
    if (items_.isEmpty())
        return;
    // The item must outlive its removal from the list, since its name is needed for the signal and
    // its saved echo setting for restoreEcho().
    InputItem* top = items_.last();
    top->close();
    emit popInputItem(top->getType(), top->getName());
    items_.removeLast();
    restoreEcho(top);
    delete top;
    if (items_.isEmpty() && endless_)
        pushKeyboard();
    else if (!items_.isEmpty())
        items_.last()->open();
}

// Unlike repeated pop() calls, this does not open the sources it passes through; only the survivor
// is reopened. With a keyboard, a file kept on error and two more files above it,
// stopAtKeepOnError removes the upper two and reopens the kept one. If the top itself is kept,
// nothing changes and it stays open.
void InputStack::popAll(bool stopAtKeepOnError, bool stopAtErrorExpected) {
    auto kept = [&](const InputItem* item) {
        return (stopAtKeepOnError && item->getKeepOnError()) || (stopAtErrorExpected && item->wasErrorExpected());
    };
    if (!items_.isEmpty()) {
        if (kept(items_.last()))
            return;
        items_.last()->close();
        while (!items_.isEmpty()) {
            InputItem* item = items_.last();
            if (kept(item))
                break;
            restoreEcho(item);
            emit popInputItem(item->getType(), item->getName());
            items_.removeLast();
            delete item;
        }
    }
    if (!items_.isEmpty())
        items_.last()->open();
    else if (endless_)
        pushKeyboard();
}

void InputStack::setEndless(bool on) {
    if (on == endless_)
        return;
    // Set before pop() below, which would otherwise put a new keyboard in place of the one
    // removed.
    endless_ = on;
    if (on && items_.isEmpty())
        pushKeyboard();
    else if (!on && items_.size() == 1 && qstrcmp(items_.first()->getType(), "keyboard") == 0)
        pop();
}

QString InputStack::getInput(const QString& prompt, const QString& start, bool flag) {
    for (;;) {
        if (items_.isEmpty()) {
            terminal_->setInteractive(isInteractive());
            terminal_->setSafeInterrupt(canSafeInterrupt());
            return QString();
        }
        InputItem* top = items_.last();
        // An error expected from the last command should have come before the next line is
        // requested, so the flag still being set here means that the command succeeded. The check
        // precedes the read, so no line is consumed.
        if (top->wasErrorExpected())
            throw kavoro::Exception(QStringLiteral("Error expected but not found."));
        const QString line = top->input(prompt, start, flag);
        if (line.isEmpty()) {
            pop();
            continue;
        }
        if (Settings::exists() && Settings::instance().getEcho())
            *terminal_ << prompt << line << Qt::endl;
        // Set after input(), which advances the line number, so that the terminal reports the line
        // being returned.
        terminal_->setSource(getSource());
        terminal_->setLine(getLine());
        terminal_->setInteractive(isInteractive());
        terminal_->setSafeInterrupt(canSafeInterrupt());
        return line;
    }
}

QString InputStack::getSource() const { return items_.isEmpty() ? QString() : items_.last()->getName(); }

int InputStack::getLine() const { return items_.isEmpty() ? 0 : items_.last()->getLineNumber(); }

QStringList InputStack::report() const {
    QStringList names;
    for (const InputItem* item : items_)
        names.append(item->getName());
    return names;
}

bool InputStack::isInteractive() const { return items_.isEmpty() || items_.last()->isInteractive(); }

// One source that forbids it, at any depth, decides for the whole stack; an empty stack allows it.
bool InputStack::isNewAllowed() const {
    for (const InputItem* item : items_)
        if (!item->isNewAllowed())
            return false;
    return true;
}

bool InputStack::canSafeInterrupt() const {
    for (const InputItem* item : items_)
        if (!item->canSafeInterrupt())
            return false;
    return true;
}

void InputStack::suppressEcho() {
    if (items_.isEmpty() || !Settings::exists())
        return;
    // A source that asks twice keeps the setting it found the first time.
    if (!items_.last()->isEchoSuppressed())
        items_.last()->suppressEcho(Settings::instance().getEcho());
    Settings::instance().setEcho(false);
}

void InputStack::setErrorExpected(bool b) {
    if (!items_.isEmpty())
        items_.last()->setErrorExpected(b);
}

// Looks at every source, whereas getInput() checks just the top and getExpectedErrorMessage() asks
// only the top.
bool InputStack::wasErrorExpected() const {
    for (const InputItem* item : items_)
        if (item->wasErrorExpected())
            return true;
    return false;
}

QString InputStack::getExpectedErrorMessage() const {
    return items_.isEmpty() ? QString() : items_.last()->getExpectedErrorMessage();
}

QString InputStack::getCurrentStateCommand(QList<QFileInfo>* files) const {
    QStringList parts;
    for (const InputItem* item : items_) {
        const QString text = item->getOpenString(files);
        // One source without a reopening command, such as a string list, makes the whole state
        // impossible to re-create. By then files may already hold entries from the sources below.
        if (text.isEmpty())
            return QString();
        if (text == QLatin1String("pause") && parts.isEmpty())
            continue;
        parts.append(text);
    }
    return parts.join(QLatin1Char(' '));
}

QString InputStack::interruptState() const {
    QString state;
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_[i]->getType() == kavoro3d::InputItemFile::type_)
            state += kavoro::build(QStringLiteral("(%1,%2) "), unsigned(i), items_[i]->getLineNumber());
    return state;
}

void InputStack::addAllFiles() const {
    for (const InputItem* item : items_)
        item->addFiles();
}

QDir InputStack::currentInputDirectory() const {
    // Keyboards and string lists have an empty path and are passed over, so commands they supply
    // use the directory of the nearest file below them.
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        const QString path = items_[i]->getPath();
        if (!path.isEmpty())
            return QFileInfo(path).dir();
    }
    if (!inputPath_.isEmpty())
        return QDir(QFileInfo(inputPath_).absoluteFilePath());
    return kavoro::getCurrentDirectoryObject();
}

QString InputStackStateCalculator::getState() {
    QString state = stack_.interruptState();
    // For the file in the example above and cycle 250 the result is "(1,12) cycle 250"; the blank
    // comes from interruptState().
    if (cycle_ != 0)
        state += kavoro::build(QStringLiteral("cycle %1"), cycle_);
    return state;
}

} // namespace didodave
