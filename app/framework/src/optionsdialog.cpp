#include "optionsdialog.h"

#include "guisettings.h"
#include "optiontabs.h"

#include "gravik005_64/application.h"
#include "pelmar005_64/imail.h"
#include "skev/iskev.h"
#include "pelmar005_64/iprogram.h"
#include "plendor005_64/programaccess.h"
#include "store/ihistory.h"
#include "store/iparticletrace.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>
#include <QToolBox>
#include <QVBoxLayout>

namespace didodave {

OptionsTab::~OptionsTab() = default;

OptionsDialogHook* OptionsDialogHook::global_ = nullptr;

OptionsDialogHook::OptionsDialogHook(QObject* parent) : QObject(parent) { global_ = this; }

OptionsDialogHook::~OptionsDialogHook() {
    if (global_ == this) global_ = nullptr;
}

OptionsDialog::OptionsDialog(QWidget* parent) : QDialog(parent), toolBox_(new QToolBox(this)) {
    setObjectName(QStringLiteral("OptionsDialog"));
    const QFontMetrics metrics(font());
    setMinimumSize(65 * metrics.averageCharWidth(), 35 * metrics.height());
    setWindowTitle(Application::getDialogTitle() + QStringLiteral(" Options"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolBox_, 1);
    toolBox_->hide();
    {
        // The engine's pages exist only for a program that can be reached, and are built under
        // its claim; the Skev and e-mail pages only for a program that offers the interpreter and
        // a mail service.  Without program access the dialog holds only the pages the modules
        // add (start-up, display and movie).
        ClaimProgram claim(-1);
        if (ProgramAccess::instance() != nullptr && claim.claimed()) {
            kavoro::IProgram* program = ProgramAccess::instance()->program();
            addTab(new GeneralTab(nullptr, program ? program->find<kavoro::IHistoryList>() : nullptr,
                                  program ? program->find<kavoro::IParticleTraceList>() : nullptr));
            addTab(new TerminalTab);
            if (const auto* skev = program ? program->find<kavoro::ISkev>() : nullptr) addTab(new SkevTab(nullptr, skev));
            addTab(new ListTab);
            if (program != nullptr && program->find<kavoro::IMail>() != nullptr) addTab(new MailTab(nullptr, program));
        }
    }
    if (OptionsDialogHook::global_ != nullptr) OptionsDialogHook::global_->getOptionsDialogTabs(this);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [this, buttons](const QString& text, void (OptionsDialog::*slot)()) {
        buttons->addStretch(1);
        auto* b = new QPushButton(text, this);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // A press acts at once: releasing outside the button does not undo it.
        connect(b, &QPushButton::pressed, this, slot);
    };
    button(QStringLiteral("&OK"), &OptionsDialog::accept);
    button(QStringLiteral("&Cancel"), &OptionsDialog::reject);
    button(QStringLiteral("&Apply"), &OptionsDialog::apply);
    buttons->addStretch(1);
    if (!tabs_.isEmpty()) toolBox_->setCurrentIndex(0);
    toolBox_->show();
    // The pages read some of their values from the settings file only now.
    GuiSettings::reportHeldSettings(parent);
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::addTab(OptionsTab* tab) {
    tab->hide();
    const int index = toolBox_->addItem(tab, tab->title());
    toolBox_->setItemToolTip(index, tab->description());
    QIcon icon;
    icon.addPixmap(QPixmap(tab->activeIcon()), QIcon::Normal, QIcon::On);
    icon.addPixmap(QPixmap(tab->normalIcon()), QIcon::Normal, QIcon::Off);
    toolBox_->setItemIcon(index, icon);
    tabs_.append(tab);
}

OptionsTab* OptionsDialog::tab(const QString& title) const {
    for (OptionsTab* t : tabs_)
        if (t->title() == title) return t;
    return nullptr;
}

void OptionsDialog::apply() {
    ClaimProgram claim(-1);
    for (OptionsTab* t : tabs_) t->apply();
}

void OptionsDialog::accept() {
    ClaimProgram claim(-1);
    for (OptionsTab* t : tabs_) t->apply();
    QDialog::accept();
}

void OptionsDialog::reject() {
    ClaimProgram claim(-1);
    for (OptionsTab* t : tabs_) t->cancel();
    QDialog::reject();
}

} // namespace didodave
