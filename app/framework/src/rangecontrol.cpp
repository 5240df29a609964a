#include "rangecontrol.h"

#include "iconset.h"

#include "gravik005_64/guirangeelement.h"
#include "plendor005_64/programaccess.h"
#include "plendor005_64/range.h"

#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/signal2.h"
#include "pelmar005_64/thing.h"
#include "pelmar005_64/irangeelementregistry.h"
#include "pelmar005_64/irangelist.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace didodave {

namespace {

// Rows keep their element's address under the user role of a column beyond the shown ones.
constexpr int kAddressColumn = 3;

} // namespace

namespace rangeicons {

// Each is loaded from the resources the first time it is asked for and then shared.
QIcon notActive() {
    static const QIcon icon = icons::plain(icons::kNotActive);
    return icon;
}

QIcon notInactive() {
    static const QIcon icon = icons::plain(icons::kNotInactive);
    return icon;
}

QIcon deleteElement() {
    static const QIcon icon = icons::plain(icons::kDeletePlotItem);
    return icon;
}

QIcon addToRange() {
    static const QIcon icon = icons::plain(icons::kAddToRange);
    return icon;
}

QIcon addNamedRange() {
    static const QIcon icon = icons::plain(icons::kAddNamedRange);
    return icon;
}

QIcon unionMode() {
    static const QIcon icon = icons::plain(icons::kUnion);
    return icon;
}

QIcon intersectionMode() {
    static const QIcon icon = icons::plain(icons::kIntersection);
    return icon;
}

} // namespace rangeicons

// ---------------------------------------------------------------- RangeElementList

RangeElementList::RangeElementList(Range* range, QWidget* parent) : QTreeWidget(parent), range_(range) {
    setObjectName(QStringLiteral("RangeElementList"));
    setFrameStyle(QFrame::NoFrame);
    header()->hide();
    setColumnCount(3);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(2, QHeaderView::Stretch);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &RangeElementList::setItemSelection);
    connect(this, &QTreeWidget::itemClicked, this, &RangeElementList::setItemClicked);
    if (range != nullptr) connect(range, &Range::notChanged, this, &RangeElementList::setNot);
    regenerateList();
}

ItemRangeElement* RangeElementList::elementOf(const QTreeWidgetItem* row) const {
    if (row == nullptr || range_.isNull()) return nullptr;
    const quint64 address = row->data(kAddressColumn, Qt::UserRole).toULongLong();
    // Only elements the range still holds are handed out.
    for (int i = 0; i < range_->getNumberOfElements(); ++i) {
        ItemRangeElement* e = range_->getElement(i);
        if (e != nullptr && quint64(quintptr(e)) == address) return e;
    }
    return nullptr;
}

void RangeElementList::regenerateList() {
    // The rows are made anew: a selected row goes, and its element is reported as deselected.
    const bool hadSelection = !selectedItems().isEmpty();
    {
        const QSignalBlocker quiet(this);
        clear();
    }
    if (hadSelection) emit selectedRangeElementChanged(nullptr);
    if (range_.isNull()) return;
    for (int i = 0; i < range_->getNumberOfElements(); ++i) {
        ItemRangeElement* e = range_->getElement(i);
        if (e == nullptr) continue;
        auto* row = new QTreeWidgetItem(this);
        row->setIcon(0, e->isNot() ? rangeicons::notActive() : rangeicons::notInactive());
        row->setIcon(1, rangeicons::deleteElement());
        row->setText(2, e->getName());
        row->setData(kAddressColumn, Qt::UserRole, QVariant::fromValue(quint64(quintptr(e))));
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        row->setToolTip(0, QStringLiteral("Negate the element"));
        row->setToolTip(1, QStringLiteral("Delete the element"));
    }
}

void RangeElementList::setNot(ItemRangeElement* element, bool on) {
    if (element == nullptr) return;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = topLevelItem(i);
        if (row->data(kAddressColumn, Qt::UserRole).toULongLong() == quint64(quintptr(element)))
            row->setIcon(0, on ? rangeicons::notActive() : rangeicons::notInactive());
    }
}

void RangeElementList::setItemSelection() {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    emit selectedRangeElementChanged(rows.isEmpty() ? nullptr : elementOf(rows.first()));
}

