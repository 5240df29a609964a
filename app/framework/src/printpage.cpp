/*
 * Each page wraps one PrintOutput and passes header and text on to it, while static functions keep
 * a look that all pages share. That look is read from the settings on first use and written back
 * at each change through the static setters. A page copies it when it is created, so a later
 * change reaches new pages and not the open ones. Whatever concerns the dock goes through a search
 * of the parent chain, since the page starts without a parent.
 */
#include "printpage.h"

#include "printoutput.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/kavorodockwidget.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

namespace didodave {

// Holds the pages without owning them: the constructor appends and the destructor removes, so no
// deleted page stays in the list.
QList<PrintPage*> PrintPage::pages_;

namespace {

struct ListLook {
    bool loaded = false;
    QFont font{QStringLiteral("Courier New"), 8, QFont::Normal, false};
    QColor color{Qt::black};
    QColor background{252, 245, 151};
};

// A static inside the function is built at the first call, which keeps the QFont from being
// created during static initialization, before the application object exists.
ListLook& listLook() {
    static ListLook look;
    return look;
}

// Starts as the working directory and then holds the last chosen file, so the next export from any
// page begins there.
QString& exportPath() {
    static QString path = QDir::currentPath();
    return path;
}

// The dock that holds widget, or null.
KavoroDockWidget* dockOf(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* dock = qobject_cast<KavoroDockWidget*>(w)) return dock;
    return nullptr;
}

} // namespace

PrintPage::PrintPage(const QString& title) : QFrame(nullptr), title_(title) {
    pages_.append(this);
    setObjectName(QStringLiteral("PrintPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new PrintOutput(this, listFont(), listColor(), listBackground());
    layout->addWidget(view_);
    view_->show();
    saveAction_ = new QAction(this);
    QIcon icon;
    icon.addPixmap(QPixmap(QStringLiteral(":/Icons/save_normal.png")), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap(QStringLiteral(":/Icons/save_active.png")), QIcon::Active, QIcon::Off);
    saveAction_->setIcon(icon);
    saveAction_->setToolTip(QStringLiteral("Save Listing"));
    saveAction_->setEnabled(true);
    connect(saveAction_, &QAction::triggered, this, &PrintPage::exportContents);
}

PrintPage::~PrintPage() { pages_.removeAll(this); }

void PrintPage::loadListSettings() {
    ListLook& look = listLook();
    // The settings are read once per run; values changed in them by other means afterwards are not
    // noticed.
    if (look.loaded) return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    // The font in its text form and the colours by name; a stored value that does not read as
    // one gives a default font or an invalid colour.
    const QVariant font = settings.value(QStringLiteral("list font"));
    if (font.isValid() && !look.font.fromString(font.toString())) look.font = QFont();
    const QVariant color = settings.value(QStringLiteral("list color"));
    if (color.isValid()) look.color = QColor(color.toString());
    const QVariant back = settings.value(QStringLiteral("list back"));
    if (back.isValid()) look.background = QColor(back.toString());
    look.loaded = true;
}

void PrintPage::saveListSettings() {
    const ListLook& look = listLook();
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    settings.setValue(QStringLiteral("list font"), look.font.toString());
    // name() gives the colour as #rrggbb without its alpha; the default background 252, 245, 151
    // is stored as #fcf597.
    settings.setValue(QStringLiteral("list color"), look.color.name());
    settings.setValue(QStringLiteral("list back"), look.background.name());
}

QFont PrintPage::listFont() {
    loadListSettings();
    return listLook().font;
}

QColor PrintPage::listColor() {
    loadListSettings();
    return listLook().color;
}

QColor PrintPage::listBackground() {
    loadListSettings();
    return listLook().background;
}

void PrintPage::setListFont(const QFont& font) {
    // Loading has to come first: saving writes all three values, so an unread look would replace
    // the stored colours with the defaults. The two colour setters follow the same order.
    loadListSettings();
    listLook().font = font;
    saveListSettings();
}

void PrintPage::setListColor(const QColor& color) {
    loadListSettings();
    listLook().color = color;
    saveListSettings();
}

void PrintPage::setListBackground(const QColor& color) {
    loadListSettings();
    listLook().background = color;
    saveListSettings();
}

void PrintPage::exportListing() {
    if (view_ == nullptr) return;
    const QString filter = QStringLiteral("Export File (*.txt);;Any File(*)");
    QString name = DialogService::instance().saveFileName(this, QStringLiteral("Select file to export list to"),
                                                           exportPath(), filter);
    // An empty name means the dialog was cancelled; the remembered path then stays.
    if (name.isEmpty()) return;
    // A name without a suffix takes the first filter's.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".txt");
    // Remembered before the write, so after a failed export the dialog offers the same name again.
    exportPath() = name;
    const QString error = view_->exportContents(name);
    if (!error.isEmpty()) warning(this, Application::getDialogTitle(), error);
}

void PrintPage::closePage() {
    // Deleting the dock deletes this page as its descendant. No member may be touched after either
    // delete, and the caller's pointer is dangling.
    if (KavoroDockWidget* dock = dockOf(this)) delete dock;
    else delete this;
}

void PrintPage::fillToolBar(QToolBar* toolBar) { toolBar->addAction(saveAction_); }

void PrintPage::setActive(bool b) {
    // A page outside a dock has nothing to activate or raise and just passes the focus to its
    // body.
    if (KavoroDockWidget* dock = dockOf(this)) {
        dock->activate(b);
        // A listing page tabbed beside the console comes to the front when it is activated.
        if (b) dock->raise();
    }
    if (view_ != nullptr) view_->body()->setFocus(Qt::OtherFocusReason);
}

void PrintPage::setHeader(const QString& s) {
    if (view_ != nullptr) view_->setHeader(s);
}

void PrintPage::output(const QString& s) {
    if (view_ != nullptr) view_->output(s);
}

void PrintPage::synchronize() {
    if (view_ != nullptr) view_->synchronize();
}

} // namespace didodave
