#pragma once
// The editor of a plot item's range: a framed panel placed over the control panel, with a
// title bar, the range (its mode, elements and name), OK and Cancel, and three tabs:
// "Attributes" (the selected element's settings, with "Default" and "Reset"), "Elements" (what
// can be added to the range) and "Named" (the named ranges that can be copied into it).
//
// Edits act on the item's range at once; OK keeps them, Cancel puts back the copy taken when
// the dialog opened.  While the range-specific plot is on, the page shows the range preview
// instead of its items and the item is regenerated only when the dialog closes after a change
// (or when the preview is switched off after one); otherwise the item is regenerated after
// every change.

#include "displaytargetrange.h"

#include "plendor005_64/range.h"

#include <QEvent>
#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>

class QAction;
class QPushButton;
class QTabWidget;

namespace didodave {

class AttributeWidgetContainer;
class Display;
class DisplayTarget;
class DisplayTargetRange;
class GuiRangeElement;
class GuiRangeElementMenu;
class GuiRangeListMenu;
class RangeControl;

// A column layout that reports a fixed width, so the dialog fits whatever panel holds it.
class ControlContainerLayout : public QVBoxLayout {
public:
    explicit ControlContainerLayout(int width) : width_(width) {}
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int width_;
};

// The title bar: " Range: " and the title in bold on the highlight colour, with a tool button
// for each action at the right.
class RangeDialogHeader : public QWidget {
    Q_OBJECT
public:
    RangeDialogHeader(const QString& title, QAction* first, QAction* second, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    const QString& title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// Posted when an element was added, so the new element is selected once the list shows it.
class RangeElementInitializationEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::User;
    explicit RangeElementInitializationEvent(int index) : QEvent(kType), index_(index) {}
    int index() const { return index_; }

private:
    int index_;
};

class RangeDialog : public QFrame {
    Q_OBJECT
public:
    // display: the page whose view and items give default values (may be null); range: the
    // plot item's range (not owned); rangePlotItemData: what the item hands the preview.
    RangeDialog(Display* display, Range* range, const QVariant& rangePlotItemData, const QString& title,
                QWidget* parent = nullptr);
    ~RangeDialog() override;

    // The preview (null once it is gone).
    DisplayTarget* displayTarget() const;
    DisplayTargetRange* preview() const { return preview_; }
    // Whether "Default" computes from the current view rather than the whole model.
    static bool useViewForDefaults();
    static QAction* defaultsFromViewAction();
    QAction* rangeSpecificAction() const { return rangeSpecific_; }

    RangeControl* control() const { return control_; }
    QTabWidget* tabs() const { return tabs_; }
    GuiRangeElementMenu* elementMenu() const { return elementMenu_; }
    GuiRangeListMenu* listMenu() const { return listMenu_; }
    AttributeWidgetContainer* attributes() const { return attributes_; }
    QPushButton* defaultButton() const { return default_; }
    QPushButton* resetButton() const { return reset_; }
    GuiRangeElement* elementEditor() const { return editor_; }
    bool isModified() const { return modified_; }

public slots:
    void okSlot();
    void cancelSlot();
    // Puts back the range as it was when the dialog opened; the dialog stays open.
    void resetSlot();
    // The range was destroyed: the dialog goes without restoring anything.
    void abortSlot();
    void setUnion(bool on);
    void setElement(ItemRangeElement* element, int index);
    void selectedRangeElementChanged(ItemRangeElement* element);
    void addElement(const QString& name, const QString& info);
    void resetCurrentElement();
    void defaultCurrentElement();
    void saveNamedRange();
    void copyFromNamed(const QString& name);
    void suppressRegenerate(bool on);
    void rangeChanged();
    void exclusiveRenderChanged(bool on);

signals:
    void regenerateRequired();
    void renderRequired();
    void deleteDisplayTarget(DisplayTarget* target);

protected:
    void customEvent(QEvent* event) override;

private:
    // Makes the editor and the reset copy of element and fills the "Attributes" tab.
    void selectElement(ItemRangeElement* element);
    void dropEditor();
    void calculateDefault();
    bool previewActive() const;

    QPointer<Range> range_;
    Range backup_;
    QPointer<Display> display_;
    RangeControl* control_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    AttributeWidgetContainer* attributes_ = nullptr;
    GuiRangeElementMenu* elementMenu_ = nullptr;
    GuiRangeElement* editor_ = nullptr;  // Qt child
    QWidget* attributesPage_ = nullptr;
    QPushButton* default_ = nullptr;
    QPushButton* reset_ = nullptr;
    ItemRangeElement* resetCopy_ = nullptr;  // owned
    GuiRangeListMenu* listMenu_ = nullptr;
    QPointer<DisplayTargetRange> preview_;  // owned
    bool suppressRegenerate_ = false;
    QAction* rangeSpecific_ = nullptr;  // Qt child
    bool modified_ = false;
    bool closing_ = false;    // OK, Cancel or an abort has run: the dialog is on its way out
    bool restoring_ = false;  // the range is being put back
};

} // namespace didodave
