#pragma once
// A range: a selection of model objects by a list of range elements, combined as an
// intersection (every element must pass; the default) or a union (one is enough), each
// element optionally inverted (not) or admitting on its own (any).  Kept by name in the range
// list; written back as a range phrase and kept in the model state.

#include "ostrel005_64/vect.h"
#include "pelmar005_64/irangelist.h"
#include "range/rangeelement.h"

#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kavoro {
class IArchive;
class IContainer;
class TextStream;
} // namespace kavoro

namespace kavoro3d {

class Range : public QObject, public kavoro::ThingID, public kavoro::Link<Range>, public IRange {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IRange)
public:
    static constexpr kavoro::TType type_ = 1283546002;
    static constexpr kavoro::TType rangeInterfaceType_ = 1283546003;

    // An empty, unnamed intersection with id 0, in no list.
    explicit Range(QObject* parent = nullptr) : QObject(parent) {}
    // The name, mode and copies of the elements of other; no parent, id 0.
    Range(const Range& other);
    Range& operator=(const Range& other);
    // The same for the range behind the interface, which must be a Range.
    Range& operator=(const IRange& other) override;
    // The Range behind the interface; kavoro::Exception for a range of another class.
    static const Range& behind(const IRange& face);
    // Deletes the elements without a signal.
    ~Range() override;

    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("Range"); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const Range*>(this)->convertToType(type));
    }
    QString getName() const override { return name_; }
    void setName(const QString& name) override;
    // A range keeps no container of its own.
    void setContainer(kavoro::IContainer*) {}
    // The record "Range": id, name, union flag and the range elements by type id.
    void archive(kavoro::IArchive& archive) override;

    // The keyword that opens a range phrase.
    static QString getKeyword() { return QStringLiteral("range"); }

    // A new, empty range (not a copy), owned by the caller.
    Range* clone() const override;
    // Back to a new range: intersection, no name, no elements.
    void clear() override;
    bool isUnion() const override { return union_; }
    void setUnion(bool b) override;
    int getNumberOfElements() const override { return static_cast<int>(elements_.size()); }
    // The element at index, or null outside 0 .. count - 1.
    didodave::RangeElement* getElement(int index) const override;
    // Deletes one element; an index outside the list is ignored.
    void removeElement(int index) override;
    // Takes the element.  In a named range an element that refers back to the range's name
    // is deleted and "Recursive use of named range %1." raised.
    void addElement(didodave::RangeElement* element);
    // Adds a new element of the registered kind of that name; nothing for an unknown kind.
    void addElement(const QString& kindName) override;
    // True when an element refers, directly or through named ranges, to rangeName.
    bool recursionCheck(const QString& rangeName) const;
    bool recursionCheck() const override { return recursionCheck(name_); }
    // The range as the words of a range phrase.
    QStringList getCommandSwitches() const override;
    // A heading line and one line per element, each indented by indent spaces.
    void print(kavoro::TextStream& s, int indent) const;
    // The next range of the container's chain, or null.
    const Range* getNext() const override;
    QObject* getQObject() override { return this; }
    void destroy() override { delete this; }

    // Whether the object, the bare point, or the object of that id and type is in the range.
    bool isIn(const kavoro::IThing* object) const override;
    bool isIn(const kavoro::DVect& position) const override;
    bool isIn(qint64 id, const unsigned& type) const override;

signals:
    void elementChanged(kavoro3d::IRangeElement* elem, int index) override;
    void notChanged(kavoro3d::IRangeElement* elem, bool b) override;
    void listChanged(int length) override;
    void nameChanged(const QString& name) override;
    void unionChanged(bool b) override;

private slots:
    void onElementChanged();
    void onNotChanged(bool b);

private:
    // Deletes every element; signals of the elements are ignored meanwhile.
    void deleteElements();

    QList<didodave::RangeElement*> elements_; // owned
    QString name_;
    bool union_ = false;
    bool deleting_ = false;
};

} // namespace kavoro3d
