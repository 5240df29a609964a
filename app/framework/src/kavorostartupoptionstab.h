#pragma once
// The framework's "&Startup" page of the options dialog: what the program opens at start (the
// start-up dialog, the most recent project, a new project or nothing) and whether the splash
// screen shows.  The page edits copies of the application's two values and hands them over
// only in apply; a program's own start-up page derives from it and adds its rows to the
// content layout.

#include "optionsdialog.h"
#include "iconresources.h"

class QVBoxLayout;

namespace didodave {

class KavoroMainWindow;

class KavoroStartupOptionsTab : public OptionsTab {
    Q_OBJECT
public:
    // window is borrowed and may be null.
    KavoroStartupOptionsTab(KavoroMainWindow* window, QWidget* parent = nullptr);

    // Hands the splash switch and the project choice to the application, which stores both
    // in settings group "startup" when it ends.
    void apply() override;
    QString title() const override { return QStringLiteral("&Startup"); }
    QString description() const override { return QStringLiteral("GUI startup options"); }
    QString activeIcon() const override { return QString::fromLatin1(icons::kStartup); }
    QString normalIcon() const override { return QString::fromLatin1(icons::kStartup); }

    bool splash() const { return splash_; }
    int project() const { return project_; }

public slots:
    void setSplash(bool on) { splash_ = on; }
    // The id of the chosen button: 0 start-up dialog, 1 most recent, 3 new project, 4 nothing.
    void setProject(int choice) { project_ = choice; }

protected:
    KavoroMainWindow* window_;           // borrowed
    QVBoxLayout* contentLayout_;         // in the page's layout tree; derived pages add rows here

private:
    bool splash_ = false;
    int project_ = 0;
};

} // namespace didodave
