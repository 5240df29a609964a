#pragma once
// The dock windows that hold the main window's pages.  One of them is the active dock: the
// one whose page the page and edit commands act on.

#include <QDockWidget>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QShortcut>
#include <QTabWidget>

namespace didodave {

class IPage;

class KavoroDockWidget : public QDockWidget {
    Q_OBJECT
public:
    KavoroDockWidget(const QString& title, QWidget* parent);
    ~KavoroDockWidget() override;

    // Shows widget as the dock's page (page may be null for a dock without page commands).  A
    // page with a shortcut gets its key on the dock's window: it shows, raises and activates
    // the dock and gives the page the focus.
    void setPage(QWidget* widget, IPage* page);
    // The key of the page's shortcut (empty when it has none).
    QKeySequence pageShortcut() const;
    IPage* getPage() const { return page_; }

    // The active dock (null when none), and every dock in creation order.
    static KavoroDockWidget* getActive();
    static const QList<KavoroDockWidget*>& getList();

    // Makes this the active dock (and tells its page) when on; when off and this is the active
    // dock, no dock is active.
    void activate(bool on = true);
    // Hides the dock.
    void onHide() { hide(); }
    // Where docks tabbed together show their tabs: below them, as the main window builds them,
    // on every start (a restored arrangement included) and after every move of a dock.
    static constexpr QTabWidget::TabPosition kTabPosition = QTabWidget::South;
    // Puts the tabs of the docks' windows where kTabPosition says.
    static void adjustForTabification();

signals:
    void activated(KavoroDockWidget* dock);
    // The user asked from the title bar's menu to maximize the dock or undo it.
    void maximizeRequested(QDockWidget* dock);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void bringForward();

    IPage* page_ = nullptr;
    QPointer<QShortcut> shortcut_;  // owned by the window it is on, deleted with the dock
};

} // namespace didodave
