/*
 * Builds the panel beside the plots: a page's object list, a menu of things to add, the selected
 * object's controls, the view controls and an information text. The entry widget stacks these
 * panes and switches them to whichever page is activated. Selecting a row emits a signal that
 * fills the attribute tab through showControls, while a choice in the menu is passed outward as a
 * signal. View edits go straight into the page's View, and contentsChanged then refreshes the
 * fields. Pages may be destroyed while the panel lives, so pointers to them are guarded or serve
 * as mere keys.
 */
#include "controlpanel.h"

#include "iconset.h"
#include "plotpage.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/cutplaneobject.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/range.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QSignalBlocker>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainterPath>
#include <QContextMenuEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace didodave {

namespace {

// List rows keep their object's address under the user role of the address column.
constexpr int kAddressRole = Qt::UserRole;
// Menu leaves: what they add, and the prototype's name or the cut-plane kind's index.
constexpr int kMenuNameRole = Qt::UserRole;
// The entry's type number, handed back with the prototype when the leaf is chosen.
constexpr int kMenuTypeRole = Qt::UserRole + 1;
// 0 for a plot item, 1 for a cut plane, 2 for the clip box. A row without this value is a folder,
// which is how the menu's handlers tell the two apart.
constexpr int kMenuKindRole = Qt::UserRole + 2;

QColor listGreen() { return QColor(Qt::green).darker(200); }
QColor listBlue() { return QColor(Qt::blue); }

// The label set on the item wins over its general display name.
QString itemTitle(const PlotItem* item) { return item->label().isEmpty() ? item->displayName() : item->label(); }

// The range state of an item's row: a funnel, filled when the range holds elements.
QIcon rangeIcon(bool on) {
    // The icons are made at the first call and then shared by the rows. By that time the GUI
    // application exists, which pixmaps need; a global constant would be made too early.
    static const QIcon withElements = icons::plain(icons::kRangeOn);
    static const QIcon empty = icons::plain(icons::kRangeNormal);
    return on ? withElements : empty;
}

// The eye of a row that can be shown and hidden.
QIcon eyeIcon(bool shown) {
    static const QIcon open = icons::plain(icons::kShow);
    static const QIcon shut = icons::plain(icons::kHide);
    return shown ? open : shut;
}

// The checkable action that shows and hides a pane of the panel, named by the pane's title,
// with the pane's picture for its shown and hidden states.
QAction* paneAction(QWidget* pane, const QString& title, const char* onIcon, const char* offIcon) {
    auto* action = new QAction(icons::onOff(onIcon, offIcon), title, pane);
    action->setCheckable(true);
    // Checked before the connection is made, so creating the action does not itself call
    // setVisible on a pane that is still being built.
    action->setChecked(true);
    QObject::connect(action, &QAction::toggled, pane, &QWidget::setVisible);
    return action;
}

} // namespace

// ---------------------------------------------------------------- PullDownCaption

PullDownCaption::PullDownCaption(QWidget* target, const QString& text, bool hidden, bool closeButton, QWidget* parent)
    : QWidget(parent), target_(target), hidden_(!hidden), text_(text) {
    // Left to right: the close button (or a gap as wide), the text taking the free width, the
    // button that folds the part below away.
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    fold_ = new QToolButton(this);
    fold_->setObjectName(QStringLiteral("FoldCaption"));
    fold_->setAutoRaise(true);
    fold_->setToolTip(QStringLiteral("Hide or show controls"));
    label_ = new QLabel(text, this);
    QFont bold = label_->font();
    bold.setWeight(QFont::Bold);
    label_->setFont(bold);
    if (closeButton) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("CloseCaption"));
        close->setIcon(icons::plain(icons::kCloseCaption));
        close->setIconSize(QSize(16, 8));
        close->setAutoRaise(true);
        close->setFocusPolicy(Qt::NoFocus);
        close->setToolButtonStyle(Qt::ToolButtonIconOnly);
        close->setToolTip(QStringLiteral("Close controls"));
        layout_->addWidget(close);
        connect(close, &QToolButton::clicked, this, &PullDownCaption::closeButtonPressed);
    } else {
        // Takes the place of the close button, so that captions with and without one start their
        // text at about the same position.
        layout_->addSpacing(24);
    }
    layout_->addWidget(label_, 1);
    layout_->addWidget(fold_);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    connect(fold_, &QToolButton::clicked, this, [this] { setTargetHidden(!hidden_); });
    // The member was initialised to the opposite of the wanted state, so this call passes the
    // no-change test in setTargetHidden and sets the arrow and the target's visibility for the
    // first time.
    setTargetHidden(hidden);
}

void PullDownCaption::setDirection(QBoxLayout::Direction paneDirection) {
    // The caption runs across the pane: a pane laid out left to right gets a caption that
    // reads top to bottom, one character a line.
    QBoxLayout::Direction own = QBoxLayout::TopToBottom;
    switch (paneDirection) {
    case QBoxLayout::LeftToRight: own = QBoxLayout::TopToBottom; break;
    case QBoxLayout::RightToLeft: own = QBoxLayout::BottomToTop; break;
    case QBoxLayout::TopToBottom: own = QBoxLayout::LeftToRight; break;
    case QBoxLayout::BottomToTop: own = QBoxLayout::RightToLeft; break;
    }
    if (own == QBoxLayout::LeftToRight || own == QBoxLayout::RightToLeft) {
        label_->setText(text_);
    } else {
        QString stacked;
        // Puts a line break after every character: "View" becomes four lines of one letter each,
        // since the label itself cannot turn its text.
        for (const QChar c : text_) stacked += QString(c) + QLatin1Char('\n');
        label_->setText(stacked);
    }
    layout_->setDirection(own);
}

// Restores the fold from the user's settings and stores each later change under the same key. The
// stored state is applied before the connection is made, so reading it does not write it back.
// With nothing stored the target is shown.
void PullDownCaption::rememberAs(const QString& key) {
    const QString path = QStringLiteral("ControlPanel/") + key;
    setTargetHidden(QSettings().value(path, false).toBool());
    connect(this, &PullDownCaption::hiddenChanged, this, [path](bool hidden) { QSettings().setValue(path, hidden); });
}

void PullDownCaption::setText(const QString& text) { label_->setText(text); }

void PullDownCaption::setLabel(const QString& text) { setText(text); }

QString PullDownCaption::text() const { return label_->text(); }

// The one place where the fold changes: arrow, target and signal stay in step. A call that changes
// nothing emits nothing, so listeners such as the settings writer hear real changes only.
void PullDownCaption::setTargetHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    fold_->setArrowType(hidden ? Qt::RightArrow : Qt::DownArrow);
    if (target_ != nullptr) target_->setVisible(!hidden);
    emit hiddenChanged(hidden);
}

// ---------------------------------------------------------------- PlotItemList

