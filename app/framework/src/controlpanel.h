#pragma once
// The control panel beside the plot pages.  Its entry holds three panes, top to bottom: the
// plot-items pane (the current page's list of plot items and cut planes, and under it the tabs
// "Attributes", the rows of whatever is selected in that list, and "List", the menu of what can
// be added), the view pane (roller, thumb wheels and the view's numbers) and the information
// pane (lines the page reports about what lies under the pointer).

#include "roller.h"

#include "gravik005_64/attributewidgetbox.h"

#include <QBoxLayout>
#include <QMap>
#include <QPointer>
#include <QQuaternion>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QDataStream;
class QDockWidget;
class QDoubleSpinBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class QToolButton;

namespace didodave {

class ClipBox;
class CutPlaneObject;
class DoubleEdit;
class DVectEdit;
class Entity;
class PlotItem;
class PlotPage;
class View;

// A caption with a button that folds away the widget it heads, and an optional close button.
class PullDownCaption : public QWidget {
    Q_OBJECT
public:
    PullDownCaption(QWidget* target, const QString& text, bool hidden, bool closeButton, QWidget* parent = nullptr);
    // Keeps the folded state in the control panel's settings under key: read now, written on
    // every change.
    void rememberAs(const QString& key);
    bool isTargetHidden() const { return hidden_; }
    // Shows the text; the text given at construction stays the one that setDirection turns.
    void setText(const QString& text);
    QString text() const;
    // Lays the caption across a pane of that direction: horizontal in a pane that runs top to
    // bottom, and with the construction text one character a line in a pane that runs sideways.
    void setDirection(QBoxLayout::Direction paneDirection);

public slots:
    void setTargetHidden(bool hidden);
    void setLabel(const QString& text);

signals:
    void hiddenChanged(bool hidden);
    void closeButtonPressed();

private:
    QWidget* target_;  // borrowed
    QToolButton* fold_;
    QLabel* label_;
    bool hidden_;
    QHBoxLayout* layout_;
    QString text_;  // the construction text
};

// The plot items, cut planes and clip boxes of one page, in drawing order, followed by three
// rows for the page's settings: "Legend", "Display Settings" and "Global Settings".  Column 0
// holds the eye of the rows that can be shown and hidden (plot items and the legend; a click on
// it switches them), column 1 the range funnel of items that use a range (a click asks for the
// range editor), column 2 the row's text.  Each object row keeps its object's address in column
// 3, beyond the shown ones, and its kind as the row's type.  Delete removes the selected object.
class PlotItemList : public QTreeWidget {
    Q_OBJECT
public:
    // Row types.
    enum RowType { ItemRow = 1, CutPlaneRow = 2, ClipBoxRow = 3, DisplayRow = 4, LegendRow = 5, GlobalRow = 6 };
    // The columns of the eye, the range funnel, the text and the stored address.
    enum Column { EyeColumn = 0, RangeColumn = 1, TextColumn = 2, AddressColumn = 3 };

    PlotItemList(PlotPage* page, QWidget* parent = nullptr);
    PlotPage* page() const { return page_; }
    // Rebuilds the rows from the page, keeping the selection where its object still exists.
    void rebuild();
    // Selects the row of that object (a plot item, cut plane or clip box).
    void selectObject(const QObject* object);

