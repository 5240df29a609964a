#pragma once
// The GUI's own copy of the engine settings the windows show: the two customer title lines
// that every legend writes at its foot, the update interval of the plots, and the engine
// switches the general option page edits (job title, case sensitivity, log, echo, notices,
// warnings).  One instance,
// made by the main window, is the program-wide one (global_); the general option tab edits it.
// Settings group "GuiSettings".

#include <QObject>
#include <QString>

class QWidget;

namespace didodave {

struct EngineSwitches {
    QString jobTitle;
    bool caseSensitivity = false;
    bool log = false;
    QString logFile = QStringLiteral("fraxo.log");
    bool echo = true;
    bool notices = true;
    bool warnings = true;
    bool operator==(const EngineSwitches& o) const {
        return jobTitle == o.jobTitle && caseSensitivity == o.caseSensitivity && log == o.log && logFile == o.logFile &&
               echo == o.echo && notices == o.notices && warnings == o.warnings;
    }
};

class GuiSettings : public QObject {
    Q_OBJECT
public:
    explicit GuiSettings(QObject* parent = nullptr);
    ~GuiSettings() override;

    static GuiSettings* global_;

    const QString& getCustomerTitle1() const { return customerTitle1_; }
    const QString& getCustomerTitle2() const { return customerTitle2_; }
    int getUpdateInterval() const { return updateInterval_; }
    const EngineSwitches& switches() const { return switches_; }
    void setSwitches(const EngineSwitches& switches);

    void setCustomerTitle1(const QString& text);
    void setCustomerTitle2(const QString& text);
    // At least 1.
    void setUpdateInterval(int cycles);

    void load();
    void store() const;

    // Says in one warning box (through the dialog service, over parent) which values read from
    // the settings file since the last report had to be held to what their options pages
    // allow; nothing when none had to be.
    static void reportHeldSettings(QWidget* parent);

signals:
    void changed();

private:
    QString customerTitle1_, customerTitle2_;
    int updateInterval_ = 10;
    EngineSwitches switches_;
};

} // namespace didodave
