#pragma once
// The macro table as hosts see it.

#include <QString>
#include <QStringList>

class QObject;

namespace kavoro {

class IMacros {
public:
    // Every macro name, in the table's order.
    virtual QStringList getKeys() const = 0;
    // A macro's tokens; empty when no macro has the name.
    virtual QStringList getValue(const QString& name) const = 0;
    // The delimiter texts around a macro's tokens; empty when no macro has the name.
    virtual QStringList getSkipped(const QString& name) const = 0;
    // The table's object, for its signal changed().
    virtual QObject* getQObject() = 0;

protected:
    ~IMacros() = default;
};

} // namespace kavoro

#include <QtPlugin>
Q_DECLARE_INTERFACE(kavoro::IMacros, "IMacros")
