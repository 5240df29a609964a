#include "scrollingtabwidget.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The property that marks a page whose content already sits in its scroll area.
constexpr char kScrolledPage[] = "scrollingTabPage";

} // namespace

ScrollingTabWidget::ScrollingTabWidget(QWidget* parent) : QTabWidget(parent) {}

QScrollArea* ScrollingTabWidget::scrollArea(int index) const {
    QWidget* page = widget(index);
    if (page == nullptr || !page->property(kScrolledPage).toBool()) return nullptr;
    return page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
}

void ScrollingTabWidget::tabInserted(int index) {
    QTabWidget::tabInserted(index);
    QWidget* page = widget(index);
    // A page taken out and put back keeps the area it has.
    if (page == nullptr || page->property(kScrolledPage).toBool() || page->layout() == nullptr) return;
    // The page's layout, with every widget in it, moves to the content widget of the area.
    auto* content = new QWidget;
    content->setObjectName(page->objectName() + QStringLiteral("Content"));
    content->setLayout(page->layout());
    auto* area = new QScrollArea(page);
    area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    page->setProperty(kScrolledPage, true);
}

QSize ScrollingTabWidget::sizeHint() const {
    // The tab widget's hint holds the widest page's area, whose own hint leaves out the scroll
    // bar and may cut its content short: widened by what the widest content lacks.
    QSize hint = QTabWidget::sizeHint();
    int pages = 0;
    int whole = 0;
    for (int i = 0; i < count(); ++i) {
        pages = std::max(pages, widget(i)->sizeHint().width());
        const QScrollArea* area = scrollArea(i);
        if (area == nullptr || area->widget() == nullptr) continue;
        whole = std::max(whole, area->widget()->minimumSizeHint().width() + 2 * area->frameWidth() +
                                    style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area->verticalScrollBar()));
    }
    hint.rwidth() += std::max(0, whole - pages);
    return hint;
}
