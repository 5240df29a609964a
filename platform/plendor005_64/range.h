#pragma once
// Ranges: the filter that restricts a plot item to part of the model.  A range is a list of
// range elements, each a test on a model point (inside a box, inside a sphere, inside a named
// range...) that a not-flag may negate, combined either by union (a point is selected when any
// element selects it) or by intersection (when every element does).  An empty range selects
// everything.  A range may carry a name; the program keeps a list of named ranges that an
// element of the kind "Project Range" refers to by name.
//
// The settings of an element are attributes (see Entity), so an element is saved, copied and
// edited like any plot item's settings.  A Range announces every change by a signal; the range
// editor and the plot item that owns the range follow those signals.
//
// In a program that runs an engine, a range wraps a range of the engine's framework module
// (made by the engine's project range list): the module range then holds the elements, mode
// and name, its element kinds are the engine's, and the range tests points through it.  The
// program's data must be claimed (ClaimProgram) around every use of such a range.

#include "plotitem.h"
#include "programaccess.h"

#include "ostrel005_64/cube.h"

#include <QDataStream>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace kavoro3d {
class IRange;
class IRangeElement;
} // namespace kavoro3d

namespace didodave {

class DisplayItem;
class ModuleRangeLink;

class ItemRangeElement : public Entity {
    Q_OBJECT
public:
    explicit ItemRangeElement(QObject* parent = nullptr) : Entity(parent) {}
    ~ItemRangeElement() override;

    // The kind's name: its key in the element registry and the text the lists show.
    virtual QString getName() const = 0;
    // A new element of the same kind with default settings.
    virtual ItemRangeElement* clone(QObject* parent = nullptr) const = 0;
    // Takes the other element's settings and not-flag (elements of another kind give only
    // the attributes both declare).
    void copy(const ItemRangeElement& other);

    bool isNot() const { return not_; }
    // Announces notChanged on a real change.
    void setNot(bool on);

    // Whether the element's own test passes for p (the not-flag not applied).
    virtual bool contains(const kavoro::DVect& p) const = 0;
    // The test with the not-flag applied.
    bool selects(const kavoro::DVect& p) const { return contains(p) != not_; }

    // The text an element added from a list of names receives (the named range's name for a
    // "Project Range"); nothing by default.
    virtual void setInfo(const QString& info) {}
    // Whether the element computes default settings from a box of the model, and the
    // computation.
    virtual bool usesDefault() const { return false; }
    virtual void setDefault(const kavoro::Cube<double>& box) {}
    // The element's geometry as lines, for the range preview; nothing by default.
    virtual void outline(DisplayItem& display, const QColor& color) const {}
    // The names of the named ranges the element refers to (none by default).
    virtual QStringList namedRanges() const { return {}; }
    // The module element this element stands for in a range that wraps a module range, else
    // null.
    virtual kavoro3d::IRangeElement* moduleElement() const { return nullptr; }

    // The element's kind name, not-flag and attributes; restore reads a stored element of any
    // kind the registry knows and throws kavoro::Exception on damage or an unknown kind.
    void save(QDataStream& stream) const;
    static ItemRangeElement* restore(QDataStream& stream, QObject* parent = nullptr);

signals:
    void notChanged(bool on);

private:
    bool not_ = false;
};

// The kinds of range elements the program offers, one prototype each, in the order the menus
// list them.  The program-wide registry holds the built-in kinds from its first use.
class ItemRangeElementRegistry {
public:
    ItemRangeElementRegistry();
    ~ItemRangeElementRegistry();
    ItemRangeElementRegistry(const ItemRangeElementRegistry&) = delete;
    ItemRangeElementRegistry& operator=(const ItemRangeElementRegistry&) = delete;

    static ItemRangeElementRegistry& global();

    // Takes the prototype; a kind already registered is refused (false, prototype deleted).
    bool add(ItemRangeElement* prototype);
    int size() const { return int(prototypes_.size()); }
    // The prototype at index, or null outside the list.
    const ItemRangeElement* getByIndex(int index) const;
    const ItemRangeElement* find(const QString& name) const;
    // A new element of that kind with default settings, or null for an unknown kind.
    ItemRangeElement* create(const QString& name, QObject* parent = nullptr) const;

private:
    QList<ItemRangeElement*> prototypes_;  // owned
};

class Range : public QObject {
    Q_OBJECT
public:
    explicit Range(QObject* parent = nullptr);
    ~Range() override;

