/*
 * Hands out the strings in order and then an empty text, which tells the stack to drop this
 * source.
 */
#include "parse/inputitemstringlist.h"

namespace kavoro3d {

const char* const InputItemStringList::type_ = "Stringlist";

InputItemStringList::InputItemStringList(const QStringList& lines, const QString& name, unsigned line,
                                         bool listFlag, bool safeInterrupt)
    : lines_(lines), name_(name), lineNumber_(line), listFlag_(listFlag) {
    setSafeInterrupt(safeInterrupt);
}

QString InputItemStringList::input(const QString&, const QString&, bool) {
    if (next_ >= lines_.size())
        return QString();
    // Counted before the return, so getLineNumber() names the line just handed out: 1 for the
    // first when built with 0.
    ++lineNumber_;
    return lines_[next_++];
}

} // namespace kavoro3d
