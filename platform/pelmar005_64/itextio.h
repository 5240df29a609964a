#pragma once
// The console device that a program hands to the engine: paginated listings, the source and
// line of the input, a prompt for the next line, and the device that takes the engine's text.

#include <QString>

class QIODevice;

namespace kavoro {

// The longest input line, in characters, that a console or a command file hands to the
// interpreter; a longer one is refused with "Input line longer than %1 characters.", so that
// an endless source cannot take the memory.
inline constexpr int maxInputLine = 1 << 20;

class ITextIO {
public:
    // A listing titled title begins: the console pages it until the listing ends.
    virtual void setLocalPaginationOn(const QString& title) = 0;
    virtual void setLocalPaginationOff() = 0;
    // Whether each page repeats the header.
    virtual void setRecordHeader(bool on) = 0;
    virtual void setHeader(const QString& text) = 0;
    // The name of the input that gave the last line, and that line's number.
    virtual QString getSource() = 0;
    virtual int getLine() = 0;
    // Shows prompt, offers start as the line's beginning, and answers the line that was given.
    virtual QString getInput(const QString& prompt, const QString& start) = 0;
    // The device that takes the engine's text output.
    virtual QIODevice* getDevice() = 0;

protected:
    virtual ~ITextIO() = default;
};

} // namespace kavoro
