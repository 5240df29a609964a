#pragma once
// Plot items: what a plot page shows.  An Entity is an object with settings that tell the
// page when they changed; a PlotItem is an Entity that builds primitives into its display item
// when it must regenerate and hands them to a render target when the page draws.  Items are
// made by cloning a prototype of the registry, found by type name, so the page never learns
// which kinds exist.

#include "attribute.h"
#include "displayitem.h"
#include "pickobject.h"

#include <QDataStream>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

#include <functional>
#include <memory>
#include <vector>

namespace didodave {

class Entity : public QObject {
    Q_OBJECT
public:
    explicit Entity(QObject* parent = nullptr) : QObject(parent) {}
    ~Entity() override;

    // The declared attributes in declaration order (owned, Qt children).
    const QList<Attribute*>& attributes() const { return attributes_; }
    // The attribute of that name, or null.
    Attribute* attribute(const QString& name) const;
    // Fills the attribute pane's content widget: one editing row per attribute.
    virtual void addControls(QWidget* content);

    // Declares an attribute (taken over); its changes are announced through changed and
    // attributeChanged.  Returns it, so a subclass may keep it to read its value.
    Attribute* addAttribute(Attribute* attribute);
    Attribute* addBool(const QString& name, bool value);
    Attribute* addInt(const QString& name, int value, int minimum, int maximum);
    Attribute* addDouble(const QString& name, double value, double minimum, double maximum);
    Attribute* addText(const QString& name, const QString& value);
    Attribute* addChoice(const QString& name, const QStringList& choices, int index);
    Attribute* addColor(const QString& name, const QColor& value);
    Attribute* addVector(const QString& name, const kavoro::DVect& value);

    // Shows a value that the entity works out itself (such as the range an automatic contour
    // uses) in the attribute and its editing row; it is no change of the entity's settings:
    // neither attributeChanged nor changed follows.
    void showWorkedOutValue(Attribute* attribute, const QVariant& value);
    // Puts a setting back to value as a reset of the entity does: the attribute and its
    // editing row take the value and the entity counts as changed (attributeReset follows), but
    // neither attributeChanged nor the change signals the entity ties to its settings.
    void resetSetting(Attribute* attribute, const QVariant& value);
    // Whether resetSetting is giving an attribute its value: the change signals tied to the
    // entity's settings keep quiet meanwhile.
    bool resettingSetting() const { return resetting_; }

    // The file an item was last told to read, program-wide: where an item's file dialog
    // starts when the item names no file of its own.  Empty until one is recorded.
    static const QString& importFilePath() { return importFilePath_; }
    static void setImportFilePath(const QString& path) { importFilePath_ = path; }

signals:
    // A setting changed.
    void changed();

protected:
    // Called after an attribute took a new value.
    virtual void attributeChanged(Attribute* attribute) {}
    // Called after resetSetting gave an attribute its value; nothing by default.
    virtual void attributeReset(Attribute* attribute) {}
    // Copies the values of the other entity's attributes of the same names and kinds.
    void copyAttributes(const Entity& other);

private:
    static QString importFilePath_;
    QList<Attribute*> attributes_;
    bool showingWorkedOut_ = false;  // inside showWorkedOutValue
    bool resetting_ = false;         // inside resetSetting
};

// The keyword form of a name: lower case, runs of blanks and dashes as one '_', other
// characters that are neither letters nor digits dropped.
QString commandKeyword(const QString& name);

class AttributeWidget;
class LegendBase;
class Range;
class SaveLayout;
class View;

class PlotItem : public Entity {
    Q_OBJECT
public:
    explicit PlotItem(QObject* parent = nullptr) : Entity(parent) {}
    ~PlotItem() override;