    // Shows, on the row of each item that uses a range, whether its range holds elements.
    void refreshRangeIcons();
    // Gives each item's row and the legend's the eye of their current state.
    void refreshEyes();
    // Room for every row and half a row more; no preference for the width.
    QSize sizeHint() const override;
    // Puts the list on top of the stack of lists it sits in.
    void bringToTop();

signals:
    void plotItemSelected(PlotItem* item);
    void cutPlaneSelected(CutPlaneObject* plane);
    void clipBoxSelected(ClipBox* box);
    void legendSelected(PlotPage* page);
    void displaySelected(PlotPage* page);
    void globalDisplaySelected();
    void nothingSelected();
    // The user asked to edit the item's range (its funnel or the row's context menu).
    void editPlotItemRange(PlotItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A plot item's row offers "Activate plot item" or "Deactivate plot item", "Edit range"
    // when the item uses a range, and "Delete plot item"; a cut plane's "Delete cut plane" and a
    // clip box's "Delete clip box".  The settings rows have no menu.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void addSettingsRows();
    // The row of the box shows its new name.
    void clipBoxNameChanged(const QString& name, ClipBox* box);
    void deleteObject(QObject* object);
    void onSelectionChanged();
    void onItemClicked(QTreeWidgetItem* row, int column);
    QObject* objectOf(const QTreeWidgetItem* row) const;

    QPointer<PlotPage> page_;
    bool building_ = false;
    // The row last clicked, for a context menu asked over no row; forgotten by every rebuild.
    QTreeWidgetItem* clickedRow_ = nullptr;
    QMetaObject::Connection legendShown_;
};

// What can be added to a page: each registered plot-item type, and under "Cutting Planes"
// each cut-plane kind.  A double-click announces the prototype.
class PlotItemMenu : public QTreeWidget {
    Q_OBJECT
public:
    PlotItemMenu(QWidget* parent, bool cutPlanes);

signals:
    void plotItemChosen(const PlotItem* prototype, uint type);
    void cutPlaneChosen(const CutPlaneObject* prototype);
    void clipBoxChosen();

protected:
    // Enter and Return add the current entry, as a double click on it does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void plotItemRegistered(const PlotItem* prototype);
    void onDoubleClicked(QTreeWidgetItem* node, int column);
    // The node at the end of the path, made where missing with the sort key prefix, order
    // and part; existing nodes keep their keys.
    QTreeWidgetItem* insertPath(const QStringList& parts, const QString& prefix, int order);
    bool cutPlanes_;
};

// The rows of the object selected in one page's list, under a caption naming it.
class PlotItemAttributes : public QWidget {
    Q_OBJECT
public:
    explicit PlotItemAttributes(QWidget* parent = nullptr);
    // Shows the rows of the entity (null: none) under the title; a cut plane or clip box given
    // a caption title adds the rows of its legend caption under that title.
    void showEntity(Entity* entity, const QString& title, const QString& captionTitle = QString());
    // Shows the rows that fill adds to the pane's content under the title; they go when owner
    // is destroyed.
    void showControls(QObject* owner, const QString& title, const std::function<void(QWidget*)>& fill);
    Entity* entity() const { return entity_; }
    AttributeWidgetBox* box() const { return container_->box(); }
    // The page whose selections the pane shows (null once it is destroyed).
    void setPage(PlotPage* page) { page_ = page; }
    PlotPage* page() const { return page_; }

public slots:
    // Makes this the visible page of the stack it lies in.
    void bringToTop();

private:
    PullDownCaption* caption_;
    AttributeWidgetContainer* container_;
    QPointer<Entity> entity_;
    QPointer<PlotPage> page_;
    QMetaObject::Connection ownerGone_;
};

class ControlSetItem : public QWidget {
    Q_OBJECT
public:
    ControlSetItem(QWidget* parent, bool showCutPlanes);
    // Adds the list and the attribute pane of a new page.
    void addPage(PlotPage* page);
    // The list and attributes of the page (null when the page was never added).
    PlotItemList* listOf(const PlotPage* page) const;
    PlotItemAttributes* attributesOf(const PlotPage* page) const;
    PlotItemMenu* menu() const { return menu_; }
    QTabWidget* tabs() const { return tabs_; }
    // Checked while the pane is shown in the panel; the caption's close button unchecks it.
    QAction* action() const { return action_; }
    // Shows the page's list and attributes.
    void showPage(const PlotPage* page);
    // The caption over the lists ("Plot Items") and the one over the tabs.
    PullDownCaption* upperCaption() const { return upper_; }
    PullDownCaption* lowerCaption() const { return lower_; }
    // The share of the panel's height the pane asks for: 1000 while the tabs show, 0 while the
    // lower caption folds them away, so that the panes below take the room.
    int stretch() const { return stretch_; }
    // Writes and reads the block "ControlSetItem": whether each caption is folded.  restore
    // throws kavoro::Exception on damage and then changes nothing.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

signals:
    void addPlotItem(const PlotItem* prototype, uint type);
    void addCutPlane(const CutPlaneObject* prototype);
    void addClipBox();
    void editPlotItemRange(PlotItem* item);
    void stretchChanged(int stretch);

private:
    // Follows the lower caption: collapsed gives the pane no stretch.
    void expand(bool collapsed);

