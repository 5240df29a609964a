#pragma once
// The GUI's own copy of the engine settings the windows show: the two customer title lines
// that every legend writes at its foot, and the update interval of the plots.  One instance,
// made by the main window, is the program-wide one (global_); the general option tab edits it.
// Settings group "GuiSettings".

#include <QObject>
#include <QString>

namespace didodave {

class GuiSettings : public QObject {
    Q_OBJECT
public:
    explicit GuiSettings(QObject* parent = nullptr);
    ~GuiSettings() override;

    static GuiSettings* global_;

    const QString& getCustomerTitle1() const { return customerTitle1_; }
    const QString& getCustomerTitle2() const { return customerTitle2_; }
    int getUpdateInterval() const { return updateInterval_; }

    void setCustomerTitle1(const QString& text);
    void setCustomerTitle2(const QString& text);
    // At least 1.
    void setUpdateInterval(int cycles);

    void load();
    void store() const;

signals:
    void changed();

private:
    QString customerTitle1_, customerTitle2_;
    int updateInterval_ = 10;
};

} // namespace didodave