    // The registered type name (also the key in plot files).
    virtual QString typeName() const = 0;
    // The name the menu and the item list show; unique among the registered types.
    virtual QString displayName() const { return typeName(); }
    // The command keyword that creates the item.
    virtual QString keyword() const { return typeName(); }
    // The item's menu entries, each a path whose parts are separated by "/" (the last part is
    // the entry's text).
    virtual QStringList treeNames() const { return {displayName()}; }
    // The item's help in the command framework's help notation: by default a definition of the
    // item's keyword that lists each setting's keyword with the form of its value, then the
    // switches every item takes (active, caption, label).
    virtual QStringList getHelp() const;
    // One menu entry: its path (parts separated by "/"), the variant of the item it creates,
    // the help shown for it, and its place among the entries of its menu level (lower first,
    // compared as text).
    struct Entry {
        QString path;
        uint type = 0;
        QString description;
        int order = 0;
    };
    // The menu entries that the control panel's menu offers; by default one per tree name,
    // of variant 0, without help, in place 0.
    virtual QList<Entry> safeTreeNames() const;
    // A new item of the same type and settings, owned by parent.
    virtual PlotItem* clone(QObject* parent) const = 0;
    // Puts the settings that the item resets back to their reset values (each item says which
    // those are; the others keep their values).  The page calls it when its view is reset
    // together with its items.  Nothing by default.
    virtual void reset() {}
    // clone, then marked for regeneration (the copy never shares the original's primitives).
    PlotItem* safeClone(QObject* parent) const;

    // The range that restricts the item to part of the model, or null for an item that uses
    // none.  The item owns it; it is saved, restored and cloned with the item.
    Range* getRange() const { return range_; }
    bool usesRange() const { return range_ != nullptr; }
    // What the range preview needs of the item: the positions of the objects the item can
    // draw, as a QList<kavoro::DVect>, so the preview shows which of them the range selects;
    // nothing by default.
    virtual QVariant getRangePlotItemData() const { return {}; }

    bool getActive() const { return active_; }
    void setActive(bool on);
    // The caption, also the layer name its primitives get in a DXF file.
    const QString& label() const { return label_; }
    void setLabel(const QString& text);

    // Whether the item writes its caption into the page's legend, and the writing itself: by
    // default the label as a title line in the legend's title look.
    bool showCaption() const { return showCaption_; }
    void setShowCaption(bool on);
    virtual void renderCaption(QPainter& painter, LegendBase& legend);
    // The rows that edit the look of the item's own caption lines, added inside row (the row of
    // the item's caption switch in the page's legend pane); none by default.
    virtual void addCaptionControls(AttributeWidget* row) {}
    // Flat drawing over the page's picture (charts), inside area: the page's view port in
    // painter coordinates (y downwards).  Called on every paint after the three-dimensional
    // drawing, before the titles and the legend; nothing by default.
    virtual void renderOverlay(QPainter& painter, const QRect& area) {}

    // Translucency of the item's faces: while it is active the faces are drawn with the
    // opacity getAlpha(), after every opaque item of the page, so what lies inside them shows
    // through.  The transparency is a percentage (0 opaque, 100 invisible), clamped to 0..100.
    void setTransparency(int percent);
    int transparency() const { return transparency_; }
    void setTransparencyActive(bool on);
    bool transparencyActive() const { return transparencyActive_; }
    // 255 while transparency is off, else 255 x (100 - transparency) / 100, rounded.
    int getAlpha() const;

    // Rebuilds the display item when a regeneration was requested.
    void regenerateIfNeeded();
    // Rebuilds the display item now, under a model read claim.  When the model cannot be
    // claimed the old primitives stay, the item stays marked, and it asks again about 200 ms
    // later (at most one such request pending).
    void regenerate();
    // Runs after every build of the item, in the order of the calls (the parts of the item that
    // show what a build found, such as a contour's range).
    void followBuilds(std::function<void()> follower) { buildFollowers_.push_back(std::move(follower)); }
    // Runs before every build of the item, in the order of the calls (the parts of the item
    // that a build fills anew, such as a contour's data range, start empty even when the build
    // finds no model to read).
    void precedeBuilds(std::function<void()> preparer) { buildPreparers_.push_back(std::move(preparer)); }
    bool needsRegeneration() const { return dirty_; }
    // Regenerates when needed, then draws the primitives into the target (nothing when inactive).
    void render(RenderTarget& target);
    // The box of the primitives (regenerates first when needed).
    kavoro::Cube<double> getExtent();
    const DisplayItem& displayItem() const { return display_; }

