#pragma once
// A tab widget whose every page scrolls on its own: each page's content sits in a scroll area
// of the page, so each tab keeps its own scroll position, a tab shown for the first time opens
// at its top, and a short tab does not scroll through the empty height of a long one.  The
// pages stay the widgets that were added (indexOf and setCurrentWidget take them as before).

#include <QTabWidget>

class QScrollArea;

class ScrollingTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit ScrollingTabWidget(QWidget* parent = nullptr);

    // The scroll area of the page at index (null for a page that came without a layout).
    QScrollArea* scrollArea(int index) const;

    // As wide as the widest page's content shows whole beside a vertical scroll bar; the
    // widget may be made narrower, and the pages then scroll sideways.
    QSize sizeHint() const override;

protected:
    // Moves the new page's content into a scroll area of the page.
    void tabInserted(int index) override;
};