    QStackedWidget* lists_;
    PlotItemMenu* menu_;
    QStackedWidget* attributes_;
    QTabWidget* tabs_;
    PullDownCaption* upper_;
    PullDownCaption* lower_;
    QAction* action_;
    int stretch_ = 1000;
};

class ControlSetView : public QWidget {
    Q_OBJECT
public:
    explicit ControlSetView(QWidget* parent = nullptr);
    // The display whose view the pane moves and shows (null: none).
    void setDisplay(Display* display);
    Roller* roller() const { return roller_; }
    DVectEdit* centreEdit() const { return centre_; }
    // The view's direction as dip, dip direction and roll in degrees.
    DVectEdit* rotationEdit() const { return orientation_; }
    DoubleEdit* radiusEdit() const { return radius_; }
    DVectEdit* eyeEdit() const { return eye_; }
    DoubleEdit* distanceEdit() const { return distance_; }
    DoubleEdit* magnificationEdit() const { return magnification_; }
    // The projection mode: "Parallel", "Model", "First Person".
    QComboBox* modeBox() const { return mode_; }
    // The front and back clipping distances in percent of the view's distance.
    QDoubleSpinBox* minClipBox() const { return minClip_; }
    QDoubleSpinBox* maxClipBox() const { return maxClip_; }
    // Checked while the pane is shown in the panel; the caption's close button unchecks it.
    QAction* action() const { return action_; }

    // The view's direction as dip (below the horizontal, degrees), dip direction (clockwise from
    // the y axis, 0 to 360) and roll (the picture's turn about the screen's normal, -180 to 180).
    // With no rotation the view looks straight down with y up the screen: dip 90, the rest 0.
    static kavoro::DVect dipDirectionRoll(const QQuaternion& rotation);
    static QQuaternion fromDipDirectionRoll(const kavoro::DVect& angles);

    // The caption over the wheels ("View") and the one over the fields.
    PullDownCaption* upperCaption() const { return upper_; }
    PullDownCaption* lowerCaption() const { return lower_; }
    // Writes and reads the block "ControlSetView": whether each caption is folded.  restore
    // throws kavoro::Exception on damage and then changes nothing.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

private slots:
    // Steps of the thumb wheels and their buttons: 2 degrees clockwise a step about the
    // screen's normal; the view's size divided by 1.1 a step; a pan of 0.05 times the view's
    // pan scale a step (right and down for positive steps), or with Ctrl a turn.
    void incRotation(int steps);
    void incViewRadius(int steps);
    void panHorizontal(int steps, Qt::KeyboardModifiers modifiers);
    void panVertical(int steps, Qt::KeyboardModifiers modifiers);
    // The ball or a wheel is held (on) or let go (off); a step button was clicked.
    void sketchModeChanged(bool on);
    void startTimedSketch();

private:
    void viewChanged();
    void changed();
    // Applies an edit of a field to the view; the page changes only when the view does.
    void editView(const std::function<void(View&)>& edit);