    // Sections: where an active cut plane of the page passes through the item's solids, the
    // page closes each cut solid with its section on the cut surface.  An item that draws
    // solids answers true and adds the section faces, in their colours, for the plane's shape;
    // the page draws them inside the clip boxes and the other cut planes' kept regions.
    virtual bool usesCutPlanes() const { return false; }
    virtual void addSections(const CPPlane& plane, DisplayItem& sections) const {}
    // Whether the page's cut planes cut the item's primitives.  An item that answers false is
    // drawn whole whatever the cut planes keep (the clip boxes still apply); an item that adds
    // sections is always cut.
    virtual bool cutByCutPlanes() const { return true; }

    // The object under a window point: the index of the display item's pick point nearest to
    // it on screen within tolerance pixels (the lowest index among equals), or -1.
    int getObjectNumber(const View& view, const QSize& window, const QPoint& point, int tolerance = 6) const;
    // The hover lines for an object number; an item adds its line for a valid number.
    virtual QStringList processMouseOver(int objectNumber) const { return {}; }

    // Picking.  In a picking pass of its page the item draws its primitives and its pick
    // points (DisplayItem::drawPicking) with the pick indices from first on: first + k for
    // object k, one index more for the rest of its primitives; it answers the next free index
    // (first itself when inactive).  The indices stay the item's until its next pass.
    unsigned renderPicking(RenderTarget& target, unsigned first);
    // The object numbers of those of the picks that name one of the item's objects in its
    // last picking pass, in the order given.
    QList<int> toLocalPick(const QList<unsigned>& picks) const;
    // Whether the pick index was one of the item's (an object or the rest) in its last pass.
    bool drewPick(unsigned pick) const;
    // The identity of an object for the information box; none (ID and type 0) by default.
    virtual PickObject getPickObject(int objectNumber) const { return {}; }
    // getPickObject with the item itself as the one that drew the object (a pick that names
    // nothing stays without item).
    PickObject pick(int objectNumber) const;

    // Writes and reads the item in a saved page: the framework's block "PlotItem" and the
    // item's own blocks of its layout (describeLayout).  restore also reads a page written
    // before the items kept blocks of their own, where every setting is in the framework's
    // block; it throws kavoro::Exception on damage and then leaves the item unchanged.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

public slots:
    // Marks the primitives out of date and tells the page.
    void requestRegeneration();

signals:
    void regenerateRequired();

protected:
    // Fills the (cleared) display item with the item's primitives.
    virtual void build(DisplayItem& display) = 0;
    // Drawing that depends on the view or on the other items, done on every render after the
    // display item's primitives; nothing by default.
    virtual void renderMore(RenderTarget& target) {}
    // The picking pass of what renderMore draws, all in the colour of the item's rest index
    // (what it draws there names no object but hides what lies behind it); nothing by default.
    virtual void renderMorePicking(RenderTarget& target, unsigned rest) {}
    // Whether the item's primitives count in the page's extent (an item that fits itself to
    // the others answers false).
    virtual bool addsToExtent() const { return true; }
    // The item's own blocks in a saved page, in order, with their fields (SaveLayout); the
    // framework's block keeps by name the settings they do not hold.  No blocks by default.
    virtual void describeLayout(SaveLayout& layout) {}
    // What the item keeps itself at the end of the framework's block (an item without blocks
    // of its own).  restoreContents reads into temporaries and stores only when all was read.
    virtual void saveContents(QDataStream& stream) const {}
    virtual void restoreContents(QDataStream& stream) {}
    // What a framework block written before the items kept blocks of their own holds at its
    // end: by default what restoreContents reads; an item that then kept a block of its own
    // there reads that.
    virtual void restoreEarlierContents(QDataStream& stream) { restoreContents(stream); }
    // Copies the common settings, the attribute values and the range of other (used by clone).
    void copyCommon(const PlotItem& other);
    // Gives the item its range (once, in the constructor of an item that uses one); a range
    // change marks the item's settings changed, and the range editor asks for regeneration.
    Range* enableRange();
    // An attribute change regenerates the item, and so does a setting put back by a reset.
    void attributeChanged(Attribute* attribute) override;
    void attributeReset(Attribute* attribute) override;

private:
    struct Common;
    void saveCommon(QDataStream& stream, const SaveLayout& layout) const;
    // earlier: a block of the layout from before the items kept blocks of their own (version 4
    // at most, with the item's own contents inside); otherwise the block of version 5.
    void readCommon(QDataStream& stream, const SaveLayout& layout, Common& common, bool earlier);
    void applyCommon(Common& common);

