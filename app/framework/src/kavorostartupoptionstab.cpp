/*
 * Builds the start-up options page: a group of radio buttons for the project choice and a check
 * box for the splash screen. The constructor copies the application's two values into splash_ and
 * project_, sets the widgets from these copies and then connects their signals to the slots that
 * keep the copies current. apply writes both copies back, so edits that are not applied leave the
 * application as it was.
 */
#include "kavorostartupoptionstab.h"

#include "kavoroapplication.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace didodave {

KavoroStartupOptionsTab::KavoroStartupOptionsTab(KavoroMainWindow* window, QWidget* parent)
    : OptionsTab(parent), window_(window) {
    setObjectName(QStringLiteral("KavoroStartupOptionsTab"));
    // Without an application object the copies keep their member initialisers, off and 0.
    if (KavoroApplication* app = KavoroApplication::instance()) {
        splash_ = app->splashEnabled();
        project_ = app->startupProjectChoice;
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    contentLayout_ = new QVBoxLayout;
    contentLayout_->setContentsMargins(5, 5, 5, 5);
    contentLayout_->setSpacing(3);
    outer->addLayout(contentLayout_);

    auto* box = new QGroupBox(QStringLiteral("Project"), this);
    box->setObjectName(QStringLiteral("startupProjectGb"));
    auto* boxLayout = new QVBoxLayout(box);
    contentLayout_->addWidget(box);
    auto* group = new QButtonGroup(this);
    // The stored value 2 (open an existing project) has no button: then none is checked.
    const struct {
        const char* text;
        int id;
    } choices[] = {{"Show startup dialog", 0}, {"Open most recent", 1}, {"Start new", 3}, {"Do nothing", 4}};
    for (const auto& c : choices) {
        auto* button = new QRadioButton(QString::fromLatin1(c.text), box);
        button->setObjectName(QStringLiteral("startupProject%1Rb").arg(c.id));
        button->setChecked(project_ == c.id);
        boxLayout->addWidget(button);
        group->addButton(button, c.id);
    }
    // idClicked comes from a user's click, not from setChecked, and carries the id given to
    // addButton. With a stored 2, project_ therefore stays 2 until a button is clicked, and apply
    // writes 2 back.
    connect(group, &QButtonGroup::idClicked, this, &KavoroStartupOptionsTab::setProject);

    auto* splash = new QCheckBox(QStringLiteral("Splash Screen"), this);
    splash->setObjectName(QStringLiteral("splashChk"));
    splash->setChecked(splash_);
    contentLayout_->addWidget(splash);
    connect(splash, &QCheckBox::toggled, this, &KavoroStartupOptionsTab::setSplash);
    outer->addStretch(2);
}

void KavoroStartupOptionsTab::apply() {
    KavoroApplication* app = KavoroApplication::instance();
    if (app == nullptr) return;
    app->setSplashEnabled(splash_);
    app->startupProjectChoice = project_;
}

} // namespace didodave
