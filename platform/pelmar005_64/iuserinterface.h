#pragma once
// Questions an engine asks the user: a message box with buttons, a one-line input box, and a
// general notification with three values.

#include <QString>
#include <QVariant>

namespace kavoro {

class IUserInterface {
public:
    // A notification whose meaning the receiver and the engine agree on; answers its reply.
    virtual QVariant notify(const QVariant& v1, const QVariant& v2, const QVariant& v3) = 0;
    // A message box of the given type; answers the button chosen.
    virtual int messageBox(const QString& caption, const QString& text, int type) = 0;
    // A text input box; answers the text (empty when cancelled).
    virtual QString inputBox(const QString& message, const QString& starting) = 0;

protected:
    virtual ~IUserInterface() = default;
};

} // namespace kavoro
