#include "kavorodockwidget.h"

#include "page.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>

namespace didodave {

IPage::~IPage() = default;

namespace {
QList<KavoroDockWidget*>& docks() {
    static QList<KavoroDockWidget*> list;
    return list;
}
KavoroDockWidget*& activeDock() {
    static KavoroDockWidget* dock = nullptr;
    return dock;
}
} // namespace

KavoroDockWidget::KavoroDockWidget(const QString& title, QWidget* parent) : QDockWidget(title, parent) {
    docks().append(this);
}

KavoroDockWidget::~KavoroDockWidget() {
    delete shortcut_.data();
    docks().removeAll(this);
    if (activeDock() == this) activeDock() = nullptr;
}

void KavoroDockWidget::setPage(QWidget* widget, IPage* page) {
    setWidget(widget);
    page_ = page;
    delete shortcut_.data();
    const QKeySequence key = page != nullptr ? page->getShortcut() : QKeySequence();
    if (key.isEmpty()) return;
    // On the top window, so that the key works while the dock floats or hides behind a tab.
    QWidget* host = parentWidget() != nullptr ? parentWidget()->window() : this;
    shortcut_ = new QShortcut(key, host);
    shortcut_->setContext(Qt::ApplicationShortcut);
    connect(shortcut_, &QShortcut::activated, this, &KavoroDockWidget::bringForward);
    connect(shortcut_, &QShortcut::activatedAmbiguously, this, &KavoroDockWidget::bringForward);
}

QKeySequence KavoroDockWidget::pageShortcut() const { return shortcut_ != nullptr ? shortcut_->key() : QKeySequence(); }

void KavoroDockWidget::bringForward() {
    show();
    raise();
    activate(true);
    if (widget() != nullptr) widget()->setFocus(Qt::ShortcutFocusReason);
}

KavoroDockWidget* KavoroDockWidget::getActive() { return activeDock(); }

const QList<KavoroDockWidget*>& KavoroDockWidget::getList() { return docks(); }

void KavoroDockWidget::activate(bool on) {
    if (!on) {
        if (activeDock() == this) activeDock() = nullptr;
        return;
    }
    if (activeDock() == this) return;
    activeDock() = this;
    if (page_ != nullptr) page_->pageActivated();
    emit activated(this);
}

void KavoroDockWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Only the title bar offers the menu; the page handles its own context menu.
    if (widget() != nullptr && widget()->geometry().contains(event->pos())) {
        QDockWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("Maximize / Restore"), this, [this] { emit maximizeRequested(this); });
    menu.exec(event->globalPos());
}

void KavoroDockWidget::adjustForTabification() {
    for (KavoroDockWidget* dock : docks())
        if (auto* window = qobject_cast<QMainWindow*>(dock->parentWidget()))
            window->setTabPosition(Qt::AllDockWidgetAreas, kTabPosition);
}

} // namespace didodave