PlotItemList::PlotItemList(PlotPage* page, QWidget* parent) : QTreeWidget(parent), page_(page) {
    setObjectName(QStringLiteral("PlotItemList"));
    // With the Maximum policy the list grows no taller than its sizeHint, which follows the number
    // of rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setLineWidth(1);
    header()->hide();
    setColumnCount(3);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setSectionResizeMode(EyeColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(RangeColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    header()->setStretchLastSection(false);
    // An empty funnel column takes no more room than its contents.
    header()->setMinimumSectionSize(2);
    connect(this, &QTreeWidget::itemClicked, this, &PlotItemList::onItemClicked);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &PlotItemList::onSelectionChanged);
    if (page != nullptr) {
        // A change in the set of objects remakes the rows, while a mere change of contents
        // refreshes icons only. The slots for additions can select an object only if its row
        // exists by then, because selectObject ignores an object without a row.
        connect(page, &Display::plotItemsChanged, this, &PlotItemList::rebuild);
        // A new object is selected, so its rows are shown at once.
        connect(page, &Display::plotItemAdded, this, [this](PlotItem* item) { selectObject(item); });
        connect(page, &Display::cutPlaneAdded, this, [this](CutPlaneObject* plane) { selectObject(plane); });
        connect(page, &Display::clipBoxAdded, this, [this](ClipBox* box) { selectObject(box); });
        // An item's settings changed: its eye and its funnel may have to follow.
        connect(page, &Display::contentsChanged, this, &PlotItemList::refreshEyes);
        connect(page, &Display::contentsChanged, this, &PlotItemList::refreshRangeIcons);
    }
    rebuild();
}

// Turns a row back into its object. The address stored in the row is compared as a number and not
// followed, so a row whose object has been removed from the page gives null rather than a dangling
// pointer. Settings rows store address 0 or nothing and give null too.
QObject* PlotItemList::objectOf(const QTreeWidgetItem* row) const {
    if (row == nullptr || page_.isNull()) return nullptr;
    const quint64 address = row->data(AddressColumn, kAddressRole).toULongLong();
    if (address == 0) return nullptr;
    // Only objects the page still holds are handed out.
    for (PlotItem* item : page_->plotItems())
        if (quint64(quintptr(item)) == address) return item;
    for (CutPlaneObject* plane : page_->cutPlanes())
        if (quint64(quintptr(plane)) == address) return plane;
    for (ClipBox* box : page_->clipBoxes())
        if (quint64(quintptr(box)) == address) return box;
    return nullptr;
}

// Throws away all rows and makes them again from the page, then restores the selection. What was
// selected is noted first, as an object or, for the settings rows, as a row type, because clear()
// deletes the rows that hold this.
void PlotItemList::rebuild() {
    const QObject* selected = objectOf(currentItem());
    const int selectedType =
        currentItem() != nullptr && currentItem()->isSelected() ? currentItem()->type() : -1;
    // Keeps onSelectionChanged quiet while rows come and go; otherwise clearing the tree would
    // announce an empty selection and remove the attribute controls halfway through.
    building_ = true;
    // The row is about to be deleted, and the context menu would fall back on this pointer.
    clickedRow_ = nullptr;
    clear();
    if (!page_.isNull()) {
        const auto addRow = [this](const QString& text, RowType type, const QObject* object) {
            auto* row = new QTreeWidgetItem(this, int(type));
            row->setText(TextColumn, text);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            row->setData(AddressColumn, kAddressRole, QVariant::fromValue(quint64(quintptr(object))));
            return row;
        };
        for (PlotItem* item : page_->plotItems()) {
            QTreeWidgetItem* row = addRow(itemTitle(item), ItemRow, item);
            row->setIcon(EyeColumn, eyeIcon(item->getActive()));
            if (item->usesRange()) row->setToolTip(RangeColumn, QStringLiteral("Edit the range"));
        }
        for (CutPlaneObject* plane : page_->cutPlanes())
            addRow(plane->getName(), CutPlaneRow, plane)->setForeground(TextColumn, QBrush(listGreen()));
        for (ClipBox* box : page_->clipBoxes()) {
            addRow(box->name(), ClipBoxRow, box)->setForeground(TextColumn, QBrush(listGreen()));
            // Rebuilding happens many times in the life of one box. The unique connection keeps a
            // rename from calling the slot once for each rebuild.
            connect(box, &ClipBox::nameChanged, this, &PlotItemList::clipBoxNameChanged, Qt::UniqueConnection);
        }
        addSettingsRows();
    }
    building_ = false;
    refreshRangeIcons();
    // Selecting the row again also announces it, so the attribute controls are made afresh. If the
    // object has left the page, objectOf gave null above and this step is passed over.
    if (selected != nullptr) {
        selectObject(selected);
        return;
    }
    // A settings row stays selected; its rows are shown afresh (the legend's name the items).
    if (selectedType == LegendRow || selectedType == DisplayRow || selectedType == GlobalRow)
        for (int i = 0; i < topLevelItemCount(); ++i)
            if (topLevelItem(i)->type() == selectedType) {
                setCurrentItem(topLevelItem(i));
                return;
            }
    // Nothing could be reselected. The selection signals were held back during the rebuild, so the
    // present state is announced here and the controls of a removed object go away.
    onSelectionChanged();
}

// Changes the text of the one row in place. A rebuild would select the box anew and replace its
// controls, perhaps while the user is typing the name in them.
void PlotItemList::clipBoxNameChanged(const QString& name, ClipBox* box) {
    if (box == nullptr) return;
    const quint64 address = quint64(quintptr(box));
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(AddressColumn, kAddressRole).toULongLong() == address) {
            topLevelItem(i)->setText(TextColumn, name);
            return;
        }
}

void PlotItemList::addSettingsRows() {
    const auto add = [this](const QString& text, RowType type) {
        auto* row = new QTreeWidgetItem(this, int(type));
        row->setText(TextColumn, text);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        row->setForeground(TextColumn, QBrush(listBlue()));
        return row;
    };
    QTreeWidgetItem* legendRow = add(QStringLiteral("Legend"), LegendRow);
    if (Legend* legend = page_->legend()) {
        legendRow->setIcon(EyeColumn, eyeIcon(legend->show()));
        // Each rebuild comes through here, so the connection made last time is cut before a new
        // one is made. The handle also covers the case of a page that now has a different legend
        // object.
        disconnect(legendShown_);
        legendShown_ = connect(legend, &Legend::showChanged, this, &PlotItemList::refreshEyes);
    }
    add(QStringLiteral("Display Settings"), DisplayRow);
    add(QStringLiteral("Global Settings"), GlobalRow);
}

// Reads the shown state again for each plot item and for the legend. Cut planes and clip boxes
// have no eye and are left alone.
void PlotItemList::refreshEyes() {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        if (row->type() == ItemRow) {
            if (const auto* item = qobject_cast<PlotItem*>(objectOf(row)))
                row->setIcon(EyeColumn, eyeIcon(item->getActive()));
        } else if (row->type() == LegendRow && !page_.isNull() && page_->legend() != nullptr) {
            row->setIcon(EyeColumn, eyeIcon(page_->legend()->show()));
        }
    }
}

void PlotItemList::refreshRangeIcons() {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        const auto* item = qobject_cast<PlotItem*>(objectOf(row));
        // The cast gives null for settings rows, cut planes and clip boxes, so only plot items
        // that use a range get a funnel.
        if (item == nullptr || !item->usesRange()) continue;
        row->setIcon(RangeColumn, rangeIcon(item->getRange()->getNumberOfElements() > 0));
    }
}

// Room for every row and half a row more: six rows of 18 pixels ask for 6 * 18 + 9 = 117. The
// width is left open with -1.
QSize PlotItemList::sizeHint() const {
    const int h = sizeHintForRow(0);
    return QSize(-1, h * topLevelItemCount() + h / 2);
}

// Adding the list to a stacked widget makes the stack its parent. Anywhere else the cast fails and
// nothing happens.
void PlotItemList::bringToTop() {
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget())) stack->setCurrentWidget(this);
}

void PlotItemList::onItemClicked(QTreeWidgetItem* row, int column) {
    if (row == nullptr) return;
    // Kept for the context menu over empty space; rebuild resets it before the row is deleted.
    clickedRow_ = row;
    if (row->type() == LegendRow) {
        // The eye follows when the legend announces its new state.
        if (column == EyeColumn && !page_.isNull() && page_->legend() != nullptr)
            page_->legend()->setShow(!page_->legend()->show());
        return;
    }
    auto* item = qobject_cast<PlotItem*>(objectOf(row));
    if (item == nullptr) return;
    // Only the item's state changes here. The icon is redrawn by refreshEyes once the page reports
    // changed contents.
    if (column == EyeColumn) item->setActive(!item->getActive());
    else if (column == RangeColumn && item->usesRange()) emit editPlotItemRange(item);
}

void PlotItemList::contextMenuEvent(QContextMenuEvent* event) {
    // The row under the pointer, or over empty space the row last clicked.
    QTreeWidgetItem* row = itemAt(event->pos());
    if (row == nullptr) row = clickedRow_;
    QObject* object = objectOf(row);
    // The settings rows stand for no object and so have no menu.
    if (object == nullptr) return;
    // The menu runs its own event loop, during which the object can be deleted. Each action
    // therefore looks at the guarded pointer when it is triggered and does nothing if it has
    // become null.
    QPointer<QObject> guard(object);
    QMenu menu(this);
    if (auto* item = qobject_cast<PlotItem*>(object)) {
        menu.addAction(item->getActive() ? QStringLiteral("Deactivate plot item") : QStringLiteral("Activate plot item"),
                       this, [guard] {
                           if (auto* i = qobject_cast<PlotItem*>(guard.data())) i->setActive(!i->getActive());
                       });
        if (item->usesRange())
            menu.addAction(QStringLiteral("Edit range"), this, [this, guard] {
                if (auto* i = qobject_cast<PlotItem*>(guard.data()); i != nullptr && i->usesRange())
                    emit editPlotItemRange(i);
            });
        menu.addAction(QStringLiteral("Delete plot item"), this, [this, guard] { deleteObject(guard.data()); });
    } else if (qobject_cast<CutPlaneObject*>(object) != nullptr) {
        menu.addAction(QStringLiteral("Delete cut plane"), this, [this, guard] { deleteObject(guard.data()); });
    } else if (qobject_cast<ClipBox*>(object) != nullptr) {
        menu.addAction(QStringLiteral("Delete clip box"), this, [this, guard] { deleteObject(guard.data()); });
    }
    menu.exec(event->globalPos());
    event->accept();
}

// Makes the object's row current and selected, which leads to onSelectionChanged. A null object or
// one without a row changes nothing; null must be refused here because the settings rows would
// match the address 0.
void PlotItemList::selectObject(const QObject* object) {
    if (object == nullptr) return;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        if (row->data(AddressColumn, kAddressRole).toULongLong() == quint64(quintptr(object))) {
            setCurrentItem(row);
            row->setSelected(true);
            return;
        }
    }
}

// Asks the page to remove the object; the row goes when the page announces the change. A null
// object fails all three casts, so a menu action whose object has gone ends here without effect.
void PlotItemList::deleteObject(QObject* object) {
    if (page_.isNull()) return;
    if (auto* item = qobject_cast<PlotItem*>(object)) page_->removePlotItem(item);
    else if (auto* plane = qobject_cast<CutPlaneObject*>(object)) page_->removeCutPlane(plane);
    else if (auto* box = qobject_cast<ClipBox*>(object)) page_->removeClipBox(box);
}

