/*
 * Builds the column for attribute rows, its scroll area, and the row that picks a source by number
 * or from a list. In the selection row, the row's own button and the buttons of all entries lead
 * to itemSelected, which tells them apart by id and emits selected with the identifier. That works
 * only while an entry's id equals its position among the content items.
 */
#include "attributewidgetbox.h"

#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace didodave {

namespace {
// The plus picture among the program's icon resources.
QIcon plusIcon() { return QIcon(QStringLiteral(":/PlotItem/Icons/plus.png")); }
} // namespace

AttributeWidgetBox::AttributeWidgetBox(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("AttributeContent"));
    auto* inner = new QVBoxLayout(content_);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* separator = new QFrame(this);
    separator->setFrameStyle(QFrame::HLine);
    separator->setMaximumHeight(1);
    AttributeWidget::setFixedSizes(content_);
    outer->addWidget(content_);
    outer->addWidget(separator);
    // Takes up the spare height, so the rows stay at the top.
    outer->addStretch(1);
    content_->show();
    separator->show();
}

AttributeWidgetBox::~AttributeWidgetBox() = default;

// Looks up one widget at a time: deleting a widget also deletes its children, so a list gathered
// beforehand could hold pointers to widgets already gone.
void AttributeWidgetBox::clear() {
    while (QWidget* child = content_->findChild<QWidget*>(QString())) delete child;
}

AttributeWidgetContainer::AttributeWidgetContainer(QWidget* parent) : QScrollArea(parent) {
    box_ = new AttributeWidgetBox;
    // The box is made without a parent; setWidget passes it to the scroll area, which deletes it.
    setWidget(box_);
    setWidgetResizable(true);
    box_->setVisible(true);
}

AttributeWidgetContainer::~AttributeWidgetContainer() = default;

AttributeWidgetSelection::AttributeWidgetSelection(const QString& title, QWidget* parent)
    : AttributeWidget(title, parent) {
    // Entries count from 0, so a negative id marks the row's own button.
    setId(-1);
    addButtonTool(plusIcon());
    number_ = addIntTool(1, 1, 2147483647);
    addStretchTool(1);
    setOpen(true);
    connect(this, &AttributeWidget::buttonPressed, this, &AttributeWidgetSelection::itemSelected);
}

AttributeWidgetSelection::~AttributeWidgetSelection() = default;

void AttributeWidgetSelection::clearItems() {
    // The index moves on only past a position without a widget. After a delete the same index is
    // tried again, as the list is expected to close up.
    for (int i = 0; i < getNumberOfContentItems();) {
        if (QWidget* item = getContentItem(i)) delete item;
        else ++i;
    }
}

void AttributeWidgetSelection::addItem(const QString& text, quint64 id) {
    auto* entry = new AttributeWidget(QString::number(id));
    entry->setWhatsThis(QStringLiteral("Press the plus sign to designate a source to be used for this item"));
    // Taken before the entry is added, so it is the entry's future position: with two entries
    // present the third gets 2.
    entry->setId(getNumberOfContentItems());
    entry->addButtonTool(plusIcon());
    entry->addTextTool(text)->setReadOnly(true);
    entry->setValue(QVariant::fromValue(id));
    connect(entry, &AttributeWidget::buttonPressed, this, &AttributeWidgetSelection::itemSelected);
    addContentWidget(entry);
}

void AttributeWidgetSelection::itemSelected(int id) {
    if (id < 0) {
        emit selected(quintptr(qint64(number_->value())));
        return;
    }
    // An id without a matching entry emits nothing.
    if (auto* entry = qobject_cast<AttributeWidget*>(getContentItem(id)))
        emit selected(quintptr(entry->getValue().toULongLong()));
}

} // namespace didodave
