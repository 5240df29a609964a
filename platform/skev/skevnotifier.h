#pragma once
// The interpreter's QObject: the signals its callers connect to by name.

#include <QObject>
#include <QString>

namespace kavoro {

class ISkevSymbol;

class SkevNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void remapOccurred();
    void addSkevCall(const QString& point, ISkevSymbol* function);
};

} // namespace kavoro
