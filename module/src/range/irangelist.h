#pragma once
// Ranges and the lists that keep them by name, as commands and other modules see them.

#include "ostrel005_64/vect.h"
#include "pelmar005_64/iparse.h"

#include <QString>
#include <QStringList>

namespace kavoro {
class IContainer;
class IThing;
} // namespace kavoro

namespace kavoro3d {

class IRange {
public:
    static constexpr unsigned type_ = 1283546003;

    virtual QString getName() const = 0;
    virtual bool isUnion() const = 0;
    // Whether the object, the bare point, or the object of that id and type is in the range.
    virtual bool isIn(const kavoro::IThing* object) const = 0;
    virtual bool isIn(const kavoro::DVect& position) const = 0;
    virtual bool isIn(qint64 id, const unsigned& type) const = 0;
    // The range as the words of a range phrase.
    virtual QStringList getCommandSwitches() const = 0;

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
    // Keeps a copy of the range under its name, replacing one of that name.
    virtual IRange* add(const IRange& range) = 0;

protected:
    virtual ~IRangeList() = default;
};

} // namespace kavoro3d
