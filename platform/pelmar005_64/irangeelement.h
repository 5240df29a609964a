#pragma once
// A range element as ranges, the range phrase parser and the GUI's range controls see it: one
// test that a model object passes or fails, with the modifiers not, any and extent.

#include <QString>
#include <QStringList>
#include <QtPlugin>

namespace kavoro {
class IArchive;
}

namespace kavoro3d {

class IRangeElementExtension;

class IRangeElement {
public:
    static constexpr unsigned type_ = 1283546012;
    // The group of element kinds a range control offers an element under.
    enum Category { CategoryGeneral = 0, CategorySelection = 1 };

    // The kind's type id and name (the registry's key).
    virtual unsigned getType() const = 0;
    virtual QString getName() const = 0;
    virtual Category getCategory() const = 0;
    // The kind-specific interface, or null.
    virtual IRangeElementExtension* getExtension() = 0;
    // A new element of the same kind in its default state; the caller owns it.
    virtual IRangeElement* clone() const = 0;
    // Takes over the settings of other, an element of the same kind.
    virtual void copy(const IRangeElement* other) = 0;
    virtual bool isNot() const = 0;
    virtual void setNot(bool b) = 0;
    virtual bool isExtent() const = 0;
    virtual void setExtent(bool b) = 0;
    virtual bool isValid() const = 0;
    // Whether the element is geometric; only these accept the extent modifier.
    virtual bool isGeometric() const = 0;
    virtual QStringList getHelp() const = 0;
    // The object, for connecting to its signals.
    virtual QObject* getQObject() = 0;
    // Deletes the element.
    virtual void destroy() = 0;
    virtual void archive(kavoro::IArchive& archive) = 0;
    // The element's signals.
    virtual void notChanged(bool b) = 0;
    virtual void changed() = 0;

protected:
    virtual ~IRangeElement() = default;
};

// The base of the kind-specific interfaces of range elements.
class IRangeElementExtension {
public:
    // The element behind this interface.
    virtual IRangeElement* getIRangeElement() = 0;

protected:
    virtual ~IRangeElementExtension() = default;
};

} // namespace kavoro3d

Q_DECLARE_INTERFACE(kavoro3d::IRangeElement, "IRangeElement")
