#pragma once
// The widgets the range dialog is made of: the frame that shows one range (its union or
// intersection mode, its elements and its name, with "Save Project Range"), the list of the
// range's elements (a click on the first icon negates an element, on the second deletes it),
// the "Elements" menu (the element kinds and the named ranges that can be added to the range)
// and the "Named" menu (the named ranges whose contents can be copied into the range).  They
// change the range only through its own operations and report everything else by signals.

#include "plendor005_64/guislot.h"

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kavoro {
class IThing;
}

namespace didodave {

class Range;
class ItemRangeElement;

// The small icons of the range editor, loaded once per process.
namespace rangeicons {
QIcon notActive();
QIcon notInactive();
QIcon deleteElement();
QIcon addToRange();
QIcon addNamedRange();
QIcon unionMode();
QIcon intersectionMode();
} // namespace rangeicons

class RangeElementList : public QTreeWidget {
    Q_OBJECT
public:
    RangeElementList(Range* range, QWidget* parent = nullptr);
    // The element a row stands for (null when the row holds none or its element is gone).
    ItemRangeElement* elementOf(const QTreeWidgetItem* row) const;

public slots:
    // One row per element of the range, in the range's order.
    void regenerateList();
    // Shows the element's not-flag in the rows of that element.
    void setNot(ItemRangeElement* element, bool on);
    void setItemSelection();
    // Column 0 negates the row's element, column 1 removes it from the range.
    void setItemClicked(QTreeWidgetItem* row, int column);

signals:
    void selectedRangeElementChanged(ItemRangeElement* element);

private:
    QPointer<Range> range_;
};

class RangeControl : public QFrame {
    Q_OBJECT
public:
    RangeControl(Range* range, QWidget* parent = nullptr);
    RangeElementList* elementList() const { return list_; }
    QToolButton* modeButton() const { return mode_; }
    QLabel* modeLabel() const { return label_; }
    QLineEdit* nameEdit() const { return name_; }
    QPushButton* saveButton() const { return save_; }

public slots:
    void regenerateList();
    void setNot(ItemRangeElement* element, bool on);
    void setUnion(bool on);
    void setName(const QString& name);
    // Makes the list's row index current (which selects it and reports its element).
    void selectElement(int index);
    void internalUnionChange();

signals:
    void nameChanged(const QString& name);
    void saveNamedRange();
    void selectedRangeElementChanged(ItemRangeElement* element);

private:
    QPointer<Range> range_;
    RangeElementList* list_;
    QLabel* label_;
    QToolButton* mode_;
    QLineEdit* name_;
    QPushButton* save_;
};

// Both menus: rows of an icon and a name; a click on the icon or a double click on the name
// chooses the row.  They list the named ranges once and then follow the named-range list,
// adding a row for every range added to it.  In a program that runs an engine the kinds are
// the engine's range-element kinds and the list is the engine's project range list
// ("RangeListProject"); otherwise they are the plot framework's own.
class GuiRangeElementMenu : public QTreeWidget, public GuiSlot {
    Q_OBJECT
    Q_INTERFACES(didodave::GuiSlot)
public:
    // Row types.
    enum { KindRow = 0, NamedRow = 1 };
    explicit GuiRangeElementMenu(QWidget* parent = nullptr);
    // Adds a row per registered element kind, then one per named range.
    void populate();
    // A range was added to the engine's named-range list (on the thread that added it): its
    // name becomes a row when the menu's event loop next runs.
    void onRangeElementAdded(const kavoro::IThing* thing);

public slots:
    void getItemClicked(QTreeWidgetItem* row, int column);
    void getItemDoubleClicked(QTreeWidgetItem* row, int column);
    // Adds a named-range row.
    void addElement(const QString& name);

signals:
    // A kind row gives its kind name and an empty info; a named-range row gives the kind
    // "Project Range" and the range's name.
    void selected(const QString& name, const QString& info);

private:
    void choose(QTreeWidgetItem* row);
    bool attached_ = false;
};

class GuiRangeListMenu : public QTreeWidget, public GuiSlot {
    Q_OBJECT
    Q_INTERFACES(didodave::GuiSlot)
public:
    explicit GuiRangeListMenu(QWidget* parent = nullptr);
    void populate();
    void onRangeElementAdded(const kavoro::IThing* thing);

public slots:
    void getItemClicked(QTreeWidgetItem* row, int column);
    void getItemDoubleClicked(QTreeWidgetItem* row, int column);
    void addOne(const QString& name);

signals:
    void selected(const QString& name);

private:
    bool attached_ = false;
};

} // namespace didodave