// Translates the selected row into one signal. The settings rows are recognised by type first,
// since they carry no object and would otherwise end up as nothingSelected. That last signal is
// also sent for a row whose object the page no longer holds.
void PlotItemList::onSelectionChanged() {
    if (building_) return;
    const QList<QTreeWidgetItem*> rows = selectedItems();
    const int type = rows.isEmpty() ? -1 : rows.first()->type();
    if (!page_.isNull() && type == LegendRow) {
        emit legendSelected(page_);
        return;
    }
    if (!page_.isNull() && type == DisplayRow) {
        emit displaySelected(page_);
        return;
    }
    if (type == GlobalRow) {
        emit globalDisplaySelected();
        return;
    }
    QObject* object = rows.isEmpty() ? nullptr : objectOf(rows.first());
    if (auto* item = qobject_cast<PlotItem*>(object)) emit plotItemSelected(item);
    else if (auto* plane = qobject_cast<CutPlaneObject*>(object)) emit cutPlaneSelected(plane);
    else if (auto* box = qobject_cast<ClipBox*>(object)) emit clipBoxSelected(box);
    else emit nothingSelected();
}

void PlotItemList::keyPressEvent(QKeyEvent* event) {
    // The key is consumed even on a settings row, where objectOf gives null and nothing is
    // deleted.
    if (event->key() == Qt::Key_Delete && !page_.isNull()) {
        deleteObject(objectOf(currentItem()));
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- PlotItemMenu

PlotItemMenu::PlotItemMenu(QWidget* parent, bool cutPlanes) : QTreeWidget(parent), cutPlanes_(cutPlanes) {
    setObjectName(QStringLiteral("PlotItemMenu"));
    setFrameStyle(QFrame::NoFrame);
    setColumnCount(2);
    setColumnHidden(1, true);
    header()->hide();
    connect(this, &QTreeWidget::itemDoubleClicked, this, &PlotItemMenu::onDoubleClicked);
    setAttribute(Qt::WA_MouseTracking);
    PlotItemRegistry* registry = PlotItemRegistry::global_;
    // Without a registry the menu stays empty, clip box included, as the code below needs the
    // registry for its connection.
    if (registry == nullptr) return;
    // Types registered so far go through the same slot that serves later registrations, so both
    // kinds of entry are made alike.
    for (const QString& type : registry->typeNames()) plotItemRegistered(registry->find(type));
    const CutPlaneRegistry* planes = CutPlaneRegistry::global_;
    if (cutPlanes_ && planes != nullptr && planes->size() > 0) {
        // The letter before the order number ranks the groups in the hidden sort column: A for cut
        // planes, B for the clip box, C for single entries and D for entries in folders.
        QTreeWidgetItem* folder = insertPath({QStringLiteral("Cutting Planes")}, QStringLiteral("A "), 0);
        folder->setForeground(0, QBrush(listGreen()));
        for (int i = 0; i < planes->size(); ++i) {
            const CutPlaneObject* prototype = planes->get(i);
            if (prototype == nullptr) continue;
            QTreeWidgetItem* leaf =
                insertPath({QStringLiteral("Cutting Planes"), prototype->getName()}, QStringLiteral("A "), 0);
            leaf->setForeground(0, QBrush(listGreen()));
            // For a cut plane the name role holds the index in the registry rather than a name;
            // onDoubleClicked reads it according to the kind role.
            leaf->setData(0, kMenuNameRole, i);
            leaf->setData(0, kMenuKindRole, 1);
        }
        folder->setExpanded(true);
    }
    // The clip box, after the cut planes.
    QTreeWidgetItem* clip = insertPath({QStringLiteral("Clip Box")}, QStringLiteral("B "), 0);
    clip->setForeground(0, QBrush(listGreen()));
    clip->setData(0, kMenuKindRole, 2);
    sortItems(1, Qt::AscendingOrder);
    connect(registry, &PlotItemRegistry::plotItemRegistered, this, &PlotItemMenu::plotItemRegistered);
}

// Walks down the tree along parts, reusing a node whose text matches and adding what is not there,
// and returns the last node. New folders on the way get the sort key of the entry that brought
// them in, and existing nodes keep the key they have. An empty list gives null.
QTreeWidgetItem* PlotItemMenu::insertPath(const QStringList& parts, const QString& prefix, int order) {
    // The order is written as the unsigned number it is stored as, so -1 sorts after the rest.
    const QString key = prefix + QString::number(uint(order));
    QTreeWidgetItem* node = nullptr;
    for (const QString& part : parts) {
        QTreeWidgetItem* found = nullptr;
        const int count = node != nullptr ? node->childCount() : topLevelItemCount();
        for (int i = 0; i < count && found == nullptr; ++i) {
            QTreeWidgetItem* child = node != nullptr ? node->child(i) : topLevelItem(i);
            if (child->text(0) == part) found = child;
        }
        if (found == nullptr) {
            found = new QTreeWidgetItem({part, key + part});
            // Enabled but not selectable, so the tree never has a selection and the current item
            // is what counts.
            found->setFlags(Qt::ItemIsEnabled);
            if (node != nullptr) node->addChild(found);
            else addTopLevelItem(found);
        }
        node = found;
    }
    return node;
}

// Adds the leaves for one type of plot item. A path of two parts, written with a slash between
// them, gives a folder and a leaf with the prefix D; a path of one part gives a top-level leaf
// with the prefix C. Empty parts are skipped, and an entry with no parts at all adds nothing.
void PlotItemMenu::plotItemRegistered(const PlotItem* prototype) {
    if (prototype == nullptr) return;
    // One leaf per menu entry of the item; each finds the prototype again by its type name.
    // Entries of one part come before the folders.
    for (const PlotItem::Entry& entry : prototype->safeTreeNames()) {
        const QStringList parts = entry.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty()) continue;
        QTreeWidgetItem* leaf =
            insertPath(parts, parts.size() == 1 ? QStringLiteral("C ") : QStringLiteral("D "), entry.order);
        // The type name is stored, not the pointer, so a choice made later asks the registry for
        // the prototype that is valid at that moment.
        leaf->setData(0, kMenuNameRole, prototype->typeName());
        leaf->setData(0, kMenuTypeRole, entry.type);
        leaf->setData(0, kMenuKindRole, 0);
        leaf->setToolTip(0, entry.description);
        leaf->setWhatsThis(0, entry.description);
    }
    // New rows are appended at the end, so a type registered after the menu was built needs the
    // sort as well.
    sortItems(1, Qt::AscendingOrder);
}

void PlotItemMenu::keyPressEvent(QKeyEvent* event) {
    // The entries are not selectable: the one the keys or a click made current is the chosen
    // one.  On a folder the key opens or closes it, as a double click does.
    QTreeWidgetItem* node = currentItem();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && node != nullptr) {
        if (node->data(0, kMenuKindRole).isValid()) onDoubleClicked(node, currentColumn());
        else node->setExpanded(!node->isExpanded());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// Sends the signal that fits the kind of leaf. The prototype is looked up now, and if the registry
// no longer knows it no signal goes out. The keys in keyPressEvent come here too, after checking
// that the node is not a folder.
void PlotItemMenu::onDoubleClicked(QTreeWidgetItem* node, int) {
    if (node == nullptr || PlotItemRegistry::global_ == nullptr) return;
    const QVariant kind = node->data(0, kMenuKindRole);
    if (!kind.isValid()) return;  // a folder
    if (kind.toInt() == 0) {
        if (const PlotItem* prototype = PlotItemRegistry::global_->find(node->data(0, kMenuNameRole).toString()))
            emit plotItemChosen(prototype, node->data(0, kMenuTypeRole).toUInt());
    } else if (kind.toInt() == 1 && CutPlaneRegistry::global_ != nullptr) {
        if (const CutPlaneObject* prototype = CutPlaneRegistry::global_->get(node->data(0, kMenuNameRole).toInt()))
            emit cutPlaneChosen(prototype);
    } else if (kind.toInt() == 2) {
        emit clipBoxChosen();
    }
}

// ---------------------------------------------------------------- PlotItemAttributes

PlotItemAttributes::PlotItemAttributes(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    container_ = new AttributeWidgetContainer(this);
    // The rows sit flat in the tab, with no frame of their own.
    container_->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    container_->setLineWidth(0);
    caption_ = new PullDownCaption(container_, QString(), false, false, this);
    caption_->setObjectName(QStringLiteral("AttributeCaption"));
    layout->addWidget(caption_);
    layout->addWidget(container_, 1);
}

// Shows the controls of one object, or clears the pane when entity is null. The function handed on
// uses entity without a test, which holds because showControls calls it only for a non-null owner.
void PlotItemAttributes::showEntity(Entity* entity, const QString& title, const QString& captionTitle) {
    showControls(entity, title, [entity, captionTitle](QWidget* content) {
        entity->addControls(content);
        if (captionTitle.isEmpty()) return;
        // Only cut planes and clip boxes have caption controls, so a caption title given for
        // another kind of object has no effect.
        if (auto* plane = qobject_cast<CutPlaneObject*>(entity)) plane->addCaptionControls(content, captionTitle);
        else if (auto* box = qobject_cast<ClipBox*>(entity)) box->addCaptionControls(content, captionTitle);
    });
    // Set after the call, because showControls resets entity_ to null for owners that are not
    // shown through this method.
    entity_ = entity;
}

// The common way to fill the pane: old rows out, caption set, new rows made by fill. A null owner
// leaves the pane empty with an empty caption.
void PlotItemAttributes::showControls(QObject* owner, const QString& title, const std::function<void(QWidget*)>& fill) {
    box()->clear();
    // Ends the watch on the previous owner. Left in place, that object's destruction would later
    // clear the controls of the one shown now.
    disconnect(ownerGone_);
    entity_ = nullptr;
    caption_->setText(owner != nullptr ? title : QString());
    if (owner != nullptr) {
        // The rows are made while the column is hidden, so that it is laid out once, when it
        // shows again with all of them.
        QWidget* content = box()->content();
        content->setVisible(false);
        fill(content);
        content->setVisible(true);
        // The rows go with the object they edit.
        ownerGone_ = connect(owner, &QObject::destroyed, this, [this] { showEntity(nullptr, QString()); });
    }
}

void PlotItemAttributes::bringToTop() {
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget())) stack->setCurrentWidget(this);
}

