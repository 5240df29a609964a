#pragma once
// The project page: one tab per module's list of the project's files (plot files, ...).  The
// main window makes one in a dock of its own; modules add their tabs while they are set up.

#include <QTabWidget>

namespace didodave {

class ProjectPage : public QTabWidget {
    Q_OBJECT
public:
    explicit ProjectPage(QWidget* parent = nullptr);
    ~ProjectPage() override;

    // The project page in force, or null.
    static ProjectPage* global_;

    // Adds the widget (taken over) as a tab of that title.
    void addTab(QWidget* widget, const QString& title);
    // Shows the page and raises its dock above the docks it shares a place with.
    void activate();
};

} // namespace didodave
