#pragma once
// The switches and texts of the command interpreter: case rule of names, safe conversion of
// macro references, echo of input lines, the log file and its stream, customer and job
// titles, update interval, read-only and unrepeatable flags and the left-handed flag.  One
// instance, made by the host.  The customer titles are kept in the user's settings; part of
// the state travels with the model state (block "Settings").

#include "core/isettings.h"
#include "io/iodeviceerror.h"

#include <QObject>
#include <QTextStream>

namespace kavoro {
class IArchive;
}

namespace didodave {

class Settings : public QObject, public kavoro::ISettings {
    Q_OBJECT
    Q_INTERFACES(kavoro::ISettings)
public:
    explicit Settings(QObject* parent = nullptr);
    ~Settings() override;

    static bool exists() { return global_ != nullptr; }
    static Settings& instance() { return *global_; }
    // The case rule of names and keywords; the settings must exist.
    static Qt::CaseSensitivity getCase();
    // The case rule of names: the settings' rule, or the given one while no settings exist.
    static Qt::CaseSensitivity getCaseOr(Qt::CaseSensitivity withoutSettings) {
        return exists() ? getCase() : withoutSettings;
    }
    // Raises "The current model state is read-only." while the state is read-only.
    static void checkReadOnly();

    const QObject* getQObject() const override { return this; }
    bool getCaseSensitivity() const override { return caseSensitivity_; }
    // The log is on exactly while its file is open.
    bool getLog() const override { return logFile_.isOpen(); }
    QString getLogFileName() const override { return logFile_.fileName(); }
    bool getSafeConversion() const override { return safeConversion_; }
    bool getEcho() const override { return echo_; }
    QString getCustomerTitle1() const override { return customerTitle1_; }
    QString getCustomerTitle2() const override { return customerTitle2_; }
    QString getJobTitle() const override { return jobTitle_; }
    bool getLHS() const override;
    unsigned getUpdateInterval() const override { return updateInterval_; }
    bool getReadOnly() const override { return readOnly_; }
    bool getUnrepeatable() const override { return unrepeatable_; }
    QTextStream& getLogStream() { return logStream_; }

    // Loads the customer titles from the user's settings.
    void loadPersistant();
    // Saves or restores the block "Settings".
    void archive(kavoro::IArchive& archive);

signals:
    void caseSensitivityChanged(bool b) override;
    void logChanged(bool b) override;
    void logFileNameChanged(QString name) override;
    void safeConversionChanged(bool b) override;
    void echoChanged(bool b) override;
    void customerTitle1Changed(QString title) override;
    void customerTitle2Changed(QString title) override;
    void jobTitleChanged(QString title) override;
    void LHSChanged(bool b) override;
    void updateIntervalChanged(uint interval) override;
    void unrepeatableChanged(bool b) override;

public slots:
    // Opens (on) or closes the log; an open log is reopened only for Truncate, which empties
    // it.  Raises "Error opening %1." when the file cannot be opened; the log then stays off.
    void setLog(bool on, QIODevice::OpenMode mode) override;
    void setLog(bool on) { setLog(on, QIODevice::Append); }
    // Names the log file; an open log is closed and opened again on the new file with mode.
    void setLogFileName(const QString& name, QIODevice::OpenMode mode) override;
    void setLogFileName(const QString& name) { setLogFileName(name, QIODevice::Append); }
    void setEcho(bool b);
    void setCaseSensitivity(bool b);
    void setSafeConversion(bool b);
    void setCustomerTitle1(const QString& title);
    void setCustomerTitle2(const QString& title);
    void setJobTitle(const QString& title);
    void setLHS(bool b);
    // 0 is taken as 1.
    void setUpdateInterval(unsigned interval) override;
    void setReadOnly(bool b) { readOnly_ = b; }
    void setUnrepeatable(bool b);

private:
    void storePersistent(const QString& key, const QString& value) const;

    static Settings* global_;

    bool echo_ = true;
    bool caseSensitivity_ = false;
    bool safeConversion_ = true;
    QString customerTitle1_;
    QString customerTitle2_;
    QString jobTitle_;
    unsigned updateInterval_ = 100;
    QTextStream logStream_;
    kavoro3d::IODeviceError<QFile> logFile_;
    bool readOnly_ = false;
    bool unrepeatable_ = false;
};

} // namespace didodave

namespace kavoro3d {
using didodave::Settings;
}