// ---------------------------------------------------------------- ControlSetItem

ControlSetItem::ControlSetItem(QWidget* parent, bool showCutPlanes) : QWidget(parent) {
    setObjectName(QStringLiteral("ItemControl"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    lists_ = new QStackedWidget(this);
    lists_->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    lists_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lists_->setMinimumHeight(60);
    // Between these heights the list takes what it needs; a longer list scrolls, which leaves the
    // rest of the pane to the tabs.
    lists_->setMaximumHeight(140);
    tabs_ = new QTabWidget(this);
    menu_ = new PlotItemMenu(nullptr, showCutPlanes);
    attributes_ = new QStackedWidget;
    attributes_->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    attributes_->setContentsMargins(4, 3, 4, 0);
    tabs_->addTab(attributes_, QStringLiteral("Attributes"));
    tabs_->addTab(menu_, QStringLiteral("List"));
    tabs_->setCurrentWidget(menu_);
    upper_ = new PullDownCaption(lists_, QStringLiteral("Plot Items"), false, true, this);
    lower_ = new PullDownCaption(tabs_, QString(), false, false, this);
    layout->addWidget(upper_);
    layout->addWidget(lists_, 1);
    layout->addWidget(lower_);
    layout->addWidget(tabs_, 2);
    upper_->setObjectName(QStringLiteral("PlotItemsCaption"));
    lower_->setObjectName(QStringLiteral("PlotItemTabsCaption"));
    // Folding the tabs away, by hand, from the settings or from a stream, gives up the stretch.
    connect(lower_, &PullDownCaption::hiddenChanged, this, &ControlSetItem::expand);
    // The fold of the lower caption is restored after the connection above, so a stored hidden
    // state already reaches expand through the signal.
    upper_->rememberAs(QStringLiteral("list"));
    lower_->rememberAs(QStringLiteral("menu"));
    // A caption that was not folded sends no signal when its settings are read. This call sets the
    // stretch for that case and changes nothing if the signal has already done so.
    expand(lower_->isTargetHidden());
    action_ = paneAction(this, QStringLiteral("Plot Items"), icons::kItemPaneOn, icons::kItemPaneOff);
    // The close button goes through the action, so the pane's visibility and the check mark in the
    // context menu stay the same.
    connect(upper_, &PullDownCaption::closeButtonPressed, action_, &QAction::toggle);
    connect(menu_, &PlotItemMenu::plotItemChosen, this, &ControlSetItem::addPlotItem);
    connect(menu_, &PlotItemMenu::cutPlaneChosen, this, &ControlSetItem::addCutPlane);
    connect(menu_, &PlotItemMenu::clipBoxChosen, this, &ControlSetItem::addClipBox);
}

// The pane asks for stretch 1000 while its tabs are open and 0 when they are folded, so a folded
// pane gives its free height to others. The entry widget passes the number on to its layout.
void ControlSetItem::expand(bool collapsed) {
    const int stretch = collapsed ? 0 : 1000;
    if (stretch == stretch_) return;
    stretch_ = stretch;
    emit stretchChanged(stretch);
}

// Gives the page its own object list and attribute pane, one in each stack, and links them through
// the list's selection signals. A null page or one added before is ignored, which keeps the
// connections from being doubled.
void ControlSetItem::addPage(PlotPage* page) {
    if (page == nullptr || listOf(page) != nullptr) return;
    auto* attributes = new PlotItemAttributes(attributes_);
    attributes->setPage(page);
    attributes_->addWidget(attributes);
    auto* list = new PlotItemList(page, lists_);
    lists_->addWidget(list);
    // Both go when their page does, but deferred: the page is in the middle of its destructor and
    // its last signals may still reach them.
    connect(page, &QObject::destroyed, attributes, &QObject::deleteLater);
    connect(page, &QObject::destroyed, list, &QObject::deleteLater);
    connect(list, &PlotItemList::editPlotItemRange, this, &ControlSetItem::editPlotItemRange);
    // Index 0 is the attribute tab, the first one added in the constructor.
    const auto somethingSelected = [this] { tabs_->setCurrentIndex(0); };
    // A selected cut plane or legend becomes the current object of the page's manipulation
    // target; anything else ends that.
    const QPointer<PlotPage> guard(page);
    connect(list, &PlotItemList::plotItemSelected, attributes, [guard, attributes, somethingSelected](PlotItem* item) {
        // The list and the attribute pane can outlive the page until their deferred deletion, so
        // the page is reached through a guarded pointer here and in the slots below.
        if (!guard.isNull()) guard->setCurrentInteractiveTarget(nullptr);
        attributes->showEntity(item, itemTitle(item));
        somethingSelected();
    });
    connect(list, &PlotItemList::cutPlaneSelected, attributes,
            [guard, attributes, somethingSelected](CutPlaneObject* plane) {
                if (!guard.isNull()) guard->setCurrentInteractiveTarget(plane);
                // The cut's own rows, then what its caption in the legend shows.
                attributes->showEntity(plane, plane->getName(), QStringLiteral("Caption"));
                somethingSelected();
            });
    connect(list, &PlotItemList::clipBoxSelected, attributes, [guard, attributes, somethingSelected](ClipBox* box) {
        if (!guard.isNull()) guard->setCurrentInteractiveTarget(nullptr);
        // The box's own rows, then what its caption in the legend shows.
        attributes->showEntity(box, box->name(), QStringLiteral("Caption"));
        somethingSelected();
    });
    // A selected legend becomes that object too: in manipulate mode the mouse then moves and
    // resizes it.
    connect(list, &PlotItemList::legendSelected, attributes, [attributes, somethingSelected](PlotPage* p) {
        p->setCurrentInteractiveTarget(p->legend());
        attributes->showControls(p, QStringLiteral("Legend"), [p](QWidget* content) { p->displayLegendAttributes(content); });
        somethingSelected();
    });
    connect(list, &PlotItemList::displaySelected, attributes, [attributes, somethingSelected](PlotPage* p) {
        p->setCurrentInteractiveTarget(nullptr);
        attributes->showControls(p, QStringLiteral("Display Settings"),
                                 [p](QWidget* content) { p->addDisplayControls(content); });
        somethingSelected();
    });
    connect(list, &PlotItemList::globalDisplaySelected, attributes, [guard, attributes, somethingSelected] {
        if (!guard.isNull()) guard->setCurrentInteractiveTarget(nullptr);
        GlobalPlotPageProperties* global = GlobalPlotPageProperties::global_;
        attributes->showControls(global, QStringLiteral("Global Settings"),
                                 [global](QWidget* content) { global->addControls(content); });
        somethingSelected();
    });
    connect(list, &PlotItemList::nothingSelected, attributes, [this, guard, attributes] {
        if (!guard.isNull()) guard->setCurrentInteractiveTarget(nullptr);
        // Empties the attributes and brings the menu forward, so that with nothing selected the
        // user sees what can be added.
        attributes->showEntity(nullptr, {});
        tabs_->setCurrentWidget(menu_);
    });
}

// Looks among the lists by the page they belong to; null means the page has not been added.
PlotItemList* ControlSetItem::listOf(const PlotPage* page) const {
    for (int i = 0; i < lists_->count(); ++i)
        if (auto* list = qobject_cast<PlotItemList*>(lists_->widget(i)); list != nullptr && list->page() == page)
            return list;
    return nullptr;
}

PlotItemAttributes* ControlSetItem::attributesOf(const PlotPage* page) const {
    // A pane whose page is gone waits for its deferred deletion; a new page may have been
    // given the same address meanwhile, so only living pages are compared.
    for (int i = 0; i < attributes_->count(); ++i)
        if (auto* attributes = qobject_cast<PlotItemAttributes*>(attributes_->widget(i));
            attributes != nullptr && attributes->page() != nullptr && attributes->page() == page)
            return attributes;
    return nullptr;
}

// Brings both stacks to the page together. A page without panes leaves the stacks as they are.
void ControlSetItem::showPage(const PlotPage* page) {
    if (PlotItemList* list = listOf(page)) lists_->setCurrentWidget(list);
    if (PlotItemAttributes* attributes = attributesOf(page)) attributes->bringToTop();
}

// ---------------------------------------------------------------- ControlSetView

ControlSetView::ControlSetView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ViewControl"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);
    // The wheels on a boxed plain ground, the fields in a dark box whose colour shows as thin
    // lines between their cells.
    controls_ = new QFrame(this);
    controls_->setFrameStyle(QFrame::Box | QFrame::Plain);
    controls_->setBackgroundRole(QPalette::Base);
    controls_->setAutoFillBackground(true);
    auto* grid = new QGridLayout(controls_);
    // Margins and gaps are taken from character widths, so the spacing follows the font size.
    const int narrow = fontMetrics().horizontalAdvance(QLatin1Char('x'));
    grid->setContentsMargins(narrow, narrow, narrow, narrow);
    const int wide = fontMetrics().horizontalAdvance(QLatin1Char('X'));
    grid->setSpacing(wide);
    roller_ = new Roller(controls_);
    roller_->setFixedSize(64, 64);
    rotation_ = new ComboThumb(Qt::Horizontal, QStringLiteral("Roll"), controls_);
    panHorizontal_ = new ComboThumb(Qt::Horizontal, QStringLiteral("Pan"), controls_);
    zoom_ = new ComboThumb(Qt::Horizontal, QStringLiteral("Zoom"), controls_);
    panVertical_ = new ComboThumb(Qt::Vertical, QStringLiteral("Pan"), controls_);
    rotation_->setObjectName(QStringLiteral("RollWheel"));
    panHorizontal_->setObjectName(QStringLiteral("HorizontalPanWheel"));
    zoom_->setObjectName(QStringLiteral("ZoomWheel"));
    panVertical_->setObjectName(QStringLiteral("VerticalPanWheel"));
    auto* reset = new QToolButton(controls_);
    reset->setObjectName(QStringLiteral("ResetView"));
    reset->setAutoRaise(true);
    reset->setIcon(icons::plain(icons::kResetPlot));
    reset->setToolTip(QStringLiteral("Reset View (CTRL-R)"));
    // The ball over the three horizontal wheels in the middle column, the reset button and the
    // vertical pan wheel to its right; the empty columns around them keep both centred.
    grid->addWidget(roller_, 0, 1, 3, 1);
    auto* wheels = new QVBoxLayout;
    wheels->setContentsMargins(0, 0, 0, 0);
    wheels->setSpacing(wide);
    for (ComboThumb* wheel : {rotation_, panHorizontal_, zoom_}) wheels->addWidget(wheel);
    grid->addLayout(wheels, 3, 1);
    grid->addWidget(panVertical_, 2, 3, 2, 1);
    grid->addWidget(reset, 0, 3);
    for (int column : {0, 2, 4}) grid->setColumnStretch(column, 1);
    grid->setRowStretch(1, 1);
    edits_ = new QFrame(this);
    edits_->setFrameStyle(QFrame::Box | QFrame::Plain);
    edits_->setBackgroundRole(QPalette::Dark);
    edits_->setAutoFillBackground(true);
    auto* form = new QGridLayout(edits_);
    form->setContentsMargins(2, 2, 2, 2);
    form->setSpacing(2);
    const double big = std::numeric_limits<double>::max();
    // For double this is the smallest positive normal number, not the most negative one. It serves
    // as the lower limit of radius, distance and magnification, which therefore have to be above
    // zero.
    const double tiny = std::numeric_limits<double>::min();
    eye_ = new DVectEdit(kavoro::DVect(0.0, 0.0, 4.0), -big, big, edits_);
    eye_->setObjectName(QStringLiteral("Eye"));
    centre_ = new DVectEdit(kavoro::DVect(0.0, 0.0, 0.0), -big, big, edits_);
    centre_->setObjectName(QStringLiteral("Centre"));
    orientation_ = new DVectEdit(dipDirectionRoll(QQuaternion()), -360.0, 360.0, edits_);
    orientation_->setObjectName(QStringLiteral("Rotation"));
    orientation_->setToolTip(QStringLiteral("Dip,Dip Direction,Roll"));
    // Angles are shown and taken in tenths of a degree.
    for (int i = 0; i < 3; ++i) orientation_->field(i)->setPrecision(1);
    radius_ = new DoubleEdit(1.0, tiny, big, edits_);
    radius_->setObjectName(QStringLiteral("Radius"));
    distance_ = new DoubleEdit(4.0, tiny, big, edits_);
    distance_->setObjectName(QStringLiteral("Distance"));
    magnification_ = new DoubleEdit(1.0, tiny, big, edits_);
    magnification_->setObjectName(QStringLiteral("Magnification"));
    auto* scale = new QWidget(edits_);
    auto* scaleRow = new QHBoxLayout(scale);
    scaleRow->setContentsMargins(0, 0, 0, 0);
    scaleRow->setSpacing(1);
    for (DoubleEdit* edit : {radius_, distance_, magnification_}) scaleRow->addWidget(edit);
    mode_ = new QComboBox(edits_);
    mode_->setObjectName(QStringLiteral("Mode"));
    // The position in this list is the number passed to setViewMode and shown from viewMode(): 0
    // for Parallel, 1 for Model, 2 for First Person. The order may not change on its own.
    mode_->addItems(QStringLiteral("Parallel,Model,First Person").split(QLatin1Char(',')));
    auto* clip = new QWidget(edits_);
    auto* clipRow = new QHBoxLayout(clip);
    clipRow->setContentsMargins(0, 0, 0, 0);
    clipRow->setSpacing(1);
    minClip_ = new QDoubleSpinBox(clip);
    minClip_->setObjectName(QStringLiteral("MinClip"));
    maxClip_ = new QDoubleSpinBox(clip);
    maxClip_->setObjectName(QStringLiteral("MaxClip"));
    for (QDoubleSpinBox* box : {minClip_, maxClip_}) {
        box->setSingleStep(1.0);
        box->setDecimals(1);
        box->setValue(0.0);
        box->setRange(-1e10, 1e10);
        clipRow->addWidget(box);
    }
    const struct {
        const char* label;
        const char* tip;
        QWidget* field;
    } rows[] = {
        {"Eye", nullptr, eye_},
        {"Center", nullptr, centre_},
        {"Rotation", "Dip,Dip Direction,Roll", orientation_},
        {"Scale", "Radius,Distance,Magnification", scale},
        {"Mode", nullptr, mode_},
        {"Clip", "Minimum and Maximum front and back clipping plane distance, as a percentage of view distance.", clip},
    };
    // One grid row per table entry, label in column 0 and field in column 1. An entry whose tip is
    // null gets a label without a tool tip.
    for (int r = 0; r < int(std::size(rows)); ++r) {
        auto* label = new QLabel(QString::fromLatin1(rows[r].label), edits_);
        label->setBackgroundRole(QPalette::Base);
        label->setAutoFillBackground(true);
        if (rows[r].tip != nullptr) label->setToolTip(QString::fromLatin1(rows[r].tip));
        form->addWidget(label, r, 0);
        form->addWidget(rows[r].field, r, 1);
    }
    for (DVectEdit* vector : {eye_, centre_, orientation_})
        for (int i = 0; i < 3; ++i) vector->field(i)->setFrame(false);
    for (DoubleEdit* edit : {radius_, distance_, magnification_}) edit->setFrame(false);
    mode_->setFrame(false);
    for (QDoubleSpinBox* box : {minClip_, maxClip_}) box->setFrame(false);
    upper_ = new PullDownCaption(controls_, QStringLiteral("View"), false, true, this);
    lower_ = new PullDownCaption(edits_, QString(), false, false, this);
    // Both folds are restored here, once the parts they hide have been filled.
    upper_->rememberAs(QStringLiteral("controls"));
    lower_->rememberAs(QStringLiteral("info"));
    layout->addWidget(upper_);
    layout->addWidget(controls_);
    layout->addWidget(lower_);
    layout->addWidget(edits_);
    action_ = paneAction(this, QStringLiteral("View"), icons::kViewPaneOn, icons::kViewPaneOff);
    connect(upper_, &PullDownCaption::closeButtonPressed, action_, &QAction::toggle);
    connect(reset, &QToolButton::clicked, this, [this] {
        if (!display_.isNull()) display_->resetView(true);
    });
    rotation_->setToolTips(QStringLiteral("Counter Clockwise"), QStringLiteral("Clockwise"),
                           QStringLiteral("Rotate about screen normal"));
    panHorizontal_->setToolTips(QStringLiteral("Translate Left, CTRL: Rotate Left"),
                                QStringLiteral("Translate Right, CTRL: Rotate Right"),
                                QStringLiteral("Translate Left/Right, CTRL: Rotate Left/Right"));
    zoom_->setToolTips(QStringLiteral("Farther"), QStringLiteral("Closer"), QStringLiteral("Move in and out"));
    panVertical_->setToolTips(QStringLiteral("Translate Up, CTRL: Rotate Up"),
                              QStringLiteral("Translate Down, CTRL: Rotate Down"),
                              QStringLiteral("Translate Up/Down, CTRL: Rotate Up/Down"));
    rotation_->setIcon(icons::plain(icons::kRotate));
    panHorizontal_->setIcon(icons::plain(icons::kPan));
    zoom_->setIcon(icons::plain(icons::kMagnify));
    panVertical_->setIcon(icons::plain(icons::kPan));
    connect(rotation_, &ComboThumb::incremented, this, [this](int steps, Qt::KeyboardModifiers) { incRotation(steps); });
    connect(panHorizontal_, &ComboThumb::incremented, this, &ControlSetView::panHorizontal);
    connect(zoom_, &ComboThumb::incremented, this, [this](int steps, Qt::KeyboardModifiers) { incViewRadius(steps); });
    connect(panVertical_, &ComboThumb::incremented, this, &ControlSetView::panVertical);
    // While the ball or a wheel is held, and for a moment after each click of a step button, the
    // page draws its sketch (when the shared sketch mode is on).
    connect(roller_, &Roller::sketchModeChanged, this, &ControlSetView::sketchModeChanged);
    for (ComboThumb* wheel : {rotation_, panHorizontal_, zoom_, panVertical_}) {
        connect(wheel, &ComboThumb::sliderPressed, this,
                [this](bool pressed, Qt::KeyboardModifiers) { sketchModeChanged(pressed); });
        connect(wheel, &ComboThumb::buttonClicked, this, &ControlSetView::startTimedSketch);
    }
    connect(eye_, &DVectEdit::dvectChanged, this, [this](const kavoro::DVect& e) { editView([&e](View& v) { v.setEye(e); }); });
    connect(centre_, &DVectEdit::dvectChanged, this,
            [this](const kavoro::DVect& c) { editView([&c](View& v) { v.setCentre(c); }); });
    connect(orientation_, &DVectEdit::dvectChanged, this, [this](const kavoro::DVect& angles) {
        editView([&angles](View& v) { v.setRotation(fromDipDirectionRoll(angles)); });
    });
    connect(radius_, &DoubleEdit::doubleChanged, this, [this](const double& r) { editView([r](View& v) { v.setRadius(r); }); });
    connect(distance_, &DoubleEdit::doubleChanged, this,
            [this](const double& d) { editView([d](View& v) { v.setDistance(d); }); });
    connect(magnification_, &DoubleEdit::doubleChanged, this,
            [this](const double& m) { editView([m](View& v) { v.setMagnification(m); }); });
    connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) { editView([i](View& v) { v.setViewMode(i); }); });
    connect(minClip_, &QDoubleSpinBox::valueChanged, this,
            [this](double d) { editView([d](View& v) { v.setMinClipPlaneDistance(d); }); });
    connect(maxClip_, &QDoubleSpinBox::valueChanged, this,
            [this](double d) { editView([d](View& v) { v.setMaxClipPlaneDistance(d); }); });
}

