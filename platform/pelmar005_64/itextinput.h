#pragma once
// A source of typed lines: the console, or whatever stands in for it.

#include <QString>

namespace kavoro {

class ITextInput {
public:
    // Name of the source the last line came from.
    virtual QString getSource() const = 0;
    // Line number of the last line in that source.
    virtual int getLine() const = 0;
    // Asks for one line, showing prompt and offering start as the text to edit; flag is
    // the source's own.  An empty result means nothing was read.
    virtual QString getInput(const QString& prompt, const QString& start, bool flag) = 0;

protected:
    ~ITextInput() = default;
};

} // namespace kavoro
