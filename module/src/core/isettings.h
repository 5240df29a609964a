/*
 * Separates hosts from the class that holds the interpreter's settings: a host reads a value
 * through its getter and learns of later changes from a signal. Just the log and the update
 * interval can be set from here.
 */
#pragma once
// The interpreter settings as hosts see them: read-only queries, the log switches, and the
// change signals (declared here, emitted by the settings object; connect through getQObject).

#include <QIODevice>
#include <QString>

class QObject;

namespace kavoro {

class ISettings {
public:
    virtual const QObject* getQObject() const = 0;
    virtual bool getCaseSensitivity() const = 0;
    virtual bool getLog() const = 0;
    virtual QString getLogFileName() const = 0;
    virtual bool getSafeConversion() const = 0;
    virtual bool getEcho() const = 0;
    virtual QString getCustomerTitle1() const = 0;
    virtual QString getCustomerTitle2() const = 0;
    virtual QString getJobTitle() const = 0;
    virtual bool getLHS() const = 0;
    virtual unsigned getUpdateInterval() const = 0;
    // Has no change signal below, so a host that shows it must ask again.
    virtual bool getReadOnly() const = 0;
    virtual bool getUnrepeatable() const = 0;
    virtual void setUpdateInterval(unsigned interval) = 0;
    virtual void setLog(bool on, QIODevice::OpenMode mode) = 0;
    virtual void setLogFileName(const QString& name, QIODevice::OpenMode mode) = 0;

    // Signals.
    virtual void caseSensitivityChanged(bool b) = 0;
    virtual void logChanged(bool b) = 0;
    virtual void logFileNameChanged(QString name) = 0;
    virtual void safeConversionChanged(bool b) = 0;
    virtual void echoChanged(bool b) = 0;
    virtual void customerTitle1Changed(QString title) = 0;
    virtual void customerTitle2Changed(QString title) = 0;
    virtual void jobTitleChanged(QString title) = 0;
    virtual void LHSChanged(bool b) = 0;
    virtual void updateIntervalChanged(uint interval) = 0;
    virtual void unrepeatableChanged(bool b) = 0;

protected:
    // Protected and not virtual, so a host cannot delete the settings object through this
    // interface.
    ~ISettings() = default;
};

} // namespace kavoro

#include <QtPlugin>
// Lets qobject_cast find the interface on an object whose class names it in Q_INTERFACES. It
// stands outside the namespace, hence the full name.
Q_DECLARE_INTERFACE(kavoro::ISettings, "ISettings")