// Writes the two folds as a block with its own name and version; restore reads them in the same
// order.
void ControlSetItem::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("ControlSetItem"), 0);
    stream << upper_->isTargetHidden() << lower_->isTargetHidden();
}

void ControlSetItem::restore(QDataStream& stream) {
    bool upperHidden = false, lowerHidden = false;
    {
        RestoreBlock block(stream, QStringLiteral("ControlSetItem"), 0);
        stream >> upperHidden >> lowerHidden;
        checkStream(stream, QStringLiteral("ControlSetItem"));
    }
    // Applied after the whole block has been read and the stream checked, so the captions are not
    // set from half-read values. Since both captions were given to rememberAs, a changed fold is
    // also written to the user's settings.
    upper_->setTargetHidden(upperHidden);
    lower_->setTargetHidden(lowerHidden);
}

// The same layout as the item pane's block, under its own name: the wheels' fold first, then the
// fields' fold.
void ControlSetView::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("ControlSetView"), 0);
    stream << upper_->isTargetHidden() << lower_->isTargetHidden();
}

void ControlSetView::restore(QDataStream& stream) {
    bool upperHidden = false, lowerHidden = false;
    {
        RestoreBlock block(stream, QStringLiteral("ControlSetView"), 0);
        stream >> upperHidden >> lowerHidden;
        checkStream(stream, QStringLiteral("ControlSetView"));
    }
    // The captions change only after the inner scope has closed the block, which leaves the stream
    // ready for the next pane.
    upper_->setTargetHidden(upperHidden);
    lower_->setTargetHidden(lowerHidden);
}