void RangeElementList::setItemClicked(QTreeWidgetItem* row, int column) {
    ItemRangeElement* e = elementOf(row);
    if (e == nullptr) return;
    if (column == 0) {
        e->setNot(!e->isNot());
    } else if (column == 1) {
        // The rows are rebuilt by the removal: it runs once the click has been handled.
        QPointer<ItemRangeElement> element(e);
        QMetaObject::invokeMethod(
            this,
            [this, element] {
                if (!element.isNull() && !range_.isNull()) range_->removeElement(range_->indexOf(element));
            },
            Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------- RangeControl

RangeControl::RangeControl(Range* range, QWidget* parent) : QFrame(parent), range_(range) {
    setObjectName(QStringLiteral("RangeControl"));
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
    setMidLineWidth(0);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    mode_ = new QToolButton(this);
    mode_->setObjectName(QStringLiteral("RangeMode"));
    mode_->setAutoRaise(true);
    mode_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    mode_->setToolTip(QStringLiteral("Switch between union and intersection"));
    label_ = new QLabel(this);
    top->addWidget(mode_);
    top->addWidget(label_, 1);
    layout->addLayout(top);
    list_ = new RangeElementList(range, this);
    layout->addWidget(list_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("RangeName"));
    save_ = new QPushButton(QStringLiteral("Save Project Range"), this);
    save_->setObjectName(QStringLiteral("SaveProjectRange"));
    bottom->addWidget(name_, 1);
    bottom->addWidget(save_);
    layout->addLayout(bottom);
    connect(mode_, &QToolButton::clicked, this, &RangeControl::internalUnionChange);
    connect(list_, &RangeElementList::selectedRangeElementChanged, this, &RangeControl::selectedRangeElementChanged);
    connect(name_, &QLineEdit::editingFinished, this, [this] { emit nameChanged(name_->text()); });
    connect(save_, &QPushButton::clicked, this, &RangeControl::saveNamedRange);
    setUnion(range != nullptr && range->getUnion());
    setName(range != nullptr ? range->getName() : QString());
}

void RangeControl::regenerateList() { list_->regenerateList(); }

void RangeControl::setNot(ItemRangeElement* element, bool on) { list_->setNot(element, on); }

void RangeControl::setUnion(bool on) {
    mode_->setIcon(on ? rangeicons::unionMode() : rangeicons::intersectionMode());
    label_->setText(on ? QStringLiteral("Union of:") : QStringLiteral("Intersection of:"));
}

void RangeControl::setName(const QString& name) {
    if (name_->text() != name) name_->setText(name);
}

void RangeControl::selectElement(int index) {
    if (QTreeWidgetItem* row = list_->topLevelItem(index)) list_->setCurrentItem(row);
}

void RangeControl::internalUnionChange() {
    if (!range_.isNull()) range_->setUnion(!range_->getUnion());
}

// ---------------------------------------------------------------- menus

namespace {

void lookOfMenu(QTreeWidget* menu) {
    menu->setFrameStyle(QFrame::NoFrame);
    menu->setColumnCount(2);
    menu->header()->hide();
    menu->setRootIsDecorated(false);
    menu->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    menu->header()->setSectionResizeMode(1, QHeaderView::Stretch);
}

void addMenuRow(QTreeWidget* menu, int type, const QIcon& icon, const QString& name) {
    auto* row = new QTreeWidgetItem(menu, type);
    row->setIcon(0, icon);
    row->setText(1, name);
}

// The engine's project range list, or null.
kavoro3d::IRangeList* projectRangeList(kavoro::IProgram* program) {
    return static_cast<kavoro3d::IRangeList*>(program->findInterface(QStringLiteral("RangeListProject")));
}

// The name of an object added to the engine's named-range list when it is a range; a null
// string otherwise.
QString addedRangeName(const kavoro::IThing* thing) {
    const auto* range = dynamic_cast<const kavoro3d::IRange*>(thing);
    return range != nullptr ? range->getName() : QString();
}

// Connects the menu to the added signal of the list's container: one slot object, keyed by
// its class, that hands each added object to the menu's onRangeElementAdded.
template <typename Menu>
void attachToAdded(kavoro3d::IRangeList* list, Menu* menu) {
    using Signal = kavoro::IContainer::ChangeSignal;
    using Added = kavoro::AutoSlot1<Menu, &Menu::onRangeElementAdded, Signal>;
    kavoro::IContainer* container = list->getIContainer();
    if (container == nullptr) return;
    kavoro::connectNamed(*container->getAddedSignal(),
                         static_cast<kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>*>(new Added(menu)));
}

} // namespace

GuiRangeElementMenu::GuiRangeElementMenu(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("GuiRangeElementMenu"));
    lookOfMenu(this);
    connect(this, &QTreeWidget::itemClicked, this, &GuiRangeElementMenu::getItemClicked);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &GuiRangeElementMenu::getItemDoubleClicked);
    populate();
}

void GuiRangeElementMenu::populate() {
    const GuiRangeElementRegistry* editors = GuiRangeElementRegistry::global_;
    if (editors == nullptr) return;
    auto addKind = [&](const QString& name) {
        QIcon icon = rangeicons::addToRange();
        if (const GuiRangeElement* editor = editors->find(name))
            if (!editor->getIcon().isNull()) icon = editor->getIcon();
        addMenuRow(this, KindRow, icon, name);
    };
    if (ProgramAccess::instance() != nullptr) {
        const ClaimProgram claim;
        kavoro::IProgram* program = claim.claimed() ? ProgramAccess::instance()->program() : nullptr;
        const auto* kinds = program != nullptr ? program->find<kavoro3d::IRangeElementRegistry>() : nullptr;
        if (kinds == nullptr) return;
        // The size is read again after each kind.
        for (int i = 0; i < kinds->getSize(); ++i)
            if (const kavoro3d::IRangeElement* prototype = kinds->getByIndex(i)) addKind(prototype->getName());
        if (kavoro3d::IRangeList* list = projectRangeList(program)) {
            for (const QString& name : list->getAllNames()) addElement(name);
            if (!attached_) {
                attachToAdded<GuiRangeElementMenu>(list, this);
                attached_ = true;
            }
        }
        return;
    }
    const ItemRangeElementRegistry& kinds = ItemRangeElementRegistry::global();
    for (int i = 0; i < kinds.size(); ++i)
        if (const ItemRangeElement* prototype = kinds.getByIndex(i)) addKind(prototype->getName());
    RangeList* list = RangeList::global_;
    if (list == nullptr) return;
    for (const QString& name : list->getAllNames()) addElement(name);
    if (!attached_) {
        // A range named later arrives through the event loop, so the row is added on the
        // menu's thread whichever thread named it.
        connect(list, &RangeList::rangeAdded, this, &GuiRangeElementMenu::addElement, Qt::QueuedConnection);
        attached_ = true;
    }
}

void GuiRangeElementMenu::onRangeElementAdded(const kavoro::IThing* thing) {
    if (const QString name = addedRangeName(thing); !name.isNull())
        QMetaObject::invokeMethod(this, "addElement", Qt::QueuedConnection, Q_ARG(QString, name));
}

void GuiRangeElementMenu::addElement(const QString& name) {
    addMenuRow(this, NamedRow, rangeicons::addNamedRange(), name);
}

void GuiRangeElementMenu::choose(QTreeWidgetItem* row) {
    const QString name = row->text(1);
    if (row->type() == NamedRow) emit selected(QStringLiteral("Project Range"), name);
    else emit selected(name, QString());
}

void GuiRangeElementMenu::getItemClicked(QTreeWidgetItem* row, int column) {
    if (row != nullptr && column == 0) choose(row);
}

void GuiRangeElementMenu::getItemDoubleClicked(QTreeWidgetItem* row, int column) {
    if (row != nullptr && column != 0) choose(row);
}

GuiRangeListMenu::GuiRangeListMenu(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("GuiRangeListMenu"));
    lookOfMenu(this);
    connect(this, &QTreeWidget::itemClicked, this, &GuiRangeListMenu::getItemClicked);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &GuiRangeListMenu::getItemDoubleClicked);
    populate();
}