    QPointer<Display> display_;
    Roller* roller_;
    ComboThumb* rotation_;
    ComboThumb* panHorizontal_;
    ComboThumb* zoom_;
    ComboThumb* panVertical_;
    DVectEdit* eye_;
    DVectEdit* centre_;
    DVectEdit* orientation_;
    DoubleEdit* radius_;
    DoubleEdit* distance_;
    DoubleEdit* magnification_;
    QComboBox* mode_;
    QDoubleSpinBox* minClip_;
    QDoubleSpinBox* maxClip_;
    QFrame* controls_;
    QFrame* edits_;
    PullDownCaption* upper_;
    PullDownCaption* lower_;
    QAction* action_;
    bool held_ = false;  // the ball or a wheel is held down
};

// Lines drawn in the pane's font, as tall as the most lines it was ever given (four at least).
// Its context menu's "Select Font" changes the font for the rest of the session.
class TextDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TextDisplay(QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    const QStringList& lines() const { return lines_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void selectFont();

    QStringList lines_;
    int maxLines_ = 4;
};

class ControlSetInfo : public QWidget {
    Q_OBJECT
public:
    explicit ControlSetInfo(QWidget* parent = nullptr);
    TextDisplay* textDisplay() const { return text_; }
    // Checked while the pane is shown in the panel; the caption's close button unchecks it.
    QAction* action() const { return action_; }

    PullDownCaption* caption() const { return caption_; }
    // Lays the pane out in the panel's direction, its caption across it.
    void setDirection(QBoxLayout::Direction direction);
    // Block "ControlSetInfo": whether the caption is folded.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

public slots:
    void displayInfo(const QStringList& lines) { text_->setLines(lines); }

private:
    PullDownCaption* caption_;
    TextDisplay* text_;
    QVBoxLayout* layout_;
    QAction* action_;
};

// The control panel's entry for the plot pages, holding the three panes under a title: "Plot"
// at first, then the name of the plot page last brought forward, which follows a rename of the
// current page.  Its context menu holds each pane's action, so a closed pane can be shown again.
class ControlPanelEntryPlotPage : public QWidget {
    Q_OBJECT
public:
    ControlPanelEntryPlotPage(QWidget* parent, bool cutPlanesInMenu);
    QString name() const;
    void setName(const QString& name);
    // The layout of the panes under the title.
    QBoxLayout* panesLayout() const { return panes_; }
    ControlSetItem* itemPane() const { return items_; }
    ControlSetView* viewPane() const { return view_; }
    ControlSetInfo* infoPane() const { return info_; }
    // Writes and reads what the panes keep in a project: the folded captions of the plot-items
    // pane, then those of the view pane, then that of the information pane.  restore reads the
    // layout of the given version of the panel's block: 2 held the view pane's captions only, 3
    // those of the plot-items and view panes, 4 and later all three panes'.
    static constexpr qint32 kStateVersion = 4;
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream, qint32 version);
    // Adds a new page's list and attributes and follows its activation and name.
    void addPage(PlotPage* page);
    // Places the panes top to bottom, or side by side when the panel lies above or below the
    // pages; the panel follows its dock there by itself.
    void setDirection(QBoxLayout::Direction direction);
    // Places a widget (the range editor) of a page over the plot-items pane, which hides while
    // that page is current and the widget lives; the page's widget placed earlier is deleted
    // first.  Each page keeps its own: another page brought forward shows its widget, or the
    // plot-items pane when it has none, and a page takes its widget with it when it goes.
    // Null removes the page's widget.  The widget scrolls in height when the panel is shorter
    // than the widget.
    void setTopWidget(PlotPage* page, QWidget* widget);
    // The same for the current page.
    void setTopWidget(QWidget* widget);
    // The widget over the plot-items pane now, the current page's.
    QWidget* topWidget() const { return top_; }
    QWidget* topWidget(const QObject* page) const { return tops_.value(page).widget; }
    // In a dock, the panes lie in a scroll area that is the dock's widget: a panel that needs
    // more height than its dock has (or, side by side, more width) scrolls instead of making
    // the window taller than the screen.  Null for a panel outside a dock.
    QScrollArea* scrollArea() const { return area_; }
    // The dock the panel stands in (null: none).
    QDockWidget* dock() const;

public slots:
    void currentPageChanged(PlotPage* page);
    // The title becomes the page's name (a null page leaves it).
    void plotPageActivated(PlotPage* page);
    // The title becomes the current page's name, whichever page was renamed.
    void plotPageShortNameChanged();
    // Shows the lines (what lies under the pointer on a page) in the information pane.
    void displayInfo(const QStringList& lines) { info_->displayInfo(lines); }

protected:
    // The scroll area follows the panes' least size across the direction they scroll in.
    bool event(QEvent* event) override;
    // The dock's resizes: see followDockShape.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void addPlotItem(const PlotItem* prototype, uint type);
    void addCutPlane(const CutPlaneObject* prototype);
    void addClipBox();
    void editPlotItemRange(PlotItem* item);
    void nameChanged(const QString& name);

private:
    // The plot-items pane shows when its action is checked and no widget lies over it.
    void showItemPane();

    // The scroll area's bars and least size for the panes' direction.
    void fitScrollArea();
    // Above or below the pages, the panes stand side by side while the dock is a strip wider
    // than tall, and top to bottom while it is about as tall as wide (beside a page in the same
    // area), where the captions read across.
    void followDockShape();

    // Shows the widget of the given page over the plot-items pane, or the pane.
    void showTopWidgetOf(const QObject* page);

    struct TopWidget {
        QPointer<QWidget> widget;
        QWidget* placed = nullptr;  // the widget as placed, to know it while it is destroyed
        QPointer<QWidget> area;
    };
    QPointer<QWidget> top_;
    QMap<const QObject*, TopWidget> tops_;  // each page's widget
    QLabel* title_;
    QBoxLayout* panes_;  // the three panes (and a widget over the first), in their direction
    ControlSetItem* items_;
    ControlSetView* view_;
    ControlSetInfo* info_;
    QScrollArea* area_ = nullptr;  // owned by the dock
    bool acrossArea_ = false;      // the dock lies above or below the pages
};

} // namespace didodave