// This pane has one caption, so its block holds a single flag.
void ControlSetInfo::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("ControlSetInfo"), 0);
    stream << caption_->isTargetHidden();
}

void ControlSetInfo::restore(QDataStream& stream) {
    bool hidden = false;
    {
        RestoreBlock block(stream, QStringLiteral("ControlSetInfo"), 0);
        stream >> hidden;
        checkStream(stream, QStringLiteral("ControlSetInfo"));
    }
    // If the flag read equals the present state, setTargetHidden returns at once and no signal is
    // sent.
    caption_->setTargetHidden(hidden);
}

// All fields change the view through here. The view is copied, the edit is applied to the page's
// own view, and the two are compared to learn whether anything happened. Without a page the edit
// is dropped.
void ControlSetView::editView(const std::function<void(View&)>& edit) {
    if (display_.isNull()) return;
    const View before = display_->getView();
    edit(display_->getView());
    // An edit the view refuses, or one that changes nothing, leaves the page as it was; the
    // fields show the view again.
    if (display_->getView() == before) {
        viewChanged();
        return;
    }
    changed();
}

// Moves the controls to another page, or to none. For the page already shown it only refreshes the
// fields, so the sketch state and the connections are left as they are.
void ControlSetView::setDisplay(Display* display) {
    if (display == display_) {
        viewChanged();
        return;
    }
    if (!display_.isNull()) {
        // Cuts every connection from the old page to this pane, so its later changes no longer
        // write into the fields.
        disconnect(display_, nullptr, this, nullptr);
        // A control held while the page changes no longer moves the old page: its sketch ends,
        // and the new page shows the sketch until the control is let go.
        display_->setSketchMode(false);
    }
    display_ = display;
    roller_->setDisplay(display);
    if (display != nullptr) {
        connect(display, &Display::contentsChanged, this, &ControlSetView::viewChanged);
        // A wheel still held during the switch carries its sketch state over to the new page.
        display->setSketchMode(held_);
    }
    viewChanged();
}

// The state is remembered even without a page, so that setDisplay can give it to the page that
// comes next.
void ControlSetView::sketchModeChanged(bool on) {
    held_ = on;
    if (!display_.isNull()) display_->setSketchMode(on);
}

void ControlSetView::startTimedSketch() {
    if (!display_.isNull()) display_->startTimedSketch();
}

void ControlSetView::incRotation(int steps) {
    if (display_.isNull()) return;
    // Each step turns by 2 about the third axis, so three steps pass 6 and a negative count turns
    // the other way.
    display_->getView().rotate(0.0, 0.0, 2.0 * steps);
    changed();
}

void ControlSetView::incViewRadius(int steps) {
    if (display_.isNull() || steps == 0) return;
    // One step scales by 1 / 1.1, about 0.909, and two by about 0.826; minus one step gives 1.1.
    // As the factors multiply, the same number of steps back restores the size.
    display_->getView().scaleView(std::pow(1.1, -steps));
    changed();
}

// With Ctrl a step turns the view as a drag of one pixel across a 100-pixel area would; without
// it the picture moves a twentieth of the pan scale.
void ControlSetView::panHorizontal(int steps, Qt::KeyboardModifiers modifiers) {
    if (display_.isNull()) return;
    View& view = display_->getView();
    if (modifiers & Qt::ControlModifier) view.dragRotate(QPoint(0, 0), QPoint(steps, 0), QSize(100, 100), false);
    else view.translate(0.05 * view.panScale() * steps, 0.0);
    changed();
}

// The vertical counterpart of panHorizontal, with the sign of the shift reversed: at a pan scale
// of 10, two steps move by -0.05 * 10 * 2 = -1. With Ctrl the drag runs down the same 100-pixel
// area.
void ControlSetView::panVertical(int steps, Qt::KeyboardModifiers modifiers) {
    if (display_.isNull()) return;
    View& view = display_->getView();
    if (modifiers & Qt::ControlModifier) view.dragRotate(QPoint(0, 0), QPoint(0, steps), QSize(100, 100), false);
    else view.translate(0.0, -0.05 * view.panScale() * steps);
    changed();
}

// Needs a page; the callers have tested for one. The signal also comes back to viewChanged, which
// is how the fields follow a turn of a wheel, and update() asks for the repaint.
void ControlSetView::changed() {
    emit display_->contentsChanged();
    display_->update();
}

// Copies the page's view into the fields. The combo box and the two spin boxes are blocked because
// Qt's setters emit their change signals for calls from code as well. Without a page the fields
// keep their last values.
void ControlSetView::viewChanged() {
    if (display_.isNull()) return;
    const View& view = display_->getView();
    // Shown, not announced: the fields' own signals would edit the view again.
    const QSignalBlocker blockMode(mode_), blockMin(minClip_), blockMax(maxClip_);
    radius_->setDouble(view.radius());
    distance_->setDouble(view.distance());
    magnification_->setDouble(view.magnification());
    // Tenths of a degree: the float rotation holds no more, and the fields stay readable.
    const kavoro::DVect angles = dipDirectionRoll(view.rotation());
    // Rounds to one decimal, so 12.34 becomes 12.3. Adding 0.0 turns a negative zero into a plain
    // one: -0.04 rounds to -0.0 and would otherwise be shown with a minus sign.
    const auto tenth = [](double a) { return std::round(a * 10.0) / 10.0 + 0.0; };
    orientation_->setDVect(kavoro::DVect(tenth(angles.x()), tenth(angles.y()), tenth(angles.z())));
    centre_->setDVect(view.centre());
    eye_->setDVect(view.eye());
    mode_->setCurrentIndex(view.viewMode());
    minClip_->setValue(view.minClipPlaneDistance());
    maxClip_->setValue(view.maxClipPlaneDistance());
}