void GuiRangeListMenu::populate() {
    if (ProgramAccess::instance() != nullptr) {
        const ClaimProgram claim;
        kavoro::IProgram* program = claim.claimed() ? ProgramAccess::instance()->program() : nullptr;
        kavoro3d::IRangeList* list = program != nullptr ? projectRangeList(program) : nullptr;
        if (list == nullptr) return;
        for (const QString& name : list->getAllNames()) addOne(name);
        if (!attached_) {
            attachToAdded<GuiRangeListMenu>(list, this);
            attached_ = true;
        }
        return;
    }
    RangeList* list = RangeList::global_;
    if (list == nullptr) return;
    for (const QString& name : list->getAllNames()) addOne(name);
    if (!attached_) {
        connect(list, &RangeList::rangeAdded, this, &GuiRangeListMenu::addOne, Qt::QueuedConnection);
        attached_ = true;
    }
}

void GuiRangeListMenu::onRangeElementAdded(const kavoro::IThing* thing) {
    if (const QString name = addedRangeName(thing); !name.isNull())
        QMetaObject::invokeMethod(this, "addOne", Qt::QueuedConnection, Q_ARG(QString, name));
}

void GuiRangeListMenu::addOne(const QString& name) { addMenuRow(this, 0, rangeicons::addNamedRange(), name); }

void GuiRangeListMenu::getItemClicked(QTreeWidgetItem* row, int column) {
    if (row != nullptr && column == 0) emit selected(row->text(1));
}

void GuiRangeListMenu::getItemDoubleClicked(QTreeWidgetItem* row, int column) {
    if (row != nullptr && column != 0) emit selected(row->text(1));
}

} // namespace didodave