    // Copies the elements (with their settings and not-flags), the union flag and the name,
    // announcing what changed.
    Range& operator=(const Range& other);

    int getNumberOfElements() const { return int(elements_.size()); }
    // The element at index, or null outside the list.
    ItemRangeElement* getElement(int index) const;
    int indexOf(const ItemRangeElement* element) const { return elements_.indexOf(const_cast<ItemRangeElement*>(element)); }
    // Adds a new element of the registered kind with the info text; its index, or -1 for an
    // unknown kind.
    int addElement(const QString& kind, const QString& info);
    // Takes the element and appends it; its index.
    int addElement(ItemRangeElement* element);
    // Removes and deletes the element at index (nothing outside the list).
    void removeElement(int index);
    void clearElements();

    bool getUnion() const { return union_; }
    const QString& getName() const { return name_; }

    // Whether the range selects p: everything when empty, else the elements' tests joined by
    // union or intersection.
    bool contains(const kavoro::DVect& p) const;
    // True when the range, through its "Project Range" elements and the named ranges they
    // name, refers to itself (by its own name) or to a named range that refers to itself.
    bool recursionCheck() const;

    // The name, the union flag and the elements.  restore throws kavoro::Exception on damage
    // and then leaves the range as it was; it announces the restored contents.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

    // Wraps a new range of the engine's project range list ("RangeListProject") when a program
    // that offers one is registered; false, changing nothing, otherwise.  Only an empty range
    // is wrapped.
    bool wrapProgramRange();
    // Wraps the module range (taken over; destroyed with this range): this range's own
    // elements go, and from now on the module range's mode, name and elements are this range's.
    void wrap(kavoro3d::IRange* module);
    // The wrapped module range, or null.
    kavoro3d::IRange* getIRange() const { return module_; }
    bool wrapsIRange() const { return module_ != nullptr; }

public slots:
    void setUnion(bool on);
    void setName(const QString& name);

signals:
    void unionChanged(bool on);
    void nameChanged(const QString& name);
    // An element's settings changed.
    void elementChanged(ItemRangeElement* element, int index);
    // Elements were added or removed; the new count.
    void elementListChanged(int count);
    // An element's not-flag changed.
    void notChanged(ItemRangeElement* element, bool on);

private:
    friend class ModuleRangeLink;
    void adopt(ItemRangeElement* element);
    // Deletes the own elements (or the stand-ins of the module elements) without a signal.
    void dropElements();
    // Makes one stand-in per element of the module range, in its order.
    void mirrorModuleElements();

    QList<ItemRangeElement*> elements_;  // owned (Qt children)
    bool union_ = false;
    QString name_;
    kavoro3d::IRange* module_ = nullptr;  // owned
    ModuleRangeLink* link_ = nullptr;     // owned (Qt child)
};

// The program's named ranges, each a copy stored under its name, in the order they were made.
// Constructing one makes it the program-wide list.
class RangeList : public QObject {
    Q_OBJECT
public:
    explicit RangeList(QObject* parent = nullptr);
    ~RangeList() override;
    static RangeList* global_;

    const Range* findRangeWithName(const QString& name) const;
    QStringList getAllNames() const;
    // Stores a copy of range under its name (creating the named range, and announcing it,
    // when none of that name exists).  Throws kavoro::Exception, storing nothing, when the
    // name is empty or the copy would make a named range refer to itself.
    void add(const Range& range);

signals:
    void rangeAdded(const QString& name);

private:
    QList<Range*> ranges_;  // owned (Qt children)
};

// Holds the program while a plot item tests its points against a range that wraps a module
// range (whose elements read the engine's data), once around the whole loop; nothing for a
// range of its own.
class RangeReadClaim {
public:
    explicit RangeReadClaim(const Range* range);
    ~RangeReadClaim();
    RangeReadClaim(const RangeReadClaim&) = delete;
    RangeReadClaim& operator=(const RangeReadClaim&) = delete;

private:
    std::unique_ptr<ClaimProgram> claim_;
};

// The message of a range that would refer to itself.
QString rangeRecursionMessage();

} // namespace didodave