namespace {
QQuaternion aboutZ(double degrees) { return QQuaternion::fromAxisAndAngle(0.0f, 0.0f, 1.0f, float(degrees)); }
} // namespace

// The rotation takes the model to the eye, which looks along its -z axis.  It is built as a turn
// about the model's z axis that brings the dip direction to the top of the screen, a tilt about
// the screen's horizontal axis that raises the view from straight down to the dip, and the roll
// about the screen's normal.
QQuaternion ControlSetView::fromDipDirectionRoll(const kavoro::DVect& angles) {
    // Quaternion products act from right to left: first the direction, then the tilt, then the
    // roll. At dip 90 the tilt is 0 and the view looks straight down; at dip 0 it is -90 and the
    // view looks level, along the model's +y axis when the direction is 0.
    return aboutZ(angles.z()) * QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, float(angles.x() - 90.0)) *
           aboutZ(angles.y());
}

// The inverse of fromDipDirectionRoll. It finds where the eye looks in model coordinates, reads
// dip and direction from that, and takes the roll from whatever rotation these two leave over. The
// identity rotation gives dip 90, direction 0 and roll 0.
kavoro::DVect ControlSetView::dipDirectionRoll(const QQuaternion& rotation) {
    // For a unit quaternion the conjugate is the inverse, so this takes the eye's axes back to the
    // model; without normalizing first that would not hold.
    const QQuaternion toModel = rotation.normalized().conjugated();
    const QVector3D look = toModel.rotatedVector(QVector3D(0.0f, 0.0f, -1.0f));
    const QVector3D up = toModel.rotatedVector(QVector3D(0.0f, 1.0f, 0.0f));
    const double horizontal = std::hypot(double(look.x()), double(look.y()));
    constexpr double rad = 180.0 / 3.14159265358979323846;
    double dip = 0.0, direction = 0.0;
    // Near the vertical the horizontal part of the look direction is mostly rounding noise, and a
    // direction computed from it would jump about. The screen's up axis is used there instead.
    if (horizontal > 1e-5) {
        // A look direction with equal parts along +y and -z gives dip 45. The direction is counted
        // from +y towards +x, so looking along +x gives 90, which is why x comes first in the
        // second call.
        dip = std::atan2(-double(look.z()), horizontal) * rad;
        direction = std::atan2(double(look.x()), double(look.y())) * rad;
    } else if (look.z() < 0.0f) {
        // Straight down: the top of the screen gives the direction, and the roll is 0.
        dip = 90.0;
        direction = std::atan2(double(up.x()), double(up.y())) * rad;
    } else {
        dip = -90.0;
        // Looking straight up, the screen's top points away from the direction, hence the reversed
        // signs.
        direction = std::atan2(-double(up.x()), -double(up.y())) * rad;
    }
    // atan2 answers from -180 to 180; this brings the angle into 0 up to 360, so -90 becomes 270.
    direction = std::fmod(direction + 360.0, 360.0);
    // What is left after the turn and the tilt is the roll about the screen's normal.
    const QQuaternion rest =
        rotation.normalized() * fromDipDirectionRoll(kavoro::DVect(dip, direction, 0.0)).conjugated();
    // A turn by an angle about z has the sine of half the angle in z and the cosine in the scalar
    // part, so twice the atan2 gives the whole angle.
    double roll = 2.0 * std::atan2(double(rest.z()), double(rest.scalar())) * rad;
    // A quaternion and its negative are the same rotation, so the angle above can be a full turn
    // off. The remainder brings it between -180 and 180: 350 becomes -10.
    roll = std::remainder(roll, 360.0);
    return kavoro::DVect(dip, direction, roll);
}

// ---------------------------------------------------------------- information

TextDisplay::TextDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InformationText"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

// The height asked for follows the largest number of lines seen so far and does not shrink again.
// Otherwise the panes around the text would move each time the message under the mouse changed its
// length.
void TextDisplay::setLines(const QStringList& lines) {
    lines_ = lines;
    if (int(lines.size()) > maxLines_) {
        maxLines_ = int(lines.size());
        updateGeometry();
    }
    update();
}

// Asks for no width, so the text does not widen the panel; setDirection gives it a least width
// when the panes stand side by side.
QSize TextDisplay::sizeHint() const { return QSize(0, maxLines_ * fontMetrics().lineSpacing()); }

void TextDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(QPalette::Base));
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    // Each line starts one pixel below the one above; what does not fit is cut off.
    QRect remaining = rect();
    for (const QString& line : lines_) {
        QRect used;
        painter.drawText(remaining, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line, &used);
        // drawText reports the rectangle it used, and the next line starts under it. This follows
        // the font without computing a line height here.
        remaining.setTop(used.bottom() + 1);
    }
}

void TextDisplay::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Select Font"), this, &TextDisplay::selectFont);
    menu.exec(event->globalPos());
    event->accept();
}

void TextDisplay::selectFont() {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font(), this, QStringLiteral("Element Information Font"));
    if (!ok) return;
    setFont(chosen);
    // The line spacing enters sizeHint, so the layout has to ask again after a change of font.
    updateGeometry();
    update();
}

ControlSetInfo::ControlSetInfo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InfoControl"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->setAlignment(Qt::AlignTop);
    text_ = new TextDisplay(this);
    caption_ = new PullDownCaption(text_, QStringLiteral("Information"), false, true, this);
    caption_->setObjectName(QStringLiteral("InformationCaption"));
    caption_->rememberAs(QStringLiteral("message"));
    layout_->addWidget(caption_);
    layout_->addWidget(text_);
    action_ = paneAction(this, QStringLiteral("Information"), icons::kInfoPaneOn, icons::kInfoPaneOff);
    connect(caption_, &PullDownCaption::closeButtonPressed, action_, &QAction::toggle);
    text_->setLines({});
}

// Turns the layout and the caption together. The caption works out its own direction from the
// pane's, across it, so both get the same argument.
void ControlSetInfo::setDirection(QBoxLayout::Direction direction) {
    layout_->setDirection(direction);
    caption_->setDirection(direction);
    // Beside the other panes the lines need a width of their own (the text asks for none).
    const bool sideways = direction == QBoxLayout::LeftToRight || direction == QBoxLayout::RightToLeft;
    // Thirty average characters when side by side. The 0 takes that width away again when the
    // panes return to a column.
    text_->setMinimumWidth(sideways ? 30 * text_->fontMetrics().averageCharWidth() : 0);
}

// ---------------------------------------------------------------- entry

ControlPanelEntryPlotPage::ControlPanelEntryPlotPage(QWidget* parent, bool cutPlanesInMenu) : QWidget(parent) {
    setObjectName(QStringLiteral("ControlPanelEntryPlotPage"));
    // The title heads the panes whichever way they stand.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("panelTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    title_->setContentsMargins(4, 2, 4, 0);
    column->addWidget(title_);
    auto* layout = new QBoxLayout(QBoxLayout::TopToBottom);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    column->addLayout(layout, 1);
    panes_ = layout;
    setName(QStringLiteral("Plot"));
    items_ = new ControlSetItem(this, cutPlanesInMenu);
    view_ = new ControlSetView(this);
    info_ = new ControlSetInfo(this);
    // The stored fold was restored while items_ was being built, before anyone listened to
    // stretchChanged, so the present stretch is read directly and the connection below handles
    // later changes.
    layout->addWidget(items_, items_->stretch());
    connect(items_, &ControlSetItem::stretchChanged, this,
            [this, layout](int stretch) { layout->setStretchFactor(items_, stretch); });
    layout->addWidget(view_);
    layout->addWidget(info_);
    connect(items_, &ControlSetItem::addPlotItem, this, &ControlPanelEntryPlotPage::addPlotItem);
    connect(items_, &ControlSetItem::addCutPlane, this, &ControlPanelEntryPlotPage::addCutPlane);
    connect(items_, &ControlSetItem::addClipBox, this, &ControlPanelEntryPlotPage::addClipBox);
    connect(items_, &ControlSetItem::editPlotItemRange, this, &ControlPanelEntryPlotPage::editPlotItemRange);
    // A widget over the plot-items pane keeps it hidden even when its action comes back on.
    connect(items_->action(), &QAction::toggled, this, &ControlPanelEntryPlotPage::showItemPane);
    // With the policy on the next line, Qt builds the context menu from these actions, one check
    // mark for each pane.
    addActions({items_->action(), view_->action(), info_->action()});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Scrolling and turning apply only inside a dock. With another parent area_ stays null and
    // fitScrollArea returns at once.
    if (auto* dock = qobject_cast<QDockWidget*>(parent)) {
        area_ = new QScrollArea(dock);
        area_->setObjectName(QStringLiteral("ControlPanelArea"));
        area_->setFrameShape(QFrame::NoFrame);
        area_->setWidgetResizable(true);
        // Makes the scroll area this widget's ancestor in place of the dock, which is why dock()
        // has to climb more than one level.
        area_->setWidget(this);
        fitScrollArea();
        connect(dock, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
            // Docked along the top or bottom the panes stand side by side, elsewhere in a column.
            // The flag also allows followDockShape to turn them later.
            acrossArea_ = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
            setDirection(acrossArea_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            // The dock may have its new size already, before it says where it went.
            QTimer::singleShot(0, this, &ControlPanelEntryPlotPage::followDockShape);
        });
        // Later changes of the dock's size arrive through eventFilter.
        dock->installEventFilter(this);
    }
}

