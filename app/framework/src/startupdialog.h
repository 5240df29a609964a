#pragma once
// Asks at the end of the start-up which project to start with: the last one, an existing one,
// a new one or none.  Remembers the answer as "last" of group "startup" and, when the user asks
// not to be asked again, makes it the application's start-up choice.

#include <QDialog>

class QPushButton;

namespace didodave {

class StartupDialog : public QDialog {
    Q_OBJECT
public:
    explicit StartupDialog(QWidget* parent);
    // Stores the choice (and the start-up choice when asked not to show again).
    ~StartupDialog() override;

    // 1 last project, 2 open existing, 3 new, 4 nothing.
    int choice = 4;
    bool doNotShowAgain = false;

public slots:
    void setMostRecent();
    void setOpen();
    void setStartNew();
    void doNotShow(bool on) { doNotShowAgain = on; }
    void reject() override;
};

} // namespace didodave