    bool active_ = true;
    QString label_;
    bool dirty_ = true;
    std::vector<std::function<void()>> buildFollowers_;
    std::vector<std::function<void()>> buildPreparers_;
    bool showCaption_ = true;
    int transparency_ = 0;
    bool transparencyActive_ = false;
    bool retryPending_ = false;  // a regeneration refused for want of the model is asked again
    Range* range_ = nullptr;     // Qt child; null when the item uses no range
    DisplayItem display_;
    unsigned pickFirst_ = 0, pickEnd_ = 0;  // the pick indices of the last picking pass
};

// The prototypes of every plot-item type, by type name.  Constructing one makes it the
// program-wide registry; it owns its prototypes.
class PlotItemRegistry : public QObject {
    Q_OBJECT
public:
    explicit PlotItemRegistry(QObject* parent = nullptr);
    ~PlotItemRegistry() override;

    static PlotItemRegistry* global_;

    // Adds a prototype (owned); a type name already registered is refused (false, prototype deleted).
    bool add(PlotItem* prototype);
    const PlotItem* find(const QString& typeName) const;
    // The prototype with that command keyword (case-insensitive), or null.
    const PlotItem* findByKeyword(const QString& keyword) const;
    // A new item of that type owned by parent, or null for an unknown type.
    PlotItem* create(const QString& typeName, QObject* parent) const;
    // The registered type names in alphabetical order.
    QStringList typeNames() const { return prototypes_.keys(); }

    // Plot-item plug-ins are libraries libplotitem<name>_1.so in the program's folder
    // "plugins/plotitems" (beside the executable), each exporting
    //     extern "C" void* kavoro_create_plotitem(unsigned major, unsigned minor, const char*);
    // which returns a new prototype (a PlotItem without parent) for the registry to own.
    static constexpr unsigned kPluginVersion = 1;
    // The program's plot-item plug-in folder (absolute; it need not exist).
    static QString pluginFolder();
    // Loads the plug-in of that plain name (no folder, no path separator) from the plug-in
    // folder (or the tests' own plot-item folder, when the test suite names one) and registers
    // its prototype; number is the minor version asked of it.  Answers an error text, empty
    // when the item was registered.
    QString loadPlotItem(const QString& name, unsigned number);
    // Loads every plug-in of folder (relative to the program's folder; it must lie inside the
    // program's "plugins" folder) and its sub-folders, then those of its counterpart among the
    // tests' own plug-ins when the test suite names them.  Answers a message per library: "W"
    // and the text for a library that was refused or failed, "I" and the text for one loaded.
    QStringList loadAllPlotItems(const QString& folder);

signals:
    // A prototype was added (the control panel's menu offers it from then on).
    void plotItemRegistered(const PlotItem* prototype);

private:
    QMap<QString, PlotItem*> prototypes_;  // owned (Qt children)
};

} // namespace didodave