// Only watches: the event is passed on in every case, so the dock still handles its own resize.
bool ControlPanelEntryPlotPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == dock()) followDockShape();
    return QWidget::eventFilter(watched, event);
}

void ControlPanelEntryPlotPage::followDockShape() {
    QDockWidget* panelDock = dock();
    if (panelDock == nullptr || !acrossArea_ || panelDock->isFloating()) return;
    // Only docks along the top or bottom get this far; a floating dock keeps the direction it had.
    const bool sideways = panes_->direction() == QBoxLayout::LeftToRight;
    // Apart enough that the change of the panes' least size cannot turn them back.
    const int w = panelDock->width(), h = panelDock->height();
    // The panes go into a column below a ratio of 1.2 and side by side above 1.6. A dock of 700 by
    // 500 has 1.4 and keeps whichever it has; 500 by 500 gives the column and 900 by 500 the row.
    if (sideways && 5 * w < 6 * h) setDirection(QBoxLayout::TopToBottom);
    else if (!sideways && 5 * w > 8 * h) setDirection(QBoxLayout::LeftToRight);
}

// Searches all ancestors, since a scroll area and its viewport lie between this widget and the
// dock. Null means the panel is not in a dock.
QDockWidget* ControlPanelEntryPlotPage::dock() const {
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(up)) return dock;
    return nullptr;
}

// Changes the panes, the information text inside its pane, and last the scroll area, whose limits
// depend on the new direction.
void ControlPanelEntryPlotPage::setDirection(QBoxLayout::Direction direction) {
    panes_->setDirection(direction);
    info_->setDirection(direction);
    fitScrollArea();
}

// Gives the scroll area a least size across the scrolling direction, with room for the scroll bar,
// so that the panes are not cut off where they cannot be scrolled.
void ControlPanelEntryPlotPage::fitScrollArea() {
    if (area_ == nullptr) return;
    const auto direction = panes_->direction();
    const bool sideways = direction == QBoxLayout::LeftToRight || direction == QBoxLayout::RightToLeft;
    // Top to bottom the panes scroll in height and keep their width; side by side the other way.
    area_->setVerticalScrollBarPolicy(sideways ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    area_->setHorizontalScrollBarPolicy(sideways ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const QSize least = minimumSizeHint();
    if (sideways) {
        // The limit set for the other direction is taken back, or the dock would stay held to it
        // after a turn. The same is done for the height below.
        area_->setMinimumWidth(0);
        area_->setMinimumHeight(least.height() + area_->horizontalScrollBar()->sizeHint().height());
    } else {
        area_->setMinimumHeight(0);
        area_->setMinimumWidth(least.width() + area_->verticalScrollBar()->sizeHint().width());
    }
}

bool ControlPanelEntryPlotPage::event(QEvent* event) {
    // The base class handles the event first, so the least size read by fitScrollArea already
    // reflects the changed layout.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) fitScrollArea();
    return handled;
}

// The pane is visible when its action is checked and no widget lies over it. The action's own
// connection to setVisible was made earlier and so runs first; this slot then has the last word.
void ControlPanelEntryPlotPage::showItemPane() { items_->setVisible(top_.isNull() && items_->action()->isChecked()); }

void ControlPanelEntryPlotPage::setTopWidget(QWidget* widget) { setTopWidget(PlotPage::current(), widget); }

// Lays widget over the plot-items pane of one page, in place of that page's earlier one, which is
// deleted. Null only removes. The panel owns the widget from then on, through the scroll area
// around it, and other pages keep theirs.
void ControlPanelEntryPlotPage::setTopWidget(PlotPage* page, QWidget* widget) {
    const TopWidget old = tops_.value(page);
    // Handing in the widget already placed must not go on, because the steps below would delete
    // it.
    if (widget != nullptr && widget == old.placed) return;
    // Its area goes with it (below).
    tops_.remove(page);
    // The entry is gone from the map before this delete, whose destroyed signal runs the handler
    // below at once. The guarded pointer gives null if the widget went by itself, and deleting
    // null does nothing.
    delete old.widget.data();
    if (widget != nullptr) {
        // The widget scrolls in an area of its own, so that a tall one (the range editor with an
        // element's rows) asks the panel, and through its dock the window, for no more height
        // than the panes below it leave: the window keeps within a small screen.  It keeps its
        // width.
        auto* area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("topWidgetArea"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(widget);
        area->setMinimumWidth(widget->minimumSizeHint().width() + area->verticalScrollBar()->sizeHint().width());
        panes_->insertWidget(0, area, 1);
        widget->show();
        // The widget is stored both guarded and as a plain address. The guarded one is already
        // null when destroyed is emitted, so the handler needs the plain one to recognise its
        // entry.
        tops_.insert(page, TopWidget{widget, widget, area});
        // The page's plot-items pane comes back when the widget goes, and its area with it
        // (later: the widget is still the area's child while it is being destroyed).
        connect(widget, &QObject::destroyed, items_, [this, page, widget, area] {
            // The entry is removed only if it still belongs to this widget; by now the page may
            // have another one in its place.
            if (const auto it = tops_.constFind(page); it != tops_.constEnd() && it->placed == widget) tops_.remove(page);
            area->hide();
            area->deleteLater();
            showTopWidgetOf(PlotPage::current());
        });
        // What opens in the panel is shown: a panel behind another tab comes to the front.
        if (QDockWidget* panelDock = dock()) panelDock->raise();
    }
    showTopWidgetOf(PlotPage::current());
}

// Shows the area that belongs to page, hides those of other pages and records the visible widget
// in top_. The page pointer is only compared, so null or the address of a page being destroyed is
// acceptable; without a match the plot-items pane returns.
void ControlPanelEntryPlotPage::showTopWidgetOf(const QObject* page) {
    top_ = nullptr;
    for (auto it = tops_.cbegin(); it != tops_.cend(); ++it) {
        const bool shown = it.key() == page && !it->widget.isNull();
        if (!it->area.isNull()) it->area->setVisible(shown);
        if (shown) top_ = it->widget;
    }
    showItemPane();
}

// The three blocks follow one another without a count or marks of their own, so restore has to
// read them in this order.
void ControlPanelEntryPlotPage::save(QDataStream& stream) const {
    items_->save(stream);
    view_->save(stream);
    info_->save(stream);
}

void ControlPanelEntryPlotPage::restore(QDataStream& stream, qint32 version) {
    // Streams below version 3 hold the view block alone, version 3 adds the item block before it,
    // and version 4 the information block after it. Reading a block that was not written would put
    // the later ones out of step.
    if (version >= 3) items_->restore(stream);
    view_->restore(stream);
    if (version >= 4) info_->restore(stream);
}

// Makes the page's panes and connects its signals: activation moves the panel to it, a new name
// may change the title, and its messages go to the information pane or onward.
void ControlPanelEntryPlotPage::addPage(PlotPage* page) {
    items_->addPage(page);
    // A page that goes takes its widget over the panel with it (later: the widget still talks
    // to the page while it is destroyed, and the page is half gone here).
    connect(page, &QObject::destroyed, this, [this, page] {
        // Taking the entry out first means the widget's own destroyed handler finds nothing left
        // to remove for this page. The page pointer serves only as the key here.
        const TopWidget top = tops_.take(page);
        if (!top.widget.isNull()) top.widget->deleteLater();
    });
    // Activation has two receivers: this one switches the panes, the next one sets the title.
    connect(page, &PlotPage::hasBeenActivated, this, &ControlPanelEntryPlotPage::currentPageChanged);
    connect(page, &PlotPage::hasBeenActivated, this, &ControlPanelEntryPlotPage::plotPageActivated);
    connect(page, &PlotPage::shortNameChanged, this, &ControlPanelEntryPlotPage::plotPageShortNameChanged);
    connect(page, &Display::interactiveMessage, info_, &ControlSetInfo::displayInfo);
    connect(page, &PlotPage::mouseOverMessage, this, &ControlPanelEntryPlotPage::displayInfo);
}

// The label is the only store of the name, so what is shown and what is answered cannot differ.
QString ControlPanelEntryPlotPage::name() const { return title_->text(); }

void ControlPanelEntryPlotPage::setName(const QString& name) {
    // Setting the same name again emits nothing, so listeners hear real changes only.
    if (name == title_->text()) return;
    title_->setText(name);
    emit nameChanged(name);
}

void ControlPanelEntryPlotPage::plotPageActivated(PlotPage* page) {
    // With no page the last title stays.
    if (page != nullptr) setName(page->shortName());
}

void ControlPanelEntryPlotPage::plotPageShortNameChanged() {
    // The current page's name, whichever page was renamed: a page behind it keeps the title.
    if (PlotPage* page = PlotPage::current()) setName(page->shortName());
}

// Moves the object list, the view controls and the widget over the list to the page together. The
// view controls accept null and then have no page to act on.
void ControlPanelEntryPlotPage::currentPageChanged(PlotPage* page) {
    items_->showPage(page);
    view_->setDisplay(page);
    showTopWidgetOf(page);
}

} // namespace didodave
