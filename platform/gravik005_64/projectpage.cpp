/*
 * Keeps the most recently constructed tab page reachable through global_ and brings the dock
 * around it to the front.
 */
#include "projectpage.h"

#include <QDockWidget>

namespace didodave {

ProjectPage* ProjectPage::global_ = nullptr;

ProjectPage::ProjectPage(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("ProjectPage"));
    global_ = this;
}

ProjectPage::~ProjectPage() {
    // A newer page may have taken over global_ meanwhile; its pointer must stay.
    if (global_ == this) global_ = nullptr;
}

void ProjectPage::addTab(QWidget* widget, const QString& title) { QTabWidget::addTab(widget, title); }

void ProjectPage::activate() {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            dock->show();
            dock->raise();
            break;
        }
    show();
}

} // namespace didodave
