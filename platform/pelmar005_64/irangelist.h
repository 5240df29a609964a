#pragma once
// Ranges and the lists that keep them by name, as commands and other modules see them.  The
// framework module implements them; the plot framework's ranges of a program that runs an
// engine wrap them, so both find the interfaces here, below either of them.

#include "ostrel005_64/vect.h"
#include "pelmar005_64/iparse.h"

#include <QString>
#include <QStringList>
#include <QtPlugin>

namespace kavoro {
class IArchive;
class IContainer;
class IThing;
} // namespace kavoro

namespace kavoro3d {

class IRangeElement;

class IRange {
public:
    static constexpr unsigned type_ = 1283546003;

    // The range as a model object.
    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    // Back to a new range: intersection, no name, no elements.
    virtual void clear() = 0;
    // Takes the name, mode and copies of the elements of other, a range of the same class.
    virtual IRange& operator=(const IRange& other) = 0;
    // A new, empty range (not a copy), owned by the caller.
    virtual IRange* clone() const = 0;
    virtual QString getName() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual bool isUnion() const = 0;
    virtual void setUnion(bool b) = 0;
    virtual int getNumberOfElements() const = 0;
    // The element at index, or null outside 0 .. count - 1.
    virtual IRangeElement* getElement(int index) const = 0;
    // Deletes one element; an index outside the list is ignored.
    virtual void removeElement(int index) = 0;
    // The range as the words of a range phrase.
    virtual QStringList getCommandSwitches() const = 0;
    // The next range of the list that holds this one, or null.
    virtual const IRange* getNext() const = 0;
    // True when an element refers, directly or through named ranges, to this range's name.
    virtual bool recursionCheck() const = 0;
    // Adds a new element of the registered kind of that name; nothing for an unknown kind.
    virtual void addElement(const QString& kindName) = 0;
    // Whether the object of that id and type, the bare point, or the object is in the range.
    virtual bool isIn(qint64 id, const unsigned& type) const = 0;
    virtual bool isIn(const kavoro::DVect& position) const = 0;
    virtual bool isIn(const kavoro::IThing* object) const = 0;
    // The range as a QObject, for connecting to the signals below.
    virtual QObject* getQObject() = 0;
    virtual void archive(kavoro::IArchive& archive) = 0;
    // Deletes the range.
    virtual void destroy() = 0;

    // The range's signals: an element changed (its index), an element's not modifier changed,
    // the number of elements, the name and the mode.
    virtual void elementChanged(IRangeElement* elem, int index) = 0;
    virtual void notChanged(IRangeElement* elem, bool b) = 0;
    virtual void listChanged(int length) = 0;
    virtual void nameChanged(const QString& name) = 0;
    virtual void unionChanged(bool b) = 0;

protected:
    virtual ~IRange() = default;
};

class IRangeList {
public:
    static constexpr unsigned type_ = 1283546007;

    // The first range; null when there is none or while a model is restored.
    virtual const IRange* getFirst() const = 0;
    // The range of that name under the case rule; the non-const form finds nothing while a
    // model is restored.
    virtual IRange* findRangeWithName(const QString& name) = 0;
    virtual const IRange* findRangeWithName(const QString& name) const = 0;
    // A new range outside the list, owned by the caller: a copy of from, or empty for null.
    virtual IRange* createRange(const IRange* from) = 0;
    // Reads a range phrase at the mark (after the word "range") into range; a phrase with a
    // name is kept in this list under it.  A token of commandKeywords ends the phrase.
    virtual void parse(IRange* range, const kavoro::IParse& parse, const QString& commandKeywords,
                       kavoro::IParse::IMark* mark) = 0;
    virtual kavoro::IContainer* getIContainer() = 0;
    virtual const kavoro::IContainer* getIContainer() const = 0;
    virtual QStringList getAllNames() const = 0;
    // Keeps a copy of the range under its name, replacing one of that name; a new name makes a
    // range that the container announces as added.  Throws kavoro::Exception, storing nothing,
    // when range is not a range of this library or refers, directly or through named ranges,
    // to its own name.
    virtual IRange* add(const IRange& range) = 0;

protected:
    virtual ~IRangeList() = default;
};

} // namespace kavoro3d

Q_DECLARE_INTERFACE(kavoro3d::IRange, "IRange")
